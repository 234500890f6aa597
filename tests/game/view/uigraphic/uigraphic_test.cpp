// Interface graphics built from descriptions written here, over pictures written with the
// project's TGA writer and meshes written by the model writer, queuing into a recording
// debug-drawing back end; the 3-D mesh draws through the recording table.
#include "game/view/uigraphic/uigraphic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/streams/bytestream.h"
#include "game/view/gamerender.h"
#include "lua/luaconfig.h"
#include "model/mesh/simplemesh.h"
#include "model/mesh/vodwriter.h"
#include "model/model_fixture.h"
#include "model/text/debugrender.h"
#include "model/text/draw.h"
#include "render/image.h"
#include "render/textureproxy.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

// Keeps the 2-D elements the graphics queue, with their channels.
class RecordingDebugRender : public DebugRenderProxy {
 public:
  // The element and its channel name are both copied, so they can be checked after the caller's
  // objects and buffers are gone or changed.
  template <class T>
  struct Queued {
    T element;
    std::string channel;
  };
  std::vector<Queued<DebugRender::Texture2D>> quads;
  std::vector<Queued<DebugRender::WText2D>> texts;
  std::vector<Queued<DebugRender::Line2D>> lines;
  std::vector<Queued<DebugRender::Tri2D>> tris;
  // Kinds of element that these tests do not inspect are only counted.
  int others = 0;

  void Display() override {}
  void List(std::vector<std::string>&) override {}
  void SetDisplay(const char*, bool) override {}
  // Every channel reports itself as shown, so a graphic that asks first has no reason to hold its
  // elements back.
  bool GetDisplay(const char*) override { return true; }
  void SetAutoClear(const char*, bool) override {}
  bool GetAutoClear(const char*) override { return true; }
  void Clear(const char*) override {}
  void Draw(const DebugRender::Texture2D& e, const char* c) override { quads.push_back({e, c}); }
  void Draw(const DebugRender::WText2D& e, const char* c) override { texts.push_back({e, c}); }
  void Draw(const DebugRender::Line2D& e, const char* c) override { lines.push_back({e, c}); }
  void Draw(const DebugRender::Tri2D& e, const char* c) override { tris.push_back({e, c}); }
  void Draw(const DebugRender::Point2D&, const char*) override { ++others; }
  void Draw(const DebugRender::Lines2DDupeVerts&, const char*) override { ++others; }
  void Draw(const DebugRender::Tris2DDupeVerts&, const char*) override { ++others; }
  void Draw(const DebugRender::RectOutline&, const char*) override { ++others; }
  void Draw(const DebugRender::OvalOutline&, const char*) override { ++others; }
  void Draw(const DebugRender::Point&, const char*) override { ++others; }
  void Draw(const DebugRender::Line&, const char*) override { ++others; }
  void Draw(const DebugRender::Tri&, const char*) override { ++others; }
  void Draw(const DebugRender::Cube&, const char*) override { ++others; }
  void Draw(const DebugRender::Sphere&, const char*) override { ++others; }
  void Draw(const DebugRender::Text2D&, const char*) override { ++others; }
  void Draw(const DebugRender::Text3D&, const char*) override { ++others; }
  void Draw(const DebugRender::WText3D&, const char*) override { ++others; }
  void Draw(const DebugRender::Cylinder&, const char*) override { ++others; }
};

// The capability states as set so far. It lives outside the fixture because the setCap lambda
// captures nothing, and a capability not yet seen reads as off.
std::map<unsigned int, bool> s_caps;

class UIGraphics : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    FilePath::RemoveAllAliases();
    // The "data" alias now leads to the temporary folder and allows writing, which writeTarga
    // needs because it opens its files through that alias.
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
    // The map outlives each test, so states left by an earlier one are dropped.
    s_caps.clear();
    // Besides recording the call, this version answers with the state before it, as code that
    // saves and restores a capability expects. It must be set before the table is copied into gl,
    // since later changes to the table would not reach the copy.
    table.setCap = [](unsigned int cap, bool on) {
      RndRecorder::current->calls.push_back({"setCap", {double(cap), double(on)}});
      const bool was = s_caps[cap];
      s_caps[cap] = on;
      return was;
    };
    m_saved = gl;
    gl = table;
    DebugRender::Register(&queue);
    // The channel name is shared by all graphics, so it is reset before and after each test.
    UIGraphic::setDebugRenderFrame("");
    // Width and height differ, so swapping them would show in the size checks.
    writeTarga("wide.tga", 64, 32);
    writeTarga("small.tga", 8, 8);
    writeMesh("square.vod", false);
    writeMesh("tris.vod", true);
  }
  void TearDown() override {
    // The queue is a member of the fixture, so it has to be unregistered before the fixture is
    // destroyed.
    DebugRender::Unregister(&queue);
    UIGraphic::setDebugRenderFrame("");
    gl = m_saved;
    FilePath::RemoveAllAliases();
    ModelTest::TearDown();
  }

  static void writeTarga(const char* name, int width, int height) {
    // Four bytes for each pixel, all at their highest value.
    std::vector<unsigned char> pixels(std::size_t(width) * height * 4, 0xFF);
    ByteStreamProxy out = FilePath::OpenStream((std::string("data:") + name).c_str(), SM_Write);
    ASSERT_TRUE(out);
    ASSERT_TRUE(imageWriteTarga(*out, width, height, pixels.data()));
  }
  // The corners (0, 0), (10, 0), (10, 10), (0, 10) in x and z: two line pairs, or two
  // triangles with indices.
  void writeMesh(const char* name, bool indexed) {
    VodModel model;
    model.isSimple = true;
    model.simple.name = name;
    const float corners[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (const auto& c : corners) {
      VodVertex v;
      v.position[0] = c[0];
      // The second coordinate goes into z, since the 2-D graphics read their plane from x and z; y
      // keeps its default.
      v.position[2] = c[1];
      model.simple.vertices.push_back(v);
    }
    // Two triangles that share the diagonal from corner 0 to corner 2. Without indices, the four
    // vertices are read as the pairs 0-1 and 2-3 instead.
    if (indexed) model.simple.indices = {0, 1, 2, 2, 3, 0};
    const std::vector<uint8_t> bytes = vodBytes(model);
    // Written straight into the folder behind the alias, so the mesh can be read as "data:" plus
    // its name.
    dir.write(name, std::string(bytes.begin(), bytes.end()));
  }

  // The state holding `g = <description>` with g as its current table.
  LuaConfig& describe(const std::string& description) {
    // The states are kept until the test ends. Each one sits behind its own pointer, so a
    // reference returned earlier stays valid when the vector grows.
    configs.push_back(std::make_unique<LuaConfig>("uigraphic"));
    LuaConfig& config = *configs.back();
    EXPECT_TRUE(config.RunString(("g = " + description).c_str(), false)) << description;
    // The graphic's constructor reads from the current table, so g has to be left open here.
    config.PushTable("g");
    return config;
  }
  template <class G>
  std::unique_ptr<G> make(const std::string& description) {
    auto graphic = std::make_unique<G>(describe(description));
    // A failure is reported but the graphic is still returned, so the calling test goes on with
    // it.
    EXPECT_FALSE(graphic->failed()) << description << ": " << graphic->failure();
    return graphic;
  }

  vr2test::TempDir dir;
  rndTable m_saved{};
  RecordingDebugRender queue;
  std::vector<std::unique_ptr<LuaConfig>> configs;
};

// The fields are x, y, width and height, so the far corner lies at (0.4, 0.6).
const PrimRectangle kRect{0.1f, 0.2f, 0.3f, 0.4f};

TEST_F(UIGraphics, LevelsAreSortedAndTheChoiceStepsFromTheCurrentLevel) {
  struct Step {
    float v;
    int level;
  };
  // LODs list pairs of threshold and name. A level is entered only above its threshold and left
  // only below it, so exactly 100 keeps the current level: it stays 0 when coming from -5, but
  // stays 1 when coming from 150.
  const struct {
    const char* lods;
    std::vector<Step> steps;
  } cases[] = {
      {"{ 0, 'wide.tga', 100, 'small.tga' }", {{50, 0}, {150, 1}, {50, 0}, {-5, 0}, {100, 0}}},
      {"{ 100, 'small.tga', 0, 'wide.tga' }", {{150, 1}, {100, 1}, {99, 0}}},
  };
  for (const auto& c : cases) {
    auto graphic = make<UIGraphicTexture2D>(std::string("{ LODs = ") + c.lods + " }");
    ASSERT_EQ(graphic->levels().size(), 2u);
    EXPECT_EQ(graphic->levels()[0].threshold, 0.0f) << c.lods;
    EXPECT_EQ(graphic->levels()[1].threshold, 100.0f) << c.lods;
    // The steps share one graphic on purpose, because each choice depends on the level the step
    // before it left.
    for (const Step& s : c.steps) {
      graphic->render(&kRect, s.v, 0.0f);
      EXPECT_EQ(graphic->currentLOD(), s.level) << c.lods << " v=" << s.v;
    }
  }
  // The 3-D mesh compares with the squares of its thresholds.
  auto mesh = std::make_unique<UIGraphicMesh>(describe("{ LODs = { 0, 'tris.vod', 10, 'square.vod' } }"), false);
  ASSERT_FALSE(mesh->failed()) << mesh->failure();
  // The second threshold is 10, compared as 10 * 10 = 100: 150 lies above it, while 50 lies below
  // it although it is more than 10.
  const std::pair<float, int> steps[] = {{150, 1}, {50, 0}};
  for (const auto& [v, level] : steps) {
    mesh->render(v, 0.0f);
    EXPECT_EQ(mesh->currentLOD(), level) << v;
  }
}

TEST_F(UIGraphics, TextureGraphicsQueueOneQuadInTheirChannel) {
  // Justifying right and top swaps the corners, so x runs from 0.4 down to 0.1 and y from 0.6 down
  // to 0.2. A colour of three numbers gets an alpha of 1, and one of five numbers is refused as a
  // whole, which leaves white and useColour false.
  const struct {
    const char* description;
    float x0, y0, x1, y1;
    vector4 colour;
    bool useColour;
  } cases[] = {
      {"{ LODs = { 0, 'wide.tga' } }", 0.1f, 0.2f, 0.4f, 0.6f, {1, 1, 1, 1}, false},
      {"{ LODs = { 0, 'wide.tga' }, renderFlags = { 'justifyRight', 'JUSTIFYTOP' } }", 0.4f, 0.6f, 0.1f, 0.2f,
       {1, 1, 1, 1}, true},
      {"{ LODs = { 0, 'wide.tga' }, colour = { 1, 0, 0 } }", 0.1f, 0.2f, 0.4f, 0.6f, {1, 0, 0, 1}, true},
      {"{ LODs = { 0, 'wide.tga' }, colour = { 1, 0, 0, 0.5, 7 } }", 0.1f, 0.2f, 0.4f, 0.6f, {1, 1, 1, 1}, false},
  };
  for (const auto& c : cases) {
    queue.quads.clear();
    auto graphic = make<UIGraphicTexture2D>(c.description);
    EXPECT_EQ(graphic->useColour(), c.useColour) << c.description;
    graphic->render(&kRect, 0.0f, 0.0f);
    ASSERT_EQ(queue.quads.size(), 1u) << c.description;
    const DebugRender::Texture2D& q = queue.quads[0].element;
    EXPECT_FLOAT_EQ(q.x0, c.x0) << c.description;
    EXPECT_FLOAT_EQ(q.y0, c.y0) << c.description;
    EXPECT_FLOAT_EQ(q.x1, c.x1) << c.description;
    EXPECT_FLOAT_EQ(q.y1, c.y1) << c.description;
    EXPECT_NE(q.texture, nullptr);
    // Compared as lists of floats, so that a mismatch prints all four components.
    EXPECT_EQ(std::vector<float>({q.colour.x, q.colour.y, q.colour.z, q.colour.w}),
              std::vector<float>({c.colour.x, c.colour.y, c.colour.z, c.colour.w}))
        << c.description;
    vector2 scale;
    graphic->getScale(scale);
    // The scale is the size of the current level's picture in pixels, 64 by 32 for wide.tga.
    EXPECT_EQ(scale.x, 64.0f);
    EXPECT_EQ(scale.y, 32.0f);
  }

  // A "nothing" level queues nothing and has no size.
  queue.quads.clear();
  auto nothing = make<UIGraphicTexture2D>("{ LODs = { 0, 'NoThing', 10, 'wide.tga' } }");
  // At 5 the threshold of 10 is not passed, so the empty level 0 is current; its name is
  // recognised in any mix of case.
  nothing->render(&kRect, 5.0f, 0.0f);
  EXPECT_TRUE(queue.quads.empty());
  // Starts at (1, 1), so the zeros checked below must have been written by getScale.
  vector2 scale(1, 1);
  nothing->getScale(scale);
  EXPECT_EQ(scale.x, 0.0f);
  EXPECT_EQ(scale.y, 0.0f);

  // The time reaches the proxy; the channel is copied.
  std::string channel = "LuaATI";
  UIGraphic::setDebugRenderFrame(channel.c_str());
  // Changes the caller's string after the call; a graphic that had kept only the pointer would not
  // queue under "LuaATI".
  channel.assign("overwritten");
  // At 50 the level is now wide.tga, and its texture proxy receives the time.
  nothing->render(&kRect, 50.0f, 2.5f);
  ASSERT_EQ(queue.quads.size(), 1u);
  EXPECT_EQ(queue.quads[0].channel, "LuaATI");
  EXPECT_EQ(nothing->levels()[1].texture->GetTime(), 2.5f);
}

TEST_F(UIGraphics, TextGraphicsQueueTheirTextCutWithJustificationFontAndShadow) {
  // The shadow is one pixel wide and high in screen fractions: 1 / 800 = 0.00125 across and -1 /
  // 600 down.
  gameRendererSetWidth(800);
  gameRendererSetHeight(600);
  const std::wstring longText(200, L'x');
  // Of 200 characters, 127 are queued. Right justification wins when both flags are given, so the
  // first such case expects 1 and the centre flag alone 2. A font called "nothing" in any case
  // gives an empty font name, yet the text is still queued, unlike a texture level of that name.
  const struct {
    const char* description;
    const wchar_t* text;
    size_t queued;  // characters queued; 0: nothing queued
    int justification;
    const char* font;
    bool shadow;
  } cases[] = {
      {"{ LODs = { 0, 'title' } }", longText.c_str(), 127, 0, "title", false},
      {"{ LODs = { 0, 'title' } }", L"", 0, 0, "", false},
      {"{ LODs = { 0, 'title' } }", nullptr, 0, 0, "", false},
      {"{ LODs = { 0, 'a' }, renderFlags = { 'justifyRight', 'justifyHorizCentre' } }", L"hi", 2, 1, "a", false},
      {"{ LODs = { 0, 'a' }, renderFlags = { 'justifyhorizcentre' } }", L"hi", 2, 2, "a", false},
      {"{ LODs = { 0, 'NOTHING' }, dropshadow = 1 }", L"hi", 2, 0, "", true},
  };
  for (const auto& c : cases) {
    queue.texts.clear();
    auto graphic = make<UIGraphicText2D>(c.description);
    graphic->text = c.text;
    graphic->render(&kRect, 0.0f, 0.0f);
    if (c.queued == 0) {
      EXPECT_TRUE(queue.texts.empty()) << c.description;
      continue;
    }
    ASSERT_EQ(queue.texts.size(), 1u) << c.description;
    const DebugRender::WText2D& t = queue.texts[0].element;
    EXPECT_EQ(std::wcslen(t.text), c.queued) << c.description;
    // Justification is only passed along; the position stays the rectangle's corner in every case.
    EXPECT_FLOAT_EQ(t.x, 0.1f);
    EXPECT_FLOAT_EQ(t.y, 0.2f);
    EXPECT_EQ(t.justification, c.justification) << c.description;
    EXPECT_EQ(t.font, c.font) << c.description;
    EXPECT_EQ(t.dropShadow, c.shadow) << c.description;
    EXPECT_FLOAT_EQ(t.shadowDx, c.shadow ? 0.00125f : 0.0f) << c.description;
    EXPECT_FLOAT_EQ(t.shadowDy, c.shadow ? -1.0f / 600.0f : 0.0f) << c.description;
  }
}

// The placed points of the lines or triangles queued, in order.
std::vector<std::pair<float, float>> placed(const RecordingDebugRender& queue) {
  // Lines come first, then triangles, so an index into the result is easy to name only when a test
  // queues one of the two kinds.
  std::vector<std::pair<float, float>> out;
  for (const auto& l : queue.lines) {
    out.emplace_back(l.element.x0, l.element.y0);
    out.emplace_back(l.element.x1, l.element.y1);
  }
  for (const auto& t : queue.tris) {
    out.emplace_back(t.element.x0, t.element.y0);
    out.emplace_back(t.element.x1, t.element.y1);
    out.emplace_back(t.element.x2, t.element.y2);
  }
  return out;
}

TEST_F(UIGraphics, MeshGraphicsPlaceTheirVerticesByTheFlags) {
  using P = std::vector<std::pair<float, float>>;
  // Without flags a vertex is only moved by the rectangle's corner. Scaling multiplies by the
  // rectangle's size: 1 + 10 * 0.5 = 6. Stretching makes the mesh's extent of 10 fill it: 1 + 30 =
  // 31. Justifying right or top lines up the far edge and keeps the size: 31 - 10 = 21 in x and 42
  // - 10 = 32 in y.
  const struct {
    const char* flags;
    PrimRectangle rect;
    // Clipping pulls the vertices beyond a line onto it. With width 20, clipRight at 0.25 puts
    // that line at 1 + 5 = 6, and clipLeft at 0.75 puts it at 1 + 20 * 0.25 = 6. With height 20,
    // clipTop at 0.25 gives 2 + 5 = 7, and clipBottom gives 2 + 20 * 0.75 = 17, above the whole
    // mesh, which collapses onto it.
    float fraction;
    P points;  // (0,0) (10,0) (10,10) (0,10) placed
  } cases[] = {
      {"{}", {1, 2, 30, 40}, 1, {{1, 2}, {11, 2}, {11, 12}, {1, 12}}},
      {"{ 'scaleX', 'SCALEY' }", {1, 2, 0.5f, 0.25f}, 1, {{1, 2}, {6, 2}, {6, 4.5f}, {1, 4.5f}}},
      {"{ 'stretchX' }", {1, 2, 30, 40}, 1, {{1, 2}, {31, 2}, {31, 12}, {1, 12}}},
      {"{ 'stretchX', 'stretchY' }", {1, 2, 30, 40}, 1, {{1, 2}, {31, 2}, {31, 42}, {1, 42}}},
      {"{ 'justifyRight' }", {1, 2, 30, 40}, 1, {{21, 2}, {31, 2}, {31, 12}, {21, 12}}},
      {"{ 'justifyTop' }", {1, 2, 30, 40}, 1, {{1, 32}, {11, 32}, {11, 42}, {1, 42}}},
      {"{ 'clipRight' }", {1, 2, 20, 40}, 0.25f, {{1, 2}, {6, 2}, {6, 12}, {1, 12}}},
      {"{ 'clipLeft' }", {1, 2, 20, 40}, 0.75f, {{6, 2}, {11, 2}, {11, 12}, {6, 12}}},
      {"{ 'clipBottom' }", {1, 2, 20, 20}, 0.25f, {{1, 17}, {11, 17}, {11, 17}, {1, 17}}},
      {"{ 'clipTop' }", {1, 2, 20, 20}, 0.25f, {{1, 2}, {11, 2}, {11, 7}, {1, 7}}},
      // Each axis against its own line.
      {"{ 'clipRight', 'clipTop' }", {1, 2, 20, 20}, 0.25f, {{1, 2}, {6, 2}, {6, 7}, {1, 7}}},
  };
  for (const auto& c : cases) {
    queue.lines.clear();
    auto graphic = make<UIGraphicMesh2D>(std::string("{ LODs = { 0, 'square.vod' }, lineWeight = 3, colour = { 0, 1, 0, 1 }, "
                                                     "renderFlags = ") +
                                         c.flags + " }");
    // The fraction is set for every case, but only the clip flags make use of it.
    graphic->fillFraction = c.fraction;
    graphic->render(&c.rect, 0.0f, 0.0f);
    ASSERT_EQ(queue.lines.size(), 2u) << c.flags;
    for (const auto& l : queue.lines) {
      EXPECT_EQ(l.element.width, 3.0f);
      EXPECT_EQ(l.element.colour.y, 1.0f);
    }
    const P got = placed(queue);
    // Two lines give exactly four points, so the index stays within the four expected ones.
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, c.points[i].first, 1e-5) << c.flags << " vertex " << i;
      EXPECT_NEAR(got[i].second, c.points[i].second, 1e-5) << c.flags << " vertex " << i;
    }
  }
}

TEST_F(UIGraphics, MeshExtentsAndAnchorsComeFromTheBoundingBox) {
  // Without a "from" flag the anchor is the centre of the box, (5, 5). With one it sits 0.1 inside
  // the named edge. In z the bottom is the far side, so fromBottom gives 10 - 0.1 = 9.9 and
  // fromTop gives 0.1.
  const struct {
    const char* flags;
    float anchorX, anchorZ;
  } cases[] = {
      {"{ 'stretchX' }", 5, 5},
      {"{ 'stretchX', 'fromLeft', 'fromBottom' }", 0.1f, 9.9f},
      {"{ 'justifyTop', 'fromRight', 'fromTop' }", 9.9f, 0.1f},
  };
  for (const auto& c : cases) {
    auto graphic = make<UIGraphicMesh2D>(std::string("{ LODs = { 0, 'square.vod' }, renderFlags = ") + c.flags + " }");
    const UIGraphic::LOD& level = graphic->levels()[0];
    EXPECT_FLOAT_EQ(level.extent.x, 10.0f) << c.flags;
    EXPECT_FLOAT_EQ(level.extent.z, 10.0f) << c.flags;
    EXPECT_FLOAT_EQ(level.anchor.x, c.anchorX) << c.flags;
    EXPECT_FLOAT_EQ(level.anchor.z, c.anchorZ) << c.flags;
  }
  // Without those flags the extent stays zero.
  auto plain = make<UIGraphicMesh2D>("{ LODs = { 0, 'square.vod' } }");
  EXPECT_EQ(plain->levels()[0].extent.x, 0.0f);
}

TEST_F(UIGraphics, TriangleMeshesQueueATriangleAnIndexTripleUnlessTextured) {
  // The corner is at the origin and no flags are given, so the vertices keep their own
  // coordinates.
  const PrimRectangle rect{0, 0, 1, 1};
  auto graphic = make<UIGraphicMesh2D>("{ LODs = { 0, 'tris.vod' }, colour = { 1, 0, 0, 1 } }");
  graphic->render(&rect, 0.0f, 0.0f);
  ASSERT_EQ(queue.tris.size(), 2u);
  EXPECT_EQ(queue.tris[1].element.colour.x, 1.0f);
  EXPECT_EQ(queue.tris[1].element.colour.y, 0.0f);
  // The indices are 0, 1, 2, 2, 3, 0, so the fifth placed point is corner 3 at (0, 10).
  EXPECT_EQ(placed(queue)[4], std::make_pair(0.0f, 10.0f));

  queue.tris.clear();
  auto textured = make<UIGraphicMesh2D>("{ LODs = { 0, 'tris.vod', 5, 'nothing' }, texture = 'data:small.tga' }");
  EXPECT_TRUE(textured->hasTexture());
  textured->render(&rect, 0.0f, 0.0f);
  // The value 10 passes the threshold of 5 and selects the "nothing" level, so a textured level
  // and an empty one are both covered, and neither queues a triangle.
  textured->render(&rect, 10.0f, 0.0f);
  EXPECT_TRUE(queue.tris.empty());

  // An odd last vertex is left out.
  VodModel odd;
  odd.isSimple = true;
  // Three vertices without indices make one pair and one left over, so a single line is expected.
  odd.simple.vertices.resize(3);
  const std::vector<uint8_t> bytes = vodBytes(odd);
  dir.write("odd.vod", std::string(bytes.begin(), bytes.end()));
  auto lines = make<UIGraphicMesh2D>("{ LODs = { 0, 'odd.vod' } }");
  lines->render(&rect, 0.0f, 0.0f);
  EXPECT_EQ(queue.lines.size(), 1u);
}

TEST_F(UIGraphics, TheMeshDrawsOnceAndPutsBackColourAndTexturing) {
  // A colour of all zeros counts as none and sets nothing. Any other colour is set before drawing
  // and followed by white. The capability is switched on for a textured mesh and then set to its
  // earlier state, even when that state was on already.
  const struct {
    const char* description;
    bool textureBefore;
    std::vector<std::string> slots;
  } cases[] = {
      {"{ LODs = { 0, 'tris.vod' }, colour = { 0, 0, 0, 0 } }", false, {"render"}},
      {"{ LODs = { 0, 'tris.vod' }, colour = { 1, 0, 0, 1 } }", false,
       {"setVertexColour 1 0 0 1", "render", "setVertexColour 1 1 1 1"}},
      {"{ LODs = { 0, 'tris.vod' }, texture = 'data:small.tga' }", false, {"setCap 8 1", "render", "setCap 8 0"}},
      {"{ LODs = { 0, 'tris.vod' }, texture = 'data:small.tga' }", true, {"setCap 8 1", "render", "setCap 8 1"}},
  };
  for (const auto& c : cases) {
    auto graphic = std::make_unique<UIGraphicMesh>(describe(c.description), true);
    ASSERT_FALSE(graphic->failed()) << graphic->failure();
    // Set ahead of render, because the state found at that moment is the one that has to come
    // back.
    s_caps[8] = c.textureBefore;
    // Calls made while the graphic was being built are dropped.
    recorder.calls.clear();
    graphic->render(0.0f, 0.0f);
    std::vector<std::string> slots;
    for (const RndCall& call : recorder.calls) {
      // Any slot whose name begins with "render" counts as drawing, so the check does not depend
      // on which draw call the mesh uses. Slots other than these and the two below are ignored.
      if (call.slot.rfind("render", 0) == 0) {
        slots.push_back("render");
      } else if (call.slot == "setVertexColour" || call.slot == "setCap") {
        std::string s = call.slot;
        // The cast prints 1 and not 1.000000, which keeps the expected texts short.
        for (double a : call.args) s += " " + std::to_string(int(a));
        slots.push_back(s);
      }
    }
    EXPECT_EQ(slots, c.slots) << c.description;
    EXPECT_EQ(s_caps[8], c.textureBefore) << c.description;
  }
}

TEST_F(UIGraphics, BadDescriptionsFailTheGraphicWithAMessage) {
  const auto named = [](std::size_t length) { return "{ LODs = { 0, '" + std::string(length, 'a') + "' } }"; };
  // Kept in a variable of its own, because the table below stores only the pointer to its
  // characters.
  const std::string tooLong = named(1024);
  // Entry numbers in the messages count from 1 over the flat list: in { 0, 'wide.tga', 5, 6 } the
  // bad pair begins with the third entry, since 6 is no name.
  const struct {
    const char* description;
    int kind;  // 0 texture, 1 text, 2 2-D mesh, 3 3-D mesh
    const char* message;
  } cases[] = {
      {"{}", 0, "UIGraphic::parseLODTextures: table contains no LODs"},
      {"{}", 1, "UIGraphic::parseLODFonts: table contains no LODs"},
      {"{}", 2, "UIGraphic::parseLODSimpleMeshes: table contains no LODs"},
      {"{ LODs = {} }", 3, "UIGraphic::parseLODSimpleMeshes: table contains no LODs"},
      {"{ LODs = { 0 } }", 0, "LODs entry 1"},
      {"{ LODs = { 0, 'wide.tga', 5, 6 } }", 0, "LODs entry 3"},
      {"{ LODs = { 0, 'missing.tga' } }", 0, "Unable to load texture (data:missing.tga)"},
      {"{ LODs = { 0, '../wide.tga' } }", 0, "Unable to load texture (data:../wide.tga)"},
      {"{ LODs = { 0, 'missing.vod' } }", 2, "data:missing.vod"},
      {"{ LODs = { 0, 'missing.vod' } }", 3, "data:missing.vod"},
      {tooLong.c_str(), 1, "1024 characters"},
  };
  for (const auto& c : cases) {
    LuaConfig& config = describe(c.description);
    // Started before the graphic is made, as the message is reported during its construction.
    vr2test::ReportCapture reports;
    UIGraphic* made = nullptr;
    switch (c.kind) {
      case 0: made = makeUIGraphicTexture2D(config); break;
      case 1: made = makeUIGraphicText2D(config); break;
      case 2: made = makeUIGraphicMesh2D(config); break;
      default: made = makeUIGraphicMesh(config, false); break;
    }
    // The make functions answer null for a bad description instead of handing out a failed
    // graphic.
    EXPECT_EQ(made, nullptr) << c.description;
    EXPECT_TRUE(reports.contains(c.message)) << c.description << ": " << ::testing::PrintToString(reports.lines());
    // Whatever they return belongs to the caller; deleting null does nothing, so this line matters
    // only when a case wrongly succeeds.
    delete made;
  }
  // A graphic whose description failed draws nothing.
  UIGraphicTexture2D failedQuad(describe("{ LODs = {} }"));
  UIGraphicMesh failedMesh(describe("{}"), false);
  // Built directly, a graphic exists even after a failure, so its render has to cope with having
  // no levels.
  ASSERT_TRUE(failedQuad.failed() && failedMesh.failed());
  recorder.calls.clear();
  failedQuad.render(&kRect, 0.0f, 0.0f);
  failedMesh.render(0.0f, 0.0f);
  EXPECT_TRUE(queue.quads.empty());
  EXPECT_TRUE(recorder.calls.empty());
  // A name just short of the limit is kept.
  auto text = make<UIGraphicText2D>(named(1023));
  // The limit counts 1024 characters as too many, so 1023 is the longest name accepted, and it
  // must arrive uncut.
  EXPECT_EQ(text->levels()[0].font.size(), 1023u);
}

}  // namespace
