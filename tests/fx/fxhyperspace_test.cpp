/*
 * Checks the window effect by the draw calls it leaves behind. Tests make windows of one type, age
 * them with Update, queue them with Display between RenderBegin and RenderEnd, and then compare
 * the recorded vertices, colours and texture coordinates with numbers worked out by hand. The
 * fixture keeps a raw pointer to the type, so a test can change its curves or blend before it
 * makes or updates a window. The recorded draws are shared state: a drawing helper clears them
 * before a new pass, and the results are read once RenderEnd has flushed the queue.
 */
#include "fx/fxhyperspace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "fx/fxmath.h"
#include "render/core.h"
#include "render/texture.h"
#include "render/textureproxy.h"
#include "tests/fx/fx_draws.h"

namespace {

using fxtest::ColourOf;
using fxtest::Draws;
using fxtest::PositionOf;

// A window type "window" made in code, untextured (no texture file exists here), windows at
// (0, 0, 20) in the world's axes.
class FXHyperspaceTest : public fxtest::FXDrawTest {
 protected:
  // The raw pointer is taken before the move hands the type to the manager. Tests use m_type to
  // edit the registered type in place, so it must not be used once the manager has dropped the
  // type.
  void SetUp() override {
    fxtest::FXDrawTest::SetUp();
    auto type = std::make_unique<FXHyperspace::Type>("window");
    m_type = type.get();
    m_type->m_texture.clear();
    m_type->m_edgeTexture.clear();
    m_type->m_edgeTexture2.clear();
    m_fx->TypeAdd(std::move(type));
  }

  // Overwrites m_handle, which therefore names the newest window alone. A test that destroys
  // windows through it has to do so before the next Create. The cast is unchecked and relies on
  // "window" being the hyperspace type added in SetUp.
  FXHyperspace::Obj* Create(const vector3& at = vector3(0.0f, 0.0f, 20.0f)) {
    m_handle = m_fx->ObjectCreate("window", nullptr, 0);
    matrix4 place;
    fxmath::SetTranslation(place, at);
    m_fx->ObjectSetTransform(m_handle, place);
    return static_cast<FXHyperspace::Obj*>(m_fx->ObjectForTests(m_handle));
  }
  // Clearing first means DrawsOf finds this pass alone. The windows are displayed in the order
  // given, which the batching test relies on, and their draws are read after RenderEnd.
  void DrawAll(const std::vector<FXHyperspace::Obj*>& windows, float fade = 1.0f) {
    Draws().clear();
    m_type->RenderBegin();
    for (FXHyperspace::Obj* window : windows) window->Display(fade);
    m_type->RenderEnd();
  }
  // Returns copies in recorded order, so a result stays usable after a later DrawAll clears the
  // record.
  std::vector<fxtest::Draw> DrawsOf(unsigned primitive) const {
    std::vector<fxtest::Draw> found;
    for (const fxtest::Draw& draw : Draws()) {
      if (draw.primitive == primitive) found.push_back(draw);
    }
    return found;
  }

  FXHyperspace::Type* m_type = nullptr;
  FXManager::Handle m_handle;
};

// The position in the list is part of what is checked: the description checks below index into it,
// so a property inserted in the middle shifts them as well as the names.
TEST_F(FXHyperspaceTest, ThePropertiesAreListedInOrderWithTheirDefaults) {
  FXHyperspace::Type fresh("fresh");
  std::vector<FXManager::Type::Property> list;
  ASSERT_TRUE(fresh.PropertyList(list));
  const char* names[] = {"Width",       "Height",   "Offset",        "LineWidth",
                         "EdgeTexture_U_Offset",    "EdgeTexture_U_Repeat",   "EdgeTexture2_U_Offset",
                         "EdgeTexture2_U_Repeat",   "Colour",        "EdgeColour",
                         "Duration",    "Blending", "Texture",       "EdgeTexture", "EdgeTexture2"};
  ASSERT_EQ(list.size(), std::size(names));
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].name, names[i]) << i;
  EXPECT_EQ(list[3].description, "The width of the vector lines");
  EXPECT_EQ(list[9].description, "The colour of the vector edge");
  EXPECT_EQ(list[14].description, "Name of edge texture");
  EXPECT_EQ(fresh.GetStyle(), FXManager::STYLE_HYPERSPACE);
  EXPECT_EQ(fresh.GetMaximumDuration(), 5.0f);
  // A duration of 0.05 and a line width curve with a key of 11 are refused, which PropertySet
  // reports by returning false.
  EXPECT_FALSE(fresh.PropertySet("Duration", VarMultiFill(0.05f)));
  EXPECT_FALSE(fresh.PropertySet("LineWidth", VarMultiFill(std::vector<FXTimeFloat>{{0.0f, 11.0f}})));
  EXPECT_EQ(FXStyleMaker(FXManager::STYLE_HYPERSPACE)("made")->GetStyle(), FXManager::STYLE_HYPERSPACE);
}

TEST_F(FXHyperspaceTest, TheDefaultsDrawATwoByTwoSquareRedToGreenWithAWhiteOutlineTwice) {
  FXHyperspace::Obj* window = Create();
  // Half of the default 5 seconds, so a colour running from red to green stands at (0.5, 0.5, 0)
  // when it is drawn.
  ASSERT_FALSE(window->Update(2.5f));
  // Half the diagonal of the 2 by 2 square: the root of 1 + 1.
  EXPECT_NEAR(window->GetCullingRadius(), std::sqrt(2.0f), 1e-5f);
  DrawAll({window});
  const auto surfaces = DrawsOf(triangleList);
  ASSERT_EQ(surfaces.size(), 1u);
  const std::vector<FatVertex>& quad = surfaces[0].vertices;
  // Two triangles without shared vertices. Vertices 0 and 5 are opposite corners, which is why
  // these two are enough to fix the extent of the square.
  ASSERT_EQ(quad.size(), 6u);
  EXPECT_EQ(PositionOf(quad[0]), vector3(-1.0f, -1.0f, 20.0f));
  EXPECT_EQ(PositionOf(quad[5]), vector3(1.0f, 1.0f, 20.0f));
  EXPECT_NEAR(ColourOf(quad[0]).x, 0.5f, 1e-5f);
  EXPECT_NEAR(ColourOf(quad[0]).y, 0.5f, 1e-5f);
  // u along the height, v from the −X edge (1) to the +X edge (0).
  const float uv[6][2] = {{0, 1}, {1, 1}, {0, 0}, {0, 0}, {1, 1}, {1, 0}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(quad[i].uv[0][0], uv[i][0]) << i;
    EXPECT_EQ(quad[i].uv[0][1], uv[i][1]) << i;
  }
  const auto outlines = DrawsOf(lineLoop);
  // One loop for each of the two edge textures, drawn even though both names are empty.
  ASSERT_EQ(outlines.size(), 2u);
  for (const fxtest::Draw& outline : outlines) {
    ASSERT_EQ(outline.vertices.size(), 6u);
    EXPECT_EQ(ColourOf(outline.vertices[0]), vector4(1.0f, 1.0f, 1.0f, 1.0f));
    // Untextured passes carry no texture coordinates.
    EXPECT_EQ(outline.components, static_cast<unsigned>(vcPosition3 | vcColour));
  }
  EXPECT_EQ(CallsNamed("setLineWidth").front().args, (std::vector<double>{1.0}));
  // Depth writes on, culling off, offset −2, −2 for the pass; the offset put back after it.
  const auto offsets = CallsNamed("setPolygonOffset");
  ASSERT_EQ(offsets.size(), 2u);
  EXPECT_EQ(offsets.front().args, (std::vector<double>{-2.0, -2.0}));
  EXPECT_EQ(offsets.back().args, (std::vector<double>{0.0, 0.0}));
  EXPECT_EQ(CallsNamed("setDepthWrite").front().args, (std::vector<double>{1}));
  EXPECT_TRUE(m_type->GetRenderer()->GetQueue().empty());
  // The age is now 2.5 + 2.5 = 5, the full duration, so this update reports the end.
  EXPECT_TRUE(window->Update(2.5f));
}

TEST_F(FXHyperspaceTest, AStoppedWindowEndsAtItsNextUpdate) {
  FXHyperspace::Obj* window = Create();
  EXPECT_FALSE(window->Update(0.1f));
  // Stopping sets the end in motion but Update reports it, here with a step of 0 and at an age of
  // 0.1, far short of the duration.
  window->SetStop();
  EXPECT_TRUE(window->Update(0.0f));
}

// Curve times are fractions of the duration and curve values are multiplied by the object's
// length. The steps add up: at age 1.25 of 5 the fraction is 0.25, the curve gives -0.5 and the
// length 50 makes it -25; after 2.5 more the fraction is 0.75, giving 0.5 and then 25.
TEST_F(FXHyperspaceTest, TheOffsetCurveSweepsTheWindowAlongTheObjectsLength) {
  m_type->m_offset = {{0.0f, vector3(0.0f, 0.0f, -1.0f)}, {1.0f, vector3(0.0f, 0.0f, 1.0f)}};
  FXHyperspace::Obj* window = Create(vector3::zero);
  m_fx->ObjectSetLength(m_handle, 50.0f);
  const struct {
    float dt;
    float z;
  } cases[] = {{1.25f, -25.0f}, {2.5f, 25.0f}};
  for (const auto& c : cases) {
    ASSERT_FALSE(window->Update(c.dt));
    vector3 offset;
    ASSERT_TRUE(m_fx->ObjectGetOffset(m_handle, offset));
    EXPECT_NEAR(offset.z, c.z, 1e-4f);
    DrawAll({window});
    // The middle of two opposite corners is the centre of the window. With the object at the
    // origin, that centre equals the offset itself.
    const vector3 centre = (PositionOf(DrawsOf(triangleList)[0].vertices[0]) + PositionOf(DrawsOf(triangleList)[0].vertices[5])) * 0.5f;
    EXPECT_NEAR(centre.z, c.z, 1e-4f);
  }
  // A set offset holds only until the curve is read again.
  EXPECT_TRUE(window->SetOffset(vector3(7.0f, 0.0f, 0.0f)));
  vector3 offset;
  window->GetOffset(offset);
  EXPECT_EQ(offset.x, 7.0f);
  // Both keys of the curve have an x of 0, so reading it again replaces the 7 set by hand.
  window->Update(0.1f);
  window->GetOffset(offset);
  EXPECT_EQ(offset.x, 0.0f);
}

// Before the fade the colour at half life is (0.5, 0.5, 0, 1). A fade of 0.5 halves red, green and
// blue for the additive blend, halves alpha alone for the alpha blend, and leaves the multiply
// blend as it was.
TEST_F(FXHyperspaceTest, TheDisplayFadeTakesColourOrAlphaByTheBlend) {
  const struct {
    int32_t blending;
    vector4 expected;
  } cases[] = {
      {FXManager::Type::BLEND_ADDITIVE, {0.25f, 0.25f, 0.0f, 1.0f}},
      {FXManager::Type::BLEND_ALPHA, {0.5f, 0.5f, 0.0f, 0.5f}},
      {FXManager::Type::BLEND_MULTIPLY, {0.5f, 0.5f, 0.0f, 1.0f}},
  };
  for (const auto& c : cases) {
    m_type->m_blending = c.blending;
    FXHyperspace::Obj* window = Create();
    window->Update(2.5f);
    DrawAll({window}, 0.5f);
    const vector4 colour = ColourOf(DrawsOf(triangleList)[0].vertices[0]);
    // Walks the four components from the address of x, which needs x, y, z and w to lie next to
    // one another as floats.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR((&colour.x)[k], (&c.expected.x)[k], 1e-5f) << c.blending << " " << k;
    // Destroyed before the next round, while m_handle still names this window.
    m_fx->ObjectDestroy(m_handle);
  }
}

// A surface takes 6 vertices, so 64 windows fill a batch of 384 and the 65th starts a second one.
// That last window is centred on x = 64 and is 2 wide, which puts its first vertex at 63.
TEST_F(FXHyperspaceTest, SurfacesBatchBySixtyFourAndByAnimationFrameInQueueOrder) {
  std::vector<FXHyperspace::Obj*> windows;
  for (int i = 0; i < 65; ++i) {
    windows.push_back(Create(vector3(static_cast<float>(i), 0.0f, 20.0f)));
    windows.back()->Update(0.5f);
  }
  DrawAll(windows);
  auto surfaces = DrawsOf(triangleList);
  ASSERT_EQ(surfaces.size(), 2u);
  EXPECT_EQ(surfaces[0].vertices.size(), 384u);
  EXPECT_EQ(surfaces[1].vertices.size(), 6u);
  EXPECT_EQ(PositionOf(surfaces[1].vertices[0]).x, 63.0f);

  // The table is put in place before the textures are made, and taken away after the animation has
  // been destroyed.
  Core::setTable(&m_table);
  auto animation = std::make_unique<TextureAnim>();
  animation->fps = 1.0f;
  animation->loopCount = 100;
  animation->addFrame(new Texture(0, texture2DTarget), 0, 0);
  animation->addFrame(new Texture(0, texture2DTarget), 0, 0);
  m_type->GetRenderer()->GetShader()->setTextureAnim(animation.get());
  // Ages 0.5, 1.5, 0.6, 0.7: frames 0, 1, 0, 0.
  const float extra[] = {0.0f, 1.0f, 0.1f, 0.2f};
  std::vector<FXHyperspace::Obj*> four(windows.begin(), windows.begin() + 4);
  // The windows were already 0.5 old, so these steps are added to that. At one frame a second the
  // whole part of the age picks the frame.
  for (int i = 0; i < 4; ++i) four[i]->Update(extra[i]);
  DrawAll(four);
  surfaces = DrawsOf(triangleList);
  ASSERT_EQ(surfaces.size(), 3u);
  // A change of frame closes the batch and earlier batches are not reopened. Window 2 is back on
  // frame 0 but cannot join window 0, because window 1 lies between them in the queue; windows 2
  // and 3 share a frame and give 12 vertices.
  const std::size_t sizes[] = {6, 6, 12};
  const float firstX[] = {0.0f, 1.0f, 2.0f};
  for (int b = 0; b < 3; ++b) {
    EXPECT_EQ(surfaces[b].vertices.size(), sizes[b]) << b;
    // The first vertex lies on the left edge, 1 to the left of the window's centre.
    EXPECT_EQ(PositionOf(surfaces[b].vertices[0]).x, firstX[b] - 1.0f) << b;
  }
  // The shader was given a raw pointer, so it has to let go of the animation before reset destroys
  // it.
  m_type->GetRenderer()->GetShader()->setTextureAnim(nullptr);
  animation.reset();
  Core::setTable(nullptr);
}

// The texture coordinate is the offset plus the repeat times the share of the perimeter covered so
// far. The perimeter is 8 and the points lie at 0, 1, 3, 5, 7 and 8 along it. With offset 0.5 and
// repeat 2 the second point gets 0.5 + 2 * 1/8 = 0.75 and the last 2.5. The start point is
// repeated at the end because it needs a different coordinate there.
TEST_F(FXHyperspaceTest, TheOutlineRunsFromTheMiddleOfTheTopEdgeRepeatingItsTexture) {
  m_type->m_edgeURepeat = {{0.0f, 2.0f}, {1.0f, 2.0f}};
  m_type->m_edgeUOffset = {{0.0f, 0.5f}, {1.0f, 0.5f}};
  FXHyperspace::Obj* window = Create();
  window->Update(1.0f);
  DrawAll({window});
  const auto outlines = DrawsOf(lineLoop);
  ASSERT_EQ(outlines.size(), 2u);
  const std::vector<FatVertex>& first = outlines[0].vertices;
  const float u[] = {0.5f, 0.75f, 1.25f, 1.75f, 2.25f, 2.5f};
  const vector3 at[] = {{0, 1, 20}, {1, 1, 20}, {1, -1, 20}, {-1, -1, 20}, {-1, 1, 20}, {0, 1, 20}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(first[i].uv[0][0], u[i], 1e-6f) << i;
    EXPECT_EQ(first[i].uv[0][1], 0.5f) << i;
    EXPECT_EQ(PositionOf(first[i]), at[i]) << i;
  }
  // The second pass keeps its own (default) offset and repeat.
  EXPECT_EQ(outlines[1].vertices[5].uv[0][0], 1.0f);
}

// A comparison with a value that is not a number is false, so a test for a height above 0 turns
// away both bad sizes. The height of 2 is the counter-example showing that the same steps do queue
// a good window.
TEST_F(FXHyperspaceTest, NegativeOrNoNumberSizesQueueNothing) {
  for (const float height : {-1.0f, std::numeric_limits<float>::quiet_NaN(), 2.0f}) {
    FXHyperspace::Obj* window = Create();
    window->Update(1.0f);
    EXPECT_TRUE(window->SetHeight(height));
    m_type->RenderBegin();
    window->Display(1.0f);
    // The queue is looked at between Display and RenderEnd, because RenderEnd leaves it empty.
    EXPECT_EQ(m_type->GetRenderer()->GetQueue().size(), height > 0.0f ? 1u : 0u) << height;
    if (height > 0.0f) {
      EXPECT_EQ(m_type->GetRenderer()->GetQueue()[0].height, 2.0f);
    }
    m_type->RenderEnd();
    m_fx->ObjectDestroy(m_handle);
  }
}

}  // namespace
