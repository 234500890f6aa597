// The 2-D drawing bracket and rectangle outlines.
#include "text_fixture.h"

namespace {

// Checks the begin/end bracket of the shared Draw object, and its outlines, against a fake
// renderer. A test puts values into `state`, calls Draw, then compares the recorded calls or the
// state left behind. begin2D turns the given rectangle into an orthographic projection, the font
// system uses that projection while the bracket is open, and end2D puts the earlier state back.
// Each test that opens a bracket also closes it.
class DrawTest : public TextTest {};

TEST_F(DrawTest, EndWithoutBeginAnswersFalseAndRecordsNothing) {
  EXPECT_FALSE(Draw::getInstance()->end2D());
  EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(DrawTest, ASecondBeginAnswersFalseAndChangesNothing) {
  Draw* draw = Draw::getInstance();
  ASSERT_TRUE(draw->begin2D(nullptr));
  // Forgets the calls of the first begin2D, so the empty check below covers the refused one alone.
  clear();
  const vector4 other(0, 2, 0, 2);
  EXPECT_FALSE(draw->begin2D(&other));
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(draw->rectangle(), nullptr);
  EXPECT_TRUE(draw->end2D());
}

TEST_F(DrawTest, TheBracketRestoresMatricesModeAndCapabilities) {
  state.caps[depthbufferCap] = true;
  state.caps[lightingCap] = true;
  state.projection.back().m[0] = 7.0f;
  state.modelview.back().m[1] = 2.0f;
  state.mode = projectionMatrix;
  // Copied before begin2D. The 7 and 2 set above are not identity values, so resetting the
  // matrices instead of restoring them would fail the comparison.
  const TextFakeState before = state;
  Draw* draw = Draw::getInstance();
  const vector4 rect(0, 800, 0, 600);
  ASSERT_TRUE(draw->begin2D(&rect));
  EXPECT_FALSE(state.caps[depthbufferCap]);
  EXPECT_FALSE(state.caps[cullCap]);
  EXPECT_FALSE(state.caps[lightingCap]);
  EXPECT_EQ(state.mode, projectionMatrix);
  EXPECT_EQ(callsTo("multOrthographic2D")[0].args, (std::vector<double>{0, 800, 0, 600}));
  ASSERT_TRUE(draw->end2D());
  EXPECT_EQ(onCaps(state), onCaps(before));
  EXPECT_EQ(state.projection, before.projection);
  EXPECT_EQ(state.modelview, before.modelview);
  EXPECT_EQ(state.mode, before.mode);
  EXPECT_EQ(draw->rectangle(), nullptr);
}

TEST_F(DrawTest, TheFontSystemTakesTheProjectionOfAnOpenBracket) {
  Draw* draw = Draw::getInstance();
  const vector4 rect(0, 800, 0, 600);
  ASSERT_TRUE(draw->begin2D(&rect));
  clear();
  fonts->setAll(true);
  // One unit a pixel of 800 x 600.
  EXPECT_EQ(callsTo("multOrthographic2D")[0].args, (std::vector<double>{0, 800, 0, 600}));
  fonts->setAll(false);
  ASSERT_TRUE(draw->end2D());
  clear();
  fonts->setAll(true);
  // With no bracket open, text coordinates run from 0 to 1 on both axes.
  EXPECT_EQ(callsTo("multOrthographic2D")[0].args, (std::vector<double>{0, 1, 0, 1}));
  fonts->setAll(false);
}

TEST_F(DrawTest, RectOutlineIsOneLineLoopWithTheWidthSetAndRestored) {
  state.lineWidth = 3.0f;
  Draw::getInstance()->rectOutline({0.25f, 0.5f, 0.125f, 0.25f}, vector4(1, 0, 0, 1), 2.0f);
  const auto draws = callsTo("renderPrimitive");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].args, (std::vector<double>{lineLoop, 4, 0x1004}));
  // The rectangle is x, y, width, height: 0.25 + 0.125 gives the right edge 0.375, and 0.5 + 0.25
  // gives the far edge 0.75.
  const float corners[4][2] = {{0.25f, 0.5f}, {0.375f, 0.5f}, {0.375f, 0.75f}, {0.25f, 0.75f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(state.primitives[0][i].position[0], corners[i][0]);
    EXPECT_FLOAT_EQ(state.primitives[0][i].position[1], corners[i][1]);
    EXPECT_FLOAT_EQ(state.primitives[0][i].colour[0], 1.0f);
  }
  EXPECT_EQ(callsTo("setLineWidth"), (std::vector<RndCall>{{"setLineWidth", {2}}, {"setLineWidth", {3}}}));
  EXPECT_FLOAT_EQ(state.lineWidth, 3.0f);
}

TEST_F(DrawTest, ReleaseForgetsTheObject) {
  Draw* draw = Draw::getInstance();
  EXPECT_EQ(Draw::existing(), draw);
  EXPECT_TRUE(Draw_releaseInstance());
  EXPECT_EQ(Draw::existing(), nullptr);
  // Releasing when no object exists still answers true.
  EXPECT_TRUE(Draw_releaseInstance());
}

}  // namespace
