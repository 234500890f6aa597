/*
 * Checks the frame around the game's drawing: saving and restoring the projection, starting and
 * ending a frame, the callbacks at its end, and the startup that wires these together. The
 * recorder notes calls made through gl, while slots a test replaces go to its own lambdas and
 * leave no record. Where order across several systems matters, each one adds a word to events.
 * Installed app functions are removed after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/appsystems.h"
#include "game/view/camera.h"
#include "game/view/gamerender.h"
#include "model/mesh/meshbatcher.h"
#include "base/cmdline.h"
#include "render/rndtable.h"
#include "render/textureproxy.h"
#include "support/render/rndrecorder.h"

namespace {

std::vector<std::string> events;

// The recording table with a projection stack of one matrix, so that what Start3D saves
// and End3D restores can be read back.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events.clear();
    projection = matrix4::ident;
    gl.getMatrix = [](matrix4& m) { m = projection; };
    gl.setMatrix = [](const matrix4& m) { projection = m; };
  }
  void TearDown() override { AppSystemUninstallAll(); }
  std::vector<std::string> slots() const {
    std::vector<std::string> out;
    for (const RndCall& c : recorder.calls) out.push_back(c.slot);
    return out;
  }
  RndRecorder recorder{gl};
  // Static, so that the slot lambdas can reach it without a capture.
  static matrix4 projection;
};
matrix4 FrameTest::projection;

TEST_F(FrameTest, Start3DSavesLoadsAndEnd3DRestoresTheProjection) {
  matrix4 before = matrix4::ident;
  before.m[0] = 0.5f;
  projection = before;
  Camera camera;
  gameRendererStart3D(&camera);
  EXPECT_EQ(projection, camera.getProjectionMatrix());
  gameRendererEnd3D();
  EXPECT_EQ(projection, before);
  // Start pushes and end pops, each after the same two mode switches, so every start needs its
  // end.
  const std::vector<RndCall> expected = {
      {"setMatrixMode", {257}}, {"setMatrixMode", {256}}, {"pushMatrix", {}},
      {"setMatrixMode", {257}}, {"setMatrixMode", {256}}, {"popMatrix", {}},
  };
  EXPECT_EQ(recorder.calls, expected);  // the matrix slots are the test's own

  // Without a camera the projection in force stays and is still saved and restored.
  gameRendererStart3D(nullptr);
  EXPECT_EQ(projection, before);
  // Spoiled on purpose, to show that the end really writes the saved matrix back.
  projection = matrix4::zero;
  gameRendererEnd3D();
  EXPECT_EQ(projection, before);
}

TEST_F(FrameTest, FrameStartClearsStencilOnlyWhenTheTableCan) {
  startRenderFrame();
  // Answers yes only for native stencil clearing, not emulated. This lambda does not record, so
  // canUse is missing from the second frame's slots.
  gl.canUse = [](BooleanCap cap, bool emulated) { return cap == clearStencilCap && !emulated; };
  startRenderFrame();
  std::vector<double> masks;
  for (const RndCall& c : recorder.calls)
    if (c.slot == "clearBuffers") masks.push_back(c.args[0]);
  // The second frame adds one more bit to the mask, 3 + 4 = 7.
  EXPECT_EQ(masks, (std::vector<double>{3, 7}));
  EXPECT_EQ(slots(), (std::vector<std::string>{"beginFrame", "canUse", "clearBuffers", "clearAllStats", "beginFrame",
                                               "clearBuffers", "clearAllStats"}));
}

void first() { events.push_back("first"); }
void second() { events.push_back("second"); }
// Removes itself while the callbacks are being run, so the loop in endRenderFrame has to cope with
// the list shrinking under it.
void selfRemoving() {
  events.push_back("self");
  gameRendererUnregisterEndFrameCB(selfRemoving);
}

TEST_F(FrameTest, FrameEndDrawsTheCursorThenEndsThenCallsBack) {
  ASSERT_TRUE(AppSystemInstall<void()>(CallName::CursorNamespace_Cursor_draw, [] { events.push_back("cursor"); }));
  gl.endFrame = [] { events.push_back("endFrame"); };
  gameRendererRegisterEndFrameCB(first);
  gameRendererRegisterEndFrameCB(second);
  gameRendererRegisterEndFrameCB(first);  // kept once, now last
  gameRendererUnregisterEndFrameCB(selfRemoving);  // not listed: nothing
  gameRendererRegisterEndFrameCB(selfRemoving);
  endRenderFrame();
  // Registering first again moved it behind second. All three run even though the last one leaves
  // the list, and the next frame runs only the two that stay.
  EXPECT_EQ(events, (std::vector<std::string>{"cursor", "endFrame", "second", "first", "self"}));
  events.clear();
  endRenderFrame();
  EXPECT_EQ(events, (std::vector<std::string>{"cursor", "endFrame", "second", "first"}));
  // TearDown does not clear the callback list, so these are removed here to keep them out of later
  // tests.
  gameRendererUnregisterEndFrameCB(first);
  gameRendererUnregisterEndFrameCB(second);
}

TEST(GameRendererTextureRes, FollowsTheSmallerOfWidthAndFourThirdsOfHeight) {
  struct Case {
    const char* w;
    const char* h;
    // 900 * 4 / 3 = 1200 is below 1600 and wins; 600 * 4 / 3 equals the width of 800; 1024 * 4 / 3
    // is about 1365, so the width of 1024 wins.
    int res;
  } cases[] = {{"1600", "900", 1200}, {"800", "600", 800}, {"1024", "1024", 1024}};
  for (const Case& c : cases) {
    const char* argv[] = {"vr2", "-w", c.w, "-h", c.h};
    CmdLine::Setup(5, argv);
    gameRendererCommandLineSetup();
    EXPECT_EQ(TextureProxy::GetGameRes(), c.res) << c.w << " x " << c.h;
  }
  // The command line and window size are global, so they are set back to plain values for later
  // tests.
  const char* argv[] = {"vr2"};
  CmdLine::Setup(1, argv);
  g_windowWidth = 800;
  g_windowHeight = 600;
}

TEST_F(FrameTest, StartupFillsTheViewportAndHandsOverTheFrameFunctions) {
  // Static for the same reason as the projection: the installed lambdas have no capture.
  static void (*predraw)() = nullptr;
  static void (*postdraw)() = nullptr;
  ASSERT_TRUE(AppSystemInstall<void(void (*)())>(CallName::regSetPredrawFunction, [](void (*fn)()) { predraw = fn; }));
  ASSERT_TRUE(AppSystemInstall<void(void (*)())>(CallName::regSetPostdrawFunction, [](void (*fn)()) { postdraw = fn; }));
  ASSERT_TRUE(AppSystemInstall<float()>(CallName::CameraTuning_farClip, [] { return 5000.0f; }));
  ASSERT_TRUE(gameRendererStartup());
  ASSERT_NE(g_pViewportState, nullptr);
  EXPECT_EQ(g_pViewportState->nearClip, 3.0f);
  // The far distance comes from the function installed above, not from a constant in the renderer.
  EXPECT_EQ(g_pViewportState->farClip, 5000.0f);
  EXPECT_EQ(g_pViewportState->verticalFOV, 70.0f);
  EXPECT_EQ(predraw, &startRenderFrame);
  EXPECT_EQ(postdraw, &endRenderFrame);
  EXPECT_NE(MeshBatcher::Instance(), nullptr);
  gameRendererSetVerticalFOV(40.0f);
  EXPECT_EQ(g_pViewportState->verticalFOV, 40.0f);
  // A field of view set by hand lasts only until the viewport changes, which brings back the 70
  // from startup.
  gameRendererViewportChanged();
  EXPECT_EQ(g_pViewportState->verticalFOV, 70.0f);
  EXPECT_TRUE(gameRendererShutdown());
  // The batcher created by startup goes away with shutdown, so Instance() must not be used past
  // this point.
  EXPECT_EQ(MeshBatcher::Instance(), nullptr);
}

}  // namespace
