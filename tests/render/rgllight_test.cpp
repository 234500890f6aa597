/*
 * Checks the light and material setters, which compare a new value with rglState and call OpenGL
 * only when it differs. Each test reads both sides: the calls in rec and the state returned by the
 * getters. Refused input shows up as an error text or as no call.
 */
#include <gtest/gtest.h>

#include "render_fixture.h"

namespace {

using RenderLight = RenderTest;

TEST_F(RenderLight, AllLightsOffAlwaysIssuesEvenInsideAList) {
  for (bool& on : rglState.light) on = true;
  rglState.inList = true;
  // With -1 the answer is false although the lights were on, so here it doesn't report the earlier
  // state.
  EXPECT_FALSE(rglSetLight(-1, false));
  EXPECT_EQ(rec.Count("glDisable"), 8);
  EXPECT_EQ(rec.calls.front(), Call("glDisable", {GL_LIGHT0}));
  EXPECT_EQ(rec.calls.back(), Call("glDisable", {GL_LIGHT7}));
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(rglGetLight(i));
}

TEST_F(RenderLight, LightSwitchesAreCachedAndIndicesChecked) {
  EXPECT_FALSE(rglSetLight(8, true));
  EXPECT_TRUE(rec.calls.empty());
  // For one light the answer is the earlier state: false, then true on the repeat, with a single
  // glEnable for both calls. Valid indices run from 0 to 7.
  EXPECT_FALSE(rglSetLight(2, true));
  EXPECT_TRUE(rglSetLight(2, true));
  EXPECT_EQ(rec.calls, (std::vector<GLCall>{Call("glEnable", {GL_LIGHT2})}));
  EXPECT_FALSE(rglGetLight(8));
  EXPECT_FALSE(rglGetLight(-1));
  rglSetLightPosition(9, vector4{1, 2, 3, 4});
  EXPECT_EQ(rglGetLightPosition(9), vector4{});
  EXPECT_EQ(rec.calls.size(), size_t{1});
  rglSetLightProperty(8, diffuseProperty, vector4{});
  EXPECT_EQ(TakeError(), "setLightProperty : invalid light");
  rglSetLightProperty(0, shininessProperty, vector4{});
  EXPECT_EQ(TakeError(), "setLightProperty : unknown property");
  // The float form checks the property too, and the value 4 isn't one it takes.
  rglSetLightPropertyf(0, LightProperty(4), 1);
  EXPECT_EQ(TakeError(), "setLightProperty : unknown property");
  rglSetLightPropertyf(1, linearAttenuation, 0.5f);
  EXPECT_EQ(rec.calls.back(), Call("glLightf", {GL_LIGHT1, GL_LINEAR_ATTENUATION, 0.5}));
}

TEST_F(RenderLight, MaterialsCompareAgainstTheSideTheyAddress) {
  const vector4 grey{0.5f, 0.5f, 0.5f, 1};
  // Entry 1 is the back side and entry 0 the front, so only the back already holds grey and the
  // first set below has nothing to send.
  rglState.matDiffuse[1] = grey;
  rglSetMaterialSide(backSide);
  rglSetMaterialProperty(diffuseProperty, grey);
  EXPECT_TRUE(rec.calls.empty());
  // Front and back together compare with (and record into) the front entry only.
  rglSetMaterialSide(frontAndBackSide);
  rglSetMaterialProperty(diffuseProperty, grey);
  EXPECT_EQ(rec.calls, (std::vector<GLCall>{Call(
                           "glMaterialfv", {GL_FRONT_AND_BACK, GL_DIFFUSE, 0.5, 0.5, 0.5, 1})}));
  EXPECT_EQ(rglState.matDiffuse[0], grey);
  rglSetMaterialProperty(diffuseProperty, grey);
  EXPECT_EQ(rec.calls.size(), size_t{1});
}

TEST_F(RenderLight, ShininessIsOneFloat) {
  rglSetMaterialSide(frontSide);
  // Only the first component counts; the nines are neither sent nor recorded, and reading back
  // gives zeros in their place.
  rglSetMaterialProperty(shininessProperty, vector4{32, 9, 9, 9});
  EXPECT_EQ(rec.calls, (std::vector<GLCall>{Call("glMaterialf", {GL_FRONT, GL_SHININESS, 32})}));
  EXPECT_EQ(rglGetMaterialProperty(shininessProperty), (vector4{32, 0, 0, 0}));
}

TEST_F(RenderLight, UnknownPropertiesAndSidesAreReported) {
  rglSetMaterialSide(frontSide);
  EXPECT_EQ(rglGetMaterialProperty(MaterialProperty(6)), vector4{});
  EXPECT_EQ(TakeError(), "getMaterialProperty : unknown property");
  rglSetMaterialProperty(0, vector4{1, 1, 1, 1});
  EXPECT_EQ(TakeError(), "setMaterialProperty : unknown property");
  EXPECT_TRUE(rec.calls.empty());
  rglSetMaterialSide(MaterialSide(0xB07));
  rglSetMaterialProperty(ambientProperty, vector4{1, 1, 1, 1});
  // An unknown property drops the call, but an unknown side is reported and the call still goes
  // out for GL_FRONT.
  EXPECT_EQ(TakeError(), "mapSide : unrecognized side");
  EXPECT_EQ(rec.calls.back().args[0], GL_FRONT);
}

TEST_F(RenderLight, TwoSidedLightingIsOnlyRecorded) {
  EXPECT_FALSE(rglSetTwoSidedLighting(true));
  EXPECT_TRUE(rglGetTwoSidedLighting());
  EXPECT_TRUE(rec.calls.empty());
}

}  // namespace
