/*
 * Checks how a UI graphic is built from a Lua description, a file or a texture, and which quads it
 * then draws. A description's keys run through a LuaConfig into the graphic, Draw aligns, scales
 * and clips it, and RenderUIPrim passes the quad to a recording proxy, whose vertices are turned
 * back into virtual pixels for comparison. The last tests follow animation time through the shared
 * factory, which advances its graphics once per update and drops those without a holder. The
 * pixel-coordinate switch, the game resolution, the factory and the render proxy are process-wide,
 * so the fixture resets them after each test.
 */
#include "ui/render/graphic.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lua/luaconfig.h"
#include "render/texregistry.h"
#include "render/texture_fixture.h"
#include "support/report_capture.h"
#include "support/ui/fake_ui.h"
#include "ui/render/renderuiprim.h"
#include "ui/render/sharedgraphic.h"

namespace {

using vr2test::RecordingProxy;

/// Graphics over textures written to a data folder, drawn into the recording proxy.
class GraphicTest : public TextureTest {
 protected:
  // The base set-up comes first because the files are written into its data folder. The 256 x 128
  // size of pic.tga is the divisor behind the expected texture coordinates, and spin.anim shows
  // each of its two frames for 0.1 seconds.
  void SetUp() override {
    TextureTest::SetUp();
    WriteTarga("pic.tga", 256, 128);
    WriteTarga("f0.tga", 2, 2);
    WriteTarga("f1.tga", 4, 4);
    WriteText("spin.anim", "fps = 10 loopCount = -1 texture = { \"f0.tga\", \"f1.tga\" }");
    RenderUIPrim::SetRenderProxy(&proxy);
  }
  // The factory is shut down before the base tears down, so that the graphics it keeps let go of
  // their textures first. The proxy pointer is cleared because it points into this fixture object.
  void TearDown() override {
    RenderUIPrim::SetRenderProxy(nullptr);
    UI::Graphic::SetUsePixelUVCoords(false);
    UI::SharedGraphicFactory::Shutdown();
    TextureProxy::SetGameRes(1024);
    TextureTest::TearDown();
  }
  /// A graphic of "data:pic.tga" with the description's other keys.
  static std::unique_ptr<UI::Graphic> Described(const std::string& keys) {
    // The config lives only in this function, so the returned graphic has to have taken everything
    // it needs from it by the end of its constructor.
    LuaConfig config("");
    EXPECT_TRUE(config.RunString(("texture = \"data:pic.tga\" " + keys).c_str(), false));
    return std::make_unique<UI::Graphic>(config);
  }
  /// The drawn quads' rectangles in virtual pixels (x, y, width, height).
  std::vector<Rect_i> Drawn() const {
    // Vertices 0 and 2 are opposite corners, top left and bottom right, so they are enough to give
    // the rectangle. Recorded y runs upwards from 0 to 1 and is turned over here: 0.75 becomes 600
    // - 450 = 150. Rounding removes the float error left by the division.
    std::vector<Rect_i> out;
    for (const RecordingProxy::Call& c : proxy.calls) {
      auto vx = [&](int i) { return static_cast<int32_t>(std::lround(c.v[i].position[0] * 800.0f)); };
      auto vy = [&](int i) { return static_cast<int32_t>(std::lround(600.0f - c.v[i].position[1] * 600.0f)); };
      out.push_back({vx(0), vy(0), vx(2) - vx(0), vy(2) - vy(0)});
    }
    return out;
  }

  RecordingProxy proxy;
  const Rect_i screen{0, 0, 800, 600};
};

TEST_F(GraphicTest, DrawnIntoARectangle) {
  struct Case {
    const char* what;
    std::string keys;
    Rect_i destination, clip;
    unsigned long h, v;
    Rect_i drawn;
  };
  // Stretching keeps the proportions by taking the smaller factor: 30 / 40 = 0.75 against 100 / 20
  // = 5 gives 30 x 15, and 300 / 40 = 7.5 against 5 gives 200 x 100. Alignment 1 centres, (100 -
  // 40) / 2 = 30, and 2 goes to the far edge, 50 - 20 = 30. In the last row the offset cancels the
  // destination's x to 0 and the huge width is cut to the clip's 800; 32-bit sums that overflowed
  // would place it elsewhere.
  const Case cases[] = {
      {"no size covers the destination", "", {0, 0, 100, 50}, {0, 0, 800, 600}, 0, 0, {0, 0, 100, 50}},
      {"a size of 0 takes the destination's", "size = {40, 0}", {0, 0, 100, 50}, {0, 0, 800, 600}, 0, 0,
       {0, 0, 40, 50}},
      {"stretch: the width decides", "size = {40, 20} stretchOnDraw = 1", {0, 0, 30, 100}, {0, 0, 800, 600}, 0,
       0, {0, 0, 30, 15}},
      {"stretch: the height decides", "size = {40, 20} stretchOnDraw = 1", {0, 0, 300, 100}, {0, 0, 800, 600}, 0,
       0, {0, 0, 200, 100}},
      {"centred, bottom", "size = {40, 20}", {0, 0, 100, 50}, {0, 0, 800, 600}, 1, 2, {30, 30, 40, 20}},
      {"offset once into a rectangle", "size = {10, 10} position = {5, 0}", {0, 0, 100, 50}, {0, 0, 800, 600}, 0,
       0, {5, 0, 10, 10}},
      {"half outside the clip", "", {0, 0, 100, 50}, {50, 0, 800, 600}, 0, 0, {50, 0, 50, 50}},
      {"a size at the end of the integers", "size = {2147483647, 10} position = {2147483647, 0}",
       {-2147483647, 0, 100, 50}, {0, 0, 800, 600}, 0, 0, {0, 0, 800, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    proxy.calls.clear();
    Described(c.keys)->Draw(c.destination, c.clip, c.h, c.v);
    // Comparing the whole list also fails when a case draws more than one quad.
    EXPECT_EQ(Drawn(), std::vector<Rect_i>{c.drawn});
  }
}

TEST_F(GraphicTest, ClippedHalfKeepsItsPartOfThePicture) {
  std::unique_ptr<UI::Graphic> g = Described("textureUV = {0, 0, 1, 1}");
  // The clip removes the left 50 of 100 pixels and the upper 25 of 50, so the coordinates must
  // shrink by the same halves. Moving the corners alone would squeeze the whole picture into the
  // remaining quarter.
  g->Draw(Rect_i{0, 0, 100, 50}, Rect_i{50, 25, 800, 600}, 0, 0);
  ASSERT_EQ(proxy.calls.size(), 1u);
  const FatVertex* v = proxy.calls[0].v;
  EXPECT_FLOAT_EQ(v[0].uv[0][0], 0.5f);  // left
  EXPECT_FLOAT_EQ(v[0].uv[0][1], 0.5f);  // top, cut halfway down
  EXPECT_FLOAT_EQ(v[2].uv[0][0], 1.0f);
  EXPECT_FLOAT_EQ(v[2].uv[0][1], 0.0f);
}

TEST_F(GraphicTest, OutsideTheClipOrWithoutTextureNothingIsDrawn) {
  // The clip covers 200 to 210 and the destination ends at 100, so the two have no pixel in
  // common.
  Described("")->Draw(Rect_i{0, 0, 100, 50}, Rect_i{200, 200, 10, 10}, 0, 0);
  UI::Graphic empty(static_cast<Texture*>(nullptr), nullptr);
  empty.Draw(Rect_i{0, 0, 100, 50}, screen, 0, 0);
  EXPECT_TRUE(proxy.calls.empty());
}

TEST_F(GraphicTest, AtAPointTheOffsetCountsTwice) {
  // With a point as the destination the offset gives 0 + 5 + 5 = 10, whereas the rectangle form
  // above adds the same 5 only once. Layouts that use the point form depend on this difference.
  std::unique_ptr<UI::Graphic> g = Described("size = {10, 10} position = {5, 0}");
  g->Draw(Vector_2i{0, 0}, screen);
  EXPECT_EQ(Drawn(), std::vector<Rect_i>{Rect_i(10, 0, 10, 10)});
}

TEST_F(GraphicTest, TilingCountsColumnsAndRows) {
  struct Case {
    int32_t areaWidth;
    size_t tiles;
  };
  // The column count is the width divided by 32 and rounded up, so 65 needs a third tile. A width
  // of 0 still draws one.
  for (Case c : {Case{64, 2}, Case{65, 3}, Case{32, 1}, Case{0, 1}}) {
    proxy.calls.clear();
    Described("size = {32, 32}")->DrawRepeat(Vector_2i{0, 0}, Rect_i{100, 100, c.areaWidth, 32}, screen);
    EXPECT_EQ(proxy.calls.size(), c.tiles) << c.areaWidth;
  }
  proxy.calls.clear();
  // A tile without width could never fill the area, so nothing is drawn instead of counting
  // columns with a zero divisor.
  Described("size = {0, 32}")->DrawRepeat(Vector_2i{0, 0}, Rect_i{0, 0, 64, 64}, screen);
  EXPECT_TRUE(proxy.calls.empty());
}

TEST_F(GraphicTest, TextureCoordinates) {
  struct Case {
    const char* what;
    bool pixels;
    std::string keys;
    float uv[4];  // left, top, right, bottom
  };
  // Pixel rows count from the top while texture v counts from the bottom. For the second row, 128
  // / 256 = 0.5 and (128 + 64) / 256 = 0.75 across, then 1 - 64 / 128 = 0.5 and 1 - 96 / 128 =
  // 0.25 down. Plain coordinates are taken as left, bottom, right, top without turning. An
  // incomplete list leaves the full picture.
  const Case cases[] = {
      {"pixels", true, "textureUV = {0, 0, 64, 32}", {0.0f, 1.0f, 0.25f, 0.75f}},
      {"pixel corner and extent", true, "textureUV_TL = {128, 64} textureUV_WH = {64, 32}", {0.5f, 0.5f, 0.75f, 0.25f}},
      {"coordinates", false, "textureUV = {0.1, 0.2, 0.3, 0.4}", {0.1f, 0.4f, 0.3f, 0.2f}},
      {"fewer than four numbers", true, "textureUV = {0, 0, 64}", {0.0f, 1.0f, 1.0f, 0.0f}},
      {"fewer than four coordinates", false, "textureUV = {0.5}", {0.0f, 1.0f, 1.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The switch has to be set before the description is read, as pixels are converted then. It is
    // switched off again before GetUV, which shows that the stored coordinates no longer depend on
    // it, and each row starts from false.
    bool previous = UI::Graphic::SetUsePixelUVCoords(c.pixels);
    EXPECT_FALSE(previous);
    std::unique_ptr<UI::Graphic> g = Described(c.keys);
    EXPECT_EQ(UI::Graphic::SetUsePixelUVCoords(false), c.pixels);
    float uv[4];
    g->GetUV(uv[0], uv[1], uv[2], uv[3]);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(uv[i], c.uv[i]) << i;
  }
}

TEST_F(GraphicTest, PixelExtentGivesTheSizeWhenNoneIsGiven) {
  UI::Graphic::SetUsePixelUVCoords(true);
  // The extent becomes the size with its fraction dropped, 64.7 to 64. A size given in the
  // description takes precedence over it.
  EXPECT_EQ(Described("textureUV_TL = {0, 0} textureUV_WH = {64.7, 32}")->m_size, (UI::Size{64, 32}));
  EXPECT_EQ(Described("size = {8, 8} textureUV_TL = {0, 0} textureUV_WH = {64, 32}")->m_size, (UI::Size{8, 8}));
}

TEST_F(GraphicTest, PixelCoordinatesOnATextureWithoutPixelsStay) {
  Texture* blank = TextureRegistry::instance()->createBlank("blank", texture2DTarget, false, "UI");
  ASSERT_NE(blank, nullptr);
  UI::Graphic g(blank, "blank");
  // These starting values differ from the default 0, 1, 1, 0, so the checks can tell coordinates
  // left alone from coordinates reset. Pixels cannot be converted without a texture size to divide
  // by, yet Load still succeeds.
  g.SetUV(0.1f, 0.9f, 0.8f, 0.2f);
  UI::Graphic::SetUsePixelUVCoords(true);
  LuaConfig config("");
  ASSERT_TRUE(config.RunString("textureUV = {0, 0, 64, 32} textureUV_TL = {1, 1} textureUV_WH = {4, 4}", false));
  EXPECT_TRUE(g.Load(config));
  float uv[4];
  g.GetUV(uv[0], uv[1], uv[2], uv[3]);
  EXPECT_FLOAT_EQ(uv[0], 0.1f);
  EXPECT_FLOAT_EQ(uv[1], 0.9f);
  EXPECT_FLOAT_EQ(uv[2], 0.8f);
  EXPECT_FLOAT_EQ(uv[3], 0.2f);
}

// Colour numbers lose their fraction and then keep their low byte, so 300 - 256 = 44 and -1
// becomes 255.
TEST_F(GraphicTest, DescriptionFields) {
  std::unique_ptr<UI::Graphic> g =
      Described("name = \"frame\" color = {300, 20, 30, 128} blackAndWhite = 1 stretchOnDraw = 1 position = {3, 4}");
  EXPECT_EQ(g->GetName(), "frame");
  EXPECT_EQ(g->m_color, (Color_4b{44, 20, 30, 128}));  // the low byte of 300
  EXPECT_TRUE(g->m_blackAndWhite);
  EXPECT_TRUE(g->m_stretchOnDraw);
  EXPECT_EQ(g->m_position, (Vector_2i{3, 4}));
  g->Draw(Rect_i{0, 0, 10, 10}, screen, 0, 0);
  // The blackAndWhite key is what sends the quad through the shader.
  EXPECT_EQ(proxy.Ops(), std::vector<std::string>{"shader quad"});
  EXPECT_NEAR(proxy.calls[0].v[0].colour[3], 128 / 255.0f, 1e-6);
  EXPECT_FLOAT_EQ(proxy.calls[0].v[0].position[2], 1.0f);
  // Numbers beyond the integers give a byte of 0 rather than an undefined conversion.
  EXPECT_EQ(Described("color = {1e20, -1e20, 255.9, -1}")->m_color, (Color_4b{0, 0, 255, 255}));
}

TEST_F(GraphicTest, AMissingTextureFailsTheDescriptionWithAReport) {
  vr2test::ReportCapture reports;
  LuaConfig config("");
  ASSERT_TRUE(config.RunString("texture = \"data:nothere.tga\" size = {4, 4}", false));
  // The graphic starts without a texture and is reused for each failed load, and the last line
  // shows that it can still take a good one. The reports are cleared between the steps so that an
  // earlier line cannot satisfy a later check.
  UI::Graphic g(static_cast<Texture*>(nullptr), nullptr);
  EXPECT_FALSE(g.Load(config));
  EXPECT_TRUE(reports.contains("Unable to retrieve UI (animated) texture (data:nothere.tga)"));
  reports.clear();
  EXPECT_FALSE(g.Load("data:gone.anim"));
  EXPECT_TRUE(reports.contains("Unable to retrieve UI (animated) texture (data:gone.anim)"));
  reports.clear();
  EXPECT_FALSE(g.TryLoad("data:nothere.tga"));
  EXPECT_TRUE(reports.lines().empty());
  EXPECT_TRUE(g.TryLoad("data:pic.tga"));
}

TEST_F(GraphicTest, MultiResolutionSetPicksTheLargestNotAboveTheGame) {
  WriteTarga("small.tga", 8, 8);
  WriteTarga("large.tga", 16, 16);
  WriteText("set.mres", "baseRes = 800 res400 = \"small.tga\" res800 = \"pic.tga\" res1600 = \"large.tga\"");
  struct Case {
    int game;
    int width;
    bool snapped;
  };
  // A game resolution of 1024 takes the 800 entry and 500 takes the 400 one. 100 lies below every
  // entry and falls back to the smallest. The scale differs from 1 when the chosen entry is not
  // the base of 800.
  for (Case c : {Case{1024, 256, false}, Case{1600, 16, true}, Case{500, 8, true}, Case{100, 8, true}}) {
    TextureProxy::SetGameRes(c.game);
    UI::Graphic g("data:set.mres");
    ASSERT_NE(g.GetTextureProxy().GetTexture(), nullptr);
    EXPECT_EQ(g.GetTextureProxy().GetTexture()->getWidth(), c.width) << c.game;
    EXPECT_EQ(g.GetTextureProxy().GetResolutionScale() != 1.0f, c.snapped) << c.game;
  }
}

TEST_F(GraphicTest, AnimationsAdvanceAndReset) {
  UI::Graphic g("data:spin.anim");
  Texture* first = g.GetTextureProxy().GetTexture();
  // 150 milliseconds at 10 frames a second is 1.5 frames, so the second texture shows. A still
  // picture keeps its time at 0 however often it is updated.
  g.OnUpdate(150);
  EXPECT_FLOAT_EQ(g.GetTextureProxy().GetTime(), 0.15f);
  EXPECT_NE(g.GetTextureProxy().GetTexture(), first);
  g.ResetAnim();
  EXPECT_EQ(g.GetTextureProxy().GetTexture(), first);
  UI::Graphic still("data:pic.tga");
  still.OnUpdate(150);
  EXPECT_EQ(still.GetTextureProxy().GetTime(), 0.0f);
}

TEST_F(GraphicTest, FactoryDropsWhatNoHolderKeeps) {
  UI::SharedGraphicFactory* factory = UI::SharedGraphicFactory::Instance();
  // Only a weak pointer is kept here, so the factory's own reference is what holds the graphic
  // until UpdateAll. That call drops it and advances the held one by 0.1 seconds. A null source
  // gives null and adds no entry to the count.
  std::weak_ptr<UI::Graphic> released = factory->Create("data:spin.anim");
  std::shared_ptr<UI::Graphic> held = factory->Create("data:spin.anim");
  EXPECT_FALSE(released.expired());  // until the next frame
  factory->UpdateAll(100);
  EXPECT_TRUE(released.expired());
  EXPECT_EQ(factory->Count(), 1u);
  EXPECT_FLOAT_EQ(held->GetTextureProxy().GetTime(), 0.1f);
  EXPECT_EQ(factory->Create(std::shared_ptr<UI::Graphic>()), nullptr);
  EXPECT_EQ(factory->Count(), 1u);
}

TEST_F(GraphicTest, HoldersShareOneAnimationCopiesHaveTheirOwn) {
  UI::SharedGraphicFactory* factory = UI::SharedGraphicFactory::Instance();
  std::shared_ptr<UI::Graphic> a = factory->Create("data:spin.anim");
  std::shared_ptr<UI::Graphic> b = a;
  factory->UpdateAll(50);
  // The copy is a separate entry with its own clock. Both go from 0.05 to 0.15, the reset takes
  // only the copy back to 0, and the next 100 milliseconds give 0.25 and 0.1. Two holders of one
  // graphic do not advance it twice.
  std::shared_ptr<UI::Graphic> copy = factory->Create(a);
  EXPECT_FLOAT_EQ(copy->GetTextureProxy().GetTime(), 0.05f);  // the copy starts where its source was
  factory->UpdateAll(100);
  EXPECT_FLOAT_EQ(b->GetTextureProxy().GetTime(), 0.15f);
  EXPECT_FLOAT_EQ(copy->GetTextureProxy().GetTime(), 0.15f);
  copy->ResetAnim();
  EXPECT_FLOAT_EQ(a->GetTextureProxy().GetTime(), 0.15f);
  factory->UpdateAll(100);
  EXPECT_FLOAT_EQ(a->GetTextureProxy().GetTime(), 0.25f);
  EXPECT_FLOAT_EQ(copy->GetTextureProxy().GetTime(), 0.1f);
}

TEST_F(GraphicTest, FactoryMakesEveryForm) {
  UI::SharedGraphicFactory::Startup();
  UI::SharedGraphicFactory* factory = UI::SharedGraphicFactory::Instance();
  Texture* texture = TextureRegistry::instance()->find("data:pic.tga", false, true, false, "UI");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(factory->Create(texture, "own")->GetName(), "own");
  LuaConfig config("");
  ASSERT_TRUE(config.RunString("name = \"described\" texture = \"data:pic.tga\"", false));
  EXPECT_EQ(factory->Create(config)->GetName(), "described");
  // Nobody holds the two results, but they still count because no UpdateAll has run since. After
  // the shutdown Instance() provides an empty factory, and the old pointer must not be used again.
  EXPECT_EQ(factory->Count(), 2u);
  UI::SharedGraphicFactory::Shutdown();
  EXPECT_EQ(UI::SharedGraphicFactory::Instance()->Count(), 0u);
}

}  // namespace
