// One game frame drawn for real: the frame start clears, the 3-D bracket projects through
// the camera, and an end-frame callback reads the finished frame before it is presented.
#include <vector>

#include "display_fixture.h"
#include "game/view/camera.h"

namespace {

std::vector<int> seenRed;

void readCentre() {
  unsigned char rgba[4] = {};
  gl.getPixels(400, 300, 1, 1, rgbaPixels, 8, rgba);
  seenRed.push_back(rgba[0]);
}

}  // namespace

TEST_F(Display, GameFrameDrawsThroughTheCameraAndCallsBackOnTheFinishedFrame) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(gameRendererAttachToWindow());
  ASSERT_TRUE(gameRendererStartup());
  gl.setClearColour(vector4{0.0f, 0.0f, 1.0f, 1.0f});
  gameRendererRegisterEndFrameCB(readCentre);

  startRenderFrame();
  ExpectNear(At(400, 300), {0, 0, 255});
  // A square 2 units wide, 10 in front of a camera at the origin looking along −z: about 357
  // pixels of 600 high at 70°, so the centre is covered and the corners are not.
  Camera camera;
  camera.setAspectRatio(800.0f / 600.0f);
  camera.update();
  gameRendererStart3D(&camera);
  gl.setMatrixMode(modelviewMatrix);
  gl.setIdentity();
  gl.setCap(depthbufferCap, false);
  gl.setCap(lightingCap, false);
  gl.setCap(texture0Cap, false);
  gl.setVertexColour(vector4{1.0f, 0.0f, 0.0f, 1.0f});
  gl.rawPrimitive(true, quadList);
  gl.rawVertexv(vector3{-1, -1, -10});
  gl.rawVertexv(vector3{1, -1, -10});
  gl.rawVertexv(vector3{1, 1, -10});
  gl.rawVertexv(vector3{-1, 1, -10});
  gl.rawPrimitive(false, quadList);
  gameRendererEnd3D();
  ExpectNear(At(400, 300), {255, 0, 0});
  ExpectNear(At(10, 10), {0, 0, 255});

  endRenderFrame();
  EXPECT_EQ(seenRed, (std::vector<int>{255}));
  gameRendererUnregisterEndFrameCB(readCentre);
  gameRendererShutdown();
}
