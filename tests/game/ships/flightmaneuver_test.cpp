// Flight manoeuvres: the manager's script with its ids, names and reloads, the definitions'
// look-up of manoeuvre names, and a ship controller flying a manoeuvre's points.

#include "game/ships/flightmaneuvermanager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <memory>
#include <string>

#include "game/defs/upcalls.h"
#include "game/ships/shipcontroller.h"
#include "game/world/physics/rigidbody.h"
#include "support/report_capture.h"
#include "tests/game/ships/ship_fixture.h"

namespace {

// A manoeuvre entry's point with every key, turn rates in degrees as the script gives them.
std::string Point(const char* forward, const char* up, float time, float rx, float ry, float rz, int ignore,
                  float speed = 0.0f, float accel = 1.0f, float turnAccel = 1.0f) {
  char text[512];
  std::snprintf(text, sizeof text,
                "{ forward = %s, up = %s, timeDelay = %g, wishForwardBackwardSpeed = %g, wishLeftRightSpeed = 0.5,"
                " wishUpDownSpeed = -0.25, wishRotationXSpeed = %g, wishRotationYSpeed = %g, wishRotationZSpeed = %g,"
                " ignoreOrientation = %d, accelerationMultiplier = %g, rotationAccelerationMultiplier = %g },",
                forward, up, time, speed, rx, ry, rz, ignore, accel, turnAccel);
  return text;
}

class FlightManeuverTest : public shiptest::ShipTest {
 protected:
  std::string tuning() const override { return "ShipController = { flightManeuverRotationBoost = 3 }\n"; }

  void SetUp() override {
    ShipTest::SetUp();
    ASSERT_TRUE(FlightManeuverManager::install());
  }
  void TearDown() override {
    if (m_controller != nullptr) body.removeController(m_controller.get());
    m_controller.reset();
    FlightManeuverManager::shutdown();
    setDefsUpCalls({});
    ShipTest::TearDown();
  }

  /// Writes the script (null: none) and starts the manager as the application does.
  FlightManeuverManager& Start(const char* script) {
    if (script != nullptr) m_dir.write("scripts/FlightManeuvers.lua", script);
    FlightManeuverManager::shutdown();
    EXPECT_TRUE(FlightManeuverManager::startup());
    return *FlightManeuverManager::instance();
  }

  /// A controller on a body at the origin facing +Z, with top speeds 100 (engine), 40
  /// (thrusters) and 2 (turns).
  ShipController& Controller() {
    if (m_controller != nullptr) body.removeController(m_controller.get());
    body.setPosition(vector3::zero);
    body.setVelocity(vector3::zero);
    body.setAngularVelocity(vector3::zero);
    body.setOrientation(matrix3::ident);
    m_controller = std::make_unique<ShipController>();
    m_controller->m_mainEngineMaxSpeed = 100.0f;
    m_controller->m_thrusterMaxSpeed = 40.0f;
    m_controller->m_rotationMaxSpeed = 2.0f;
    m_controller->m_mainEngineAccel = m_controller->m_thrusterAccel = 50.0f;
    m_controller->m_rotationAccel = m_controller->m_rotationBrake = 4.0f;
    body.addController(m_controller.get());
    return *m_controller;
  }
  void Step() { body.simulateTimeStep(0.1f); }

  RigidBody body{"flyer", true};
  std::unique_ptr<ShipController> m_controller;
};

TEST_F(FlightManeuverTest, TheScriptGivesIdsInLoadOrderAndALaterNameTakesOverTheName) {
  const std::string script = "flightManeuvers = {\n"
                             "  [0] = { name = 'Alpha', points = { " +
                             Point("{ 0, 0, 1 }", "{ 0, 1, 0 }", 0.5f, 0, 90, 0, 1, 0.75f, 1.5f, 2.5f) +
                             Point("{ 1, 0, 0 }", "{ 0, 1, 0 }", 1.0f, 0, 0, 0, 0) +
                             Point("{ 0, 0, -1 }", "{ 0, 1, 0 }", 2.0f, 0, 0, -45, 0) +
                             " } },\n"
                             "  [1] = { name = 'Beta', points = {} },\n"
                             "  [2] = { points = {} },\n"  // no name: skipped
                             "  [3] = { name = 'Gamma', points = { { forward = { 0, 1, 0 } } } },\n"
                             "  [4] = { name = 'Alpha' },\n"
                             "}\n";
  vr2test::ReportCapture reports;
  FlightManeuverManager& m = Start(script.c_str());
  EXPECT_TRUE(reports.contains("Error in scripts\\FlightManeuvers.lua! Maneuver Entry 2"));
  ASSERT_EQ(m.getNumManeuvers(), 4u);

  struct Case {
    const char* name;
    bool found;
    uint32_t id;
  };
  for (const Case& c : {Case{"None", true, 0}, Case{"Beta", true, 101}, Case{"Gamma", true, 102},
                        Case{"Alpha", true, 103}, Case{"none", false, 0}, Case{"Delta", false, 0}}) {
    SCOPED_TRACE(c.name);
    uint32_t id = 77;
    EXPECT_EQ(m.findManeuverID(c.name, id), c.found);
    EXPECT_EQ(id, c.found ? c.id : 77u);
    EXPECT_EQ(m.getManeuverID(c.name), c.id);
  }
  EXPECT_TRUE(reports.contains("The FlightManeuver Delta was not found. Make sure the name you typed matches the "
                               "name in the flightmaneuver script!"));

  // The first Alpha stays loaded under its id, its points in the script's order.
  const FlightManeuver* first = m.getManeuver(100);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getName(), "Alpha");
  ASSERT_EQ(first->getNumPoints(), 3u);
  EXPECT_TRUE(first->isValidIndex(2));
  EXPECT_FALSE(first->isValidIndex(3));
  const FlightManeuver::FlightPoint& p = first->getFlightPoint(0);
  EXPECT_EQ(p.wishRotationYSpeed, 1.5707964f);
  EXPECT_EQ(p.wishRotationXSpeed, 0.0f);
  EXPECT_EQ(p.timeDelay, 0.5f);
  EXPECT_EQ(p.wishForwardBackwardSpeed, 0.75f);
  EXPECT_EQ(p.wishLeftRightSpeed, 0.5f);
  EXPECT_EQ(p.wishUpDownSpeed, -0.25f);
  EXPECT_TRUE(p.ignoreOrientation);
  EXPECT_EQ(p.accelerationMultiplier, 1.5f);
  EXPECT_EQ(p.rotationAccelerationMultiplier, 2.5f);
  EXPECT_EQ(first->getFlightPoint(1).forward, vector3(1.0f, 0.0f, 0.0f));
  EXPECT_FALSE(first->getFlightPoint(1).ignoreOrientation);
  EXPECT_EQ(first->getFlightPoint(2).wishRotationZSpeed, -45.0f * 0.017453292f);
  EXPECT_EQ(m.getManeuver(103)->getNumPoints(), 0u);
  EXPECT_EQ(m.getManeuver(0), nullptr);
  EXPECT_EQ(m.getManeuver(104), nullptr);

  // A point that leaves keys out takes the defaults, with a trace naming the manoeuvre.
  const FlightManeuver::FlightPoint& partial = m.getManeuver(102)->getFlightPoint(0);
  EXPECT_EQ(partial.forward, vector3(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(partial.up, vector3(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(partial.timeDelay, 0.0f);
  EXPECT_EQ(partial.wishForwardBackwardSpeed, 0.0f);
  EXPECT_EQ(partial.wishRotationZSpeed, 0.0f);
  EXPECT_FALSE(partial.ignoreOrientation);
  EXPECT_EQ(partial.accelerationMultiplier, 1.0f);
  EXPECT_EQ(partial.rotationAccelerationMultiplier, 1.0f);
  EXPECT_TRUE(reports.contains("manoeuvre Gamma has no up"));

  // A reload reads the script again and hands the ids out afresh.
  m_dir.write("scripts/FlightManeuvers.lua", "flightManeuvers = { [0] = { name = 'Gamma', points = {} } }\n");
  EXPECT_TRUE(m.reloadManeuvers());
  EXPECT_EQ(m.getNumManeuvers(), 1u);
  EXPECT_EQ(m.getManeuverID("Gamma"), 100u);
  uint32_t id = 0;
  EXPECT_FALSE(m.findManeuverID("Alpha", id));
  EXPECT_EQ(m.getManeuver(101), nullptr);
  m.resetManeuvers();
  EXPECT_EQ(m.getNumManeuvers(), 0u);
  EXPECT_FALSE(m.findManeuverID("Gamma", id));
}

TEST_F(FlightManeuverTest, AMissingOrBrokenScriptLeavesNoManeuversAndTheProgramGoesOn) {
  for (const char* script : {static_cast<const char*>(nullptr), "flightManeuvers = {", "flightManeuvers = 3\n"}) {
    SCOPED_TRACE(script != nullptr ? script : "no file");
    m_dir.write("scripts/FlightManeuvers.lua", "flightManeuvers = { [0] = { name = 'Old' } }\n");
    Start(nullptr);
    ASSERT_EQ(FlightManeuverManager::instance()->getNumManeuvers(), 1u);
    if (script == nullptr) {
      std::filesystem::remove(m_dir.path() / "scripts" / "FlightManeuvers.lua");
    } else {
      m_dir.write("scripts/FlightManeuvers.lua", script);
    }
    vr2test::ReportCapture reports;
    EXPECT_FALSE(FlightManeuverManager::instance()->reloadManeuvers());
    EXPECT_TRUE(reports.contains("Cannot load scripts\\FlightManeuvers.lua!"));
    EXPECT_EQ(FlightManeuverManager::instance()->getNumManeuvers(), 0u);
    Start(nullptr);  // the start-up row still succeeds
    EXPECT_EQ(FlightManeuverManager::instance()->getNumManeuvers(), 0u);
  }
}

TEST_F(FlightManeuverTest, ShipTypesNameManeuversThroughTheManager) {
  Start("flightManeuvers = { [0] = { name = 'Hook' }, [1] = { name = 'Loop' } }\n");
  DefineShip("Named", "s.mirrorAboveManeuver = 'Loop, None, Hook'\ns.specialTurnLeftManeuver = 'Hook'");
  ShipStatic* named = Type("Named");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->m_maneuvers[ShipStaticBase::MirrorAbove], (std::vector<int32_t>{101, 0, 100}));
  EXPECT_EQ(named->m_maneuvers[ShipStaticBase::SpecialTurnLeft], (std::vector<int32_t>{100}));
  vr2test::ReportCapture reports;
  DefineShip("Misnamed", "s.mirrorBelowManeuver = 'Hook, Twirl'");
  EXPECT_EQ(Type("Misnamed"), nullptr);
  EXPECT_TRUE(reports.contains("The FlightManeuver Twirl was not found."));
}

// Each case flies one manoeuvre in 0.1 s steps and checks the step it ends in and the wishes.
TEST_F(FlightManeuverTest, AControllerFliesThePointsOfItsManeuver) {
  const std::string script =
      "flightManeuvers = {\n"
      "  [0] = { name = 'Spin', points = { " + Point("{ 0, 0, 1 }", "{ 0, 1, 0 }", 5.0f, 30, 90, -60, 1, 3.0f, 2.0f, 0.5f) + " } },\n"
      "  [1] = { name = 'Timed', points = { " + Point("{ 1, 0, 0 }", "{ 0, 1, 0 }", 0.5f, 0, 0, 0, 1) + " } },\n"
      "  [2] = { name = 'Unreached', points = { " + Point("{ 0, 0, -1 }", "{ 0, -1, 0 }", 0.0f, 0, 0, 0, 0) + " } },\n"
      "  [3] = { name = 'Ahead', points = { " + Point("{ 0, 0, 1 }", "{ 0, 1, 0 }", 0.15f, 0, 0, 0, 0) + " } },\n"
      "  [4] = { name = 'Two', points = { " + Point("{ 0, 0, 1 }", "{ 0, 1, 0 }", 0.15f, 0, 0, 0, 1) +
      Point("{ 0, 0, 1 }", "{ 0, 1, 0 }", 0.15f, 0, 0, 0, 1) + " } },\n"
      "}\n";
  FlightManeuverManager& m = Start(script.c_str());
  // The step in which a point held for delay seconds may end, in the controller's own sums.
  const auto firstStepAfter = [](float delay) {
    float t = 0.0f;
    int steps = 0;
    while (!(t > delay)) {
      t += 0.1f;
      ++steps;
    }
    return steps;
  };
  struct Case {
    const char* name;
    uint32_t id;  // 0: the named manoeuvre's
    float preDelay;
    bool turnless;  // no turn thrust: the orientation is never reached
    int endStep;    // the step with m_flightManeuverFinished
  };
  const Case cases[] = {
      {"Timed", 0, 0.0f, false, firstStepAfter(0.5f)},
      {"Unreached", 0, 0.0f, true, firstStepAfter(10.0f)},
      {"Ahead", 0, 0.0f, false, 2},           // aligned at once: ends when its time is up
      {"Two", 0, 0.0f, false, 4},             // two points of two steps each
      {"Two", 0, 0.22f, false, 6},            // flying starts in the third step
      {"an id of no manoeuvre", 150, 0.0f, false, 1},
      {"an id of no manoeuvre, delayed", 150, 0.22f, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShipController& s = Controller();
    if (c.turnless) s.m_rotationAccel = 0.0f;
    const uint32_t id = c.id != 0 ? c.id : m.getManeuverID(c.name);
    s.performFlightManeuver(id, c.preDelay);
    int ended = 0;
    for (int step = 1; step <= 200 && ended == 0; ++step) {
      Step();
      if (s.m_flightManeuverFinished) {
        ended = step;
        EXPECT_EQ(s.m_movementState, ShipController::MS_Normal);
        EXPECT_EQ(s.m_flightManeuverID, 0u);
        EXPECT_EQ(s.m_flightManeuverCurrentPoint, 0u);
      } else {
        EXPECT_EQ(s.m_movementState, ShipController::MS_FlightManeuver);
        // Coasting through the delay: no wish and no time on the point.
        if (step * 0.1f < c.preDelay) {
          EXPECT_EQ(s.m_flightManeuverTimeCurrentPoint, 0.0f);
          EXPECT_EQ(s.m_wishLeftRightSpeed, 0.0f);
        } else {
          EXPECT_EQ(s.m_wishLeftRightSpeed, 20.0f);  // 0.5 of the thrusters' 40
        }
      }
    }
    EXPECT_EQ(ended, c.endStep);
    // The next step steers normally and the flag is down again.
    Step();
    EXPECT_FALSE(s.m_flightManeuverFinished);
    EXPECT_EQ(s.m_movementState, ShipController::MS_Normal);
  }

  // Rotation wishes are flown as the stored value × the top turn rate, and nothing is clamped.
  ShipController& s = Controller();
  s.performFlightManeuver(m.getManeuverID("Spin"), 0.0f);
  Step();
  EXPECT_EQ(s.m_wishRotationSpeed[0], 30.0f * 0.017453292f * 2.0f);
  EXPECT_EQ(s.m_wishRotationSpeed[1], 1.5707964f * 2.0f);
  EXPECT_EQ(s.m_wishRotationSpeed[2], -60.0f * 0.017453292f * 2.0f);
  EXPECT_EQ(s.m_wishForwardBackwardSpeed, 300.0f);
  EXPECT_EQ(s.m_wishUpDownSpeed, -10.0f);
  EXPECT_EQ(s.mainEngineAccelMultiplier(), 2.0f);
  EXPECT_EQ(s.thrusterAccelMultiplier(), 2.0f);
  EXPECT_EQ(s.rotationAccelMultiplier(), 0.5f);
  EXPECT_GT(body.getCurrentState().velocity.z, 0.0f);
}

// A point without turn rates turns towards its heading in the frame the manoeuvre began in,
// with the proportional wishes strengthened by the tuning value (3 here) and the full-rate
// ones not.
TEST_F(FlightManeuverTest, APointWithoutTurnRatesTurnsToItsHeadingInTheStartFrame) {
  const std::string script =
      "flightManeuvers = {\n"
      "  [0] = { name = 'Ahead', points = { " + Point("{ 0, 0, 1 }", "{ 0, 1, 0 }", 5.0f, 0, 0, 0, 0) + " } },\n"
      "  [1] = { name = 'Back', points = { " + Point("{ 0, 0, -1 }", "{ 0, 1, 0 }", 5.0f, 0, 0, 0, 0) + " } },\n"
      "  [2] = { name = 'Slight', points = { " + Point("{ 0.1, 0.2, 0.9747 }", "{ -0.2, 0.9798, 0 }", 5.0f, 0, 0, 0, 0) + " } },\n"
      "}\n";
  FlightManeuverManager& m = Start(script.c_str());
  struct Case {
    const char* name;
    bool turnedStart;  // the manoeuvre began facing world +X
    vector3 wish;      // pitch, yaw, roll
  };
  for (const Case& c : {Case{"Ahead", true, {0.0f, 6.0f, 0.0f}},  // its start heading is the ship's right now
                        Case{"Back", false, {0.0f, 2.0f, 0.0f}},  // behind: a full-rate turn
                        Case{"Slight", false, {-0.2f * 6.0f, 0.1f * 6.0f, 0.2f * 6.0f}}}) {
    SCOPED_TRACE(c.name);
    ShipController& s = Controller();
    if (c.turnedStart) {
      body.setOrientation(matrix3(0, 0, -1, 0, 1, 0, 1, 0, 0));  // rows right, up, forward
    }
    s.performFlightManeuver(m.getManeuverID(c.name), 0.0f);
    body.setOrientation(matrix3::ident);
    Step();
    EXPECT_NEAR(s.m_wishRotationSpeed[0], c.wish.x, 1e-4f);
    EXPECT_NEAR(s.m_wishRotationSpeed[1], c.wish.y, 1e-4f);
    EXPECT_NEAR(s.m_wishRotationSpeed[2], c.wish.z, 1e-4f);
  }
}

}  // namespace

namespace {

// The bundled script: every manoeuvre loads with its points in the written order (the table
// walk does not keep it for every list length), each point's heading and up are unit and at
// right angles, and each ends heading where its name says.
TEST_F(FlightManeuverTest, TheBundledManeuversLoadInTheirWrittenOrder) {
  std::ifstream file(VR2_SOURCE_DIR "/data/scripts/FlightManeuvers.lua", std::ios::binary);
  ASSERT_TRUE(file.good());
  std::stringstream text;
  text << file.rdbuf();
  vr2test::ReportCapture reports;
  FlightManeuverManager& m = Start(text.str().c_str());
  EXPECT_FALSE(reports.contains("FlightManeuvers.lua")) << (reports.lines().empty() ? "" : reports.lines()[0]);
  struct Case {
    const char* name;
    vector3 firstForward;
    vector3 lastForward;
    vector3 lastUp;
  };
  const Case cases[] = {
      {"ClimbingReversal", {0.0f, 0.7f, 0.7f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}},
      {"DivingReversal", {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}},
      {"BreakLeft", {0.0f, 0.0f, 1.0f}, {-0.7f, 0.0f, -0.7f}, {0.0f, 1.0f, 0.0f}},
      {"BreakRight", {0.0f, 0.0f, 1.0f}, {0.7f, 0.0f, -0.7f}, {0.0f, 1.0f, 0.0f}},
      {"SnapClimb", {0.0f, 0.7f, 0.7f}, {0.0f, 0.7f, -0.7f}, {0.0f, 0.7f, 0.7f}},
      {"SnapDive", {0.0f, -0.7f, 0.7f}, {0.0f, -0.7f, -0.7f}, {0.0f, 0.7f, -0.7f}},
      {"EvasiveRoll", {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}},
  };
  EXPECT_EQ(m.getNumManeuvers(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t id = 0;
    ASSERT_TRUE(m.findManeuverID(c.name, id));
    const FlightManeuver& maneuver = *m.getManeuver(id);
    ASSERT_GE(maneuver.getNumPoints(), 3u);
    EXPECT_EQ(maneuver.getFlightPoint(0).forward, c.firstForward);
    const FlightManeuver::FlightPoint& last = maneuver.getFlightPoint(maneuver.getNumPoints() - 1);
    EXPECT_EQ(last.forward, c.lastForward);
    EXPECT_EQ(last.up, c.lastUp);
    for (uint32_t i = 0; i < maneuver.getNumPoints(); ++i) {
      const FlightManeuver::FlightPoint& p = maneuver.getFlightPoint(i);
      EXPECT_NEAR(p.forward.length(), 1.0f, 0.02f) << i;
      EXPECT_NEAR(p.up.length(), 1.0f, 0.02f) << i;
      EXPECT_NEAR(dot(p.forward, p.up), 0.0f, 0.02f) << i;
    }
  }
}

}  // namespace
