// The face-target, circle-strafe, fly-round, attack-run, dog-fight and kamikaze styles.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/math/quatproduct.h"
#include "game/players/gamerandom.h"
#include "game/ships/commandstaticinfo.h"
#include "game/weapons/attackstylecircle.h"
#include "game/weapons/attackstyleface.h"
#include "game/weapons/attackstylerun.h"
#include "support/report_capture.h"
#include "support/save_image.h"
#include "tests/game/weapons/attackstyle_fixture.h"

namespace styletest {
namespace {

Selection One(Sob* sob) {
  Selection s;
  s.push_back(sob);
  return s;
}

bool Near(const vector3& a, const vector3& b, float eps = 1e-3f) { return (a - b).length() <= eps; }

bool SameRotation(const quat& a, const quat& b) { return std::fabs(std::fabs(dot(a, b)) - 1.0f) < 1e-4f; }

// The stream's state, to replay the same draws.
struct StreamMark {
  uint32_t w[5];
  StreamMark() { randomStreams->m_randyAttackStyle.parametersGet(w[0], w[1], w[2], w[3], w[4]); }
  void restore() const { randomStreams->m_randyAttackStyle.parametersSet(w[0], w[1], w[2], w[3], w[4]); }
};

// ---- face target ---------------------------------------------------------------------------

TEST_F(StyleWorld, FaceTargetIdealRangeClampsItsInnerBandAndNeverGoesBelowIt) {
  auto data = std::make_shared<FaceTargetStatic>();
  UseStyle(AttackStyle::FaceTarget, data);
  Squadron* wing = Wing();
  Ship* lead = wing->getMainFormation()->getLeadShip();
  Ship& hulk = Hulk({0.0f, 0.0f, 3000.0f});
  // A second, longer gun on the lead ship: minimum range 1000, maximum 2000.
  WeaponStatic longGun("LongGun");
  longGun.weaponFireName = "Shell";
  longGun.activation = WA_Normal;
  longGun.fireParameters.weaponFireRange = 2000.0f;
  Weapon* weapon = longGun.CreateAndBindWeapon(lead, static_cast<int32_t>(lead->m_weapons.size()));
  lead->m_weapons.push_back(weapon);
  weapon->bindData(&longGun, mount.get());
  FaceTargetAttackStyle style(nullptr, wing->getMainFormation(), One(&hulk), 0);
  WeaponTargetInfo target(&hulk, vector3::zero, vector3::zero, vector3::zero);
  const float low = 1.2f * lead->getAvoidanceCapsule().radius;
  ASSERT_LT(low + hulk.getAvoidanceCapsule().radius, 810.0f);
  struct Case {
    float factor;
    float expected;  // below 0: that many times the inner bound
  };
  // 0.81 x 1000 lies above the band and is clamped to its top; the ideal range is 0.9 x 2000.
  // A factor of 0.01 puts both n and the range below the band: 1.1 x its bottom.
  const Case cases[] = {{0.9f, 1800.0f}, {0.5f, 1000.0f}, {0.01f, -1.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    data->inRangeFactor = c.factor;
    const float expected = c.expected < 0.0f ? -c.expected * low : c.expected;
    EXPECT_NEAR(style.getIdealRangeFromTarget(lead, target), expected, 1e-2f);
  }
  lead->m_weapons.pop_back();
  delete weapon;
  SetStyleData(AttackInfo(), nullptr);
  EXPECT_EQ(style.getIdealRangeFromTarget(lead, target), 0.0f);
}

TEST_F(StyleWorld, FaceTargetSignsItsAngleByTheSideOfTheHeading) {
  auto data = std::make_shared<FaceTargetStatic>();
  data->facingAngle = 0.5f;
  UseStyle(AttackStyle::FaceTarget, data);
  Squadron* wing = Wing();
  Ship* lead = wing->getMainFormation()->getLeadShip();
  ASSERT_TRUE(Near(lead->getHeading(), vector3(0.0f, 0.0f, 1.0f)));
  Ship& hulk = Hulk({0.0f, 0.0f, 3000.0f});
  FaceTargetAttackStyle style(nullptr, wing->getMainFormation(), One(&hulk), 0);
  const vector3 at = lead->getPosition();
  struct Case {
    vector3 offset;
    float sign;
  };
  const Case cases[] = {
      {{-500.0f, 0.0f, 500.0f}, 1.0f}, {{500.0f, 0.0f, 500.0f}, -1.0f},
      {{0.0f, 0.0f, 500.0f}, -1.0f},   {{0.0f, 0.0f, -500.0f}, -1.0f},
  };
  for (const Case& c : cases) {
    hulk.setPosition(at + c.offset);
    EXPECT_EQ(style.signedFacingAngle(lead, &hulk), 0.5f * c.sign) << c.offset.x << " " << c.offset.z;
  }
}

TEST_F(StyleWorld, FaceTargetStopsForATargetTooSlowOrTooFastToFollow) {
  auto data = std::make_shared<FaceTargetStatic>();
  UseStyle(AttackStyle::FaceTarget, data);
  Squadron* wing = Wing();
  Ship* lead = wing->getMainFormation()->getLeadShip();
  const float top = lead->getMaxSpeedWithFormation();
  ASSERT_GT(top, 10.0f);
  struct Case {
    float speed;
    int32_t state;
  };
  // Moving away at 2 (below tooSlowSpeed) or 1.5 x top speed: stop and face; at half the top
  // speed it is followed (to the firing position).
  const Case cases[] = {{2.0f, FaceTargetAttackStyle::StartFaceTarget},
                        {1.5f * top, FaceTargetAttackStyle::StartFaceTarget},
                        {0.5f * top, FaceTargetAttackStyle::StartFiringPosition}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    Ship& hulk = Hulk(lead->getPosition() + vector3(0.0f, 0.0f, 700.0f));
    hulk.setVelocity({0.0f, 0.0f, c.speed});
    FaceTargetAttackStyle style(nullptr, wing->getMainFormation(), One(&hulk), 0);
    EXPECT_EQ(style.update(0.1f), ASR_Continue);
    EXPECT_EQ(style.getState(), c.state);
  }
}

TEST_F(StyleWorld, FaceTargetSweepsOnlyWithTheFiringPositionFlagAndEndsOnATargetChange) {
  auto data = std::make_shared<FaceTargetStatic>();
  data->RandomActions.push_back({InterpolateTarget, 2.0f, 2.0f, 0u, 1});
  UseStyle(AttackStyle::FaceTarget, data);
  Squadron* wing = Wing();
  Ship& hulk = Hulk({0.0f, 0.0f, 700.0f});
  Ship& other = Hulk({300.0f, 0.0f, 900.0f});
  Selection targets = One(&hulk);
  targets.push_back(&other);
  FaceTargetAttackStyle style(nullptr, wing->getMainFormation(), targets, 0);
  style.update(0.1f);
  ASSERT_NE(style.getCurrentTarget().getTarget(), nullptr);
  // Without the flag the action only re-picks the aim point.
  EXPECT_FALSE(style.PerformAction(data->RandomActions[0]));
  EXPECT_NE(style.getState(), FaceTargetAttackStyle::Sweeping);
  AttackInfo().m_firingPositionFlag = true;
  EXPECT_TRUE(style.PerformAction(data->RandomActions[0]));
  EXPECT_EQ(style.getState(), FaceTargetAttackStyle::Sweeping);
  EXPECT_EQ(style.getTime(), 2.0f);
  EXPECT_TRUE(style.interpolateTarget(2.0f));
  // Another current target ends the sweep.
  Sob* current = style.getCurrentTarget().getTarget();
  Sob* next = current == &hulk ? static_cast<Sob*>(&other) : &hulk;
  current->forceCurrentHealthTo(0.0f);
  style.GetAndUpdateCurrentTarget();
  ASSERT_EQ(style.getCurrentTarget().getTarget(), next);
  EXPECT_FALSE(style.interpolateTarget(2.0f));
}

// A state requested with a delay of 0.25 s is entered on the third request (0.1 s a step);
// until then the style stays where it was and keeps asking.
TEST_F(StyleWorld, FaceTargetEntersADelayedStateOnItsThirdRequest) {
  auto data = std::make_shared<FaceTargetStatic>();
  data->stateDelays[FaceTargetAttackStyle::StartFaceTarget] = 0.25f;
  UseStyle(AttackStyle::FaceTarget, data);
  Squadron* wing = Wing();
  Ship* lead = wing->getMainFormation()->getLeadShip();
  // Still, inside the band from C to I: the style asks to stop and face it.
  Ship& hulk = Hulk(lead->getPosition() + vector3(0.0f, 0.0f, 700.0f));
  FaceTargetAttackStyle style(nullptr, wing->getMainFormation(), One(&hulk), 0);
  for (int request = 1; request <= 2; ++request) {
    SCOPED_TRACE(request);
    EXPECT_EQ(style.update(0.1f), ASR_Continue);
    EXPECT_EQ(style.getState(), FaceTargetAttackStyle::Decide);
    EXPECT_EQ(style.getDesiredState(), FaceTargetAttackStyle::StartFaceTarget);
  }
  EXPECT_EQ(style.update(0.1f), ASR_Continue);
  EXPECT_EQ(style.getState(), FaceTargetAttackStyle::StartFaceTarget);
  // The next step carries the state out.
  style.update(0.1f);
  EXPECT_EQ(style.getState(), FaceTargetAttackStyle::FacingTarget);
}

// A move taken while attacking that leads too far from the target hands over: the attack
// command refuses to be interrupted while the move is ordered, so the move waits as the
// squadron's pending command, the style takes no more moves and reports the attack over. Under
// a command that is not an attack the style is dropped instead.
TEST_F(StyleWorld, FaceTargetHandsAFarMoveOverToItsAttackCommand) {
  auto data = std::make_shared<FaceTargetStatic>();
  UseStyle(AttackStyle::FaceTarget, data);
  // The wing may take move orders.
  ShipsUpCalls ships = shipsUpCalls();
  ships.orderRule = [](int32_t order) {
    return Ship::OrderRule{order == 1 || order == 6 ? Ship::OrderRule::Always : Ship::OrderRule::Never, 0};
  };
  setShipsUpCalls(ships);
  struct Case {
    bool underAttack;
    int32_t result;
  };
  for (const Case c : {Case{true, ASR_Over}, Case{false, ASR_Drop}}) {
    SCOPED_TRACE(c.underAttack);
    Squadron* wing = Wing();
    Ship* lead = wing->getMainFormation()->getLeadShip();
    Ship& hulk = Hulk(lead->getPosition() + vector3(0.0f, 0.0f, 700.0f));
    AttackCommand* attack = nullptr;
    if (c.underAttack) {
      // A script's order sees every target.
      attack = new AttackCommand(wing, One(&hulk), Command::CO_Script, false, false, vector3::zero);
      ASSERT_TRUE(wing->addCommand(attack));
    }
    Command* active = wing->getActiveCommand();
    FaceTargetAttackStyle style(nullptr, wing->getMainFormation(), One(&hulk), 0);
    style.update(0.1f);
    ASSERT_TRUE(style.canHandleMoveRequests());
    const vector3 destination = lead->getPosition() + vector3(5000.0f, 0.0f, 0.0f);
    ASSERT_TRUE(style.handleMoveRequest(destination));
    EXPECT_EQ(style.getState(), FaceTargetAttackStyle::MovingOnRequest);
    // Still in reach: the style goes on moving.
    EXPECT_EQ(style.update(0.1f), ASR_Continue);
    EXPECT_EQ(wing->getFrustratedCommand(), nullptr);
    // Beyond 1.2 x the gun's range of 1000.
    hulk.setPosition(lead->getPosition() + vector3(0.0f, 0.0f, 1300.0f));
    hulk.changedPosition();
    EXPECT_EQ(style.update(0.1f), c.result);
    EXPECT_FALSE(style.canHandleMoveRequests());
    EXPECT_EQ(wing->getActiveCommand(), active);
    if (!c.underAttack) {
      EXPECT_EQ(wing->getFrustratedCommand(), nullptr);
      continue;
    }
    Command* pending = wing->getFrustratedCommand();
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->getCommandType(), COMMAND_Move);
    EXPECT_EQ(pending->getDestinationDtrm(), destination);
    // The guard is down again: a later order may interrupt the attack.
    EXPECT_TRUE(attack->canBeInterrupted(COMMAND_Move, pending));
  }
}

// ---- circle strafe and fly round -----------------------------------------------------------

TEST_F(StyleWorld, CircleStrafeCirclesATargetInRangeAtOnceFiresOnlyThenAndInterceptsOneThatLeaves) {
  UseStyle(AttackStyle::CircleStrafe, std::make_shared<CircleStrafeStatic>());
  Squadron* wing = Wing();
  Formation& f = *wing->getMainFormation();
  Ship& hulk = Hulk({0.0f, 0.0f, 600.0f});
  CircleStrafeAttackStyle style(nullptr, &f, One(&hulk), 0);
  EXPECT_EQ(style.update(0.1f), ASR_Continue);
  EXPECT_EQ(style.getState(), CircleStrafeBase::StartCircling);
  EXPECT_EQ(Log().locks, 0);
  EXPECT_EQ(style.update(0.1f), ASR_Continue);
  EXPECT_EQ(style.getState(), CircleStrafeBase::Circling);
  EXPECT_TRUE(f.m_circleStrafing);
  EXPECT_EQ(Log().locks, 0);
  EXPECT_EQ(style.update(0.1f), ASR_Continue);
  EXPECT_EQ(Log().locks, 3);
  hulk.setPosition({0.0f, 0.0f, 5000.0f});
  style.update(0.1f);
  EXPECT_EQ(style.getState(), CircleStrafeBase::Approach);
  style.update(0.1f);
  EXPECT_EQ(style.getState(), CircleStrafeBase::Intercepting);
  EXPECT_EQ(f.getOriginalGoal().getDynamicPoint().getKind(), DynamicPoint::InterceptPoint);
  EXPECT_EQ(Log().locks, 3);
}

TEST_F(StyleWorld, FlyRoundKeepsAVerticalAxisAtZeroTiltAndCutsExactlyTheGivenSegments) {
  auto data = std::make_shared<FlyRoundStatic>();
  data->maxAxisRotation = 1.0f;  // the cosine of 0 degrees
  data->percentChanceOfCutting = 101.0f;
  data->minSegmentsToCut = 3;
  data->maxSegmentsToCut = 3;
  UseStyle(AttackStyle::FlyRound, data);
  Squadron* wing = Wing();
  Formation& f = *wing->getMainFormation();
  Ship& hulk = Hulk({0.0f, 0.0f, 600.0f});
  FlyRoundAttackStyle style(nullptr, &f, One(&hulk), 0);
  for (int plan = 0; plan < 3; ++plan) {
    SCOPED_TRACE(plan);
    style.SetStateToStart();
    style.GetAndUpdateCurrentTarget();
    // A probe turning the same way replays the plan's four draws.
    std::unique_ptr<FlyRoundAttackStyle> probe;
    do {
      probe = std::make_unique<FlyRoundAttackStyle>(nullptr, &f, One(&hulk), 0);
    } while (probe->isClockwise() != style.isClockwise());
    const StreamMark mark;
    probe->recalculateCircle(f.getLeadShip(), &hulk);
    quat expected = probe->getCurrent();
    for (int i = 0; i < 4; ++i) expected = quatMultiply(probe->getAdder(), expected);
    mark.restore();
    EXPECT_EQ(style.update(0.1f), ASR_Continue);
    EXPECT_EQ(style.getState(), FlyRoundAttackStyle::FlyingToPoint);
    EXPECT_EQ(style.getAxis(), vector3(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(SameRotation(style.getCurrent(), expected));
  }
}

// A style's record and a type's attack tuning are known by their exact types: the fly-round
// style flies only with a fly-round record, and a type's attack slot holding another kind of
// record gives no tuning, as a dynamic cast answers.
TEST_F(StyleWorld, RecordsOfAnotherKindAreNotTaken) {
  Squadron* wing = Wing();
  Formation& f = *wing->getMainFormation();
  Ship& hulk = Hulk({0.0f, 0.0f, 600.0f});
  for (int32_t kind = -1; kind < AttackStyle::NumAttackStyles; ++kind) {
    SCOPED_TRACE(kind);
    const std::shared_ptr<AttackStyleStatic> data = kind < 0 ? nullptr : AttackStyleStatic::createStatic(kind);
    UseStyle(AttackStyle::FlyRound, data);
    FlyRoundAttackStyle style(nullptr, &f, One(&hulk), 0);
    const bool flies = dynamic_cast<const FlyRoundStatic*>(data.get()) != nullptr;
    EXPECT_EQ(style.update(0.1f), flies ? ASR_Continue : ASR_Drop);
  }
  const Ship* lead = f.getLeadShip();
  EXPECT_EQ(AttackCommandStaticInfo::of(lead), &AttackInfo());
  auto& slot = Type("Wing")->m_config.commandStaticInfo[COMMAND_Attack];
  slot = std::make_unique<DockCommandStaticInfo>();
  EXPECT_EQ(AttackCommandStaticInfo::of(lead), nullptr);
  slot.reset();
  EXPECT_EQ(AttackCommandStaticInfo::of(lead), nullptr);
}

TEST_F(StyleWorld, FlyRoundReplansAboutANewTargetInTheSameStep) {
  UseStyle(AttackStyle::FlyRound, std::make_shared<FlyRoundStatic>());
  Squadron* wing = Wing();
  Formation& f = *wing->getMainFormation();
  Ship& near = Hulk({0.0f, 0.0f, 600.0f});
  Ship& far = Hulk({0.0f, 0.0f, 2600.0f});
  Selection targets = One(&near);
  targets.push_back(&far);
  FlyRoundAttackStyle style(nullptr, &f, targets, 0);
  style.update(0.1f);
  ASSERT_EQ(style.getState(), FlyRoundAttackStyle::FlyingToPoint);
  Sob* first = style.getCurrentTarget().getTarget();
  Sob* second = first == &near ? static_cast<Sob*>(&far) : &near;
  first->forceCurrentHealthTo(0.0f);
  style.update(0.1f);
  EXPECT_EQ(style.getState(), FlyRoundAttackStyle::FlyingToPoint);
  const vector3 goal = f.getOriginalGoal().getDynamicPoint().getPosition();
  EXPECT_LT((goal - second->getPosition()).length(), style.getRadius() + 100.0f);
}

// ---- attack run ----------------------------------------------------------------------------

TEST_F(StyleWorld, AttackRunBreaksByItsFlipsAndFrame) {
  auto data = std::make_shared<AttackRunStatic>();
  data->horizontalFlip = false;
  data->verticalFlip = false;
  UseStyle(AttackStyle::AttackRun, data);
  Squadron* wing = Wing();
  Ship& hulk = Hulk({0.0f, 0.0f, 2000.0f});
  AttackRunAttackStyle style(nullptr, wing->getMainFormation(), One(&hulk), 0);
  style.update(0.1f);
  // Both flips off: every break to the same side and upward (the target's up is +y).
  for (int i = 0; i < 8; ++i) {
    const vector3 to = style.determineBreakDestination();
    EXPECT_GT(to.y, 0.0f);
    EXPECT_GT(to.x, 0.0f);  // up x heading (+z) points along +x
    EXPECT_GT(to.z, 0.0f);
  }
  data->coordSysToUse = 3;
  const StreamMark before;
  EXPECT_EQ(style.determineBreakDestination(), vector3::zero);
  const StreamMark after;
  EXPECT_EQ(std::vector<uint32_t>(before.w, before.w + 5), std::vector<uint32_t>(after.w, after.w + 5));
  EXPECT_EQ(std::string(AttackRunStatic::getStringForCoordSysChoice(2)), "Attacker");
  EXPECT_EQ(std::string(AttackRunStatic::getStringForCoordSysChoice(3)), "");
}

TEST_F(StyleWorld, AttackRunFromBelowFirstMovesToTheUpSide) {
  auto data = std::make_shared<AttackRunStatic>();
  data->verticalFlip = false;
  data->maxBreakDistance = 900.0f;
  UseStyle(AttackStyle::AttackRun, data);
  Squadron* wing = Wing();
  Formation& f = *wing->getMainFormation();
  Ship& hulk = Hulk(f.getLeadShip()->getPosition() + vector3(0.0f, 1500.0f, 200.0f));
  AttackRunAttackStyle style(nullptr, &f, One(&hulk), 0);
  style.update(0.1f);
  EXPECT_EQ(style.getState(), AttackRunAttackStyle::MovingToUpSide);
  const DynamicPoint& goal = f.getOriginalGoal().getDynamicPoint();
  EXPECT_EQ(goal.getSobID().getID(), hulk.getSobID().getID());
  EXPECT_TRUE(Near(goal.getOffset(), vector3(0.0f, 900.0f, 0.0f)));
  // Once above (e . U beyond 0.5) the approach starts.
  hulk.setPosition(f.getLeadShip()->getPosition() + vector3(0.0f, -1500.0f, 200.0f));
  style.update(0.1f);
  EXPECT_EQ(style.getState(), AttackRunAttackStyle::StartApproach);
}

// ---- dog fight and kamikaze ----------------------------------------------------------------

TEST_F(StyleWorld, DogFightChasesAtLeastItsSpeedFraction) {
  UseStyle(AttackStyle::DogFight, std::make_shared<DogFightStatic>());
  Squadron* wing = Wing();
  Formation& f = *wing->getMainFormation();
  Ship& hulk = Hulk({0.0f, 0.0f, 2000.0f});
  DogFightAttackStyle style(nullptr, &f, One(&hulk), 0);
  EXPECT_EQ(style.update(0.1f), ASR_Continue);
  EXPECT_EQ(style.getState(), 1);
  EXPECT_FLOAT_EQ(f.getOriginalGoal().getMinVelocity(), 0.8f * f.getLeadShip()->getMaxSpeedWithFormation());
  EXPECT_EQ(f.getOriginalGoal().getForceBehaviour(), FB_Far);
  EXPECT_EQ(Log().locks, 3);
  style.setState(7);
  EXPECT_DEATH(style.update(0.1f), "DogFightAttackStyle state 7 is not known");
}

TEST_F(StyleWorld, KamikazeNeverFiresAndTakesTheNextTargetInTheSameStep) {
  UseStyle(AttackStyle::Kamikaze, nullptr);
  Squadron* wing = Wing();
  Formation& f = *wing->getMainFormation();
  Ship& a = Hulk({0.0f, 0.0f, 800.0f});
  Ship& b = Hulk({400.0f, 0.0f, 1200.0f});
  Selection targets = One(&a);
  targets.push_back(&b);
  KamikazeAttackStyle style(nullptr, &f, targets, 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(style.update(0.1f), ASR_Continue);
  EXPECT_EQ(Log().locks, 0);
  Sob* first = style.getCurrentTarget().getTarget();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(f.getOriginalGoal().getDynamicPoint().getSobID().getID(), first->getSobID().getID());
  EXPECT_FALSE(f.getOriginalGoal().getSlowDownAtGoal());
  first->forceCurrentHealthTo(0.0f);
  EXPECT_EQ(style.update(0.1f), ASR_Continue);
  Sob* second = style.getCurrentTarget().getTarget();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(style.getState(), 1);
  EXPECT_EQ(f.getOriginalGoal().getDynamicPoint().getSobID().getID(), second->getSobID().getID());
  EXPECT_EQ(Log().locks, 0);
}

// ---- the object not to avoid ---------------------------------------------------------------

class StyleKinds : public StyleSaveWorld, public ::testing::WithParamInterface<int32_t> {};

// The command answers for its style without asking a style of a kind that never names an object,
// and asks no style it has dropped: its answer is the style's own (or null without one) through
// updates, the target's death and a load, and it names the target where the style does.
TEST_P(StyleKinds, TheCommandNamesTheObjectNotToAvoidAsItsStyleDoes) {
  const int32_t type = GetParam();
  UseStyle(type, AttackStyleStatic::createStatic(type));
  Squadron* wing = Wing(false);
  Ship& hulk = Hulk({0.0f, 0.0f, 3000.0f});
  wing->getMainFormation()->Attack(nullptr, One(&hulk));
  auto* attack = dynamic_cast<FormationAttackCommand*>(wing->getMainFormation()->getCommand());
  ASSERT_NE(attack, nullptr);
  auto styleAnswer = [](const FormationAttackCommand& command) {
    return command.getAttackStyle() != nullptr ? command.getAttackStyle()->getSobToNotAvoid() : nullptr;
  };
  EXPECT_EQ(attack->getSobToNotAvoid(), nullptr);
  bool named = false;
  for (int step = 0; step < 3; ++step) {
    attack->update(0.1f);
    ASSERT_NE(attack->getAttackStyle(), nullptr);
    EXPECT_EQ(attack->getSobToNotAvoid(), styleAnswer(*attack)) << step;
    named = named || attack->getSobToNotAvoid() == &hulk;
  }
  // The kinds that keep the base's answer name their target; an attack run does while it
  // approaches.
  const bool names = type == AttackStyle::JustShoot || type == AttackStyle::DogFight ||
                     type == AttackStyle::CircleStrafe || type == AttackStyle::Kamikaze || type == AttackStyle::AttackRun;
  EXPECT_EQ(named, names);
  Sob* before = attack->getSobToNotAvoid();
  wing->killAllCommands();
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  NewGame();
  SaveGameData data(image, SSWM_Binary, "styles.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  Formation* formation = PlayerAt(0)->getAwakeSquadrons()->at(0)->getMainFormation();
  auto* loaded = dynamic_cast<FormationAttackCommand*>(formation->getCommand());
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->getAttackStyle(), nullptr);
  EXPECT_EQ(loaded->getSobToNotAvoid(), styleAnswer(*loaded));
  EXPECT_EQ(loaded->getSobToNotAvoid() != nullptr, before != nullptr);
  // The target dies: the style drops, and the command names nothing.
  Sob* target = loaded->getAttackStyle()->getCurrentTarget().getTarget();
  ASSERT_NE(target, nullptr);
  target->forceCurrentHealthTo(0.0f);
  loaded->update(0.1f);
  EXPECT_EQ(loaded->getAttackStyle(), nullptr);
  EXPECT_EQ(loaded->getSobToNotAvoid(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Styles, StyleKinds,
                         ::testing::Values(AttackStyle::JustShoot, AttackStyle::MoveToTargetAndShoot,
                                           AttackStyle::DogFight, AttackStyle::CircleStrafe, AttackStyle::FlyRound,
                                           AttackStyle::FaceTarget, AttackStyle::Kamikaze, AttackStyle::AttackRun),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                           return std::string(AttackStyle::getStringForAttackStyle(info.param));
                         });

// ---- saves ---------------------------------------------------------------------------------

class StyleSaveKinds : public StyleSaveWorld, public ::testing::WithParamInterface<int32_t> {};

TEST_P(StyleSaveKinds, TheStyleRoundTripsThroughASave) {
  const int32_t type = GetParam();
  UseStyle(type, AttackStyleStatic::createStatic(type));
  Squadron* wing = Wing(false);
  Ship& hulk = Hulk({0.0f, 0.0f, 3000.0f});
  wing->getMainFormation()->Attack(nullptr, One(&hulk));
  auto* attack = dynamic_cast<FormationAttackCommand*>(wing->getMainFormation()->getCommand());
  ASSERT_NE(attack, nullptr);
  attack->update(0.1f);
  attack->update(0.1f);
  ASSERT_NE(attack->getAttackStyle(), nullptr);
  ASSERT_EQ(attack->getAttackStyle()->GetType(), type);
  wing->killAllCommands();
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  NewGame();
  SaveGameData data(image, SSWM_Binary, "styles.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  Formation* formation = PlayerAt(0)->getAwakeSquadrons()->at(0)->getMainFormation();
  auto* loaded = dynamic_cast<FormationAttackCommand*>(formation->getCommand());
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->getAttackStyle(), nullptr);
  EXPECT_EQ(loaded->getAttackStyle()->GetType(), type);
  EXPECT_EQ(loaded->getAttackStyle()->getAttackers(), formation);
  EXPECT_EQ(image, vr2test::SaveGameImage(ST_Normal, SSWM_Binary));
}

INSTANTIATE_TEST_SUITE_P(Styles, StyleSaveKinds,
                         ::testing::Values(AttackStyle::FaceTarget, AttackStyle::CircleStrafe, AttackStyle::FlyRound,
                                           AttackStyle::AttackRun, AttackStyle::DogFight, AttackStyle::Kamikaze),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                           return std::string(AttackStyle::getStringForAttackStyle(info.param));
                         });

}  // namespace
}  // namespace styletest
