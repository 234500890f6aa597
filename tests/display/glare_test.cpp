// The glare effect on Mesa, which has no register combiners: the combiner calls refuse
// through the error text and the effect brightens the frame.
#include <string>

#include "display_fixture.h"

TEST_F(Display, WithoutCombinersGlareDoublesTheFrame) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(gameRendererAttachToWindow());
  ASSERT_FALSE(gl.canUse(registerCombinerCap, false));
  std::string error;
  gl.getError(error);
  gl.combinerParameteri(0x854E, 1);
  gl.getError(error);
  EXPECT_NE(error.find("glCombinerParameteriNV"), std::string::npos) << error;

  gl.setClearColour(vector4{0.25f, 0.125f, 0.0f, 1.0f});
  gl.clearBuffers(1);
  gl.renderGlare(0.5f);
  ExpectNear(At(400, 300), {128, 64, 0});
  ExpectNear(At(0, 0), {128, 64, 0});
}
