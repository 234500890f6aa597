/*
 * Checks the switch layer by comparing three things: the value rglSetCap returns, the flag kept in
 * rglState and the OpenGL calls that were recorded. They can differ on purpose, for example when a
 * switch is remembered but held back from OpenGL. Most tests call rglSetDefaultCaps first, since
 * cached switches need a known start, and then clear the recorder. Saving and restoring a group of
 * switches is covered too, including a full array.
 */
#include <gtest/gtest.h>

#include "render_fixture.h"

namespace {

class RenderCaps : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // Four units make cap.texture[3] the last flag in use, which the test of allCaps looks at.
    rglState.numTextureUnits = 4;
  }
};

TEST_F(RenderCaps, DefaultsSwitchEverythingOffButDither) {
  // Both start enabled in the recorder, so the defaults have to turn blending off while dithering
  // stays on.
  rec.enabled = {GL_BLEND, GL_DITHER};
  rglSetDefaultCaps();
  EXPECT_FALSE(rglGetCap(blendCap));
  EXPECT_FALSE(rec.enabled.count(GL_BLEND));
  EXPECT_TRUE(rec.enabled.count(GL_DITHER));
  EXPECT_TRUE(rglState.cap.dither);
  EXPECT_FALSE(rglGetCap(gouraudCap));
  EXPECT_EQ(rglGetLineWidth(), 1.0f);
  EXPECT_EQ(rglGetPointSize(), 1.0f);
  EXPECT_EQ(rec.Calls("glShadeModel"), (std::vector<GLCall>{Call("glShadeModel", {GL_FLAT})}));
  EXPECT_EQ(rec.calls.back(), Call("glColorMaterial", {GL_FRONT_AND_BACK, GL_DIFFUSE}));
}

TEST_F(RenderCaps, ASwitchTheCardCannotUseIsRefusedSilently) {
  rglCan[eCanRegisterCombiner] = false;
  rglSetDefaultCaps();
  rec.calls.clear();
  // A refusal returns false, makes no OpenGL call, leaves the flag off and sets no error text.
  EXPECT_FALSE(rglSetCap(registerCombinerCap, true));
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_FALSE(rglGetCap(registerCombinerCap));
  EXPECT_EQ(TakeError(), "");
}

TEST_F(RenderCaps, WireframeIsNeverTextured) {
  rglSetDefaultCaps();
  rglSetTextureUnit(2);
  rglState.polyFill = lineFill;
  rec.calls.clear();
  // The result is the earlier setting, here false. The flag is still recorded as true, but OpenGL
  // receives a disable because the fill mode is lines. Naming texture0Cap also moves the selection
  // from unit 2 to unit 0.
  EXPECT_FALSE(rglSetCap(texture0Cap, true));
  EXPECT_TRUE(rglGetCap(texture0Cap));
  EXPECT_EQ(rglGetTextureUnit(), 0u);
  EXPECT_EQ(rec.calls, (std::vector<GLCall>{Call("glActiveTexture", {GL_TEXTURE0}),
                                           Call("glDisable", {GL_TEXTURE_2D})}));
}

TEST_F(RenderCaps, TexgenSwitchesAreIssuedEvenWhenUnchanged) {
  rglSetDefaultCaps();
  rec.calls.clear();
  rglSetCap(texgenSCap, true);
  EXPECT_TRUE(rglSetCap(texgenSCap, true));
  // Both requests reach OpenGL, although the second changes nothing in the record.
  EXPECT_EQ(rec.Count("glEnable"), 2);
  // Other switches are cached.
  rglSetCap(blendCap, true);
  rglSetCap(blendCap, true);
  // Two enables came from texture generation, and blending adds one for its two requests.
  EXPECT_EQ(rec.Count("glEnable"), 3);
}

TEST_F(RenderCaps, EnsureRecordsWhatItChangedAndRestoreUndoesIt) {
  rglSetDefaultCaps();
  rglSetCap(blendCap, true);
  // The list ends with allCaps. Switches in it are turned on and the others off, so dithering and
  // blending count as changes although they are not named.
  const BooleanCap list[] = {lightingCap, depthbufferCap, allCaps};
  CapChanges changes[kMaxCapChanges];
  EXPECT_FALSE(rglEnsureCaps(list, changes));
  // Each pair holds the value from before the change: the listed switches come first with false,
  // then the two that were on with true. A pair with allCaps closes the array, and rglRestoreCaps
  // stops there.
  const std::pair<unsigned, bool> expected[] = {
      {lightingCap, false}, {depthbufferCap, false}, {ditherCap, true}, {blendCap, true}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(changes[i].cap, expected[i].first) << i;
    EXPECT_EQ(changes[i].value, expected[i].second) << i;
  }
  EXPECT_EQ(changes[4].cap, unsigned{allCaps});
  EXPECT_TRUE(rec.enabled.count(GL_LIGHTING));
  EXPECT_FALSE(rec.enabled.count(GL_BLEND));

  EXPECT_TRUE(rglRestoreCaps(changes));
  EXPECT_FALSE(rglGetCap(lightingCap));
  EXPECT_FALSE(rglGetCap(depthbufferCap));
  EXPECT_TRUE(rglGetCap(blendCap));
  EXPECT_FALSE(rec.enabled.count(GL_LIGHTING));
  EXPECT_TRUE(rec.enabled.count(GL_BLEND));
}

TEST_F(RenderCaps, EnsureNeverWritesPastTheCallersPairs) {
  rglSetDefaultCaps();
  // Inside a list nothing is recorded, so every request counts as a change.
  rglState.inList = true;
  // Eighty requests are more than the array can hold. They may all name the same switch, because
  // none of them updates the record.
  std::vector<BooleanCap> list(80, blendCap);
  list.push_back(allCaps);
  CapChanges changes[kMaxCapChanges + 1];
  // This extra pair lies just past the part rglEnsureCaps may fill, so a write beyond the limit
  // would change its 12345.
  changes[kMaxCapChanges] = CapChanges{12345, true};
  EXPECT_FALSE(rglEnsureCaps(list.data(), changes));
  EXPECT_EQ(changes[kMaxCapChanges].cap, 12345u);
  EXPECT_EQ(changes[kMaxCapChanges - 1].cap, unsigned{blendCap});
  EXPECT_EQ(TakeError(), "ensureCaps : too many changes to record");
  // A full array has no terminator; restoring stops after the last pair.
  rglState.inList = false;
  EXPECT_TRUE(rglRestoreCaps(changes));
}

TEST_F(RenderCaps, UnknownSwitchesAreReported) {
  rglSetDefaultCaps();
  for (unsigned cap : {12u, 74u, 0u, 0x1000u}) {
    EXPECT_FALSE(rglSetCap(cap, true)) << cap;
    // Reading clears the text, so each value has to set the error anew.
    EXPECT_EQ(TakeError(), "setCap : unknown cap") << cap;
  }
  EXPECT_FALSE(rglGetCap(BooleanCap(13)));
  EXPECT_EQ(TakeError(), "rglGetCap : unknown cap");
}

TEST_F(RenderCaps, AllCapsSetsEveryFlagAndSkipsUnitTargets) {
  rglSetDefaultCaps();
  rec.calls.clear();
  // The flags of all units are recorded, but targets that belong to a texture unit are not sent to
  // OpenGL. That would need unit selections, and none are recorded.
  EXPECT_FALSE(rglSetCap(allCaps, true));
  EXPECT_TRUE(rglState.cap.blend);
  EXPECT_TRUE(rglState.cap.texture[3]);
  EXPECT_FALSE(rec.enabled.count(GL_TEXTURE_2D));
  EXPECT_TRUE(rec.enabled.count(GL_SCISSOR_TEST));
  EXPECT_EQ(rec.Count("glActiveTexture"), 0);
}

TEST_F(RenderCaps, FeatureQueries) {
  EXPECT_TRUE(rglCanUse(depthbufferCap, false));
  for (bool can : {false, true}) {
    rglCan[eCanPbuffer] = can;
    EXPECT_EQ(rglCanUse(pbufferCap, false), can);
  }
  // The array stores the opposite of the answer: false here means emulated. A switch without a
  // feature, such as blending, answers that it is not emulated.
  rglNotEmulated[eCanRegisterCombiner] = false;
  EXPECT_TRUE(rglIsEmulated(registerCombinerCap));
  EXPECT_FALSE(rglIsEmulated(blendCap));
  // Values of other enumerations double as keys.
  rglSetCanUse(BooleanCap(clampToEdgeWrap), false);
  EXPECT_FALSE(rglCan[eCanClampToEdge]);
  EXPECT_FALSE(rglCanUse(BooleanCap(clampToEdgeWrap), false));
  // A key without a feature changes nothing and answers true.
  rglSetCanUse(blendCap, false);
  EXPECT_TRUE(rglCanUse(blendCap, false));
}

TEST_F(RenderCaps, GouraudAndSeparateSpecularUseTheirOwnCalls) {
  rglSetDefaultCaps();
  rec.calls.clear();
  EXPECT_FALSE(rglSetCap(gouraudCap, true));
  // The second request returns true as the earlier setting and is cached, so glShadeModel appears
  // once below.
  EXPECT_TRUE(rglSetCap(gouraudCap, true));
  EXPECT_FALSE(rglSetCap(separateSpecularCap, true));
  EXPECT_EQ(rec.calls,
            (std::vector<GLCall>{Call("glShadeModel", {GL_SMOOTH}),
                                 Call("glLightModeli", {GL_LIGHT_MODEL_COLOR_CONTROL,
                                                        GL_SEPARATE_SPECULAR_COLOR})}));
  // With the feature gone, the request returns false although the switch was on, and the call
  // count stays at two.
  rglCan[eCanSeparateSpecular] = false;
  EXPECT_FALSE(rglSetCap(separateSpecularCap, false));
  EXPECT_EQ(rec.calls.size(), size_t{2});
}

}  // namespace
