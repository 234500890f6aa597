// A translucent debug box on the real back end, read back: its fill is faint and its outline
// strong, each blended over what was there, and the box leaves blending as it found it.
#include <algorithm>
#include <string>

#include "display_fixture.h"
#include "game/view/debug/renderdebug.h"

namespace {

TEST_F(Display, ANiceBoxFillsFaintlyAndOutlinesStrongerOverTheBackground) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(gameRendererAttachToWindow());
  std::string error;
  gl.getError(error);
  gl.setClearColour(vector4{0, 0, 0, 1});
  gl.clearBuffers(7);
  gl.setCap(depthbufferCap, false);
  gl.setCap(cullCap, false);
  gl.setCap(lightingCap, false);
  gl.setCap(texture0Cap, false);
  gl.setCap(blendCap, false);
  gl.setMatrixMode(projectionMatrix);
  gl.setIdentity();
  gl.setMatrixMode(modelviewMatrix);
  gl.setIdentity();

  // The box spans the middle half of the 800 x 600 view; its front and back faces both cover
  // the middle, so the fill of alpha 0.1 lies there twice: 1 - 0.9 * 0.9 of full red.
  renderNiceAABB({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {1, 0, 0, 1});
  ExpectNear(At(400, 300), {48, 0, 0});
  ExpectNear(At(50, 50), {0, 0, 0});
  // The outline of alpha 0.7 runs along x = 200 (and 600) between rows 150 and 450.
  int strongest = 0;
  for (int x = 198; x <= 202; ++x) strongest = std::max(strongest, At(x, 300).r);
  EXPECT_GE(strongest, 178);
  EXPECT_LE(At(205, 300).r, 50);
  EXPECT_FALSE(gl.getCap(blendCap));
  gl.getError(error);
  EXPECT_EQ(error, "");
}

}  // namespace
