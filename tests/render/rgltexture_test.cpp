/*
 * Checks texture names, binding, sampling settings and per-unit state. rglGenTextures keeps a
 * record for each name it makes, and the sampling setters work on the texture bound to the active
 * unit, comparing with that record before they send anything. What is bound where is held in
 * rglState.unit, which deletion has to clean up. The tests drop the set-up calls from rec.calls
 * where they count the calls that follow.
 */
#include <gtest/gtest.h>

#include "render/rgltexture.h"
#include "render_fixture.h"

namespace {

class RenderTexture : public RenderUnitsTest {
 protected:
  // Makes a texture without binding it; a test that needs it bound does that itself.
  unsigned long Make() {
    unsigned long name = 0;
    rglGenTextures(1, &name);
    return name;
  }
};

TEST_F(RenderTexture, AFilterIsCachedPerTexture) {
  rglBindTexture(Make());
  rec.calls.clear();
  rglSetTextureFilter(linearMipLinearFilter, linearFilter);
  rglSetTextureFilter(linearMipLinearFilter, linearFilter);
  // One call is enough because linearFilter is already the recorded magnification filter of a new
  // texture.
  EXPECT_EQ(rec.calls, (std::vector<GLCall>{Call("glTexParameteri", {GL_TEXTURE_2D,
                                                                    GL_TEXTURE_MIN_FILTER,
                                                                    GL_LINEAR_MIPMAP_LINEAR})}));
  rglState.inList = true;
  rglSetTextureFilter(nearestFilter, nearestFilter);
  // Inside the list both filters are sent, so 1 + 2 = 3. The record keeps the earlier pair, so
  // setting that pair again after the list sends nothing.
  EXPECT_EQ(rec.calls.size(), size_t{3});
  rglState.inList = false;
  rglSetTextureFilter(linearMipLinearFilter, linearFilter);
  EXPECT_EQ(rec.calls.size(), size_t{3});
}

TEST_F(RenderTexture, SamplingCallsIgnoreNamesNotMadeHere) {
  // The name 77 did not come from rglGenTextures, so it has no record for the setters to work on.
  rglBindTexture(77);
  rec.calls.clear();
  rglSetTextureFilter(linearFilter, linearFilter);
  rglSetTextureWrap(clampWrap, clampWrap, clampWrap);
  rglSetTextureAnisotropy(2);
  EXPECT_TRUE(rec.calls.empty());
}

TEST_F(RenderTexture, DeletingANameUnbindsItFromEveryUnit) {
  const unsigned long name = Make();
  rglBindTextureToTextureUnit(0, name);
  rglBindTextureToTextureUnit(2, name);
  EXPECT_EQ(rglGetTextureUnit(), 2u);
  // The unknown 999 leaves an error, but the known name in the same array is still deleted and
  // taken off units 0 and 2.
  unsigned long names[] = {name, 999};
  rglDelTextures(2, names);
  EXPECT_EQ(TakeError(), "delTextures : couldn't find texture");
  EXPECT_EQ(rglState.unit[0].boundTexture, 0u);
  EXPECT_EQ(rglState.unit[2].boundTexture, 0u);
  EXPECT_EQ(rglTextureWalk(0), 0u);
}

TEST_F(RenderTexture, UnitIndicesOfFourAndAboveAreRefused) {
  // With eight units on the card, the refusals below come from the four records in rglState and
  // not from the card's limit.
  rglState.numTextureUnits = 8;
  const unsigned long name = Make();
  rec.calls.clear();
  rglBindTextureToTextureUnit(4, name);
  EXPECT_EQ(TakeError(), "bindTextureToTextureUnit : texture unit too high");
  rglSetCombineColourForTextureUnit(5, vector4{1, 1, 1, 1});
  EXPECT_EQ(TakeError(), "setCombineColourForTextureUnit : texture unit too high");
  EXPECT_EQ(rglGetTextureBias(4), 0.0f);
  EXPECT_EQ(TakeError(), "getTextureBias : texture unit too high");
  EXPECT_TRUE(rec.calls.empty());
}

TEST_F(RenderTexture, WalkListsEveryTextureAndOtherOpsLeaveItAlone) {
  const unsigned long a = Make(), b = Make(), c = Make();
  // An argument of 0 starts the walk and 1 moves on. The 2 answers 0 without moving, so the next
  // step still finds c, and past the end the answer stays 0.
  EXPECT_EQ(rglTextureWalk(0), a);
  EXPECT_EQ(rglTextureWalk(1), b);
  EXPECT_EQ(rglTextureWalk(2), 0u);
  EXPECT_EQ(rglTextureWalk(1), c);
  EXPECT_EQ(rglTextureWalk(1), 0u);
  EXPECT_EQ(rglTextureWalk(1), 0u);
}

TEST_F(RenderTexture, TargetsModesAndFallbacks) {
  // The return value is the target set before. A cube face fills two fields, one with the whole
  // cube map and one with the face itself.
  EXPECT_EQ(rglSetTextureTarget(textureCubeNegY), texture2DTarget);
  EXPECT_EQ(rglState.unit[0].glTextureTarget, GLenum{GL_TEXTURE_CUBE_MAP});
  EXPECT_EQ(rglState.unit[0].glSpecificTextureTarget, GLenum{GL_TEXTURE_CUBE_MAP_NEGATIVE_Y});
  EXPECT_EQ(rglSetTextureTarget(TextureTarget(0xE0A)), textureCubeNegY);
  EXPECT_EQ(TakeError(), "setTextureTarget : unsupported target");
  rglCan[eCanAddTexture] = false;
  // Without the feature, add falls back to GL_MODULATE, and so does the unknown 0x777. The record
  // still keeps the raw mode.
  rglSetTextureUnitMode(addMode);
  rglSetTextureUnitMode(0x777);
  EXPECT_EQ(TakeError(), "mapTextureMode : unsupported mode");
  EXPECT_EQ(rglGetTextureUnitMode(), TextureMode(0x777));
  EXPECT_EQ(rec.calls, (std::vector<GLCall>{
                           Call("glTexEnvi", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE}),
                           Call("glTexEnvi", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE})}));
}

TEST_F(RenderTexture, BiasIsClampedToTheCardsMaximum) {
  rglState.maxTextureBias = 2;
  // Each call returns the bias in force before it: 5 is held to 2, and the next call hands that 2
  // back.
  EXPECT_EQ(rglSetTextureBias(5), 0.0f);
  EXPECT_EQ(rglSetTextureBias(1), 2.0f);
  EXPECT_EQ(rglGetTextureBias(0), 1.0f);
  rglCan[eCanTextureBias] = false;
  // With the feature off nothing is sent, so the count below stays at the two earlier calls.
  EXPECT_EQ(rglSetTextureBias(0.5f), 0.0f);
  EXPECT_EQ(rec.Count("glTexEnvf"), 2);
}

TEST_F(RenderTexture, StatisticsAreNotKept) {
  EXPECT_FALSE(rglAreStatsEnabled());
  EXPECT_EQ(rglGetStat(3), 0);
}

}  // namespace
