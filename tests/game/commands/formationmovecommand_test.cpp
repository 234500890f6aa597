// A formation's move: it flies its formation to the goal and ends on arrival or when the
// formation has lost its ships; it travels in a save.

#include "game/commands/formationmovecommand.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/defs/familylistmgr.h"
#include "game/players/gameevents.h"
#include "game/players/player.h"
#include "game/squadrons/formationpathfind.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/retaliation.h"
#include "game/world/physics/physicsengine.h"
#include "support/save_image.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace squadtest {
namespace {

// Ships that fly (Base FlyingSquadronTest) or that stand still and save (SquadronTest).
template <class Base>
class FormationMoveFixture : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    ASSERT_TRUE(FormationMoveCommand::install());
    // These ships have no attack family: which targets an attack would take is not the subject.
    setAttackableForTests([](Command*, Sob*) { return true; });
    this->DefineShip("Wing", "s.SquadronSize = 3\ns.controllerType = 'Ship'\ns.mainEngineMaxSpeed = 300\n"
                       "s.goalReachEpsilon = 40\ns.retaliationRange = 1000\ns.aggressiveFormation = 'delta'\n"
                       "s.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'");
  }
  void TearDown() override {
    setSquadronsUpCalls({});
    setAttackableForTests(nullptr);
    SaveObjectRegistryInstall("FormationMoveCommand", nullptr);
    Base::TearDown();
  }
  static Squadron* Wing() {
    Squadron* squadron = SquadronTest::NewSquadron("Wing");
    squadron->ReformFormation(squadron->getFirstShip());
    squadron->rouse();
    return squadron;
  }
  static void Step(Squadron* squadron) {
    PhysicsEngine::i().solve(0.1f);
    universe->incrementFrameCount();
    squadron->update(0.1f);
  }
};
using FormationMoveTest = FormationMoveFixture<FlyingSquadronTest>;
using FormationMoveSaveTest = FormationMoveFixture<SquadronTest>;

TEST_F(FormationMoveTest, AMoveFliesToItsGoalAndEndsOnArrival) {
  Squadron* squadron = Wing();
  Formation& f = *squadron->getMainFormation();
  FlyToPoint goal(vector3(0, 0, 1500));
  goal.setDoPathFinding(false);
  f.Move(goal);
  auto* move = dynamic_cast<FormationMoveCommand*>(f.getCommand());
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(FC_Move, move->getType());
  EXPECT_EQ(1500.0f, move->getDestinationDtrm().z);
  EXPECT_EQ(1500.0f, f.getOriginalGoal().getDynamicPoint().getPosition().z);
  int steps = 0;
  while (f.getCommand() != nullptr && steps < 3000) {
    Step(squadron);
    ++steps;
  }
  EXPECT_EQ(nullptr, f.getCommand());
  EXPECT_GT(steps, 10);
  EXPECT_TRUE(f.finishedMovementGoals(false, 0.0f, false));
}

// Moves planned round an avoidance box, as a squadron's move order plans them.
class PlannedMoveTest : public FormationMoveTest {
 protected:
  void SetUp() override {
    FormationMoveTest::SetUp();
    DefinePathFindingShip("Planner", "s.goalReachEpsilon = 40");
  }
  void TearDown() override {
    AvoidanceBoxes::shutdown();
    FamilyListMgr::shutdown();
    FormationMoveTest::TearDown();
  }
};

TEST_F(PlannedMoveTest, AMoveEndsAtItsGoalOrAsNearAsThePathGoesWhenTheGoalIsInAnObstacle) {
  struct Box {
    vector3 low, high;
  };
  struct Case {
    const char* what;
    std::vector<Box> boxes;
    vector3 goal;
    float reach;  // how near to the goal the formation ends
  };
  const Case cases[] = {
      {"the goal beyond a box", {{{-300, -300, 900}, {300, 300, 1500}}}, {0, 0, 2500}, 40},
      {"the goal just inside a box's near face", {{{-300, -300, 1900}, {300, 300, 2500}}}, {0, 0, 2000}, 700},
      {"the goal in the middle of a box", {{{-500, -300, 1500}, {500, 300, 2500}}}, {0, 0, 2000}, 900},
      {"the goal between boxes",
       {{{-300, 400, 1500}, {300, 1000, 2500}}, {{-300, -300, 1900}, {300, 300, 2500}}, {{-300, -1000, 1500}, {300, -400, 2500}}},
       {0, 0, 2000},
       900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AvoidanceBoxes::shutdown();
    for (const Box& box : c.boxes) AvoidanceBoxes::instance().AddAvoidanceBox(Collision::OBB(box.low, box.high));
    Squadron* squadron = NewSquadron("Planner");
    squadron->ReformFormation(squadron->getFirstShip());
    squadron->rouse();
    Formation& f = *squadron->getMainFormation();
    FlyToPoint goal(c.goal);
    goal.setDoPathFinding(true);
    goal.setMoveInfinitelyClose(true);
    f.Move(goal);
    // A trip of about ten seconds ends within thirty.
    int steps = 0;
    for (; f.getCommand() != nullptr && steps < 300; ++steps) Step(squadron);
    const vector3 p = f.getPosition();
    EXPECT_EQ(nullptr, f.getCommand()) << "still moving at " << p.x << ", " << p.y << ", " << p.z;
    EXPECT_LE((p - c.goal).length(), c.reach);
    for (const Box& box : c.boxes) {
      EXPECT_FALSE(p.x > box.low.x && p.x < box.high.x && p.y > box.low.y && p.y < box.high.y && p.z > box.low.z &&
                   p.z < box.high.z);
    }
    f.Idle();
  }
}

TEST_F(FormationMoveTest, AFormationWithoutShipsEndsItsMoveAtOnce) {
  Squadron* squadron = Wing();
  Formation& f = *squadron->getMainFormation();
  f.Move(FlyToPoint(vector3(0, 0, 1500)));
  ASSERT_NE(nullptr, f.getCommand());
  f.removeShips(Selection(f.getShips()));
  EXPECT_TRUE(f.getCommand()->update(0.1f));
}

// The frames at which the formation's ships were told to fire, with the number of targets,
// and the kinds and frames of the combat events published.
struct CombatLog : GameEventSys::Listener {
  CombatLog() { GameEventSys::Instance()->RegisterClient(this); }
  ~CombatLog() { GameEventSys::Instance()->UnregisterClient(this); }
  void OnEvent(const GameEventSys::Event& event) override {
    if (event.m_type != GE_Combat) return;
    kinds.push_back(static_cast<const GameEvent_Combat&>(event).m_kind);
    eventFrames.push_back(universe->getFrameCount());
  }
  std::vector<int32_t> kinds;
  std::vector<uint32_t> eventFrames;
  static inline std::vector<std::pair<uint32_t, uint32_t>> fired;
};

TEST_F(FormationMoveTest, ItFiresOnTheWayAtWhatItsTacticsAnswer) {
  // The move fires at whatever the targets offer (the weapons' empty target), never at one.
  SquadronsUpCalls calls = squadronsUpCalls();
  calls.fireWeaponsAtTarget = [](Ship&, const WeaponTargetInfo&, const Selection&) { ADD_FAILURE(); };
  calls.fireWeaponsAtTargets = [](Ship& ship, const Selection& targets) {
    if (ship.getFormation()->getLeadShip() == &ship) CombatLog::fired.push_back({universe->getFrameCount(), targets.size()});
  };
  setSquadronsUpCalls(calls);
  // An enemy squadron the owner sees, beside the line of flight and within range all along it.
  for (int p : {0, 1}) SquadronTest::PlayerAt(p)->setAllies(static_cast<uint16_t>(1u << p));
  Squadron* enemy = SquadronTest::NewSquadron("Wing", 1);
  enemy->getFirstShip()->setPosition(vector3(300, 0, 900));
  enemy->ReformFormation(enemy->getFirstShip());
  enemy->rouse();
  for (Sob* ship : enemy->getShips()) ship->getVisibility()->visualSpot(0);

  for (SquadronTactics tactics : {Aggressive, Defensive, Passive}) {
    SCOPED_TRACE(tactics);
    CombatLog log;
    CombatLog::fired.clear();
    Squadron* squadron = Wing();
    squadron->setTactics(tactics);
    Formation& f = *squadron->getMainFormation();
    FlyToPoint goal(vector3(0, 0, 4000));
    goal.setDoPathFinding(false);
    f.Move(goal);
    const uint32_t id = f.getLeadShip()->getSobID().getNumberPartOfID();
    for (int step = 0; step < 62; ++step) Step(squadron);
    ASSERT_NE(f.getCommand(), nullptr);  // the move goes on
    if (tactics != Aggressive) {
      // Nobody attacks it, so only aggressive tactics answer a hostile in range.
      EXPECT_TRUE(CombatLog::fired.empty());
      EXPECT_TRUE(log.kinds.empty());
      continue;
    }
    // From the first scan step on, every step fires at the enemy's three ships.
    ASSERT_FALSE(CombatLog::fired.empty());
    const uint32_t first = CombatLog::fired.front().first;
    EXPECT_EQ(0u, (first + id) % 30);
    EXPECT_EQ(CombatLog::fired.size(), universe->getFrameCount() - first + 1);
    for (const auto& [frame, count] : CombatLog::fired) EXPECT_EQ(3u, count) << frame;
    // The combat event goes out on scan steps only, as a fight met on the way.
    ASSERT_GE(log.kinds.size(), 2u);
    for (size_t i = 0; i < log.kinds.size(); ++i) {
      EXPECT_EQ(1, log.kinds[i]);
      EXPECT_EQ(0u, (log.eventFrames[i] + id) % 30);
    }
  }
}

TEST_F(FormationMoveSaveTest, AMoveRoundTripsThroughASave) {
  Squadron* squadron = Wing();
  FlyToPoint goal(vector3(100, 200, 300));
  goal.setMatchGoalHeading(true);
  squadron->getMainFormation()->Move(goal);
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  NewGame();
  SaveGameData data(image, SSWM_Binary, "move.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  // Saved again before anything reads the goal: a read refreshes the point's last position,
  // which the save keeps.
  EXPECT_EQ(image, vr2test::SaveGameImage(ST_Normal, SSWM_Binary));
  ASSERT_EQ(1u, PlayerAt(0)->getAwakeSquadrons()->size());
  Formation* formation = PlayerAt(0)->getAwakeSquadrons()->at(0)->getMainFormation();
  ASSERT_NE(formation, nullptr);
  auto* move = dynamic_cast<FormationMoveCommand*>(formation->getCommand());
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(vector3(100, 200, 300), move->getDestinationDtrm());
  EXPECT_EQ(formation, move->getFormation());
}

}  // namespace
}  // namespace squadtest
