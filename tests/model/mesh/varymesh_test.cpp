/*
 * Describes small progressive meshes, writes them to model bytes, loads them back and checks the
 * faces, collapses, index lists, draws and error messages that result. Most tests start from one
 * strip of four faces, wrapped in a model with two materials, and reach the mesh through the model
 * that the fixture holds. The detail level is state kept in the mesh: adjusting it applies or
 * undoes collapses, and drawing first brings the mesh back to whole. Index lists are cached per
 * mesh, while the stamp that orders them is static. Draws are observed through the recording
 * table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/byteio.h"
#include "model/loader_fixture.h"
#include "model/mesh/meshbatcher.h"
#include "model/mesh/simplemesh.h"
#include "model/mesh/varymesh.h"
#include "model/mesh/vertexarray.h"
#include "support/temp_dir.h"

namespace {

// Six wedges over six positions and four faces in removal order: faces 0 and 1 use shader 0,
// faces 2 and 3 shader 1. Collapse 0 hides face 3, re-points corner 2 of face 2 from wedge 4
// to wedge 5 and writes -1 into face 2's further value 0; collapse 1 hides face 2; collapse 2
// hides face 1 and re-points its corner 1 from wedge 3 to wedge 2.
VodVaryMesh Strip() {
  VodVaryMesh mesh;
  mesh.name = "Strip";
  mesh.joint = "Root";
  mesh.textureSets = 1;
  for (int i = 0; i < 6; ++i) {
    // Gives two rows of three points: 0 (0, 0), 1 (0, 2), 2 (2, 0), 3 (2, 2), 4 (4, 0) and 5 (4,
    // 2). The bounding sphere expected by the loader test follows from these.
    mesh.positions.push_back({static_cast<float>(i / 2) * 2.0f, static_cast<float>(i % 2) * 2.0f, 0.0f});
    VodVaryWedge wedge;
    wedge.position = i;
    wedge.uv[0][0] = 0.25f * static_cast<float>(i);
    wedge.uv[0][1] = 0.5f;
    mesh.wedges.push_back(wedge);
  }
  mesh.faces = {{0, {0, 1, 2}, {}}, {0, {1, 3, 2}, {}}, {1, {2, 3, 4}, {}}, {1, {3, 5, 4}, {}}};
  // A fixup reads type, face, corner, value when detail is added, value when it is removed. Type 0
  // hides a face, 1 re-points a corner, 2 writes a further value. In {1, 2, 2, 4, 5} corner 2 of
  // face 2 goes from 4 to 5 and back to 4, so the fourth number must equal what the face held
  // before, or undoing would not restore it.
  mesh.collapses = {{{0, 3, 0, 0, 0}, {1, 2, 2, 4, 5}, {2, 2, 0, 0, -1}}, {{0, 2, 0, 0, 0}}, {{0, 1, 0, 0, 0}, {1, 1, 1, 3, 2}}};
  return mesh;
}

VodModel StripModel(const VodVaryMesh& mesh) {
  VodModel model;
  // Two materials make shader indices 0 and 1 valid and 2 the first bad one, which the bad-chunk
  // cases use.
  model.materials = {{"a", "flare", true, {}}, {"b", "flare", true, {}}};
  model.varyMeshes = {mesh};
  return model;
}

class Vary : public ModelTest {
 protected:
  // The base set-up comes first and the block has to exist before a model naming "flare" is
  // loaded. Its two entries are the two passes that the draw counts below multiply by.
  void SetUp() override {
    ModelTest::SetUp();
    AddBlock("flare", {"base", "glow"});
  }

  // Returns null when loading fails, when there is not exactly one sub-mesh, or when that one is
  // of another class. The pointer refers into the model member, so it is meant to be used only
  // until the next load replaces that model.
  VaryMesh* Load(const VodVaryMesh& mesh) {
    model = LoadBytes(vodBytes(StripModel(mesh)));
    if (!model || model->numSubMesh() != 1) return nullptr;
    return dynamic_cast<VaryMesh*>(model->getSubMesh(0));
  }

  // Lists the hidden flags in face order, so one comparison shows which faces are gone and not
  // just how many.
  static std::vector<int32_t> Hidden(VaryMesh& mesh) {
    std::vector<int32_t> flags;
    for (int32_t f = 0; f < mesh.numFaces(); ++f) flags.push_back(mesh.getFace(f)->hidden);
    return flags;
  }

  ModelPtr model;
};

TEST_F(Vary, TheLoaderReadsTheChunkIntoAPreparedSubMesh) {
  VaryMesh* mesh = Load(Strip());
  ASSERT_NE(mesh, nullptr) << MeshLoader::lastError();
  EXPECT_EQ(mesh->name, "Strip");
  EXPECT_EQ(mesh->jointName, "Root");
  EXPECT_EQ(mesh->numWedges(), 6);
  EXPECT_EQ(mesh->numFaces(), 4);
  EXPECT_EQ(mesh->getNumPolys(), 4);
  EXPECT_EQ(mesh->numCollapses(), 3);
  EXPECT_EQ(mesh->getTextureSets(), 1);
  // Each wedge took a copy of its position.
  EXPECT_EQ(mesh->getWedge(5)->position[0], 4.0f);
  EXPECT_EQ(mesh->getWedge(5)->position[1], 2.0f);
  // The 16-bit fixup values are sign-extended.
  EXPECT_EQ((*mesh->getCollapse(0))[2].removeValue, -1);
  // The fixup's face and corner, both 2, share one word: 2 in the low bits and 2 from bit 28 up,
  // which makes 0x20000002.
  EXPECT_EQ((*mesh->getCollapse(0))[1].target, 2u | (2u << 28));
  // Prepared: whole, texture sets 0 and 1 and the mask of position, normal, colour and two sets.
  EXPECT_EQ(mesh->activeFaceCount(), 4);
  // The position counts collapses not yet applied, so a whole mesh with three collapses stands at
  // 3.
  EXPECT_EQ(mesh->detailPosition(), 3);
  ASSERT_NE(mesh->vertexArray(), nullptr);
  EXPECT_EQ(mesh->vertexArray()->getMask(), 0x001Fu);
  // The wedges' box runs from (0, 0) to (4, 2): centre (2, 1), radius sqrt(5).
  float radius = 0.0f;
  vector3 centre;
  mesh->getBoundingSphere(&radius, &centre);
  EXPECT_FLOAT_EQ(radius, std::sqrt(5.0f));
  EXPECT_FLOAT_EQ(centre.x, 2.0f);
  EXPECT_FLOAT_EQ(centre.y, 1.0f);
}

TEST_F(Vary, TextureSetsAndTheMaskFollowTheChunksCount) {
  // The array has one texture set more than the chunk states, on top of position, normal and
  // colour. A count of n therefore sets the low n + 4 bits: 0 gives 0x0F and 3 gives 0x7F.
  for (const auto& [sets, mask] : std::vector<std::pair<int32_t, unsigned>>{{0, 0x0Fu}, {1, 0x1Fu}, {3, 0x7Fu}}) {
    VodVaryMesh description = Strip();
    description.textureSets = sets;
    VaryMesh* mesh = Load(description);
    ASSERT_NE(mesh, nullptr) << MeshLoader::lastError();
    EXPECT_EQ(mesh->vertexArray()->getMask(), mask) << sets;
  }
}

TEST_F(Vary, DetailZeroLeavesOneCollapseAndDetailOneNone) {
  VaryMesh* mesh = Load(Strip());
  ASSERT_NE(mesh, nullptr) << MeshLoader::lastError();
  // Of three collapses one stays unapplied even at detail 0, so two are applied: the first hides
  // face 3, the second face 2.
  mesh->adjustDetail(0.0f, Mesh::LockNone);
  EXPECT_EQ(mesh->appliedCollapses(), 2);
  EXPECT_EQ(mesh->activeFaceCount(), 2);
  EXPECT_EQ(Hidden(*mesh), (std::vector<int32_t>{0, 0, 1, 1}));
  // Face 2 is hidden by now but still carries what collapse 0 wrote into it before collapse 1 hid
  // it. Hiding sets a flag and leaves the corners alone.
  EXPECT_EQ(mesh->getFace(2)->wedge[2], 5);
  EXPECT_EQ(mesh->getFace(2)->further[0], -1);
  // Lock type 0 binds every wedge and keeps no list.
  EXPECT_EQ(mesh->rangeStart(), 0);
  EXPECT_EQ(mesh->rangeCount(), 6);
  EXPECT_EQ(mesh->currentCommands(), nullptr);
  mesh->adjustDetail(1.0f, Mesh::LockNone);
  EXPECT_EQ(mesh->appliedCollapses(), 0);
  EXPECT_EQ(mesh->activeFaceCount(), 4);
  EXPECT_EQ(Hidden(*mesh), (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST_F(Vary, ApplyingAndUndoingCollapsesRestoresEveryFace) {
  VaryMesh* mesh = Load(Strip());
  ASSERT_NE(mesh, nullptr) << MeshLoader::lastError();
  // Copies seven values per face, everything a fixup can change. They must be copies, because
  // getFace points at the live faces that the collapses then edit.
  auto snapshot = [&] {
    std::vector<int32_t> values;
    for (int32_t f = 0; f < mesh->numFaces(); ++f) {
      const VaryMesh::Face& face = *mesh->getFace(f);
      values.insert(values.end(), {face.wedge[0], face.wedge[1], face.wedge[2], face.further[0], face.further[1],
                                   face.further[2], face.hidden});
    }
    return values;
  };
  const std::vector<int32_t> whole = snapshot();
  // Applying all three leaves only face 0 visible. Face 1 also had its corner 1 moved from wedge 3
  // to 2 before the check.
  mesh->removeDetail(3);
  EXPECT_EQ(mesh->activeFaceCount(), 1);
  EXPECT_EQ(mesh->getFace(1)->wedge[1], 2);
  EXPECT_NE(snapshot(), whole);
  mesh->removeDetail(5);  // nothing left to apply
  EXPECT_EQ(mesh->appliedCollapses(), 3);
  // Undoing writes each fixup's add value back, so equality with the first snapshot shows that no
  // change is left over, in hidden faces as well.
  mesh->addDetail(3);
  EXPECT_EQ(snapshot(), whole);
  EXPECT_EQ(mesh->activeFaceCount(), 4);
  EXPECT_EQ(mesh->detailPosition(), 3);
}

TEST_F(Vary, IndexListsAreBuiltOncePerKeyAndLockType) {
  VaryMesh* mesh = Load(Strip());
  ASSERT_NE(mesh, nullptr) << MeshLoader::lastError();
  mesh->adjustDetail(0.5f, Mesh::LockRead);
  // Taken after the first list was built, so the later checks measure only how far the following
  // calls move the stamp.
  const uint32_t stamp = VaryMesh::stamp();
  // The list is a run of records, each holding shader, index count, the word 0x202 and then the
  // indices, with -1 at the end. Here shader 0 has 6 indices for two faces and shader 1 has 3 for
  // the one face it has left.
  const std::vector<int32_t>* list = mesh->currentCommands();
  ASSERT_NE(list, nullptr);
  // Key 32: q = 0.5, target 2, so collapse 0 is applied: faces 0 to 2, face 2 re-pointed.
  EXPECT_EQ(*list, (std::vector<int32_t>{0, 6, 0x202, 0, 1, 2, 1, 3, 2, 1, 3, 0x202, 2, 3, 5, -1}));
  // The range spans the lowest to the highest wedge in the list, 0 to 5, so it counts 6 although
  // no visible face uses wedge 4 any more.
  EXPECT_EQ(mesh->rangeStart(), 0);
  EXPECT_EQ(mesh->rangeCount(), 6);
  // Within the dead band nothing happens at all.
  mesh->adjustDetail(0.5005f, Mesh::LockRead);
  EXPECT_EQ(VaryMesh::stamp(), stamp);
  // 0.51 is key 32 as well: the cached list is taken and restamped.
  mesh->adjustDetail(0.51f, Mesh::LockRead);
  // 0.51 * 64 = 32.64, so the key stays 32, but the step is large enough to be acted on. One more
  // stamp and the same list pointer mean a cache hit and no rebuild.
  EXPECT_EQ(VaryMesh::stamp(), stamp + 1);
  EXPECT_EQ(mesh->currentCommands(), list);
  EXPECT_EQ(mesh->commandCache().size(), 1u);
  EXPECT_EQ(mesh->commandCache().at(32).stamp, stamp + 1);
  // Another lock type drops the entry and builds its own.
  mesh->adjustDetail(0.505f, Mesh::LockDefault);
  // 0.505 * 64 = 32.32 gives key 32 again. The cache is keyed by detail alone, so one key cannot
  // hold lists for two lock types and the size stays 1.
  EXPECT_EQ(mesh->commandCache().size(), 1u);
  EXPECT_EQ(mesh->commandCache().at(32).lock, Mesh::LockDefault);
}

TEST_F(Vary, AShaderWithoutFacesAtTheDetailGetsAnEmptyRecord) {
  VaryMesh* mesh = Load(Strip());
  ASSERT_NE(mesh, nullptr) << MeshLoader::lastError();
  mesh->adjustDetail(0.0f, Mesh::LockRead);
  ASSERT_NE(mesh->currentCommands(), nullptr);
  // Both faces of shader 1 are hidden, yet its record stays with a count of 0, so a reader must
  // accept a record that has no indices. The highest wedge left is 3, hence the range of 4 below.
  EXPECT_EQ(*mesh->currentCommands(), (std::vector<int32_t>{0, 6, 0x202, 0, 1, 2, 1, 3, 2, 1, 0, 0x202, -1}));
  EXPECT_EQ(mesh->rangeStart(), 0);
  EXPECT_EQ(mesh->rangeCount(), 4);
}

TEST_F(Vary, AnEleventhKeyEvictsTheLeastRecentlyUsed) {
  VaryMesh* mesh = Load(Strip());
  ASSERT_NE(mesh, nullptr) << MeshLoader::lastError();
  // Aims at the middle of a key's interval, for example 10.5 / 64 for key 10, so float rounding
  // cannot tip it into a neighbouring key.
  auto key = [](int k) { return (static_cast<float>(k) + 0.5f) / 64.0f; };
  // Ten different keys fill the cache to its limit without evicting anything.
  for (int k = 0; k < 10; ++k) mesh->adjustDetail(key(k), Mesh::LockRead);
  mesh->adjustDetail(key(0), Mesh::LockRead);  // key 0 is now newer than key 1
  EXPECT_EQ(mesh->commandCache().size(), 10u);
  mesh->adjustDetail(key(10), Mesh::LockRead);
  EXPECT_EQ(mesh->commandCache().size(), 10u);
  // Key 1 is the oldest because key 0 was used again. Eviction by insertion order would have
  // dropped key 0 instead.
  EXPECT_EQ(mesh->commandCache().count(1), 0u);
  EXPECT_EQ(mesh->commandCache().count(0), 1u);
  EXPECT_EQ(mesh->commandCache().count(10), 1u);
}

TEST_F(Vary, TheModelDrawsTheMeshWholeWithEachPassPerShader) {
  VodVaryMesh description = Strip();
  for (VodVaryFace& face : description.faces) face.shader = 0;  // shader 1 has no faces
  VaryMesh* mesh = Load(description);
  ASSERT_NE(mesh, nullptr) << MeshLoader::lastError();
  std::unique_ptr<MeshInstance> instance(MeshInstance::create());
  instance->attachMesh(model.get());
  // Static because the replacement function below captures nothing and still has to reach it.
  // Static data also survives the test body, hence the clear that follows.
  static std::vector<std::vector<int>> drawn;
  drawn.clear();
  table.renderIndexedVertexArray = [](PrimitiveType type, int count, const int* indices) {
    RndRecorder::current->calls.push_back({"renderIndexedVertexArray", {double(type), double(count)}});
    // Copies the indices during the call, so the later comparison does not depend on how long the
    // caller keeps its array.
    drawn.emplace_back(indices, indices + count);
    return true;
  };
  for (const Mesh::LockType lock : {Mesh::LockNone, Mesh::LockRead}) {
    SCOPED_TRACE(lock);
    drawn.clear();
    recorder.calls.clear();
    // Removes detail on purpose: two collapses are applied here, so the full index list expected
    // below shows that rendering undid them.
    mesh->adjustDetail(0.0f, lock);
    Geometry::setStats(10, 20);
    mesh->render(instance.get(), lock, 0u, 0.0f, 0.0f);
    // Whole again; one draw per pass of shader 0, none for the empty shader 1.
    EXPECT_EQ(mesh->activeFaceCount(), 4);
    const std::vector<int> all = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4};
    EXPECT_EQ(drawn, (std::vector<std::vector<int>>{all, all}));
    EXPECT_EQ(Widths(), (std::vector<double>{1, 1, 2, 1}));
    int vertices = 0, polygons = 0;
    Geometry::getStats(&vertices, &polygons);
    // Rendering adds to the preset figures: 10 + 6 wedges and 20 + 4 faces. The mesh is counted
    // once, although two passes draw it.
    EXPECT_EQ(vertices, 16);
    EXPECT_EQ(polygons, 24);
  }
  // Through the model, as a sub-mesh; a hidden sub-mesh draws nothing.
  drawn.clear();
  // Two draws again, one for each pass of shader 0. With shown cleared, the same call must produce
  // none.
  model->renderSubMesh(matrix4(), instance.get(), 0, 1.0f, vector4(), 0);
  EXPECT_EQ(drawn.size(), 2u);
  mesh->shown = false;
  drawn.clear();
  model->renderSubMesh(matrix4(), instance.get(), 0, 1.0f, vector4(), 0);
  EXPECT_TRUE(drawn.empty());
}

TEST_F(Vary, TheBatcherAndTheModelsLevelsDrawTheMeshWhole) {
  VodModel description = StripModel(Strip());
  description.subMeshes.push_back({"Box", "", {BoxMesh(1.0f, 0), BoxMesh(0.5f, 0)}});
  model = LoadBytes(vodBytes(description));
  ASSERT_TRUE(model) << MeshLoader::lastError();
  // Multi-level meshes come first, the progressive one after them.
  auto* mesh = dynamic_cast<VaryMesh*>(model->getSubMesh(1));
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(model->getDrawnSubMesh(0, 1), model->getSubMesh(0, 1));
  // A progressive mesh has no separate levels, so asking for level 1 gives the mesh itself. An
  // index past the last sub-mesh gives null.
  EXPECT_EQ(model->getDrawnSubMesh(1, 1), mesh);
  EXPECT_EQ(model->getDrawnSubMesh(2, 0), nullptr);
  std::unique_ptr<MeshInstance> instance(MeshInstance::create());
  instance->attachMesh(model.get());
  // The batcher is a shared instance: it must be started before Instance is used, and the shutdown
  // at the end keeps it from reaching into later tests with this test's table.
  ASSERT_TRUE(MeshBatcher::Startup());
  MeshBatcher* batcher = MeshBatcher::Instance();
  batcher->AttachGL(&table);
  batcher->StartBatch();
  mesh->adjustDetail(0.0f, Mesh::LockNone);
  // The reduced progressive mesh is submitted before the box but drawn after it, so the order of
  // submission does not decide the order of drawing.
  batcher->SubmitMesh(static_cast<SubMesh*>(mesh), instance.get(), matrix4(), 1.0f, false);
  batcher->SubmitMesh(model->getDrawnSubMesh(0, 0), instance.get(), matrix4(), 1.0f, false);
  recorder.calls.clear();
  static int cameraStandIn = 0;  // the batcher never looks at its camera
  batcher->Render(*reinterpret_cast<const Camera*>(&cameraStandIn));
  // The box's group in the batch, then the progressive mesh's faces of shader 0 and 1, each
  // with both passes, inside its own transform.
  std::vector<double> counts;
  for (const RndCall& call : recorder.calls)
    if (call.slot == "renderIndexedVertexArray") counts.push_back(call.args[1]);
  // The box has 12 triangles, so 36 indices, recorded as -36 once for each pass. Each shader of
  // the strip has two faces, so 6 indices, again for two passes; full counts mean that the reduced
  // mesh was restored.
  EXPECT_EQ(counts, (std::vector<double>{-36, -36, 6, 6, 6, 6}));
  EXPECT_EQ(mesh->activeFaceCount(), 4);
  EXPECT_EQ(Count("pushMatrix"), 3);
  MeshBatcher::Shutdown();
}

TEST_F(Vary, AMeshWithoutCollapsesIsAlwaysWhole) {
  VodVaryMesh description = Strip();
  // Without collapses the rule that one stays unapplied has nothing to work on, so detail 0 must
  // change nothing.
  description.collapses.clear();
  VaryMesh* mesh = Load(description);
  ASSERT_NE(mesh, nullptr) << MeshLoader::lastError();
  mesh->adjustDetail(0.0f, Mesh::LockRead);
  EXPECT_EQ(mesh->activeFaceCount(), 4);
  EXPECT_EQ(mesh->appliedCollapses(), 0);
}

// Where the five counts of the chunk begin in a model's bytes ("Strip" and "Root" names).
std::size_t CountsAt(const std::vector<uint8_t>& bytes) {
  const std::string id = "VARY";
  const auto at = std::search(bytes.begin(), bytes.end(), id.begin(), id.end());
  // Skips the 8-byte chunk header, then a 4-byte length with the five letters of "Strip" and
  // another with the four of "Root". The offset holds only for meshes with names of exactly these
  // lengths.
  return static_cast<std::size_t>(at - bytes.begin()) + 8 + (4 + 5) + (4 + 4);
}

TEST_F(Vary, BadChunksFailTheModelsLoadNamingTheFile) {
  struct Case {
    const char* what;
    std::function<void(VodVaryMesh&)> edit;
    std::function<void(std::vector<uint8_t>&)> patch;
    const char* message;
  };
  auto count = [](int index, int32_t value) {
    // Index and value are captured by copy, because the returned function runs long after count
    // has returned. Index 1 addresses the wedge count, 2 the face count and 4 the texture set
    // count.
    return [index, value](std::vector<uint8_t>& bytes) {
      ByteWriter out(bytes.data(), bytes.size());
      out.Seek(CountsAt(bytes) + 4 * static_cast<std::size_t>(index));
      out.I32LE(value);
    };
  };
  // A case damages either the description before writing or the bytes after it; the unused
  // function stays null and is skipped. Most bad values sit right at a limit, such as position 6
  // of 0 to 5 or corner 3 of 0 to 2.
  const std::vector<Case> cases = {
      {"negative wedges", nullptr, count(1, -1), "wedge count -1 is negative"},
      {"oversized faces", nullptr, count(2, 0x7FFFFFFF), "its counts exceed the chunk"},
      {"four texture sets", nullptr, count(4, 4), "texture set count 4 is above 3"},
      {"position index", [](VodVaryMesh& m) { m.wedges[2].position = 6; }, nullptr, "wedge 2 position index 6"},
      {"face wedge", [](VodVaryMesh& m) { m.faces[1].wedge[2] = -3; }, nullptr, "face 1 wedge index -3"},
      {"shader index", [](VodVaryMesh& m) { m.faces[3].shader = 2; }, nullptr, "face 3 shader index 2"},
      {"fixup face", [](VodVaryMesh& m) { m.collapses[1][0].face = 4; }, nullptr, "collapse 1: face 4"},
      {"fixup corner", [](VodVaryMesh& m) { m.collapses[2][0].corner = 3; }, nullptr, "collapse 2: corner 3 is above 2"},
      {"fixup wedge", [](VodVaryMesh& m) { m.collapses[0][1].remove = 6; }, nullptr, "collapse 0: a wedge index"},
      {"cut short", nullptr,
       [](std::vector<uint8_t>& bytes) {
         // The last fixup loses its values: the chunk and the form shrink by four bytes.
         bytes.resize(bytes.size() - 4);
         ByteWriter out(bytes.data(), bytes.size());
         // Takes back the 25 bytes that CountsAt added, which gives the start of the chunk. Its
         // size field follows the 4-byte id.
         const std::size_t chunk = CountsAt(bytes) - (8 + 9 + 8);
         out.Seek(chunk + 4);
         // Both sizes leave out their own 8-byte header and are big-endian, unlike the counts.
         // They are corrected so that the file is consistent outside the chunk and the failure
         // arises while collapse 2 is read. This needs the chunk to be the last thing in the file.
         out.U32BE(static_cast<uint32_t>(bytes.size() - chunk - 8));
         out.Seek(4);
         out.U32BE(static_cast<uint32_t>(bytes.size() - 8));
       },
       "collapse 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VodVaryMesh description = Strip();
    if (c.edit) c.edit(description);
    std::vector<uint8_t> bytes = vodBytes(StripModel(description));
    if (c.patch) c.patch(bytes);
    model = LoadBytes(bytes);
    EXPECT_FALSE(model);
    EXPECT_NE(MeshLoader::lastError().find("test.vod"), std::string::npos) << MeshLoader::lastError();
    EXPECT_NE(MeshLoader::lastError().find(c.message), std::string::npos) << MeshLoader::lastError();
  }
}

TEST_F(Vary, VodtoolDescriptionsWriteTheChunkFromPartsAndCollapses) {
  vr2test::TempDir dir;
  const std::string lua = (dir.path() / "rock.lua").string();
  std::ofstream(lua) << R"(
model = {
  materials = { { name = "rock", shader = "flare" } },
  vary = { { name = "Rock", joint = "Root", sets = 0,
             parts = { { kind = "box", size = { 2, 2, 2 } } },
             collapses = { { fixups = { { type = 0, face = 11 }, { type = 1, face = 10, corner = 2, add = 7, remove = 4 } } },
                           { fixups = { { type = 0, face = 10 } } } } } },
}
)";
  VodModel description;
  std::string error;
  ASSERT_TRUE(vodBuildFromLua(lua.c_str(), description, error)) << error;
  model = LoadBytes(vodBytes(description));
  ASSERT_TRUE(model) << MeshLoader::lastError();
  auto* mesh = dynamic_cast<VaryMesh*>(model->getSubMesh(0));
  ASSERT_NE(mesh, nullptr);
  // A box has four wedges on each of its six sides and two faces per side, hence 24 and 12.
  EXPECT_EQ(mesh->numWedges(), 24);
  EXPECT_EQ(mesh->numFaces(), 12);
  EXPECT_EQ(mesh->numCollapses(), 2);
  EXPECT_EQ(mesh->vertexArray()->getMask(), 0x000Fu);
  mesh->adjustDetail(0.0f, Mesh::LockNone);
  // One of the two collapses stays unapplied at detail 0, so only face 11 is hidden. The same
  // collapse moved corner 2 of face 10 to its remove value, 4.
  EXPECT_EQ(mesh->activeFaceCount(), 11);
  EXPECT_EQ(mesh->getFace(10)->wedge[2], 4);

  // Each value is one past the last valid one: types end at 2, the box's faces at 11 and corners
  // at 2.
  for (const char* bad : {"{ type = 3, face = 0 }", "{ type = 0, face = 12 }", "{ type = 1, face = 0, corner = 3 }"}) {
    std::ofstream(lua) << "model = { vary = { { parts = { { kind = 'box' } }, collapses = { { fixups = { " << bad
                       << " } } } } } }";
    VodModel rejected;
    EXPECT_FALSE(vodBuildFromLua(lua.c_str(), rejected, error)) << bad;
    EXPECT_NE(error.find("rock.lua"), std::string::npos) << error;
  }
}

}  // namespace
