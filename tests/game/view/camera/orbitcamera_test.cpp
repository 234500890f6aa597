/*
 * Checks the orbit camera, whose pose of target, orbit, declination, roll and distance becomes a
 * view matrix on update. Most setters only store a value, and the limits are applied when update
 * runs, so the tests look at the pose both before and after it. The reverse path, from an eye
 * position back to angles, is checked too, including directions that give no orbit. The last test
 * stores named focus points in the world through its up calls.
 */
#include "game/view/camera/orbitcamera.h"

#include <gtest/gtest.h>

#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "tests/game/world/universe_test.h"

namespace {

TEST(OrbitCamera, NewCameraSitsAtDistanceOneOnPlusZAfterItsFirstUpdate) {
  CameraOrbitTarget camera;
  // The position comes from the view matrix, so it stays at the origin until the first update,
  // even though the distance is already one.
  EXPECT_EQ(camera.getPosition(), vector3(0, 0, 0));
  camera.update();
  EXPECT_NEAR(camera.getPosition().x, 0.0f, 1e-6f);
  EXPECT_NEAR(camera.getPosition().y, 0.0f, 1e-6f);
  EXPECT_NEAR(camera.getPosition().z, 1.0f, 1e-6f);
  vector3 normal;
  camera.getNormalVector(normal);
  EXPECT_NEAR(normal.z, -1.0f, 1e-6f);
}

TEST(OrbitCamera, UpdateCorrectsTheOrbitByOneTurnAtMost) {
  const struct {
    // Only one turn is added or taken away: -370 + 360 = -10 stays negative and 725 - 360 = 365
    // stays above a turn. Exactly 360 is left alone, so callers must not assume a result in [0,
    // 360).
    float orbit, expected;
  } cases[] = {{-10, 350}, {-370, -10}, {725, 365}, {360, 360}, {0, 0}, {180, 180}};
  for (const auto& c : cases) {
    CameraOrbitTarget camera;
    camera.setOrbit(c.orbit);
    camera.update();
    EXPECT_FLOAT_EQ(camera.getOrbit(), c.expected) << c.orbit;
  }
}

TEST(OrbitCamera, DeclinationIsLimitedAtUpdateButIncDeclinationLimitsAtOnce) {
  CameraOrbitTarget camera;
  camera.setDeclination(90);
  EXPECT_FLOAT_EQ(camera.getDeclination(), 90.0f);
  camera.update();
  // The limit stops just short of 90°, where the line of sight would be parallel to the vertical
  // axis.
  EXPECT_FLOAT_EQ(camera.getDeclination(), 89.942696f);
  CameraOrbitTarget other;
  other.incDeclination(-120);
  EXPECT_FLOAT_EQ(other.getDeclination(), -89.942696f);
}

TEST(OrbitCamera, DistanceLimitsTakeEffectAtUpdateAndTheMinimumWinsOnlyBelowIt) {
  CameraOrbitTarget camera;
  camera.setDistance(500);
  camera.setMaxDistance(100);
  EXPECT_FLOAT_EQ(camera.getDistance(), 500.0f);
  camera.update();
  EXPECT_FLOAT_EQ(camera.getDistance(), 100.0f);

  // With the limits crossed, the minimum is tested first: 150 is below 200 and becomes 200, while
  // 300 passes the minimum and is then cut to the maximum of 100. Unlike setMaxDistance,
  // setDistance applies the limits at once.
  camera.setMinDistance(200);  // above the maximum
  camera.setDistance(150);
  EXPECT_FLOAT_EQ(camera.getDistance(), 200.0f);
  camera.setDistance(300);
  EXPECT_FLOAT_EQ(camera.getDistance(), 100.0f);
}

TEST(OrbitCamera, UndefinedOrbitAnglesKeepTheOldOrbit) {
  const struct {
    const char* what;
    vector3 eye;
    float declination;
  } cases[] = {{"straight above", {0, 50, 0}, -90.0f},
               {"straight below", {0, -50, 0}, 90.0f},
               {"on the +z side", {0, 0, 50}, 0.0f}};
  for (const auto& c : cases) {
    OrbitParameters p;
    p.orbit = 33.0f;
    p.scripted = true;
    // False means only that the orbit could not be determined. Distance and declination are still
    // written and the scripted flag is cleared, so a caller must not read false as "nothing
    // changed". An eye above the target gives a negative declination.
    EXPECT_FALSE(p.setDistanceAngleDeclination(vector3(0, 0, 0), c.eye)) << c.what;
    EXPECT_FLOAT_EQ(p.orbit, 33.0f) << c.what;
    EXPECT_FLOAT_EQ(p.distance, 50.0f) << c.what;
    EXPECT_NEAR(p.declination, c.declination, 1e-3f) << c.what;
    EXPECT_FALSE(p.scripted) << c.what;
  }
}

TEST(OrbitCamera, EyeOnTheTargetKeepsOrbitAndDeclination) {
  OrbitParameters p;
  p.orbit = 20.0f;
  p.declination = 30.0f;
  // With no offset between eye and target there is no direction at all, so the declination is kept
  // as well and only the distance becomes zero.
  EXPECT_FALSE(p.setDistanceAngleDeclination(vector3(5, 5, 5), vector3(5, 5, 5)));
  EXPECT_FLOAT_EQ(p.orbit, 20.0f);
  EXPECT_FLOAT_EQ(p.declination, 30.0f);
  EXPECT_FLOAT_EQ(p.distance, 0.0f);
}

TEST(OrbitCamera, SetDistanceAngleDeclinationRoundTripsThroughGetEye) {
  const vector3 target(10, -20, 30);
  const vector3 eyes[] = {{100, 50, -40}, {-70, -30, 10}, {5, 200, 60}, {-1, 0, -1}};
  for (const vector3& eye : eyes) {
    OrbitParameters p;
    // An assertion, because after a false return the orbit would be the default one and the
    // comparison below would mean nothing.
    ASSERT_TRUE(p.setDistanceAngleDeclination(target, eye));
    const vector3 back = p.getEye();
    EXPECT_NEAR(back.x, eye.x, 1e-3f);
    EXPECT_NEAR(back.y, eye.y, 1e-3f);
    EXPECT_NEAR(back.z, eye.z, 1e-3f);
  }
}

// Compares two separate calculations of the eye: getPosition reads it back from the view matrix,
// getEye computes it from the pose. Poses with roll are included since roll must turn the picture
// without moving the eye.
TEST(OrbitCamera, GetEyeOfThePoseIsWhereTheViewPutsTheCamera) {
  const struct {
    float orbit, declination, roll, distance;
  } poses[] = {{0, 0, 0, 1}, {45, 30, 0, 100}, {300, -60, 15, 2500}, {90, 89, 0, 10}, {170, -10, -40, 7}};
  for (const auto& pose : poses) {
    CameraOrbitTarget camera;
    OrbitParameters p;
    p.target = vector3(3, -4, 5);
    p.orbit = pose.orbit;
    p.declination = pose.declination;
    p.roll = pose.roll;
    p.distance = pose.distance;
    camera.setParam(p);
    camera.update();
    const vector3 eye = camera.getParam().getEye();
    // The rounding error grows with the distance, so the tolerance does too: about 0.0002 at
    // distance 1 and 0.25 at 2500.
    const float tolerance = 1e-4f * (1.0f + pose.distance);
    EXPECT_NEAR(camera.getPosition().x, eye.x, tolerance) << pose.orbit;
    EXPECT_NEAR(camera.getPosition().y, eye.y, tolerance) << pose.orbit;
    EXPECT_NEAR(camera.getPosition().z, eye.z, tolerance) << pose.orbit;
    vector3 normal;
    camera.getNormalVector(normal);
    vector3 towards = p.target - eye;
    towards.Normalize();
    // Two unit vectors have a dot product of 1 only when they point the same way, so the camera
    // looks straight at its target.
    EXPECT_NEAR(dot(normal, towards), 1.0f, 1e-4f) << pose.orbit;
  }
}

TEST(OrbitCamera, TheInputMatrixReplacesTheViewButThePoseIsStillLimited) {
  CameraOrbitTarget camera;
  matrix4 input = matrix4::ident;
  input.m[12] = 7.0f;
  camera.setInputMatrix(input);
  camera.setUseInputMatrix(true);
  camera.setMaxDistance(5);
  camera.setDistance(1);
  camera.setOrbit(-10);
  camera.update();
  EXPECT_EQ(camera.getViewMatrix(), input);
  // Element 12 is the x translation. The view keeps the 7 from the input, while the orientation
  // matrix carries no translation.
  EXPECT_FLOAT_EQ(camera.getOrientationMatrix().m[12], 0.0f);
  EXPECT_FLOAT_EQ(camera.getOrbit(), 350.0f);
}

class FocusPointsTest : public vr2test::UniverseGame {
 protected:
  void SetUp() override {
    WorldUpCalls calls = worldUpCalls();
    // Starts from the current table and fills in only the focus point entries, keeping the others.
    // This must happen before the base SetUp so that the calls are in place when the world is set
    // up.
    focusPointsFillUpCalls(calls);
    setWorldUpCalls(calls);
    UniverseGame::SetUp();
  }
};

TEST_F(FocusPointsTest, TheWorldKeepsTheLevelsCamerasInItsMember) {
  ASSERT_NE(focusPoints(*universe), nullptr);
  EXPECT_TRUE(focusPointAdd(*universe, "Cam1", vector3(1, 2, 3), vector3(0, 45, 0)));
  EXPECT_TRUE(focusPointAdd(*universe, "Cam2", vector3(4, 5, 6), vector3(10, 0, 0)));
  ASSERT_EQ(focusPoints(*universe)->size(), 2u);
  EXPECT_EQ((*focusPoints(*universe))[1].name, "Cam2");
  EXPECT_EQ((*focusPoints(*universe))[0].position, vector3(1, 2, 3));
}

}  // namespace
