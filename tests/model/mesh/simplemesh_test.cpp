// Simple meshes from files written by the model writer, drawn through the recording table, and
// the frame's geometry statistics.
#include "model/mesh/simplemesh.h"

#include <cmath>
#include <cstring>
#include <fstream>

#include "core/byteio.h"
#include "model/mesh/vodwriter.h"
#include "model/model_fixture.h"
#include "render/upcalls.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

// A unit quad of four vertices, as two triangles or (without indices) two line pairs.
VodModel Quad(bool indexed) {
  // Only x, y and the texture coordinates are set on each vertex; the other members keep what
  // VodVertex gives them, which the tests on normal and fourth position component rely on.
  VodModel model;
  model.isSimple = true;
  model.simple.name = "Quad";
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& c : corners) {
    VodVertex v;
    v.position[0] = c[0];
    v.position[1] = c[1];
    v.uv[0] = c[0];
    // The second texture coordinate runs against y: corner 2 at (1, 1) gets uv (1, 0). The Lua
    // description further down has to spell out the same flipped values to produce equal bytes.
    v.uv[1] = 1 - c[1];
    model.simple.vertices.push_back(v);
  }
  // Six indices cut the quad along the diagonal from vertex 0 to vertex 2, so those two vertices
  // are used twice. Left empty, the same four vertices are drawn in order as pairs.
  if (indexed) model.simple.indices = {0, 1, 2, 2, 3, 0};
  return model;
}

// Fixture that puts model bytes on disk, loads them by path and reads the recorded render calls
// back. The directory is a member, so files written by one test stay available until that test
// ends.
class SimpleMeshes : public ModelTest {
 protected:
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (temp.path() / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  // Clears the recorder after loading, so that the calls a test inspects come from its own drawing
  // and not from the load. The result may be null, and the tests release a mesh they get.
  SimpleMesh* load(const std::string& name, const std::vector<uint8_t>& bytes) {
    SimpleMesh* mesh = loadSimpleMesh(write(name, bytes).c_str());
    recorder.calls.clear();
    return mesh;
  }
  // Keeps the slots whose name starts with "render", in call order; buffer and state calls are
  // filtered out, so comparing with a one-element list also proves that there was exactly one
  // draw.
  std::vector<std::string> drawSlots() const {
    std::vector<std::string> out;
    for (const RndCall& call : recorder.calls)
      if (call.slot.find("render") == 0) out.push_back(call.slot);
    return out;
  }
  // Returns the arguments of the first call to the slot, or an empty list when it was not called.
  // Tests use that emptiness to see whether a call happened, so it suits slots that record at
  // least one argument.
  std::vector<double> argsOf(const std::string& slot) const {
    for (const RndCall& call : recorder.calls)
      if (call.slot == slot) return call.args;
    return {};
  }

  vr2test::TempDir temp;
};

TEST_F(SimpleMeshes, TheConstructorMakesThemAndTheCoreShutDownClearsTheGeometryModifiers) {
  SimpleMesh* mesh = Constructor::getInstance()->createSimpleMesh();
  ASSERT_NE(mesh, nullptr);
  mesh->release();
  EXPECT_TRUE(renderUpCalls().clearGeometryModifiers.filled());
  EXPECT_TRUE(renderUpCalls().makeSimpleMesh.filled());
}

// Runs both quads through the same steps: check the loaded data, draw directly, optimise, draw
// again. The direct draw passes type, count and mask; the optimised one passes type and count, and
// its mask goes to the vertex buffer call instead.
TEST_F(SimpleMeshes, IndexedMeshesDrawTrianglesAndIndexlessOnesLinePairsBeforeAndAfterOptimising) {
  const struct {
    bool indexed;
    unsigned int mask;
    const char* direct;
    std::vector<double> directArgs;
    const char* optimised;
    std::vector<double> optimisedArgs;
  } cases[] = {
      {true, 0xB, "renderIndexedPrimitive", {triangleList, 6, 0xB}, "renderIndexedVertexArray", {triangleList, 6}},
      {false, 0x1, "renderPrimitive", {lineList, 4, 0x1}, "renderVertexArray", {lineList, 4}},
  };
  for (const auto& c : cases) {
    SimpleMesh* mesh = load("quad.vod", vodBytes(Quad(c.indexed)));
    ASSERT_NE(mesh, nullptr) << c.indexed;
    EXPECT_EQ(mesh->getName(), "Quad");
    EXPECT_EQ(mesh->getMask(), c.mask);
    EXPECT_EQ(mesh->getNumIndices(), c.indexed ? 6 : 0);
    ASSERT_EQ(mesh->getNumFatVertices(), 4);
    EXPECT_EQ(mesh->getFatVertices()[2].position[0], 1.0f);
    // Quad sets no fourth component, yet the loaded vertex must carry 1 there. The normal checked
    // below is likewise a value that Quad did not supply.
    EXPECT_EQ(mesh->getFatVertices()[2].position[3], 1.0f);
    EXPECT_EQ(mesh->getFatVertices()[2].uv[0][1], 0.0f);
    EXPECT_EQ(mesh->getFatVertices()[2].normal[2], 1.0f);

    mesh->render(0.0f);
    EXPECT_EQ(drawSlots(), std::vector<std::string>{c.direct}) << c.indexed;
    EXPECT_EQ(argsOf(c.direct), c.directArgs) << c.indexed;

    mesh->optimize();
    // Optimising gives up the fat vertices, so a pointer fetched before it must not be used
    // afterwards. Later draws have to work without them.
    EXPECT_EQ(mesh->getFatVertices(), nullptr);
    EXPECT_EQ(mesh->getNumFatVertices(), 0);
    // Drops whatever optimising itself recorded, and the earlier direct draw, before the second
    // draw is examined.
    recorder.calls.clear();
    mesh->render(0.0f);
    EXPECT_EQ(drawSlots(), std::vector<std::string>{c.optimised}) << c.indexed;
    EXPECT_EQ(argsOf(c.optimised), c.optimisedArgs) << c.indexed;
    // With at(1), a missing call raises an exception and fails the test, where plain indexing
    // would read past an empty list.
    EXPECT_EQ(argsOf("applyVertexBufferWithMask").at(1), double(c.mask)) << c.indexed;
    EXPECT_FALSE(argsOf("unapplyVertexBuffer").empty()) << c.indexed;
    mesh->release();
  }
}

TEST_F(SimpleMeshes, TheTexturesTimeIsSetWhenItIsAskedFor) {
  SimpleMesh* mesh = load("quad.vod", vodBytes(Quad(true)));
  ASSERT_NE(mesh, nullptr);
  // No texture was loaded, so the result is null, but the requested time must still have reached
  // the proxy.
  EXPECT_EQ(mesh->getTexture(0.25f), nullptr);
  EXPECT_EQ(mesh->textureProxy().GetTime(), 0.25f);
  EXPECT_FALSE(mesh->loadTexture("nothing-there.tga"));
  mesh->release();
}

// The file's bytes with the 32-bit word at offset replaced.
std::vector<uint8_t> patched(std::vector<uint8_t> bytes, std::size_t offset, uint32_t value) {
  // Copies four bytes in the host's byte order, at any alignment and without a bounds check, so
  // offset + 4 must lie within the data. The vector came in by value, which leaves the caller's
  // good file unchanged.
  std::memcpy(bytes.data() + offset, &value, 4);
  return bytes;
}

TEST_F(SimpleMeshes, DamagedFilesFailTheLoadWithATraceNamingTheFile) {
  const std::vector<uint8_t> good = vodBytes(Quad(true));
  // FORM header (12 bytes), SIMP header (8), the name's length and "Quad" (8): the vertex
  // count, then 4 vertices of 40 bytes, then the index count.
  const std::size_t vertexCount = 28, indexCount = 28 + 4 + 160;
  VodModel outside = Quad(true);
  // Four vertices make 0 to 3 the valid indices, so 4 is the first one outside.
  outside.simple.indices = {0, 1, 4};
  VodModel partial = Quad(true);
  partial.simple.indices = {0, 1};
  VodModel unplaced = Quad(true);
  unplaced.simple.vertices[2].position[0] = NAN;
  VodModel plain;
  // An ordinary sub-mesh without the simple flag gives a well-formed file that has no SIMP chunk,
  // which separates that failure from a missing form.
  plain.subMeshes.push_back({"Root", "", {}});
  // The two huge counts are patched into good bytes, since a description cannot claim more
  // elements than it holds. In 32-bit arithmetic, 0x40000000 times four would wrap to 0, so such a
  // count also probes how a size check multiplies.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* trace;
  } cases[] = {
      {"huge-vertex-count.vod", patched(good, vertexCount, 0x10000000u), "more vertices than"},
      {"huge-index-count.vod", patched(good, indexCount, 0x40000000u), "more indices than"},
      {"index-outside.vod", vodBytes(outside), "an index beyond the vertices"},
      {"partial-triangle.vod", vodBytes(partial), "not whole triangles"},
      {"nan-vertex.vod", vodBytes(unplaced), "a vertex position in the SIMP chunk that is not a finite number"},
      {"no-simp.vod", vodBytes(plain), "Found 0 < 1 'SIMP' chunks in"},
      {"no-form.vod", {'j', 'u', 'n', 'k'}, "no VRMD form"},
  };
  for (const auto& c : cases) {
    // A new capture for each case keeps a trace from the previous file from satisfying this one's
    // checks.
    vr2test::ReportCapture reports;
    EXPECT_EQ(load(c.name, c.bytes), nullptr) << c.name;
    EXPECT_TRUE(reports.contains(c.trace)) << c.name;
    EXPECT_TRUE(reports.contains(c.name)) << c.name;
  }
  EXPECT_EQ(loadSimpleMesh((temp.path() / "missing.vod").string().c_str()), nullptr);
}

TEST_F(SimpleMeshes, TheToolsDescriptionWritesTheSameFileAndRefusesBadIndices) {
  const std::string lua = (temp.path() / "quad.lua").string();
  // The stream is a temporary, closed at the end of the statement, so the text is complete on disk
  // before the builder opens it.
  std::ofstream(lua) << R"(
model = { simple = { name = "Quad",
  vertices = { { position = { 0, 0, 0 }, uv = { 0, 1 } }, { position = { 1, 0, 0 }, uv = { 1, 1 } },
               { position = { 1, 1, 0 }, uv = { 1, 0 } }, { position = { 0, 1, 0 }, uv = { 0, 0 } } },
  indices = { 0, 1, 2, 2, 3, 0 } } }
)";
  VodModel description;
  std::string error;
  ASSERT_TRUE(vodBuildFromLua(lua.c_str(), description, error)) << error;
  // Comparing whole files covers names, defaults and order of fields at once; a difference in a
  // single default would show up here.
  EXPECT_EQ(vodBytes(description), vodBytes(Quad(true)));

  const struct {
    const char* indices;
    const char* error;
  } bad[] = {{"{ 0, 1, 4 }", "model.simple.indices: index 4 is not one of the 4 vertices"},
             {"{ 0, 1 }", "model.simple.indices: not whole triangles"}};
  for (const auto& b : bad) {
    // Opening the path again truncates it, so each bad description replaces the last one
    // completely.
    std::ofstream(lua) << "model = { simple = { vertices = { { position = { 0, 0, 0 } }, { position = { 1, 0, 0 } }, "
                          "{ position = { 1, 1, 0 } }, { position = { 0, 1, 0 } } }, indices = "
                       << b.indices << " } }";
    EXPECT_FALSE(vodBuildFromLua(lua.c_str(), description, error)) << b.indices;
    EXPECT_NE(error.find(b.error), std::string::npos) << error;
  }
}

// The statistics are static and outlive the test, which is why it ends by setting them back to
// zero.
TEST(Geometry, StatisticsAreWrittenOnlyWhereAsked) {
  Geometry::setStats(10, 3);
  int vertices = -1, polygons = -1;
  Geometry::getStats(&vertices, &polygons);
  EXPECT_EQ(vertices, 10);
  EXPECT_EQ(polygons, 3);
  Geometry::getStats(nullptr, nullptr);
  // Back to -1, so that the 10 read next must come from the call with a null second pointer.
  vertices = -1;
  Geometry::getStats(&vertices, nullptr);
  EXPECT_EQ(vertices, 10);
  EXPECT_TRUE(Geometry::addModifier(nullptr));
  EXPECT_TRUE(Geometry::remModifier(nullptr));
  Geometry::clearModifiers();
  Geometry::setStats(0, 0);
}

}  // namespace
