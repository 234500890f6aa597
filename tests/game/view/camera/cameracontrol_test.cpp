/*
 * Checks the numeric behaviour of the camera code without a window or a running game: tuning
 * files, wheel zoom, mouse drag, spline helpers and smoothing towards a goal. Input calls such as
 * zoom and mouseMoved only record what the user did; a later mouseWheelZoom or execute call
 * applies it to the OrbitParameters passed in. Many tests pass a frame time of zero, so the amount
 * requested can be read before any of it is used up. Expected values are mostly worked out from
 * the tuning defaults.
 */
#include "game/view/camera/cameracontrol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

TEST(CameraTuningFiles, AMissingKeyKeepsItsDefaultWithOneWarningNamingIt) {
  vr2test::TempDir dir;
  // Four keys are written and cameraDragRotateScalar is left out, so its default of 120 has to
  // survive a load that still returns true.
  const std::string path = dir.write("camera.lua",
                                     "cameraDragZoomScalar = 8\n"
                                     "cameraMouseWheelEvalThreshold = 0.5\n"
                                     "cameraMouseWheelTrackingTimeSteps = 100\n"
                                     "cameraMouseWheelZoomTrack = 0.1\n")
                               .string();
  vr2test::ReportCapture reports;
  CameraControl control;
  EXPECT_TRUE(control.loadTuning(path.c_str()));
  EXPECT_FLOAT_EQ(control.tuning(CameraControl::DragZoomScalar), 8.0f);
  EXPECT_FLOAT_EQ(control.tuning(CameraControl::DragRotateScalar), 120.0f);
  int warnings = 0;
  // Other reports may be captured too; just the tuning warnings are counted, and each has to name
  // the missing key.
  for (const std::string& line : reports.lines())
    if (line.find("Error loading CameraControl tuning value") != std::string::npos) {
      ++warnings;
      EXPECT_NE(line.find("'cameraDragRotateScalar'"), std::string::npos) << line;
    }
  EXPECT_EQ(warnings, 1);
}

TEST(CameraTuningFiles, AMissingFileGivesTheFileWarningAndLoadsNothing) {
  vr2test::TempDir dir;
  const std::string path = (dir.path() / "none.lua").string();
  vr2test::ReportCapture reports;
  CameraInterpolation interpolation;
  EXPECT_FALSE(interpolation.loadTuning(path.c_str()));
  EXPECT_TRUE(reports.contains("CameraInterpolation file '" + path + "' could not be open for loading."));
  EXPECT_FLOAT_EQ(interpolation.tuning(CameraInterpolation::TimeSteps), 240.0f);
}

TEST(CameraControlZoom, TwoFramesWithAWheelStepOutEachAddTheFactorsShare) {
  CameraControl control;
  OrbitParameters p;
  p.distance = 100.0f;
  control.zoom(false);
  control.zoom(false);  // a state, not a counter
  // The wheel state becomes a distance here: (2.15 - 1) * 100 = 115, and not 230 for the two calls
  // above. Zero frame time leaves all of it pending.
  control.mouseWheelZoom(p, 0.0f);
  EXPECT_FLOAT_EQ(control.getPendingZoom(), (2.15f - 1.0f) * 100.0f);
  p.distance = 200.0f;
  control.zoom(false);
  control.mouseWheelZoom(p, 0.0f);
  // The second frame scales with the distance at that moment, adding 1.15 * 200 = 230 to the 115
  // still pending, 345 in all.
  EXPECT_FLOAT_EQ(control.getPendingZoom(), (2.15f - 1.0f) * 100.0f + (2.15f - 1.0f) * 200.0f);
  EXPECT_EQ(control.getLastAction(), CameraControl::ActionZoom);
}

TEST(CameraControlZoom, AStepInDuringAZoomOutDropsTheRest) {
  CameraControl control;
  OrbitParameters p;
  p.distance = 100.0f;
  control.zoom(false);
  control.mouseWheelZoom(p, 0.0f);
  control.zoom(true);
  control.mouseWheelZoom(p, 0.0f);
  // Reversing direction discards the pending 115. What is left is 100 / 2.15 - 100, about -53.5,
  // where adding the two would give about 61.5.
  EXPECT_FLOAT_EQ(control.getPendingZoom(), 100.0f / 2.15f - 100.0f);
  EXPECT_LT(control.getLastZoomAmount(), 0.0f);
}

TEST(CameraControlZoom, AHalfSecondFrameRunsSixtyFourSubSteps) {
  // 0.5 * 240 would be 120 steps, so the cap of 64 applies; 0.1 * 240 = 24 stays under it.
  EXPECT_EQ(cameraSubSteps(0.5f, 240.0f), 64u);
  EXPECT_EQ(cameraSubSteps(0.1f, 240.0f), 24u);
  EXPECT_EQ(cameraSubSteps(0.0f, 240.0f), 0u);
  CameraControl control;
  OrbitParameters p;
  p.distance = 100.0f;
  control.zoom(false);
  control.mouseWheelZoom(p, 0.5f);
  float x = 0.0f, v = 0.0f;
  // Replays the 64 steps by hand towards the pending 115. Whatever the distance gains, the pending
  // zoom loses, so the two always add up to 215 here.
  for (int i = 0; i < 64; ++i) EvalCubic(x, v, 115.0f, 0.05f);
  EXPECT_NEAR(p.distance, 100.0f + x, 1e-4f);
  EXPECT_NEAR(control.getPendingZoom(), 115.0f - x, 1e-4f);
}

TEST(CameraControlDrag, TheRightButtonRotatesAndBothZoomAndUserControlIsSkippedWhileScripted) {
  CameraControl control;
  OrbitParameters p;
  p.distance = 100.0f;
  float rotated = 0.0f;
  control.mouseMoved(0.1f, 0.05f);
  control.execute(p, 0.0f, false, true, rotated);
  // Movement is multiplied by the default 120: 0.1 gives 12 degrees of orbit and 0.05 gives 6 of
  // declination. The rotated total is their sum, 18.
  EXPECT_FLOAT_EQ(p.orbit, 12.0f);
  EXPECT_FLOAT_EQ(p.declination, 6.0f);
  EXPECT_FLOAT_EQ(rotated, 18.0f);
  control.mouseMoved(0.0f, 0.25f);
  control.execute(p, 0.0f, true, true, rotated);
  EXPECT_FLOAT_EQ(p.distance, 0.0f);
  p.distance = 100.0f;
  p.scripted = true;
  p.allowUser = false;
  control.mouseMoved(0.5f, 0.0f);
  control.execute(p, 0.0f, false, true, rotated);
  // Had the drag been applied, 0.5 * 120 would have moved the orbit from 12 to 72.
  EXPECT_FLOAT_EQ(p.orbit, 12.0f);
  EXPECT_TRUE(p.scripted);
}

TEST(CameraSplines, EvalCubicAngleTakesTheShortWayThroughThreeSixty) {
  float x = 350.0f, v = 0.0f;
  bool wrapped = false;
  for (int i = 0; i < 400; ++i) {
    EvalCubicAngle(x, v, 10.0f, 0.1f);
    // The short way from 350 to 10 is 20 degrees, and the band allows 10 more on either side.
    // Going the long way would pass through 180 and fail.
    EXPECT_TRUE(x >= 340.0f || x <= 20.0f) << x;
    if (x < 20.0f) wrapped = true;
  }
  EXPECT_TRUE(wrapped);
  EXPECT_NEAR(x, 10.0f, 0.01f);
}

TEST(CameraSplines, CubicLogUnsignedSettlesOffsetAwayOrOnTheGoal) {
  const struct {
    float start, goal, offset, settles;
  } cases[] = {{100.0f, 0.0f, 0.2f, 0.4f}, {-100.0f, 0.0f, 0.2f, -0.4f}, {0.1f, 0.0f, 0.2f, 0.0f}, {50.1f, 50.0f, 0.5f, 50.0f}};
  for (const auto& c : cases) {
    float x = c.start, v = 0.0f;
    for (int i = 0; i < 3000; ++i) CubicLogUnsigned(x, v, c.goal, c.offset, 0.02f, 2.0f);
    EXPECT_NEAR(x, c.settles, 0.01f) << c.start;
  }
}

TEST(CameraSplines, CubicLogUnsignedAtExactlyTheOffsetHasArrived) {
  // 10.25, 9.75 and 0.25 are exact in binary floating point, so the gap equals the offset with no
  // rounding. Arrival has to clear the velocity from either side and never produce a NaN.
  float x = 10.25f, v = 3.0f;
  CubicLogUnsigned(x, v, 10.0f, 0.25f, 0.02f, 2.0f);
  EXPECT_FLOAT_EQ(x, 10.25f);
  EXPECT_FALSE(std::isnan(x));
  EXPECT_FLOAT_EQ(v, 0.0f);
  float y = 9.75f, w = -1.0f;
  CubicLogUnsigned(y, w, 10.0f, 0.25f, 0.02f, 2.0f);
  EXPECT_FALSE(std::isnan(y));
  EXPECT_FLOAT_EQ(w, 0.0f);
}

TEST(CameraSmoothing, TheCameraApproachesTheWantedOrbit) {
  CameraOrbitTarget camera;
  camera.setDistance(100.0f);
  camera.update();
  CameraInterpolation interpolation;
  OrbitParameters goal;
  goal.target = vector3(50, 0, 0);
  goal.orbit = 90.0f;
  goal.declination = 20.0f;
  goal.distance = 300.0f;
  // 400 frames of 0.05 make 20 seconds, long enough for each part of the orbit to come within its
  // tolerance.
  for (int frame = 0; frame < 400; ++frame) interpolation.interpolate(camera, goal, 0.05f);
  EXPECT_NEAR(camera.getOrbit(), 90.0f, 0.5f);
  EXPECT_NEAR(camera.getDeclination(), 20.0f, 0.5f);
  EXPECT_NEAR(camera.getTarget().x, 50.0f, 1.0f);
  EXPECT_NEAR(camera.getDistance(), 300.0f, 2.0f);
  EXPECT_FALSE(std::isnan(camera.getPosition().x));
}

}  // namespace
