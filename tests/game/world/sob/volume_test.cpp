// Map volumes: their inside and segment tests, their saved chunks and the lookup by name.

#include "game/world/sob/volume.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "tests/game/world/moving_save.h"
#include "tests/game/world/universe_test.h"
#include "support/report_capture.h"
#include "support/save_image.h"

namespace {

// A world with a universe, for the tests that need no saved game.
class VolumeTest : public vr2test::UniverseGame {};

// The kinds treat their edges differently: a point accepts a small tolerance on each axis, a
// sphere includes its surface and a box leaves its faces out.
TEST_F(VolumeTest, InsideFollowsEachKindsBoundaryRule) {
  const PointNamespace::Point point("P", vector3(5.0f, 5.0f, 5.0f), false);
  const Sphere sphere("S", vector3(0.0f, 0.0f, 0.0f), 10.0f, false);
  // The x pair given high first: the box keeps it ordered.
  const AxisAlignBox box("B", 10.0f, -10.0f, -1.0f, 1.0f, -2.0f, 2.0f, false);
  struct Case {
    const char* what;
    // Held by reference, so the volumes above must outlive the table.
    const Volume& volume;
    vector3 v;
    bool inside;
  };
  // Rows sit close on both sides of each edge. The point takes an offset of 0.0009 but refuses
  // 0.002 on a single axis; the sphere of radius 10 takes y = 10 and refuses 10.001.
  const Case cases[] = {
      {"the point itself", point, {5.0f, 5.0f, 5.0f}, true},
      {"within the tolerance on every axis", point, {5.0009f, 4.9991f, 5.0f}, true},
      {"past the tolerance on one axis", point, {5.0f, 5.0f, 5.002f}, false},
      {"on the sphere's surface", sphere, {0.0f, 10.0f, 0.0f}, true},
      {"just beyond the surface", sphere, {0.0f, 10.001f, 0.0f}, false},
      {"the sphere's centre", sphere, {0.0f, 0.0f, 0.0f}, true},
      {"inside the box", box, {9.0f, 0.5f, -1.5f}, true},
      {"on the box's x face", box, {10.0f, 0.0f, 0.0f}, false},
      {"on the box's low x face", box, {-10.0f, 0.0f, 0.0f}, false},
      {"beyond the box in z", box, {0.0f, 0.0f, 2.5f}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.volume.Inside(c.v), c.inside) << c.what;
  // A box reports its low corner as its position, here after the x pair 10, -10 has been put in
  // order.
  EXPECT_EQ(box.getPosition(), vector3(-10.0f, -1.0f, -2.0f));
  EXPECT_EQ(point.getVolumeType(), Volume::TypePoint);
  EXPECT_EQ(sphere.getVolumeType(), Volume::TypeSphere);
  EXPECT_EQ(box.getVolumeType(), Volume::TypeAxisAlignBox);
}

// The box tests against its stored bounds and not its position. After the move to 100 the origin
// is still inside, and a point next to the new position is not.
TEST_F(VolumeTest, TheBoxIsAbsoluteWhenItsPositionMoves) {
  AxisAlignBox box("B", -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, false);
  box.setPosition(vector3(100.0f, 100.0f, 100.0f));
  EXPECT_TRUE(box.Inside(vector3(0.0f, 0.0f, 0.0f)));
  EXPECT_FALSE(box.Inside(vector3(100.5f, 100.5f, 100.5f)));
}

// The quaternion follows every way of turning the volume, within the frame of the turn too.
TEST_F(VolumeTest, TheQuaternionFollowsTheOrientationAtOnce) {
  const quat turned(1.5707964f, vector3(0.0f, 1.0f, 0.0f));
  matrix3 m;
  turned.quatToMatrix3(&m);
  // The expected value goes through the matrix and back, so the exact comparisons below meet the
  // same rounding as a volume turned by that matrix.
  quat expected;
  expected.FromMatrix(m);
  struct Case {
    const char* what;
    void (*turn)(Sob& volume, const quat& q, const matrix3& m);
  };
  // One row for each setter that can turn the object; all must lead to the same quaternion.
  const Case cases[] = {
      {"by matrix", [](Sob& v, const quat&, const matrix3& m) { v.setCoordSys(m); }},
      {"by quaternion", [](Sob& v, const quat& q, const matrix3&) { v.setCoordSys(q); }},
      {"with a position", [](Sob& v, const quat&, const matrix3& m) { v.setTransform(vector3(1.0f, 2.0f, 3.0f), m); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PointNamespace::Point point("P", vector3(5.0f, 5.0f, 5.0f), false);
    const quat before = point.getCoordSysQuat();  // cached for this frame
    EXPECT_EQ(before.w, 1.0f);
    // No frame passes between the two reads, so a cache that is renewed only once per frame would
    // still return the unturned value here.
    c.turn(point, turned, m);
    const quat after = point.getCoordSysQuat();
    EXPECT_EQ(after.w, expected.w);
    EXPECT_EQ(after.x, expected.x);
    EXPECT_EQ(after.y, expected.y);
    EXPECT_EQ(after.z, expected.z);
    // Guards the comparison itself: if the expected value were no turn at all, the checks above
    // would prove nothing.
    EXPECT_NE(after.y, 0.0f);
  }
}

// Intersect fills in a count and a hit point. A start inside the volume counts as one meeting at
// the start itself; a segment that passes right through a sphere counts two and returns the nearer
// one.
TEST_F(VolumeTest, SegmentsMeetSpheresAndBoxesAndOnlyStartInPoints) {
  const Sphere sphere("S", vector3(0.0f, 0.0f, 0.0f), 10.0f, false);
  const AxisAlignBox box("B", 20.0f, 30.0f, -5.0f, 5.0f, -5.0f, 5.0f, false);
  const PointNamespace::Point point("P", vector3(50.0f, 0.0f, 0.0f), false);
  // Starts at a value no check here expects, so the first count must really have been written.
  int count = -1;
  vector3 hit;
  // Starting inside: the start, whatever the end.
  EXPECT_TRUE(sphere.Intersect(vector3(1.0f, 2.0f, 3.0f), vector3(500.0f, 0.0f, 0.0f), count, hit));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(hit, vector3(1.0f, 2.0f, 3.0f));
  EXPECT_TRUE(sphere.Intersect(vector3(-20.0f, 0.0f, 0.0f), vector3(20.0f, 0.0f, 0.0f), count, hit));
  EXPECT_EQ(count, 2);
  // Coming from x = -20, the segment enters the sphere of radius 10 at x = -10; the hit is
  // computed, hence the tolerance.
  EXPECT_NEAR(hit.x, -10.0f, 1e-3f);
  // Runs at y = 50, well above the sphere's top at 10.
  EXPECT_FALSE(sphere.Intersect(vector3(-20.0f, 50.0f, 0.0f), vector3(20.0f, 50.0f, 0.0f), count, hit));
  EXPECT_TRUE(box.Intersect(vector3(0.0f, 0.0f, 0.0f), vector3(40.0f, 0.0f, 0.0f), count, hit));
  // For the box only a meeting is required, not how many crossings are counted.
  EXPECT_GE(count, 1);
  // At y = 20 the segment passes over the box, whose y range ends at 5.
  EXPECT_FALSE(box.Intersect(vector3(0.0f, 20.0f, 0.0f), vector3(40.0f, 20.0f, 0.0f), count, hit));
  // Through a point volume without starting there: no meeting.
  EXPECT_FALSE(point.Intersect(vector3(0.0f, 0.0f, 0.0f), vector3(100.0f, 0.0f, 0.0f), count, hit));
  // A miss also writes the count, replacing the value left by the earlier calls.
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(point.Intersect(vector3(50.0f, 0.0f, 0.0f), vector3(100.0f, 0.0f, 0.0f), count, hit));
}

// The world's registration of inhibitors, as a fake set of ids.
std::set<uint32_t>* s_inhibitors = nullptr;
// Counts additions and removals together, so a needless call of either kind shows.
int s_registrations = 0;

// A volume ships may not jump into or within is an inhibitor; only a changed switch reaches
// the registration.
TEST_F(VolumeTest, OnlyAChangedSwitchReachesTheHyperspaceManager) {
  std::set<uint32_t> inhibitors;
  // The hooks capture nothing and reach the test's local set through this pointer, so it must be
  // set before a hook can run.
  s_inhibitors = &inhibitors;
  s_registrations = 0;
  WorldUpCalls up;
  up.addHyperspaceInhibitor = [](const SobID& id) {
    ++s_registrations;
    s_inhibitors->insert(id.getID());
  };
  up.removeHyperspaceInhibitor = [](const SobID& id) {
    ++s_registrations;
    s_inhibitors->erase(id.getID());
  };
  setWorldUpCalls(up);
  Sphere sphere("S", vector3(0.0f, 0.0f, 0.0f), 10.0f, false);
  const uint32_t id = sphere.getSobID().getID();
  EXPECT_TRUE(sphere.isHyperspaceable());
  struct Step {
    bool allowed;
    bool inhibitor;
    int registrations;
  } steps[] = {
      {true, false, 0},  // a new volume lets jumps pass and is no inhibitor
      {false, true, 1},  // jumps may not pass: an inhibitor
      {false, true, 1},  // the same value changes nothing
      {true, false, 2},  // allowed again: out of the set
  };
  // The rows are a sequence on one sphere: each expected count includes the calls of the rows
  // before it.
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "allowed " << step.allowed);
    sphere.setHyperspaceable(step.allowed);
    EXPECT_EQ(sphere.isHyperspaceable(), step.allowed);
    EXPECT_EQ(inhibitors.count(id), step.inhibitor ? 1u : 0u);
    EXPECT_EQ(s_registrations, step.registrations);
  }
  // The set is a local of this test, so the pointer must not outlive it.
  s_inhibitors = nullptr;
}

// The selections' predicate is the volume's inside test on an object's position.
TEST_F(VolumeTest, TheSelectionPredicateTestsObjectPositions) {
  const Sphere sphere("S", vector3(0.0f, 0.0f, 0.0f), 5.0f, false);
  const AxisAlignBox box("B", -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, false);
  // The distances are chosen to be exact: (3,4,0) lies 5 from the centre, right on the sphere, and
  // a z of 0.1 puts it just outside. The box refuses x = 1, its face.
  struct Case {
    const Volume* volume;
    vector3 at;
    bool inside;
  } cases[] = {
      {&sphere, vector3(3.0f, 4.0f, 0.0f), true},   // on the surface
      {&sphere, vector3(3.0f, 4.0f, 0.1f), false},
      {&box, vector3(0.5f, -0.5f, 0.0f), true},
      {&box, vector3(1.0f, 0.0f, 0.0f), false},     // on a face
  };
  // Owns the probe objects until the end of the test; the selections below hold plain pointers to
  // them.
  std::vector<std::unique_ptr<PointNamespace::Point>> probes;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.volume->getVolumeName() << " " << c.at.x << "," << c.at.y << "," << c.at.z);
    probes.push_back(std::make_unique<PointNamespace::Point>("probe", c.at, false));
    // Wraps the volume as a predicate, which can be called directly or passed to a selection
    // together with its static Test function.
    Selection::IsSobInside inside(*c.volume);
    EXPECT_EQ(inside(probes.back().get()), c.inside);
    Selection one;
    one.push_back(probes.back().get());
    // With a single element, "all elements" must give the same answer as the direct call.
    EXPECT_EQ(one.areAllElementsParam(&Selection::IsSobInside::Test, &inside), c.inside);
  }
}

// Two objects go into the universe, one awake and one asleep, and the lookup may find only the
// first.
TEST_F(VolumeTest, TheLookupByNameIgnoresCaseAndSleepingVolumes) {
  auto* start = new PointNamespace::Point("StartPos0", vector3(1.0f, 2.0f, 3.0f), false);
  auto* asleep = new PointNamespace::Point("Hidden", vector3(), false);
  universe->addAwakeSob(start);
  universe->addSleepingSob(asleep);
  EXPECT_EQ(FindAwakeVolume(*universe, "startpos0"), start);
  EXPECT_EQ(FindAwakeVolume(*universe, "STARTPOS0"), start);
  // The whole name has to match; a beginning of it is not enough.
  EXPECT_EQ(FindAwakeVolume(*universe, "StartPos"), nullptr);
  EXPECT_EQ(FindAwakeVolume(*universe, "Hidden"), nullptr);
  // A null name is accepted and finds nothing.
  EXPECT_EQ(FindAwakeVolume(*universe, nullptr), nullptr);
}

// A world that can be saved and loaded again, with the volume classes known to the loader.
class VolumeSave : public vr2test::MovingSaveWorld {
 protected:
  void SetUp() override {
    MovingSaveWorld::SetUp();
    // Loading creates objects by class name, so each kind needs its maker registered before a test
    // loads an image.
    SaveObjectRegistryInstall("Point", &vr2test::MakeRestored<PointNamespace::Point>);
    SaveObjectRegistryInstall("Sphere", &vr2test::MakeRestored<Sphere>);
    SaveObjectRegistryInstall("AxisAlignBox", &vr2test::MakeRestored<AxisAlignBox>);
  }
  void TearDown() override {
    SaveObjectRegistryInstall("Sphere", nullptr);
    SaveObjectRegistryInstall("AxisAlignBox", nullptr);
    MovingSaveWorld::TearDown();
  }
};

TEST_F(VolumeSave, KindNameSwitchAndBoundsComeBack) {
  // The same objects go through both stream forms, which must restore the same values.
  for (SaveStreamWriteMode mode : {SSWM_Binary, SSWM_Text}) {
    SCOPED_TRACE(mode);
    std::vector<uint8_t> image;
    {
      // The inner block destroys the originals before the new game starts, so what is checked
      // later can only come from the image.
      PointNamespace::Point point("StartPos1", vector3(1.0f, 2.0f, 3.0f), true);
      Sphere sphere("Nest", vector3(-4.0f, 5.0f, 6.0f), 70.0f, true);
      AxisAlignBox box("Gate", 9.0f, 1.0f, -3.0f, 3.0f, 4.0f, 8.0f, true);
      // Set on the sphere alone; the point keeps the default, so the test sees both states of the
      // switch come back.
      sphere.setHyperspaceable(false);
      image = Save(ST_Normal, mode);
    }
    NewGame();
    SaveGameData data(image, mode, "volumes.sav");
    ASSERT_TRUE(Load(data)) << data.failure();
    ASSERT_EQ(vr2test::restored().size(), 3u);
    // Objects return in the order they were made, which is why fixed indices work here.
    auto* point = dynamic_cast<PointNamespace::Point*>(vr2test::restored()[0].get());
    auto* sphere = dynamic_cast<Sphere*>(vr2test::restored()[1].get());
    auto* box = dynamic_cast<AxisAlignBox*>(vr2test::restored()[2].get());
    ASSERT_TRUE(point && sphere && box);
    EXPECT_EQ(point->getVolumeName(), "StartPos1");
    EXPECT_EQ(point->getPosition(), vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(point->getVolumeType(), Volume::TypePoint);
    EXPECT_TRUE(point->isHyperspaceable());
    EXPECT_EQ(sphere->getVolumeName(), "Nest");
    EXPECT_FALSE(sphere->isHyperspaceable());
    // Centre y = 5 and radius 70 put the surface at y = 75, still inside; 76 is beyond it.
    EXPECT_TRUE(sphere->Inside(vector3(-4.0f, 75.0f, 6.0f)));
    EXPECT_FALSE(sphere->Inside(vector3(-4.0f, 76.0f, 6.0f)));
    EXPECT_EQ(box->getVolumeType(), Volume::TypeAxisAlignBox);
    // The x pair was given as 9, 1, so the restored range is 1 to 9: 5 is inside and 0.5 is not.
    EXPECT_TRUE(box->Inside(vector3(5.0f, 0.0f, 6.0f)));
    EXPECT_FALSE(box->Inside(vector3(0.5f, 0.0f, 6.0f)));
    // The restored list must be empty before the next mode, which again expects exactly three
    // objects from index 0.
    DeleteRestored();
    NewGame();
  }
}

// Saves a good point, changes its kind in the image and expects the load to fail with a message
// instead of producing a volume of no known kind.
TEST_F(VolumeSave, AnUnknownKindFailsTheRestore) {
  std::vector<uint8_t> image;
  {
    PointNamespace::Point point("P", vector3(), true);
    image = Save(ST_Normal, SSWM_Binary);
  }
  // Overwrites the 32-bit value right after the field's label. This relies on the binary form
  // keeping labels in the image, and on 3 not being one of the known kinds.
  vr2test::Patch32(image, vr2test::After(image, "m_volumeType:"), 3);
  NewGame();
  vr2test::ReportCapture capture;
  SaveGameData data(image, SSWM_Binary, "bad.sav");
  EXPECT_FALSE(Load(data));
  // The text is compared letter for letter with the loader's message, so both have to change
  // together.
  EXPECT_NE(data.failure().find("Inside: Unkown VolumeType"), std::string::npos) << data.failure();
}

}  // namespace
