/*
 * Checks movement goals for squadrons by three routes: the values a plain goal starts with, what
 * the named goal types set through their constructors, and what survives a save and load. The save
 * tests go through RoundTrip, which writes one object into a memory image and reads it into a
 * second one. Values are compared exactly, since a binary image should return the same floats it
 * was given.
 */
#include "game/squadrons/formationtargetinfo.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/savegame/savegamedata.h"
#include "game/squadrons/formationcontroller.h"

namespace {

// Writes saveable alone into an image and reads it back into copy; the load's failure text.
std::string RoundTrip(Saveable& saveable, Saveable& copy) {
  // The checks here are EXPECT and not ASSERT because gtest's fatal assertions need a function
  // returning void, and this one returns a string. A failed save therefore still goes on to the
  // load.
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Normal);
  EXPECT_TRUE(saveable.save(&out, ST_Normal)) << out.failure();
  // Saving is closed before the stream's bytes are taken for the reader.
  out.endSaving();
  SaveGameData in(out.stream()->bytes(), SSWM_Binary, "goal.sav");
  EXPECT_TRUE(copy.restore(&in)) << in.failure();
  return in.failure();
}

TEST(FormationTargetInfo, ADefaultGoalPlansAPathSlowsDownAndHasNoLimits) {
  const FormationTargetInfo goal;
  EXPECT_TRUE(goal.getDoPathFinding());
  EXPECT_TRUE(goal.getSlowDownAtGoal());
  EXPECT_TRUE(goal.getEnforceMaxAngles());
  EXPECT_FALSE(goal.getMatchGoalHeading());
  EXPECT_FALSE(goal.getMoveInfinitelyClose());
  EXPECT_FALSE(goal.getDisableFlightManeuvers());
  EXPECT_EQ(goal.getMinVelocity(), 0.0f);
  EXPECT_EQ(goal.getMaxVelocity(), 0.0f);
  EXPECT_EQ(goal.getForceBehaviour(), FB_ByDistance);
  EXPECT_EQ(goal.getPointToTargetState(), FormationTargetInfo::PTT_None);
}

TEST(FormationTargetInfo, NamedGoalsSetTheirPointAndFlags) {
  const FlyToPoint point({1.0f, 2.0f, 3.0f});
  EXPECT_EQ(point.getDynamicPoint().getKind(), DynamicPoint::Fixed);
  EXPECT_EQ(point.getDynamicPoint().getPosition(), vector3(1.0f, 2.0f, 3.0f));
  EXPECT_FALSE(point.getMoveInfinitelyClose());

  // The named goals are built on null objects, so these checks cover only what the constructors
  // set, not any following of a target.
  const FlyAtSpaceObject at(nullptr, {0.0f, 0.0f, 10.0f});
  EXPECT_EQ(at.getDynamicPoint().getKind(), DynamicPoint::SpaceObject);
  EXPECT_TRUE(at.getMoveInfinitelyClose());
  EXPECT_EQ(at.getForceBehaviour(), FB_Far);

  const IntersectTarget meet(nullptr, nullptr);
  EXPECT_EQ(meet.getDynamicPoint().getKind(), DynamicPoint::InterceptPoint);
  EXPECT_TRUE(meet.getMoveInfinitelyClose());
  EXPECT_EQ(meet.getForceBehaviour(), FB_Far);

  // A goal on an object that is not a ship feeds no velocity forward.
  const FlyToSpaceObject onto(nullptr, {0.0f, 0.0f, 5.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  EXPECT_TRUE(onto.getMatchGoalHeading());
  EXPECT_EQ(onto.getDynamicPoint().getVelocity(), vector3::zero);
  // Row 2 of the matrix is the forward axis, so it must equal the heading passed as the third
  // argument.
  EXPECT_EQ(onto.getDynamicPoint().getMatrix().GetRow(2), vector3(1.0f, 0.0f, 0.0f));
}

TEST(FormationTargetInfo, ASquadronGoalComesBackFromAnImageWithTheSameValues) {
  FlyToSquadron goal(nullptr, {50.0f, 0.0f, -20.0f});
  goal.setMinVelocity(10.0f);
  goal.setMaxVelocity(300.0f);
  // Each setter here moves its value away from the default the first test checks, such as true to
  // false or 0 to 300, so a field left out of the image would show up as a default in the copy.
  goal.setSlowDownAtGoal(false);
  goal.setEnforceMaxAngles(false);
  goal.setForceBehaviour(FB_Close);
  goal.setPointToTargetState(FormationTargetInfo::PTT_Formation);
  DynamicPoint face;
  face.UseVector({7.0f, 8.0f, 9.0f});
  goal.setPointToTarget(face);
  goal.setAngleToTarget(0.25f);
  goal.setDoPathFinding(false);
  goal.setDisableFlightManeuvers(true);

  // The copy is a plain FormationTargetInfo, so a FlyToSquadron has to write an image that the
  // base type can read. Its infinitely-close and match-heading flags are not set above; they come
  // from the FlyToSquadron constructor and differ from the base defaults.
  FormationTargetInfo copy;
  EXPECT_EQ(RoundTrip(goal, copy), "");
  EXPECT_EQ(copy.getDynamicPoint().getKind(), DynamicPoint::SquadronFrame);
  EXPECT_EQ(copy.getDynamicPoint().getMatrix().GetRow(2), vector3(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(copy.getMinVelocity(), 10.0f);
  EXPECT_EQ(copy.getMaxVelocity(), 300.0f);
  EXPECT_FALSE(copy.getSlowDownAtGoal());
  EXPECT_TRUE(copy.getMoveInfinitelyClose());
  EXPECT_FALSE(copy.getEnforceMaxAngles());
  EXPECT_EQ(copy.getForceBehaviour(), FB_Close);
  EXPECT_EQ(copy.getPointToTargetState(), FormationTargetInfo::PTT_Formation);
  EXPECT_EQ(copy.getPointToTarget().getPosition(), vector3(7.0f, 8.0f, 9.0f));
  EXPECT_EQ(copy.getAngleToTarget(), 0.25f);
  EXPECT_TRUE(copy.getMatchGoalHeading());
  EXPECT_FALSE(copy.getDoPathFinding());
  EXPECT_TRUE(copy.getDisableFlightManeuvers());
}

TEST(FormationControllerSave, GoalTargetAndSettingsComeBack) {
  FormationController c;
  DynamicPoint goal;
  goal.UseVector({100.0f, 0.0f, 5.0f});
  goal.setVelocity({0.0f, 0.0f, 3.0f});
  c.setGoal(goal);
  c.m_target.UseVector({-4.0f, 0.0f, 0.0f});
  c.m_pointInDirectionFlying = false;
  c.m_forceBehaviour = FB_Far;
  c.m_useMaxSpeed = true;
  c.m_maxSpeed = 120.0f;
  c.m_cosAccelerationAngle = 0.5f;
  c.m_mainEngineMaxSpeed = 400.0f;

  FormationController copy;
  // The returned failure text is not needed, as RoundTrip itself reports a failed save or restore.
  RoundTrip(c, copy);
  // A restored goal must still be marked as new.
  EXPECT_TRUE(copy.m_newGoal);
  EXPECT_FALSE(copy.m_pointInDirectionFlying);
  EXPECT_EQ(copy.getGoal().getPosition(), vector3(100.0f, 0.0f, 5.0f));
  EXPECT_EQ(copy.getGoal().getVelocity(), vector3(0.0f, 0.0f, 3.0f));
  EXPECT_EQ(copy.m_target.getPosition(), vector3(-4.0f, 0.0f, 0.0f));
  EXPECT_EQ(copy.m_forceBehaviour, FB_Far);
  EXPECT_TRUE(copy.m_useMaxSpeed);
  EXPECT_EQ(copy.m_maxSpeed, 120.0f);
  EXPECT_EQ(copy.m_cosAccelerationAngle, 0.5f);
  EXPECT_EQ(copy.m_mainEngineMaxSpeed, 400.0f);
}

}  // namespace
