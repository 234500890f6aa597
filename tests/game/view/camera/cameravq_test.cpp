/*
 * Checks the two motions a camera adds to its orbit pose: a float offset that fades in and out and
 * grows with distance, and a timed shake that turns the view. The fixture creates the shared
 * CameraTuning instance before each test and destroys it afterwards, so a test can overwrite
 * tuning values without affecting the next one.
 */
#include "game/view/camera/cameravq.h"

#include <gtest/gtest.h>

#include "game/view/camera/cameratuning.h"

namespace {

class CameraVQTest : public ::testing::Test {
 protected:
  void SetUp() override { CameraTuning::startup(); }
  void TearDown() override { CameraTuning::shutdown(); }
};

TEST_F(CameraVQTest, TheFloatRampsOffAndOnOverTheEnableTime) {
  CameraTuning::i()->floatEnableTime = 2.0f;
  CameraVQ camera;
  camera.setFloatEnabled(false);
  int frames = 0;
  // At 0.02 s a step, an enable time of 2 s takes 2 / 0.02 = 100 steps. The margin of one absorbs
  // float rounding, and the cap of 1000 ends the loop if the ramp stalls.
  while (camera.getFloatRamp() > 0.0f && frames < 1000) {
    camera.updateCameraFloat(0.02f);
    ++frames;
  }
  EXPECT_NEAR(frames, 100, 1);
  camera.setFloatEnabled(true);
  frames = 0;
  while (camera.getFloatRamp() < 1.0f && frames < 1000) {
    camera.updateCameraFloat(0.02f);
    ++frames;
  }
  EXPECT_NEAR(frames, 100, 1);
}

TEST_F(CameraVQTest, AnEnableTimeOfZeroJumps) {
  CameraTuning::i()->floatEnableTime = 0.0f;
  CameraVQ camera;
  camera.setFloatEnabled(false);
  camera.updateCameraFloat(0.02f);
  EXPECT_FLOAT_EQ(camera.getFloatRamp(), 0.0f);
  EXPECT_EQ(camera.getFloatOffset(), vector3(0, 0, 0));
  camera.setFloatEnabled(true);
  camera.updateCameraFloat(0.02f);
  EXPECT_FLOAT_EQ(camera.getFloatRamp(), 1.0f);
}

TEST_F(CameraVQTest, TheFloatGrowsWithTheDistanceBeyondTheFactor) {
  CameraTuning& t = *CameraTuning::i();
  t.floatDistanceFactor = 0.05f;
  t.floatFrequency = 1.0f;
  t.floatShape = 1.0f;
  t.floatAmplitude[0] = 2.0f;
  t.floatAmplitude[1] = 3.0f;
  const struct {
    // The scale is distance × factor but not below 1: 100 × 0.05 = 5, while 10 × 0.05 = 0.5 counts
    // as 1. Both cameras advance by the same 0.7 s, so their phases match and only the scale
    // differs.
    float distance, scale;
  } cases[] = {{100.0f, 5.0f}, {10.0f, 1.0f}};
  for (const auto& c : cases) {
    CameraVQ near;
    near.setDistance(1.0f);
    near.update();
    near.updateCameraFloat(0.7f);
    CameraVQ far;
    far.setDistance(c.distance);
    far.update();
    far.updateCameraFloat(0.7f);
    EXPECT_NEAR(far.getFloatOffset().length(), near.getFloatOffset().length() * c.scale, 1e-4f) << c.distance;
    EXPECT_GT(near.getFloatOffset().length(), 0.0f);
  }
}

TEST_F(CameraVQTest, WithoutAShakeTheViewIsExactlyTheOrbitView) {
  CameraVQ camera;
  CameraOrbitTarget orbit;
  OrbitParameters p;
  p.target = vector3(10, 20, 30);
  p.orbit = 40.0f;
  p.declination = 25.0f;
  p.distance = 500.0f;
  camera.setParam(p);
  orbit.setParam(p);
  camera.updateCameraShake(0.1f);
  camera.update();
  orbit.update();
  EXPECT_EQ(camera.getViewMatrix(), orbit.getViewMatrix());
  EXPECT_EQ(camera.getOrientationMatrix(), orbit.getOrientationMatrix());
  // A running shake turns the view a little and ends.
  camera.shake(0.2f);
  camera.updateCameraShake(0.1f);
  camera.update();
  EXPECT_FALSE(camera.getViewMatrix() == orbit.getViewMatrix());
  // The shake lasts 0.2 s and 0.1 s has already run; these two steps bring it to 0.3 s, clearly
  // past its end.
  camera.updateCameraShake(0.1f);
  camera.updateCameraShake(0.1f);
  camera.update();
  EXPECT_EQ(camera.getViewMatrix(), orbit.getViewMatrix());
}

}  // namespace
