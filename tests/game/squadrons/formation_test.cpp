#include "game/squadrons/formation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/players/gamerandom.h"
#include "game/squadrons/formationpattern.h"
#include "game/squadrons/upcalls.h"
#include "support/report_capture.h"
#include "support/save_image.h"
#include "tests/game/ships/ship_fixture.h"
#include "game/world/upcalls.h"

class WeaponTargetInfo {};

namespace {

// Calls the formation makes on its ships, by ship.
struct ShipLog {
  std::map<const Ship*, int> updates, goals, fired;
};
ShipLog g_log;

class FormationTest : public shiptest::ShipSaveGame {
 protected:
  void SetUp() override {
    ShipSaveGame::SetUp();
    ASSERT_TRUE(Formation::install());
    {
      WorldUpCalls world = worldUpCalls();
      Formation::fillUpCalls(world);
      setWorldUpCalls(world);
    }
    ASSERT_TRUE(formationPatternManagerStartup());
    randomStreams = &m_streams;
    g_log = {};
    ShipsUpCalls hooks;
    hooks.updateHardPoints = [](Ship& ship, float) { ++g_log.updates[&ship]; };
    setShipsUpCalls(hooks);
    static const Formation::SteeringForTests steering{
        [](Ship& ship, const DynamicPoint&, float) { ++g_log.goals[&ship]; }, [](Ship&, uint32_t, float) {}};
    Formation::setSteeringForTests(&steering);
    SquadronsUpCalls calls;
    calls.fireWeaponsAtTarget = [](Ship& ship, const WeaponTargetInfo&, const Selection&) { ++g_log.fired[&ship]; };
    setSquadronsUpCalls(calls);
    // Slots one spacing apart along the side axis, heading forward.
    writePattern("line", "formationSlot({-1, 0, 0}, {0, 0, 1}, {0, 1, 0})\n"
                         "formationSlot({1, 0, 0}, {0, 0, 1}, {0, 1, 0})\n"
                         "formationSlot({0, 0, -1}, {0, 0, 1}, {0, 1, 0})\n");
  }
  void TearDown() override {
    Formation::setSteeringForTests(nullptr);
    setSquadronsUpCalls({});
    randomStreams = nullptr;
    formationPatternManagerShutdown();
    for (const char* name : {"Formation", "FormationController"}) SaveObjectRegistryInstall(name, nullptr);
    ShipSaveGame::TearDown();
  }
  std::string tuning() const override { return "Formation = { VelocityMultiplier = 0.5 }\n"; }

  void writePattern(const std::string& name, const std::string& script) {
    m_dir.write("scripts/formations/" + name + ".lua", script);
  }
  /// A ship type with spacing 100 and the given sway values.
  void DefineScout(const std::string& sway = "", const std::string& name = "Scout") {
    DefineShip(name, "s.formationSpacing = 100\n" + sway);
    ASSERT_NE(Type(name), nullptr);
  }
  /// Ships of the world at the positions, and a formation of them flying pattern at the origin.
  Formation& Form(const std::vector<vector3>& at, const std::string& pattern = "line",
                  const std::string& type = "Scout") {
    Selection ships;
    for (const vector3& p : at) {
      Ship& ship = WorldShip(type);
      ship.setPosition(p);
      ships.push_back(&ship);
    }
    auto* formation = new Formation(pattern, &ships, nullptr);
    universe->addAwakeSob(formation);
    formation->setPosition(vector3::zero);
    return *formation;
  }
  static Ship* ShipOf(const Formation& f, uint32_t i) { return f.getShips()[i]->getShipPtr(); }

  GameRandomStreams m_streams;
};

TEST_F(FormationTest, ShipsBeyondTheSlotsAreUpdatedAndFireButGetNoGoal) {
  DefineScout();
  Formation& f = Form({{-100, 0, 0}, {100, 0, 0}, {0, 0, -100}, {0, 0, -300}});
  ASSERT_EQ(f.getNumberOfShipPositions(), 3u);
  Ship* extra = ShipOf(f, 3);
  for (uint32_t j = 0; j < 3; ++j) EXPECT_NE(f.getShipAtPosition(j), extra);
  f.update(0.1f);
  f.fireAtTarget(WeaponTargetInfo{}, Selection());
  for (uint32_t i = 0; i < 4; ++i) {
    const Ship* ship = ShipOf(f, i);
    EXPECT_EQ(g_log.updates[ship], 1) << i;
    EXPECT_EQ(g_log.fired[ship], 1) << i;
    EXPECT_EQ(g_log.goals[ship], i < 3 ? 1 : 0) << i;
  }
}

TEST_F(FormationTest, ReslottingIsGreedyInSlotOrderWithTiesToTheEarlierShipAndLowerSlot) {
  DefineScout();
  struct Case {
    const char* what;
    std::vector<vector3> at;
    std::vector<int> slotOfShip;  // expected ship index per slot
  };
  const Case cases[] = {
      // Ships 0 and 1 are equally near slot 0 (-100, 0, 0): the earlier one takes it.
      {"two ships tie for a slot", {{-100, 0, 50}, {-100, 0, -50}, {100, 0, 0}}, {0, 2, 1}},
      {"listed the other way", {{-100, 0, -50}, {-100, 0, 50}, {100, 0, 0}}, {0, 2, 1}},
      // Ship 0 at the centre is as near slot 0 as slot 1: it takes the lower slot, 0.
      {"a ship ties for two slots", {{0, 0, 0}, {0, 0, -100}, {300, 0, 0}}, {0, 1, 2}},
      // The nearest ship wins whatever its place in the list.
      {"nearest first", {{100, 0, 0}, {0, 0, -100}, {-100, 0, 0}}, {2, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Formation& f = Form(c.at);
    f.reinitialize(true);
    ASSERT_EQ(f.getNumberOfShipPositions(), 3u);
    for (uint32_t j = 0; j < 3; ++j) EXPECT_EQ(f.getShipAtPosition(j), ShipOf(f, c.slotOfShip[j])) << "slot " << j;
    EXPECT_EQ(f.getLeadShip(), f.getShipAtPosition(0));
  }
}

TEST_F(FormationTest, TheBodySnapsToItsLeadShipWhenALoneShipStraysOrNoShipCanFly) {
  DefineScout();
  const struct {
    const char* what;
    int ships;
    float distance;
    bool disabled;
    bool snaps;
  } cases[] = {
      {"a lone ship 400 units off", 1, 400.0f, false, false},
      {"a lone ship 600 units off", 1, 600.0f, false, true},
      {"two ships 600 units off", 2, 600.0f, false, false},
      {"two disabled ships 50 units off", 2, 50.0f, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<vector3> one{{0, 0, 0}}, two{{-100, 0, 0}, {100, 0, 0}};
    Formation& f = Form(c.ships == 1 ? one : two);
    Ship* lead = f.getLeadShip();
    const vector3 at = lead->getPosition() + vector3(c.distance, 0.0f, 0.0f);
    lead->setPosition(at);
    lead->setVelocity({0.0f, 0.0f, 50.0f});
    for (Sob* sob : f.getShips()) sob->getShipPtr()->m_disabledTime = c.disabled ? 10.0f : 0.0f;
    f.update(0.1f);
    if (!c.snaps) {
      EXPECT_EQ(f.getPosition(), vector3::zero);
    } else {
      // Onto the lead ship, 0.4 s of its speed ahead along its heading, moving as it does.
      EXPECT_EQ(f.getPosition(), at + vector3(0.0f, 0.0f, 0.4f * 50.0f));
      EXPECT_EQ(f.getVelocity(), lead->getVelocity());
    }
  }
}

// Whether the sway stream moved during call, and by exactly three draws when it did.
template <class Call>
int DrawsDuring(Call call) {
  RandomStream before = randomStreams->stream(RS_Game);
  call();
  RandomStream after = randomStreams->stream(RS_Game);
  for (int draws = 0; draws <= 6; ++draws) {
    RandomStream probe = before;
    for (int i = 0; i < draws; ++i) probe.hashRandom();
    if (probe.hashRandom() == RandomStream(after).hashRandom()) return draws;
  }
  return -1;
}

TEST_F(FormationTest, SlotsBeginTheirSwayStaggeredAndDrawZThenYThenX) {
  DefineScout("s.swayUpdateTime = 1\ns.swayOffsetRandomX = 10\ns.swayOffsetRandomY = 20\ns.swayOffsetRandomZ = 40\n");
  Formation& f = Form({{-100, 0, 0}, {100, 0, 0}, {0, 0, -100}});
  // Slot j of 3 ends its first interval after j / 3 s: slot 0 at once, slot 1 in the fourth
  // step (0.4 s), slot 2 in the seventh (0.7 s).
  const int firstDrawStep[3] = {1, 4, 7};
  for (uint32_t j = 0; j < 3; ++j) {
    for (int step = 1; step <= 8; ++step) {
      const int draws = DrawsDuring([&] { f.updateSwayOffset(j); });
      EXPECT_EQ(draws, step == firstDrawStep[j] ? 3 : 0) << "slot " << j << " step " << step;
    }
  }
  // The first draw gives z, the second y, the third x; slot 0's offset has glided a tenth of
  // the way from zero to its new target after its first step.
  Formation& g = Form({{-100, 0, 0}, {100, 0, 0}, {0, 0, -100}});
  RandomStream probe = randomStreams->stream(RS_Game);
  const float a = static_cast<float>(probe.hashRandom() / 4294967296.0);
  const float b = static_cast<float>(probe.hashRandom() / 4294967296.0);
  const float c = static_cast<float>(probe.hashRandom() / 4294967296.0);
  g.updateSwayOffset(0);
  const vector3 target((c - 0.5f) * 10.0f, (b - 0.5f) * 20.0f, (a - 0.5f) * 40.0f);
  const vector3 offset = g.getSwayOffset(0);
  EXPECT_NEAR(offset.x, target.x * 0.1f, 1e-5f);
  EXPECT_NEAR(offset.y, target.y * 0.1f, 1e-5f);
  EXPECT_NEAR(offset.z, target.z * 0.1f, 1e-5f);
}

TEST_F(FormationTest, ASwayTimeOfZeroOrLessMeansNoSwayAndNoDraws) {
  for (const char* time : {"0", "-1"}) {
    SCOPED_TRACE(time);
    const std::string type = std::string("Still") + (time[0] == '-' ? "Neg" : "Zero");
    DefineScout(std::string("s.swayUpdateTime = ") + time + "\ns.swayOffsetRandomX = 10\n", type);
    Formation& f = Form({{-100, 0, 0}, {100, 0, 0}}, "line", type);
    EXPECT_EQ(DrawsDuring([&] {
                for (int i = 0; i < 20; ++i) f.update(0.1f);
              }),
              0);
    for (uint32_t j = 0; j < 3; ++j) {
      EXPECT_EQ(f.getSwayOffset(j), vector3::zero);
      EXPECT_EQ(f.getSwayRotateFactor(j), 0.0f);
    }
  }
}

TEST_F(FormationTest, AFreedSlotStaysEmptyForFiveSecondsThenTheShipsCloseRanks) {
  DefineScout();
  Formation& f = Form({{-100, 0, 0}, {100, 0, 0}, {0, 0, -100}});
  Ship* leaving = f.getShipAtPosition(0);
  Selection gone;
  gone.push_back(leaving);
  f.removeShips(gone);
  EXPECT_EQ(f.getShipAtPosition(0), nullptr);
  EXPECT_EQ(f.getShips().size(), 2u);
  for (int step = 1; step <= 49; ++step) f.update(0.1f);
  EXPECT_EQ(f.getShipAtPosition(0), nullptr) << "after 4.9 s";
  for (int step = 50; step <= 51; ++step) f.update(0.1f);
  EXPECT_NE(f.getShipAtPosition(0), nullptr) << "after 5.1 s";
  EXPECT_NE(f.getShipAtPosition(1), nullptr);
  EXPECT_EQ(f.getNumberOfShipPositions(), 2u);
}

TEST_F(FormationTest, ADestroyedShipLeavesItsSlotEmpty) {
  DefineScout();
  Formation& f = Form({{-100, 0, 0}, {100, 0, 0}, {0, 0, -100}});
  Ship* doomed = f.getShipAtPosition(1);
  delete doomed;
  EXPECT_EQ(f.getShipAtPosition(1), nullptr);
  EXPECT_EQ(f.getShips().size(), 2u);
  EXPECT_FLOAT_EQ(f.m_currentReinitializeTime, 5.0f);
  f.update(0.1f);
}

TEST_F(FormationTest, SlotsTurnWithTheBodyAndMirrorWhileInverted) {
  DefineScout();
  Formation& f = Form({{-100, 0, 0}, {100, 0, 0}});
  vector3 position, heading, up;
  f.transformFormationSlot(0, position, heading, up);
  EXPECT_EQ(position, vector3(-100.0f, 0.0f, 0.0f));
  f.m_inverted = true;
  f.transformFormationSlot(0, position, heading, up);
  EXPECT_EQ(position, vector3(100.0f, 0.0f, 0.0f));
  f.m_inverted = false;
  // A quarter turn about up: the side axis (row 0) becomes -z.
  matrix3 turned;
  quat(1.5707963f, vector3(0.0f, 1.0f, 0.0f)).quatToMatrix3(&turned);
  f.SobRigidBody::setCoordSys(turned);
  f.transformFormationSlot(2, position, heading, up);
  const vector3 behind = vector3(0.0f, 0.0f, -1.0f) * turned * 100.0f;
  EXPECT_NEAR(position.x, behind.x, 1e-3f);
  EXPECT_NEAR(position.z, behind.z, 1e-3f);
  EXPECT_NEAR(heading.x, turned.GetRow(2).x, 1e-6f);
}

TEST_F(FormationTest, SlotsBankTowardANewGoal) {
  DefineScout();
  Formation& f = Form({{-100, 0, 0}, {100, 0, 0}});
  FormationController& c = *f.getController();
  c.m_maxBankingAmount = 0.5f;
  c.m_maxStopDistance = 600.0f;
  const struct {
    const char* what;
    vector3 goal;
    float bank;  // radians about the slot heading
  } cases[] = {
      {"to the right, beyond the stop distance", {1000, 0, 0}, -0.5f},
      {"to the right, at half the stop distance", {300, 0, 0}, -0.25f},
      {"to the left", {-1000, 0, 0}, 0.5f},
      {"straight behind: full bank, the positive way", {0, 0, -1000}, 0.5f},
      {"within a unit: none", {0.5f, 0, 0}, 0.0f},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    DynamicPoint goal;
    goal.UseVector(k.goal);
    c.setGoal(goal);
    vector3 position, heading, up;
    f.transformFormationSlot(0, position, heading, up);
    EXPECT_NEAR(up.x, -std::sin(k.bank), 1e-5f);
    EXPECT_NEAR(up.y, std::cos(k.bank), 1e-5f);
    EXPECT_EQ(heading, vector3(0.0f, 0.0f, 1.0f));
  }
  // Without an active goal the slots fly level.
  c.m_newGoal = false;
  vector3 position, heading, up;
  f.transformFormationSlot(0, position, heading, up);
  EXPECT_EQ(up, vector3(0.0f, 1.0f, 0.0f));
}

class FormationSaveTest : public FormationTest {};

TEST_F(FormationSaveTest, AFormationRoundTripsAndFailsToLoadWhenItsPatternIsGone) {
  DefineScout("s.swayUpdateTime = 1\ns.swayOffsetRandomX = 10\n");
  std::vector<uint8_t> image;
  {
    Formation& f = Form({{-100, 0, 0}, {100, 0, 0}, {0, 0, -100}, {5, 5, 5}});
    for (int i = 0; i < 3; ++i) f.update(0.1f);
    Selection gone;
    gone.push_back(f.getShipAtPosition(1));
    f.removeShips(gone);
    f.m_inverted = true;
    f.flyTo(FlyToPoint({1000.0f, 0.0f, 0.0f}));
    image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  }
  auto load = [&](std::vector<uint8_t> bytes, std::string* failure) -> Formation* {
    NewGame();
    SaveGameData data(std::move(bytes), SSWM_Binary, "formation.sav");
    const bool ok = vr2test::LoadGameImage(data);
    if (failure != nullptr) *failure = data.failure();
    if (!ok) return nullptr;
    const Selection& all = universe->getAwakeSobsOfType(SobType::Formation);
    return all.size() == 1 ? dynamic_cast<Formation*>(all[0]) : nullptr;
  };
  std::string failure;
  Formation* copy = load(image, &failure);
  ASSERT_NE(copy, nullptr) << failure;
  EXPECT_EQ(copy->getPatternName(), "line");
  ASSERT_NE(copy->getPattern(), nullptr);
  ASSERT_EQ(copy->getNumberOfShipPositions(), 3u);
  EXPECT_EQ(copy->getShipAtPosition(1), nullptr);
  EXPECT_NE(copy->getShipAtPosition(0), nullptr);
  EXPECT_EQ(copy->getShips().size(), 3u);
  EXPECT_FLOAT_EQ(copy->m_currentReinitializeTime, 5.0f);
  EXPECT_TRUE(copy->m_inverted);
  EXPECT_TRUE(copy->m_newGoal);
  EXPECT_EQ(copy->getOriginalGoal().getDynamicPoint().getPosition(), vector3(1000.0f, 0.0f, 0.0f));
  ASSERT_NE(copy->getController(), nullptr);
  EXPECT_EQ(copy->getController()->getRigidBody(), copy->getRigidBody());
  // The restored list is observed again: a departure empties its slot.
  Selection gone;
  gone.push_back(copy->getShipAtPosition(0));
  copy->removeShips(gone);
  EXPECT_EQ(copy->getShipAtPosition(0), nullptr);

  // The same image after the pattern's script has gone fails its load, naming the pattern.
  NewGame();
  ASSERT_TRUE(Universe::Startup());
  formationPatternManagerShutdown();
  ASSERT_TRUE(formationPatternManagerStartup());
  writePattern("line", "-- no slots any more\n");
  vr2test::ReportCapture reports;
  EXPECT_EQ(load(image, &failure), nullptr);
  const std::string expected = "the chunk Formation names the formation pattern \"line\", which does not load";
  EXPECT_NE(failure.find(expected), std::string::npos) << failure;
  NewGame();
  ASSERT_TRUE(Universe::Startup());
}

TEST_F(FormationTest, AMissingPatternLeavesAFormationWithoutSlots) {
  DefineScout();
  vr2test::ReportCapture reports;
  Formation& f = Form({{0, 0, 0}, {10, 0, 0}}, "nosuch");
  EXPECT_EQ(f.getPattern(), nullptr);
  EXPECT_EQ(f.getNumberOfShipPositions(), 0u);
  f.update(0.1f);
  EXPECT_EQ(f.getFormationWidth(), 0.0f);
  EXPECT_TRUE(reports.contains("Cannot find formation script nosuch.lua"));
  EXPECT_FALSE(f.setPattern("nosuch", true));
  EXPECT_TRUE(f.setPattern("line", true));
  EXPECT_EQ(f.getNumberOfShipPositions(), 2u);
}

}  // namespace
