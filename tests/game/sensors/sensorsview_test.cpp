/*
 * Runs a SensorsManager against a fake host that keeps camera limits, clip distances, disc reach
 * and interface state in plain fields, so a test can read back what the view did to them. The
 * fixture writes a tuning script to a temporary directory and loads it before a view is made.
 * Tests then start a transition with switchTo, switchFrom or toggle and step update until the mode
 * is no longer Entering or Returning. The tuning is global, not part of a view, so it is shut down
 * after each test.
 */
#include "game/sensors/sensorsview/sensorsmanager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/world/sob/selection.h"
#include "support/temp_dir.h"

namespace {

// A camera with an orbit and limits, a viewport, a disc and an interface, recording sounds.
class FakeHost : public SensorsViewHost {
 public:
  OrbitParameters camera;
  // These starting values, with the camera distance of 5000, are what the tests expect back after
  // leaving the view. Changing one here means changing those expectations too.
  float minDistance = 100.0f, maxDistance = 30000.0f;
  OrbitParameters focal;
  bool interpolation = true, control = true;
  float nearC = 3.0f, farC = 900000.0f, reach = 40000.0f;
  int32_t state = 0;
  std::vector<std::string> events;
  float brightness = 1.0f;

  FakeHost() { camera.distance = 5000.0f; }
  OrbitParameters cameraParams() override { return camera; }
  void setCameraParams(const OrbitParameters& p) override { camera = p; }
  float cameraDistance() override { return camera.distance; }
  void setCameraDistance(float d) override { camera.distance = d; }
  float cameraMinDistance() override { return minDistance; }
  float cameraMaxDistance() override { return maxDistance; }
  void setCameraMinDistance(float d) override { minDistance = d; }
  void setCameraMaxDistance(float d) override { maxDistance = d; }
  // Hands out the field's own address, so whatever the view writes through the pointer shows up in
  // focal without a setter call.
  OrbitParameters* focalParams() override { return &focal; }
  void setInterpolation(bool on) override { interpolation = on; }
  void setControl(bool on) override { control = on; }
  // Answers false without writing the reference, so the caller's distance stays as it was.
  bool focusSelectionDistance(float&) override { return false; }
  void focusKeepingEye(const Selection&) override { events.push_back("focus"); }
  void localShips(Selection&) override {}
  float defaultMaxDistance() override { return 30000.0f; }
  float nearClip() override { return nearC; }
  float farClip() override { return farC; }
  void setClips(float n, float f) override { nearC = n, farC = f; }
  float discReach() override { return reach; }
  void setDiscReach(float r) override { reach = r; }
  void showFilterMenu(bool) override {}
  void setSensorsViewState(int32_t s) override { state = s; }
  int32_t sensorsViewState() override { return state; }
  void wideScreenIn(float, float) override { events.push_back("letterbox in"); }
  void wideScreenOut(float) override { events.push_back("letterbox out"); }
  bool hasBackground() override { return true; }
  void setBackgroundBrightness(float b) override { brightness = b; }
  int loadSound(const char*) override { return 7; }
  long playSound(int, float) override {
    events.push_back("play");
    return 3;
  }
  void stopSound(long, float) override { events.push_back("stop"); }
  void setSoundInSensors(bool) override {}
  const Camera* drawCamera() override { return nullptr; }
  float worldBoundsSize() override { return 0.0f; }
};

class SensorsViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    // Maps "data:" to this test's own directory, so "data:tuning.lua" reaches the file that
    // tuning() writes. Aliases are global, hence the removal before and after.
    ASSERT_TRUE(FilePath::AddAlias("data", "temp", 10, FilePathHD::Create(dir.path().c_str(), SM_Read)));
    // The defaults hold, with a zoom time the float steps below reach exactly.
    tuning("smTwkZoomTime = 0.5\n");
  }
  void TearDown() override {
    smShutdown();
    FilePath::RemoveAllAliases();
  }
  void tuning(const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before smStartup reads it. A failed assertion below leaves only this helper; the calling
    // test runs on.
    std::ofstream(dir.path() / "tuning.lua") << text;
    ASSERT_TRUE(smStartup("data:tuning.lua"));
  }
  // Runs the transition to its end in steps of dt.
  static void settle(SensorsManager& view, float dt = 0.05f) {
    // With a zoom time of 0.5 s, steps of 0.05 s need about ten rounds. The cap of 200 ends the
    // loop if a transition never finishes, and the caller's next check then fails instead of
    // hanging.
    for (int i = 0; i < 200 && (view.mode() == SensorsManager::Entering || view.mode() == SensorsManager::Returning); ++i)
      view.update(dt);
  }

  vr2test::TempDir dir;
  FakeHost host;
};

// toggle picks its direction from the current mode, while switchTo and switchFrom each work in one
// direction. A zoom under way cannot be reversed, so every request made during one is dropped, not
// queued.
TEST_F(SensorsViewTest, TogglesAndSwitchesOnlyFromTheirModes) {
  SensorsManager view(&host);
  view.switchFrom();  // not in the sensors view: nothing
  EXPECT_EQ(view.mode(), SensorsManager::MainView);
  view.toggle();
  EXPECT_EQ(view.mode(), SensorsManager::Entering);
  view.toggle();    // during the zoom out: nothing
  view.switchTo();  // not in the main view: nothing
  view.switchFrom();
  EXPECT_EQ(view.mode(), SensorsManager::Entering);
  settle(view);
  ASSERT_EQ(view.mode(), SensorsManager::SensorsView);
  EXPECT_TRUE(view.isEnabled());
  EXPECT_EQ(host.state, 1);
  view.switchTo();
  EXPECT_EQ(view.mode(), SensorsManager::SensorsView);
  view.toggle();
  EXPECT_EQ(view.mode(), SensorsManager::Returning);
  view.toggle();  // during the return: nothing
  view.switchFrom();
  EXPECT_EQ(view.mode(), SensorsManager::Returning);
  settle(view);
  EXPECT_EQ(view.mode(), SensorsManager::MainView);
  EXPECT_FALSE(view.isEnabled());
  EXPECT_EQ(host.state, 0);
  view.setToggleAllowed(false);
  view.toggle();
  EXPECT_EQ(view.mode(), SensorsManager::MainView);
}

TEST_F(SensorsViewTest, EnteringAndLeavingSetAndRestoreTheMainViewsCamera) {
  SensorsManager view(&host);
  view.switchTo();
  // The maximum must rise at once, before any update, because the zoom heads for 60000 and the old
  // limit was 30000. The new minimum of 25000 is checked only after settling, as the zoom starts
  // from 5000, below it.
  EXPECT_EQ(host.maxDistance, 100000.0f);
  EXPECT_FALSE(host.control);
  settle(view);
  EXPECT_FLOAT_EQ(host.camera.distance, 60000.0f);
  EXPECT_EQ(host.minDistance, 25000.0f);
  EXPECT_EQ(host.nearC, 20000.0f);
  EXPECT_EQ(host.farC, 2000000.0f);
  EXPECT_EQ(host.reach, 300000.0f);
  EXPECT_TRUE(host.control);
  EXPECT_FLOAT_EQ(host.brightness, 0.4f);
  // The player zooms further out; leaving stores that distance and re-entering returns there.
  host.camera.distance = 80000.0f;
  view.switchFrom();
  settle(view);
  EXPECT_FLOAT_EQ(host.camera.distance, 5000.0f);
  EXPECT_EQ(host.minDistance, 100.0f);
  EXPECT_EQ(host.maxDistance, 30000.0f);
  EXPECT_EQ(host.nearC, 3.0f);
  EXPECT_EQ(host.farC, 900000.0f);
  EXPECT_EQ(host.reach, 40000.0f);
  EXPECT_FLOAT_EQ(host.focal.distance, 5000.0f);
  EXPECT_EQ(host.brightness, 1.0f);
  EXPECT_FLOAT_EQ(view.zoomOutDistance(), 80000.0f);
  view.switchTo();
  settle(view);
  EXPECT_FLOAT_EQ(host.camera.distance, 80000.0f);
  // Stored beyond the view's reach, the distance is clamped when entering.
  host.camera.distance = 250000.0f;
  view.switchFrom();
  settle(view);
  view.switchTo();
  settle(view);
  EXPECT_FLOAT_EQ(host.camera.distance, 100000.0f);
  // Only the first event is compared, so sounds and focus events may follow in any order.
  EXPECT_EQ(host.events.front(), "letterbox in");
}

TEST_F(SensorsViewTest, AFrameAdvancesTheTransitionByAtMostATenthOfASecond) {
  SensorsManager view(&host);
  view.switchTo();
  view.update(0.3f);
  // The 0.3 s step counts as 0.1 s, giving 0.1 / 0.5 = 0.2. The next step is under the cap and
  // counts in full, giving 0.15 / 0.5 = 0.3.
  EXPECT_FLOAT_EQ(view.transitionFraction(), 0.1f / 0.5f);
  view.update(0.05f);
  EXPECT_FLOAT_EQ(view.transitionFraction(), 0.15f / 0.5f);
}

TEST_F(SensorsViewTest, AZoomTimeOfZeroEndsATransitionInOneUpdate) {
  for (const char* text : {"smTwkZoomTime = 0\n", "smTwkZoomTime = -1\n"}) {
    SCOPED_TRACE(text);
    tuning(text);
    FakeHost fresh;
    SensorsManager view(&fresh);
    view.switchTo();
    // A step of 0 seconds adds no elapsed time, so the transition has to end because the zoom time
    // is not positive. The camera must still land exactly on its target.
    view.update(0.0f);
    EXPECT_EQ(view.mode(), SensorsManager::SensorsView);
    EXPECT_TRUE(view.isEnabled());
    EXPECT_FLOAT_EQ(fresh.camera.distance, 60000.0f);
    view.switchFrom();
    view.update(0.0f);
    EXPECT_EQ(view.mode(), SensorsManager::MainView);
    EXPECT_FLOAT_EQ(fresh.camera.distance, 5000.0f);
  }
}

TEST_F(SensorsViewTest, WithTheZoomLockedOnlyTheLockRecordChanges) {
  SensorsManager view(&host);
  // Locking gives the host the wide limits 20 and 100000 and moves the view's own limits into the
  // lock record. Entering and leaving then update that record, while the host's distance and
  // limits stay put.
  view.enableCameraZoom(false);
  EXPECT_FALSE(view.isCameraZoomEnabled());
  EXPECT_EQ(host.minDistance, 20.0f);
  EXPECT_EQ(host.maxDistance, 100000.0f);
  view.switchTo();
  settle(view);
  EXPECT_FLOAT_EQ(host.camera.distance, 5000.0f);
  EXPECT_EQ(host.minDistance, 20.0f);
  EXPECT_EQ(host.maxDistance, 100000.0f);
  EXPECT_FLOAT_EQ(view.zoomLock().distance, 60000.0f);
  EXPECT_EQ(view.zoomLock().minDistance, 25000.0f);
  view.switchFrom();
  settle(view);
  EXPECT_EQ(view.zoomLock().maxDistance, 30000.0f);
  EXPECT_EQ(view.zoomLock().minDistance, 100.0f);
  // If this repeated call captured the limits again, it would record 20 and 100000, and unlocking
  // would put those back instead of 100 and 30000.
  view.enableCameraZoom(false);  // no change of state: nothing
  view.enableCameraZoom(true);
  EXPECT_EQ(host.minDistance, 100.0f);
  EXPECT_EQ(host.maxDistance, 30000.0f);
}

TEST_F(SensorsViewTest, TheBlinkRisesHoldsAndFallsOverEachSecond) {
  SensorsManager view(&host);
  struct Case {
    float clock, alpha;
    bool on;
  };
  // The alpha climbs linearly from 0 to 1 over the first 0.1 s, holds until 0.7 and is back to 0
  // at 0.8. So 0.74 gives 1 - 0.04 / 0.1 = 0.6, which is on, and 0.76 gives 0.4, which is off. A
  // clock of 1.5 wraps to 0.5.
  const Case cases[] = {{0.0f, 0.0f, false},  {0.04f, 0.4f, false}, {0.06f, 0.6f, true},  {0.1f, 1.0f, true},
                        {0.5f, 1.0f, true},   {0.74f, 0.6f, true},  {0.76f, 0.4f, false}, {0.8f, 0.0f, false},
                        {0.95f, 0.0f, false}, {1.5f, 1.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    EXPECT_NEAR(smBlinkAlpha(c.clock), c.alpha, 1e-4f);
    EXPECT_EQ(smBlinkAlpha(c.clock) > 0.5f, c.on);
  }
  view.update(0.06f);
  EXPECT_TRUE(view.isBlinkOn());
  // The blink clock takes the whole step, unlike the transition: 0.06 + 0.7 = 0.76, where the
  // blink is off. Capped at 0.1 s it would stand at 0.16, still on.
  view.update(0.7f);
  EXPECT_FALSE(view.isBlinkOn());
}

TEST_F(SensorsViewTest, TheTuningFileSetsEveryKeyAndAMissingFileKeepsTheDefaults) {
  tuning(
      "smTwkZoomOutDistance = 70000\nsmTwkHighlightMaxAlpha = 0.5\nenemyPixelColour = { 0.5, 0.25, 0, 1 }\n"
      "missilePixelSize = 9\nsmTwkWidescreen = 0\nsmTwkBlinkOnFraction = 0.5\n");
  EXPECT_EQ(smTuning().zoomOutDistance, 70000.0f);
  EXPECT_EQ(smGetHighlightMaxAlpha(), 0.5f);
  EXPECT_EQ(SensorsManager::DotInfo::enemyPixelColour.y, 0.25f);
  EXPECT_EQ(SensorsManager::DotInfo::missilePixelSize, 9.0f);
  EXPECT_FALSE(smTuning().widescreen);
  EXPECT_EQ(s_blinkFunc[2].start, 0.5f);
  // A key the script does not name keeps its default.
  EXPECT_EQ(smTuning().minZoomOutDistance, 25000.0f);
  EXPECT_EQ(smWorldGraphics(), nullptr);
  // A missing file still counts as a successful start, and it must also undo the earlier script:
  // 70000 goes back to 60000 and the missile size from 9 to 4.
  ASSERT_TRUE(smStartup("data:nosuch.lua"));
  EXPECT_EQ(smTuning().zoomOutDistance, 60000.0f);
  EXPECT_EQ(SensorsManager::DotInfo::missilePixelSize, 4.0f);
  SensorsManager view(&host);
  view.switchTo();
  // The letterbox event shows that widescreen, switched off by the first script, is on again.
  EXPECT_EQ(host.events.front(), "letterbox in");
}

TEST_F(SensorsViewTest, ScriptedLimitsPlaceTheZoomOutDistanceBetweenThem) {
  smSetMinCameraDistance(10000.0f, 30000.0f);  // raised to the camera's default reach
  EXPECT_EQ(smTuning().minZoomOutDistance, 30000.0f);
  smSetMaxCameraDistance(130000.0f, 30000.0f);
  EXPECT_EQ(smTuning().maxZoomOutDistance, 130000.0f);
  // The distance is placed a quarter of the way between the limits, here at 55000, replacing the
  // default of 60000.
  EXPECT_FLOAT_EQ(smTuning().zoomOutDistance, 30000.0f + 0.25f * 100000.0f);
  SensorsManager view(&host);
  view.setInitialZoomOutDistance(1.0e6f);
  EXPECT_EQ(view.zoomOutDistance(), 130000.0f);
}

TEST_F(SensorsViewTest, DestroyingTheViewWhileOnPutsTheMainCameraBack) {
  {
    // The inner scope destroys the view while it is still in SensorsView, so the destructor has to
    // restore the host without any further update. The host must therefore outlive the view.
    SensorsManager view(&host);
    view.switchTo();
    settle(view);
  }
  EXPECT_EQ(host.state, 0);
  EXPECT_EQ(host.maxDistance, 30000.0f);
  EXPECT_EQ(host.reach, 40000.0f);
  EXPECT_EQ(host.farC, 900000.0f);
  EXPECT_TRUE(host.control);
}

}  // namespace
