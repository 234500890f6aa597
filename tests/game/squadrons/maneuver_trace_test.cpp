// Trace fixture "maneuvers": 40 fighters in eight formations whose goals jump behind them, so
// that the formations turn sharply and start their types' flight manoeuvres, with 20 mines and
// 30 missile ships chasing goals that move, for 800 steps of the ships' own controllers; the
// same run saved and loaded while fighters are in the middle of a manoeuvre goes on bit for bit.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/players/gamerandom.h"
#include "game/ships/flightmaneuvermanager.h"
#include "game/ships/missilecontroller.h"
#include "game/ships/shipcontroller.h"
#include "game/ships/shipsteering.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/world/physics/physicsengine.h"
#include "support/dettrace.h"
#include "support/save_image.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace squadtest {
namespace maneuvertrace {

// 800 steps of 0.1 seconds make 80 seconds of play, in which the fighters' goals jump seven times,
// at steps 0, 120 and so on up to 720.
constexpr int kManeuverSteps = 800;
constexpr int kEarliestSave = 200;
constexpr float kManeuverDt = 0.1f;

// A point of a manoeuvre that turns to a heading and up vector for time seconds.
std::string Face(const char* forward, const char* up, float time) {
  // The text ends in a comma and newline, so that calls can be joined into one Lua points list.
  // std::to_string writes six decimals, so 0.2 becomes 0.200000.
  return std::string("{ forward = ") + forward + ", up = " + up + ", timeDelay = " + std::to_string(time) +
         ", wishForwardBackwardSpeed = 0.8, wishLeftRightSpeed = 0, wishUpDownSpeed = 0, wishRotationXSpeed = 0,"
         " wishRotationYSpeed = 0, wishRotationZSpeed = 0, ignoreOrientation = 0, accelerationMultiplier = 1.5,"
         " rotationAccelerationMultiplier = 2 },\n";
}

// Sets up the ships' controllers and a small manoeuvre script, and gives the test one Step
// function for both the full and the resumed run. Sharing it keeps goals, update order and
// recorded values the same in both, so that a difference between the traces can only come from the
// saved state.
class ManeuverTrace : public SquadronTest {
 protected:
  void SetUp() override {
    SquadronTest::SetUp();
    ASSERT_TRUE(initAllRandomStreams());
    ShipController::install();
    MineController::install();
    MissileController::install();
    Ship::setControllerForTests(nullptr);  // the ships' own controllers
    // Both manoeuvres have three points, so a ship can be past the first one, which is what the
    // save waits for. Reverse pitches up through the vertical and ends facing backwards, upright,
    // over 0.2 + 0.2 + 0.1 = 0.5 seconds or five steps. Break starts with a point that ignores
    // orientation and spins by rotation speeds, then turns left and back.
    m_dir.write("scripts/FlightManeuvers.lua",
                "flightManeuvers = {\n"
                "[0] = { name = 'Reverse', points = {\n" +
                    Face("{ 0, 0.7, 0.7 }", "{ 0, 0.7, -0.7 }", 0.2f) + Face("{ 0, 1, 0 }", "{ 0, 0, -1 }", 0.2f) +
                    Face("{ 0, 0, -1 }", "{ 0, 1, 0 }", 0.1f) +
                    "} },\n"
                    "[1] = { name = 'Break', points = {\n"
                    "  { forward = { 0, 0, 1 }, up = { 0, 1, 0 }, timeDelay = 0.3, wishForwardBackwardSpeed = 1,"
                    "    wishLeftRightSpeed = 0.2, wishUpDownSpeed = 0, wishRotationXSpeed = 0,"
                    "    wishRotationYSpeed = 40, wishRotationZSpeed = 60, ignoreOrientation = 1,"
                    "    accelerationMultiplier = 1, rotationAccelerationMultiplier = 2 },\n" +
                    Face("{ -1, 0, 0 }", "{ 0, 1, 0 }", 0.2f) + Face("{ -0.7, 0, -0.7 }", "{ 0, 1, 0 }", 0.1f) +
                    "} },\n"
                    "}\n");
    // The manager is restarted only after the script is written, so that the table above is in
    // place when it starts.
    FlightManeuverManager::shutdown();
    ASSERT_TRUE(FlightManeuverManager::startup());
    ASSERT_TRUE(FlightManeuverManager::install());
  }
  void TearDown() override {
    // The base fixture cleans up first, while the manoeuvre manager and the random streams still
    // exist.
    SquadronTest::TearDown();
    FlightManeuverManager::shutdown();
    shutdownAllRandomStreams();
  }

  // Sends the formation to a fixed point with path finding off, so that no planned detour enters
  // the trace.
  static void FlyTo(Squadron* squadron, const vector3& at) {
    FormationTargetInfo goal;
    DynamicPoint point;
    point.UseVector(at);
    goal.setDynamicPoint(point);
    goal.setDoPathFinding(false);
    squadron->getMainFormation()->flyTo(goal);
  }

  // The squadrons in the world's order, which a load keeps.
  static std::vector<Squadron*> Squadrons() {
    // Player 0's squadrons come before player 1's. Step derives goals from the index in this list,
    // so a squadron missing from an awake list would shift the goals of those after it.
    std::vector<Squadron*> all;
    for (int p = 0; p < 2; ++p)
      for (uint32_t i = 0; i < PlayerAt(p)->getAwakeSquadrons()->size(); ++i)
        all.push_back(PlayerAt(p)->getAwakeSquadrons()->at(i));
    return all;
  }

  // One step; every 120 steps the fighters' goals jump behind them and every 30 steps the
  // mines' and missiles' goals move on. Returns the number of ships flying a manoeuvre's points
  // past the first.
  static int Step(int step, vr2test::DetTrace& trace) {
    // The list is built anew each step, so no squadron pointer is kept across a load.
    const std::vector<Squadron*> squadrons = Squadrons();
    for (std::size_t i = 0; i < squadrons.size(); ++i) {
      Squadron* s = squadrons[i];
      const float f = static_cast<float>(i);
      // The whole name is compared, so Dart_Missile does not count as a fighter.
      const bool fighter = s->getFirstShip()->getShipPtr()->getStatic()->getName() == "Dart";
      if (fighter && step % 120 == 0) {
        const vector3 here = s->getMainFormation()->getPosition();
        const vector3 ahead = s->getMainFormation()->getCoordSys().GetRow(2);
        const vector3 side = s->getMainFormation()->getCoordSys().GetRow(i % 2 == 0 ? 0 : 1);
        // The index varies the side of the turn in a cycle of six: 0 and 3 go straight back, 1 and
        // 5 to either side along row 1, 2 and 4 along row 0. Index 1, for example, gets a goal
        // 2500 behind and 900 along row 1.
        const float sideways = (i % 3 == 0) ? 0.0f : ((i % 3 == 1) ? 900.0f : -900.0f);
        FlyTo(s, here - ahead * 2500.0f + side * sideways);
      } else if (!fighter && step % 30 == 0) {
        // The index shifts each squadron's phase. Between two goals t grows by 0.3, which moves
        // the goal about 450 units around a circle of radius 1500 while it also bobs in y.
        const float t = static_cast<float>(step) * 0.01f + f;
        FlyTo(s, {1500.0f * std::cos(t), 300.0f * std::sin(t * 1.7f), 1500.0f * std::sin(t)});
      }
    }
    PhysicsEngine::i().solve(kManeuverDt);
    universe->incrementFrameCount();
    for (Squadron* s : squadrons) s->update(kManeuverDt);
    // The absolute step number is used, so a resumed run labels its steps as the full run does.
    trace.Step(static_cast<uint32_t>(step));
    int midManeuver = 0;
    for (Squadron* s : squadrons) {
      for (Sob* sob : s->getShips()) {
        Ship& ship = *sob->getShipPtr();
        trace.Add(ship.getPosition());
        const ShipController* c = ShipSteering::controller(ship);
        if (c == nullptr) continue;
        trace.Add(static_cast<uint32_t>(c->m_movementState));
        trace.Add(c->m_flightManeuverCurrentPoint);
        if (c->m_movementState == ShipController::MS_FlightManeuver && c->m_flightManeuverCurrentPoint > 0)
          ++midManeuver;
      }
    }
    return midManeuver;
  }
};

TEST_F(ManeuverTrace, FightersTurnSharplyWhileMinesAndMissilesChaseMovingGoals) {
  DefineShip("Dart", "s.SquadronSize = 5\ns.controllerType = 'Ship'\ns.mainEngineMaxSpeed = 400\n"
                     "s.thrusterMaxSpeed = 80\ns.rotationMaxSpeed = 120\ns.formationSpacing = 60\n"
                     "s.mainEngineAccelTime = 1\ns.mainEngineBrakeTime = 0.6\ns.thrusterAccelTime = 1\n"
                     "s.thrusterBrakeTime = 0.6\ns.rotationAccelTime = 0.5\ns.rotationBrakeTime = 0.3\n"
                     "s.mirrorAngle = 25\ns.secondaryTurnAngle = 75\n"
                     "s.mirrorAboveManeuver = 'Reverse'\ns.mirrorBelowManeuver = 'Reverse, None'\n"
                     "s.specialTurnLeftManeuver = 'Break'\ns.specialTurnRightManeuver = 'Break, Reverse'\n"
                     "s.specialTurnUpManeuver = 'Reverse'\ns.specialTurnDownManeuver = 'Break'\n"
                     "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'");
  DefineShip("Limpet", "s.SquadronSize = 5\ns.controllerType = 'Mine'\ns.mainEngineMaxSpeed = 60\n"
                       "s.thrusterMaxSpeed = 60\ns.mainEngineAccelTime = 2\ns.thrusterAccelTime = 2\n"
                       "s.formationSpacing = 40\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                       "s.passiveFormation = 'delta'");
  DefineShip("Dart_Missile", "s.SquadronSize = 5\ns.controllerType = 'Missile'\ns.mainEngineMaxSpeed = 500\n"
                             "s.rotationMaxSpeed = 180\ns.mainEngineAccelTime = 1\ns.rotationAccelTime = 0.4\n"
                             "s.formationSpacing = 40\ns.aggressiveFormation = 'delta'\n"
                             "s.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'");
  for (const char* name : {"Dart", "Limpet", "Dart_Missile"}) ASSERT_NE(Type(name), nullptr) << name;
  // Break is entry 1 and Reverse entry 0 in the script, so the ids here are 100 plus the entry, in
  // the order the type names them.
  ASSERT_EQ(Type("Dart")->m_maneuvers[ShipStaticBase::SpecialTurnRight], (std::vector<int32_t>{101, 100}));

  struct Group {
    const char* type;
    int squadrons;
  };
  int made = 0;
  for (const Group& g : {Group{"Dart", 8}, Group{"Limpet", 4}, Group{"Dart_Missile", 6}}) {
    // The counter made runs on across the groups, so the 18 squadrons alternate between the two
    // players and each gets its own place: number 0 shifts by (-2500, 0, 0), number 17 by (2600,
    // 680, 1700).
    for (int i = 0; i < g.squadrons; ++i, ++made) {
      Squadron* squadron = NewSquadron(g.type, made % 2);
      ASSERT_NE(squadron, nullptr);
      ASSERT_EQ(squadron->getShipCount(), 5u);
      const float f = static_cast<float>(made);
      for (Sob* ship : squadron->getShips())
        ship->setPosition(ship->getPosition() + vector3(f * 300.0f - 2500.0f, 40.0f * f, 100.0f * f));
      // The ships were moved one by one, so the formation is formed again around the first ship at
      // the new place. Rousing puts the squadron among the awake ones that Squadrons lists.
      squadron->ReformFormation(squadron->getFirstShip());
      squadron->rouse();
    }
  }

  vr2test::DetTrace trace("maneuvers", "0e5712fd63e9be43c502df87fb71cacf");
  std::vector<uint8_t> image;
  int saveStep = -1;
  int maneuverSteps = 0;
  for (int step = 0; step < kManeuverSteps; ++step) {
    // Saves once, at the first step from 200 on that follows a step with a ship in mid-manoeuvre.
    // Steps on which the fighters' goals jump are passed over, so the resumed run has to continue
    // with goals from the image.
    if (saveStep < 0 && step >= kEarliestSave && step % 120 != 0 && maneuverSteps > 0) {
      // The last step ended with fighters past the first point of a manoeuvre.
      saveStep = step;
      // The image is taken before this step runs, so the resumed run must begin with the same step
      // number.
      image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
    }
    const int mid = Step(step, trace);
    maneuverSteps = mid;
  }
  // Without a save the image is empty and saveStep is -1, so the test stops before loading.
  ASSERT_GE(saveStep, kEarliestSave) << "no fighter was mid-manoeuvre after step " << kEarliestSave;

  // Load the image into a fresh game and run from there again.
  NewGame();
  SaveGameData data(image, SSWM_Binary, "maneuvers.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  // 8 + 4 + 6 squadrons were made, and all must be awake again after the load.
  ASSERT_EQ(Squadrons().size(), 18u);
  vr2test::DetTrace resumed("maneuvers_resumed");
  for (int step = saveStep; step < kManeuverSteps; ++step) Step(step, resumed);
  const std::string all = trace.text();
  const std::string tail = resumed.text();
  // An empty tail would equal the empty end of the full trace and pass without comparing anything.
  ASSERT_FALSE(tail.empty());
  // The full trace also holds the steps before the save, so only its end is compared. A save at
  // step 250, for example, would leave 550 steps to match.
  EXPECT_EQ(all.substr(all.size() - tail.size()), tail);
}

}  // namespace maneuvertrace
}  // namespace squadtest
