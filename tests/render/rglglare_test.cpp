/*
 * Checks the glare effect through the OpenGL calls it leaves in the recorder rec: which were made,
 * with what arguments and in what order. rglInitializeGlare fills the shared glareParams and makes
 * the textures, rglRenderGlare then either brightens the frame with one quad or runs the whole
 * chain of reduced copies, and rglFinalizeGlare deletes the textures. Tests that leave the default
 * features set rglCan before initialising, and most clear the record before the step they measure.
 */
#include "render/rglglare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render_fixture.h"

namespace {

class GlareTest : public RenderUnitsTest {
 protected:
  void SetUp() override {
    RenderUnitsTest::SetUp();
    rglSetDefaultCaps();
    // Cleared last, so that calls issued during set-up don't count in a test.
    rec.calls.clear();
  }
  // Also follows tests that finalised the effect themselves; the second call then finds nothing
  // left to delete.
  void TearDown() override { rglFinalizeGlare(); }

  /// Quads drawn.
  int Quads() const { return rec.Count("glBegin"); }
};

// An 800x600 frame goes into 1024x1024, and the used part is a fraction: 800/1024 = 0.78125 and
// 600/1024 = 0.5859375. Halving a level keeps that fraction, so levelSMax stays the same while the
// sizes run from 1024 down to 8.
TEST_F(GlareTest, InitialisingWithoutRectanglesUsesPowerOfTwoTextures) {
  rglCan[eCanTextureRectangle] = false;
  rglInitializeGlare(800, 600);
  const GlareParams& g = glareParams;
  EXPECT_EQ(g.textureWidth, 1024);
  EXPECT_EQ(g.textureHeight, 1024);
  EXPECT_FLOAT_EQ(g.sMax, 0.78125f);
  EXPECT_FLOAT_EQ(g.tMax, 0.5859375f);
  ASSERT_EQ(g.levelCount, 8);
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(g.levelWidth[j], 1024 >> j);
    EXPECT_EQ(g.levelHeight[j], 1024 >> j);
    EXPECT_FLOAT_EQ(g.levelSMax[j], 0.78125f);
  }
  EXPECT_EQ(rec.Calls("glTexImage2D").front(),
            Call("glTexImage2D", {GL_TEXTURE_2D, 0, GL_RGB8, 1024, 1024, 0, GL_RGB, GL_UNSIGNED_BYTE, 0}));
  EXPECT_EQ(rec.Count("glGenTextures"), 9);
}

// Rectangle textures are addressed in texels, so sMax is the width itself and 768 isn't rounded
// up. Level 7 is 1024 >> 7 = 8 by 768 >> 7 = 6, and level 3 reaches 768 >> 3 = 96.
TEST_F(GlareTest, InitialisingWithRectanglesHalvesTheFrameSize) {
  rglInitializeGlare(1024, 768);
  const GlareParams& g = glareParams;
  EXPECT_FLOAT_EQ(g.sMax, 1024.0f);
  EXPECT_EQ(g.levelWidth[7], 8);
  EXPECT_EQ(g.levelHeight[7], 6);
  EXPECT_FLOAT_EQ(g.levelTMax[3], 96.0f);
  EXPECT_EQ(rec.Calls("glBindTexture").front().args[0], GL_TEXTURE_RECTANGLE_ARB);
  rec.calls.clear();
  rglFinalizeGlare();
  EXPECT_EQ(rec.Count("glDeleteTextures"), 2);
  rglFinalizeGlare();  // a second finalisation deletes nothing
  EXPECT_EQ(rec.Count("glDeleteTextures"), 2);
}

TEST_F(GlareTest, LowIntensityOrMissingFeaturesOnlyBrighten) {
  struct Case {
    float intensity;
    bool rectangle, combiners;
  } cases[] = {{0.0005f, true, true}, {0.5f, false, true}, {0.5f, true, false}};
  // Each row fails one condition only, so each alone must lead to the single quad. With
  // GL_DST_COLOR and GL_ONE the result is source * frame + frame, which can only brighten.
  for (const Case& c : cases) {
    rglCan[eCanTextureRectangle] = c.rectangle;
    rglCan[eCanRegisterCombiner] = c.combiners;
    rglInitializeGlare(640, 480);
    rec.calls.clear();
    rglRenderGlare(c.intensity);
    EXPECT_EQ(Quads(), 1) << c.intensity;
    EXPECT_EQ(rec.Calls("glBlendFunc").front(), Call("glBlendFunc", {GL_DST_COLOR, GL_ONE}));
    EXPECT_EQ(rec.Calls("glVertex3fv")[2], Call("glVertex3fv", {640, 480, 10}));
    EXPECT_EQ(rec.Count("glCopyTexSubImage2D"), 0);
    EXPECT_EQ(rec.Count("glTexEnvi"), 0);
    EXPECT_EQ(rec.Count("glGetTexEnviv"), 0);
    EXPECT_EQ(rec.Count("glCombinerInputNV"), 0);
    EXPECT_EQ(rec.Calls("glOrtho").front(), Call("glOrtho", {0, 640, 0, 480, -100, 100}));
    rglFinalizeGlare();
  }
}

TEST_F(GlareTest, TheFullEffectRunsTheChainAndPutsTheStateBack) {
  // Written straight into the record, so the last glBlendFunc shows that the effect restores these
  // factors and not some fixed default.
  rglState.srcBlend = srcalphaBlend;
  rglState.destBlend = invsrcalphaBlend;
  rglInitializeGlare(1024, 768);
  rec.calls.clear();
  rglRenderGlare(0.5f);
  // The frame and seven levels are copied; fourteen reduced quads, the composite and two sums.
  const auto copies = rec.Calls("glCopyTexSubImage2D");
  ASSERT_EQ(copies.size(), 8u);
  EXPECT_EQ(copies[0], Call("glCopyTexSubImage2D", {GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, 0, 0, 1024, 768}));
  EXPECT_EQ(copies[7], Call("glCopyTexSubImage2D", {GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, 0, 0, 8, 6}));
  EXPECT_EQ(Quads(), 17);
  EXPECT_EQ(rec.Calls("glColor4fv").front(), Call("glColor4fv", {0.5, 0.5, 0.5, 1}));
  // Bright pass, then doubling: one general combiner each time.
  EXPECT_EQ(rec.Calls("glCombinerParameteriNV"),
            (std::vector<GLCall>(2, Call("glCombinerParameteriNV", {GL_NUM_GENERAL_COMBINERS_NV, 1}))));
  EXPECT_EQ(rec.Calls("glCombinerOutputNV").back(),
            Call("glCombinerOutputNV", {GL_COMBINER0_NV, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV,
                                        GL_SCALE_BY_TWO_NV, GL_NONE, 0, 0, 0}));
  // Index 3 is the fourth input set. The final combiner adds variable D unscaled, so SPARE1
  // reaches the result by plain addition.
  EXPECT_EQ(rec.Calls("glFinalCombinerInputNV")[3],
            Call("glFinalCombinerInputNV", {GL_VARIABLE_D_NV, GL_SPARE1_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB}));
  // The recorded blend factors are issued again and no pass leaves its switches on.
  EXPECT_EQ(rec.Calls("glBlendFunc").back(), Call("glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
  EXPECT_EQ(rec.Count("glGetTexEnviv"), 2);
  for (GLenum target : {GL_TEXTURE_RECTANGLE_ARB, GL_REGISTER_COMBINERS_NV, GL_BLEND, GL_LIGHTING, GL_TEXTURE_2D})
    EXPECT_EQ(rec.enabled.count(target), 0u) << target;
  EXPECT_EQ(rec.enabled.count(GL_DEPTH_TEST), 0u);  // as the record has it
  EXPECT_EQ(rec.Calls("glPopMatrix").size(), 2u);
}

TEST_F(GlareTest, AfterTheEffectOpenGLAgainHoldsTheRecordedSwitches) {
  rglSetCap(lightingCap, true);
  rglSetCap(blendCap, true);
  rglSetCap(texture0Cap, true);
  rglSetTextureUnit(0);
  rglSetTextureTarget(texture2DTarget);
  rglBindTexture(7);
  // Unit 1 is left active while texture 7 sits on unit 0, so the effect has to restore a unit that
  // isn't the current one and then switch back.
  rglSetTextureUnit(1);
  rglInitializeGlare(1024, 768);
  rglRenderGlare(0.5f);
  EXPECT_TRUE(rglGetCap(lightingCap));
  EXPECT_TRUE(rglGetCap(blendCap));
  // What follows the effect's own clean-up: the record's switches, unit 0's texture and the
  // recorded active unit.
  auto last = std::find(rec.calls.rbegin(), rec.calls.rend(), Call("glPopMatrix")).base();
  // base() of the reverse match points just past the last glPopMatrix, so after holds only what
  // follows it.
  const std::vector<GLCall> after(last, rec.calls.end());
  // Matches an unbroken run, so the calls must be adjacent and in this order.
  auto has = [&](const std::vector<GLCall>& run) {
    return std::search(after.begin(), after.end(), run.begin(), run.end()) != after.end();
  };
  EXPECT_TRUE(has({Call("glEnable", {GL_LIGHTING}), Call("glEnable", {GL_BLEND})}));
  EXPECT_TRUE(has({Call("glActiveTexture", {GL_TEXTURE0}), Call("glEnable", {GL_TEXTURE_2D}),
                   Call("glBindTexture", {GL_TEXTURE_2D, 7})}));
  EXPECT_EQ(rec.Calls("glActiveTexture").back(), Call("glActiveTexture", {GL_TEXTURE1}));
  // So a cached setter that finds nothing to change leaves OpenGL right.
  rec.calls.clear();
  // The record already says on, so nothing is issued; lighting is enabled only because the effect
  // had sent it again.
  rglSetCap(lightingCap, true);
  EXPECT_EQ(rec.calls.size(), 0u);
  EXPECT_EQ(rec.enabled.count(GL_LIGHTING), 1u);
}

TEST_F(GlareTest, CombinerPassThroughsIssueTheirOneCall) {
  const float colour[4] = {1, 0, 0, 1};
  // The vector form is followed by a glFlush, the integer form is not.
  rglCombinerParameterfv(GL_CONSTANT_COLOR0_NV, colour);
  rglCombinerParameteri(GL_COLOR_SUM_CLAMP_NV, 1);
  EXPECT_EQ(rec.calls, (std::vector<GLCall>{Call("glCombinerParameterfvNV", {GL_CONSTANT_COLOR0_NV, 1, 0, 0, 1}),
                                            Call("glFlush"),
                                            Call("glCombinerParameteriNV", {GL_COLOR_SUM_CLAMP_NV, 1})}));
  // A context without the extension refuses through the error text.
  rglGL.CombinerInputNV = nullptr;
  rglCombinerInput(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  EXPECT_NE(TakeError().find("glCombinerInputNV"), std::string::npos);
}

}  // namespace
