/*
 * Drives the animators of a small three-joint model in fixed time steps and checks times, poses
 * and reported events. Constructing an animator enters it into the owner's hierarchy, whose update
 * pass advances it and removes it when it is finished. Animators report through a plain callback,
 * which stores the events in the running fixture by way of a global pointer. Poses are read from
 * the joint on top of a stack, either as the deterministic matrix of the step or as the render
 * matrix, which also follows the animation clock. Two further groups check the recoil table and
 * the gun animators that read a fake weapon.
 */
#include "model/anim/animators.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "mad_fixture.h"

namespace {

// Door alone has a rest offset and rest angles, so a test can tell a rest value from an animated
// one. Arm rests at the origin, so its matrix shows nothing but what a gun adds.
std::vector<VodJoint> DoorTree() {
  return {Joint("Root", ""), Joint("Door", "Root", {1.0f, 2.0f, 3.0f}, {0.1f, 0.2f, 0.3f}), Joint("Arm", "Root")};
}

// "Swing": Door turns about y from 0 to 2 and moves along x from 0 to 2 over 2 seconds, with
// a loop section from 0.5 to 1.5; "Turn" drives only Door's y angle; "Lost" drives a joint
// the model does not have.
MadFile DoorFile() {
  MadFile file;
  // The animations below refer to curves by their position in this list, so the order of these
  // calls matters. Both Door curves are v = t, which lets the tests read the animation time
  // straight from the angle or the x position.
  file.curves.push_back(LineCurve("Door_rotateY", 0, 0, 2, 2));
  file.curves.push_back(LineCurve("Door_translateX", 0, 0, 2, 2));
  file.curves.push_back(LineCurve("Arm_rotateZ", 0, 0, 2, 1));
  file.animations.push_back(Animation("Swing", 0, 2, 0.5f, 1.5f, {{"Door", {0, 1}}, {"Arm", {2}}}));
  file.animations.push_back(Animation("Turn", 0, 2, 0, 2, {{"Door", {0}}}));
  file.animations.push_back(Animation("Lost", 0, 2, 0, 2, {{"Hatch", {0, 1}}}));
  return file;
}

struct Events {
  std::vector<AnimatorMad::CallbackEvent> seen;
};
// Lets the free callback reach the events of the running fixture; null while there is none.
Events* g_events = nullptr;
void Record(MadOwner*, AnimatorMad*, AnimatorMad::CallbackEvent event) {
  if (g_events != nullptr) g_events->seen.push_back(event);
}

class Animators : public ::testing::Test {
 protected:
  Animators() : owner(DoorTree(), DoorFile()) {
    g_events = &events;
    // The clock is global, so it is put back to its default before each test of this fixture.
    animSetClock(AnimClock{});
  }
  // The body runs before the members are destroyed, so events raised while owner is torn down are
  // dropped instead of recorded.
  ~Animators() override { g_events = nullptr; }

  // The pointer is not the test's to delete. After the hierarchy has removed the animator it may
  // be compared but no longer used.
  AnimatorMad* start(const char* name) {
    return new AnimatorMad(owner.header->findAnimationByName(name), &owner, &Record);
  }
  // Compares addresses only, so it can be asked about an animator that has already been destroyed.
  bool alive(const MeshAnimator* animator) const {
    for (const MeshAnimator* a : owner.hierarchy->getAnimators())
      if (a == animator) return true;
    return false;
  }
  // The back of the stack is the joint added last, the one that currently decides the pose. A
  // stack keeps at least its own entry when nothing animates the joint, so back() is valid.
  const MeshAnimJoint* top(const char* joint) const {
    return owner.hierarchy->findStackByStatic(owner.joint(joint))->stack.back();
  }

  // Declared before owner and thus destroyed after it.
  Events events;
  TestMadOwner owner;
};

}  // namespace

TEST_F(Animators, ALoopJumpsBackTwiceCarryingTheOvershootThenEndsAtTheEnd) {
  AnimatorMad* animator = start("Swing");
  animator->setLoopCount(2);
  std::vector<float> times;
  // The limit of 100 steps ends the test if the animator never finishes. The time is read before
  // the update, because the last update destroys the animator.
  for (int step = 0; step < 100 && alive(animator); ++step) {
    times.push_back(animator->getCurrentTime());
    owner.hierarchy->updateAnimators(0.1f);
  }
  ASSERT_FALSE(alive(animator));
  int jumps = 0;
  for (std::size_t i = 1; i < times.size(); ++i) {
    // Time runs backwards only at a loop jump, so each drop counts as one.
    if (times[i] < times[i - 1]) {
      ++jumps;
      // From just under the loop end back to the loop start plus what the step ran over.
      EXPECT_NEAR(times[i], 0.5f + (times[i - 1] + 0.1f - 1.5f), 1e-4f);
    }
  }
  EXPECT_EQ(jumps, 2);
  // Twice a second's loop on top of the 2 seconds: the end comes after about 40 steps.
  EXPECT_NEAR(static_cast<float>(times.size()), 40.0f, 1.0f);
  // The two jumps raise no event of their own; only the real end does.
  EXPECT_EQ(events.seen, (std::vector<AnimatorMad::CallbackEvent>{AnimatorMad::EndReached}));
}

TEST_F(Animators, APauseTimeStopsTheStepThatWouldPassItAndReportsOnce) {
  AnimatorMad* animator = start("Swing");
  animator->setPauseTime(1.0f);
  // The steps reach 0.3, 0.6 and 0.9. The fourth would give 1.2, past the pause time of 1.0, so it
  // is not taken and the time stays at 0.9. The remaining four change nothing and report nothing
  // more.
  for (int step = 0; step < 8; ++step) owner.hierarchy->updateAnimators(0.3f);
  EXPECT_TRUE(animator->isPaused());
  EXPECT_NEAR(animator->getCurrentTime(), 0.9f, 1e-5f);
  EXPECT_EQ(events.seen, (std::vector<AnimatorMad::CallbackEvent>{AnimatorMad::PauseReached}));
  // Resuming forgets the pause time: it does not stop at 1.0 again.
  animator->pause(false);
  EXPECT_EQ(animator->getPauseTime(), FLT_MAX);
  owner.hierarchy->updateAnimators(0.3f);
  EXPECT_NEAR(animator->getCurrentTime(), 1.2f, 1e-5f);
  EXPECT_EQ(events.seen.size(), 1u);
}

TEST_F(Animators, RemovalFlagsAndEarlyDestructionReportTheirEvents) {
  // Flagged while paused: the next update asks for removal, the time stays.
  AnimatorMad* paused = start("Swing");
  paused->pause(true);
  owner.hierarchy->updateAnimators(0.1f);
  paused->flagForDeletion();
  // Called directly instead of through the hierarchy, so the false answer is seen but nobody acts
  // on it yet; the animator is still in the list until the pass at the end.
  EXPECT_FALSE(paused->update(0.1f));
  EXPECT_EQ(paused->getCurrentTime(), 0.0f);
  // Destroyed before its end: event 2; its joints leave the stacks.
  AnimatorMad* early = start("Turn");
  // A newer animator goes on top of the joint's stack. Once it is removed, the one below decides
  // the pose again.
  EXPECT_EQ(top("Door")->getAnimator(), early);
  owner.hierarchy->removeAnimator(early);
  EXPECT_NE(top("Door")->getAnimator(), early);
  EXPECT_EQ(events.seen, (std::vector<AnimatorMad::CallbackEvent>{AnimatorMad::DestroyedEarly}));
  // A removal asked during the update pass only flags; the pass drops it.
  owner.hierarchy->updateAnimators(0.1f);
  EXPECT_FALSE(alive(paused));
}

TEST_F(Animators, AParameterAnimatorFollowsItsSourceByHalfTheLengthPerSecond) {
  static float s_value = 0.0f;
  auto* animator = new AnimatorParam(owner.header->findAnimationByName("Swing"), &owner, &Record);
  // The callback cannot capture, so it reads the static variable that the test changes between
  // steps.
  animator->setParamCallback([](MadOwner*, AnimatorParam*) { return s_value; });
  owner.hierarchy->updateAnimators(0.1f);
  EXPECT_EQ(animator->getCurrentTime(), 0.0f);
  s_value = 2.0f;  // clamped to 1
  // "Swing" lasts 2 seconds, so half its length per second is 1, or 0.1 for each step: ten steps
  // reach 1.0. The target is 2.0, and the 30 further steps stop there exactly.
  for (int step = 0; step < 10; ++step) owner.hierarchy->updateAnimators(0.1f);
  EXPECT_NEAR(animator->getCurrentTime(), 1.0f, 1e-4f);
  for (int step = 0; step < 30; ++step) owner.hierarchy->updateAnimators(0.1f);
  EXPECT_EQ(animator->getCurrentTime(), 2.0f);
  // Arriving at the end neither removes this kind of animator nor raises an event, since its
  // source may move back.
  EXPECT_TRUE(alive(animator));
  EXPECT_TRUE(events.seen.empty());
  // A stop asked during an update pass still removes it, though it never ends by itself.
  animator->flagForDeletion();
  owner.hierarchy->updateAnimators(0.1f);
  EXPECT_FALSE(alive(animator));
}

TEST_F(Animators, ARotateYCurveAloneKeepsTheRestPositionAndTheOtherRestAngles) {
  start("Turn")->setCurrentTime(0.7f);
  const HierarchyJoint* door = owner.joint("Door");
  auto* joint = const_cast<MeshAnimJoint*>(top("Door"));
  matrix3 expected;
  // The curve's 0.7 replaces the rest angle of 0.2 about y, while 0.1 and 0.3 remain from the rest
  // pose.
  expected.MakeRotateXYZ(0.1f, 0.7f, 0.3f);
  const matrix4* m = joint->GetDeterministicMatrix(door);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR((*m)(r, c), expected(r, c), 1e-5f) << r << c;
  EXPECT_EQ(m->GetRow(3), vector3(1.0f, 2.0f, 3.0f));
}

TEST_F(Animators, AfterALoopJumpTheDeterministicPoseHoldsWhileTheRenderPoseFollows) {
  AnimatorMad* animator = start("Swing");
  animator->setLoopCount(1);
  const HierarchyJoint* door = owner.joint("Door");
  auto* joint = const_cast<MeshAnimJoint*>(top("Door"));
  float held = 0.0f;
  for (int step = 0; step < 14; ++step) {
    owner.hierarchy->updateAnimators(0.1f);
    // Row 3 holds the translation, and x equals the animation time, so held ends at 1.4 after 14
    // steps.
    held = joint->GetDeterministicMatrix(door)->GetRow(3).x;
  }
  EXPECT_NEAR(held, 1.4f, 1e-4f);
  owner.hierarchy->updateAnimators(0.1f);  // 1.5 wraps to 0.5
  EXPECT_NEAR(animator->getCurrentTime(), 0.5f, 1e-4f);
  // The step that jumped keeps the pose of 1.4, while the render matrix already shows the new time
  // of 0.5.
  EXPECT_NEAR(joint->GetDeterministicMatrix(door)->GetRow(3).x, held, 1e-6f);
  EXPECT_NEAR(joint->updateCoordSys(door)->GetRow(3).x, 0.5f, 1e-4f);
  // Ten steps from 0.5 lead to 1.5. The single loop is used up, so there is no second jump, and
  // the deterministic pose follows the time again.
  for (int step = 0; step < 10; ++step) owner.hierarchy->updateAnimators(0.1f);
  EXPECT_NEAR(joint->GetDeterministicMatrix(door)->GetRow(3).x, 1.5f, 1e-4f);
}

TEST_F(Animators, TheRenderPoseBlendsIntoTheStepUnlessPausedAndStopsAtTheEnd) {
  AnimatorMad* animator = start("Swing");
  const HierarchyJoint* door = owner.joint("Door");
  auto* joint = const_cast<MeshAnimJoint*>(top("Door"));
  // A step of 0.1 of which half has passed: the render pose lies 0.1 * 0.5 = 0.05 ahead of the
  // animation time.
  animSetClock(AnimClock{0.1f, 0.5f, 0.0f});
  EXPECT_NEAR(joint->updateCoordSys(door)->GetRow(3).x, 0.05f, 1e-5f);
  animator->pause(true);
  EXPECT_NEAR(joint->updateCoordSys(door)->GetRow(3).x, 0.0f, 1e-5f);
  animator->pause(false);
  animator->setCurrentTime(1.99f);
  // 1.99 + 0.05 would be 2.04, so the render time is held at the end of the animation.
  EXPECT_NEAR(joint->updateCoordSys(door)->GetRow(3).x, 2.0f, 1e-5f);
}

TEST_F(Animators, AJointTheModelLacksMovesNothing) {
  AnimatorMad* animator = start("Lost");
  EXPECT_TRUE(alive(animator));
  // One entry in each stack means that nothing was pushed. The animator still lives and its time
  // still runs.
  for (const JointAnimStack& stack : owner.hierarchy->getStacks()) EXPECT_EQ(stack.stack.size(), 1u);
  owner.hierarchy->updateAnimators(0.1f);
  EXPECT_NEAR(animator->getCurrentTime(), 0.1f, 1e-6f);
}

TEST(AnimatorGunRecoil, TheTableKicksToMinusOneThenReturnsToZero) {
  ASSERT_TRUE(madStartup());
  const float* table = AnimatorGun::m_weaponRecoilTable;
  EXPECT_EQ(table[0], 0.0f);
  // Strictly falling up to entry 12. The rising part is compared from entry 14 on, so the step
  // from 12 to 13 is left unchecked.
  for (int i = 1; i <= 12; ++i) EXPECT_LT(table[i], table[i - 1]) << i;
  EXPECT_NEAR(table[12], -0.997f, 5e-4f);
  for (int i = 14; i <= 254; ++i) {
    EXPECT_GE(table[i], table[i - 1]) << i;
    EXPECT_GT(table[i], -1.05f) << i;
  }
  EXPECT_NEAR(table[254], 0.0f, 0.1f);
  EXPECT_EQ(table[255], 0.0f);
}

namespace {

// A weapon whose answers the tests set through public fields. The animator keeps a pointer to it,
// so changes show at the next query.
struct FakeGun : GunSource {
  float gunAzimuth() const override { return azimuth; }
  float gunDeclination() const override { return declination; }
  float gunFireInterval() const override { return interval; }
  float gunTimeTillNextFire() const override { return tillNext; }
  bool gunIsTargeted() const override { return targeted; }
  bool gunOwnerIsZombie() const override { return zombie; }
  float azimuth = 0.0f, declination = 0.0f, interval = 1.0f, tillNext = 0.0f;
  bool targeted = false, zombie = false;
};

}  // namespace

TEST_F(Animators, AGunRecoilsAlongItsNegativeZAfterAShot) {
  madStartup();
  FakeGun weapon;
  HierarchyJoint* arm = owner.joint("Arm");
  auto* gun = new AnimatorGun(arm, 2.0f, AnimatorGun::Recoil, &weapon, owner.hierarchy.get());
  // The time since the shot is the interval less the time till the next one. For 0.95 that is 0.05
  // of an interval of 1; 0.05 of 256 entries is 12.8, so entry 12 is used. With a kick length of 2
  // this gives about -1.99.
  const struct {
    float tillNext;
    float z;
  } cases[] = {
      {1.0f, 0.0f},                              // fired this instant: entry 0
      {0.95f, 2.0f * AnimatorGun::m_weaponRecoilTable[12]},  // 0.05 later: about the full kick
      {0.0f, 0.0f},                              // the interval is over: at rest
  };
  for (const auto& c : cases) {
    weapon.tillNext = c.tillNext;
    EXPECT_NEAR(gun->getJoint().updateCoordSys(arm)->GetRow(3).z, c.z, 1e-5f) << c.tillNext;
  }
  EXPECT_NEAR(gun->getJoint().updateCoordSys(arm)->GetRow(3).z, 0.0f, 1e-6f);
  weapon.tillNext = 0.95f;
  EXPECT_LT(gun->getJoint().updateCoordSys(arm)->GetRow(3).z, -1.99f);
  // The deterministic matrix has no recoil.
  EXPECT_EQ(gun->getJoint().GetDeterministicMatrix(arm)->GetRow(3), vector3(0.0f, 0.0f, 0.0f));
}

TEST_F(Animators, AGunTurnsOncePerStepAndAZombieCarriersGunKeepsItsOrientation) {
  FakeGun weapon;
  weapon.azimuth = 0.5f;
  HierarchyJoint* arm = owner.joint("Arm");
  auto* gun = new AnimatorGun(arm, 0.0f, AnimatorGun::TurnAzimuth, &weapon, owner.hierarchy.get());
  matrix3 turned;
  turned.MakeRotateY(0.5f);
  EXPECT_NEAR((*gun->getJoint().GetDeterministicMatrix(arm))(0, 2), turned(0, 2), 1e-5f);
  weapon.azimuth = 1.0f;
  weapon.zombie = true;
  // The clock moves on, so the unchanged orientation comes from the zombie flag and not from
  // asking twice within one step.
  animSetClock(AnimClock{0.1f, 1.0f, 0.1f});
  gun->getJoint().updateCoordSys(arm);
  EXPECT_NEAR((*gun->getJoint().GetDeterministicMatrix(arm))(0, 2), turned(0, 2), 1e-5f);
  weapon.zombie = false;
  // The same azimuth of 1.0 is taken over as soon as the flag is gone and the clock has moved
  // again.
  animSetClock(AnimClock{0.1f, 1.0f, 0.2f});
  matrix3 now;
  now.MakeRotateY(1.0f);
  EXPECT_NEAR((*gun->getJoint().updateCoordSys(arm))(0, 2), now(0, 2), 1e-5f);
}

TEST_F(Animators, AGunTrackReportsWhetherItsGunHasATarget) {
  static std::vector<int> s_events;
  // The list is static because the callback cannot capture, so a repeated run would otherwise
  // start with old entries.
  s_events.clear();
  FakeGun weapon;
  HierarchyJoint* arm = owner.joint("Arm");
  // The pointer is not kept: the weapon tracks find this gun through the joint they share with it.
  new AnimatorGun(arm, 0.0f, 0, &weapon, owner.hierarchy.get());
  auto record = [](MadOwner*, AnimatorWeaponTrack*, int event) { s_events.push_back(event); };
  auto* untargeted = new AnimatorWeaponTrack(arm, &owner, 0.0f, 0.0f, record);
  owner.hierarchy->removeAnimator(untargeted);
  weapon.targeted = true;
  auto* targeted = new AnimatorWeaponTrack(arm, &owner, 0.0f, 0.0f, record);
  owner.hierarchy->removeAnimator(targeted);
  // A track on a joint without a gun has nothing to ask.
  auto* gunless = new AnimatorWeaponTrack(owner.joint("Door"), &owner, 0.0f, 0.0f, record);
  owner.hierarchy->removeAnimator(gunless);
  // Without a target the event is 1, with one it is 0. A joint without a gun answers 1, the same
  // as having no target.
  EXPECT_EQ(s_events, (std::vector<int>{1, 0, 1}));
}
