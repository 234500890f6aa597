#include "game/squadrons/formation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "game/players/gamerandom.h"
#include "game/squadrons/formationpattern.h"
#include "game/squadrons/upcalls.h"
#include "support/report_capture.h"
#include "support/lcg_random.h"
#include "support/save_image.h"
#include "tests/game/ships/ship_fixture.h"
#include "game/world/upcalls.h"
#include "game/world/itweak.h"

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
  // Each step updates each ship once more, whatever the steps before held.
  f.update(0.1f);
  f.update(0.1f);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(g_log.updates[ShipOf(f, i)], 3) << i;
}

// What a ship's update does in the walk test: it logs the ship, and the trigger ship's first
// update takes ships out of the outer formation and steps the inner one, whose walk then runs
// within the outer walk.
struct WalkUpdates {
  std::vector<const Ship*> order;
  const Ship* trigger = nullptr;
  Formation* outer = nullptr;
  Formation* inner = nullptr;
  Selection taken{UntrackedMask};
};
WalkUpdates g_walkUpdates;

TEST_F(FormationTest, AWalkUpdatesTheShipsItBeganWithInOrderWhenAnUpdateTakesShipsOutOrWalksAnother) {
  DefineScout();
  ShipsUpCalls hooks;
  hooks.updateHardPoints = [](Ship& ship, float) {
    WalkUpdates& w = g_walkUpdates;
    w.order.push_back(&ship);
    if (&ship != w.trigger) return;
    w.trigger = nullptr;
    w.outer->removeShips(w.taken);
    w.inner->update(0.1f);
  };
  setShipsUpCalls(hooks);
  const struct {
    uint32_t outerShips, innerShips, trigger;
    std::vector<uint32_t> taken;
  } cases[] = {
      {4, 3, 0, {1}},     // a ship still to come
      {4, 2, 1, {0, 1}},  // ships already updated, the trigger among them
      {3, 5, 2, {1}},     // the last ship triggers; the inner walk is the longer
      {5, 1, 1, {2, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trigger);
    std::vector<vector3> at;
    for (uint32_t i = 0; i < c.outerShips; ++i) at.emplace_back(static_cast<float>(i) * 100.0f, 0.0f, 0.0f);
    Formation& outer = Form(at);
    at.clear();
    for (uint32_t i = 0; i < c.innerShips; ++i) at.emplace_back(static_cast<float>(i) * 100.0f, 0.0f, 500.0f);
    Formation& inner = Form(at);
    std::vector<const Ship*> began, innerShips;
    for (uint32_t i = 0; i < c.outerShips; ++i) began.push_back(ShipOf(outer, i));
    for (uint32_t i = 0; i < c.innerShips; ++i) innerShips.push_back(ShipOf(inner, i));
    WalkUpdates& w = g_walkUpdates;
    w = {};
    w.outer = &outer;
    w.inner = &inner;
    w.trigger = began[c.trigger];
    for (uint32_t i : c.taken) w.taken.push_back(outer.getShips()[i]);
    outer.update(0.1f);
    // The outer ships as they began, the inner walk's inside it just after the trigger.
    std::vector<const Ship*> expected(began.begin(), began.begin() + c.trigger + 1);
    expected.insert(expected.end(), innerShips.begin(), innerShips.end());
    expected.insert(expected.end(), began.begin() + c.trigger + 1, began.end());
    EXPECT_EQ(w.order, expected);
    EXPECT_EQ(outer.getShips().size(), c.outerShips - c.taken.size());
    // The next steps walk the lists as they are now.
    w.order.clear();
    outer.update(0.1f);
    inner.update(0.1f);
    expected.clear();
    for (Sob* sob : outer.getShips()) expected.push_back(sob->getShipPtr());
    expected.insert(expected.end(), innerShips.begin(), innerShips.end());
    EXPECT_EQ(w.order, expected);
  }
  g_walkUpdates = {};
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

// ---- the slot walk against its one-slot-at-a-time form ---------------------------------------

// Same bits, so that -0 and 0 differ and a NaN equals itself.
bool SameBits(const vector3& a, const vector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(const matrix3& a, const matrix3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The slot transform as first written: every input read afresh from the formation for the one
// slot. The step's walk reads them once for all slots and must give the same bits.
void SlotAlone(const Formation& f, uint32_t slot, vector3& position, vector3& heading, vector3& up) {
  const FormationPattern::FormationSlot& s = f.getPattern()->getSlots()[slot];
  const matrix3& R = f.getCoordSys();
  const vector3 side = cross(s.heading, s.up);
  vector3 toGoal = vector3::zero;
  const FormationController* c = f.getController();
  if (c != nullptr && c->m_newGoal && c->m_enforceMaximumAngles) toGoal = c->getGoal().getPosition() - f.getPosition();
  const float d = toGoal.length();
  vector3 q = s.position;
  if (f.m_inverted) q.x = -q.x;
  const Ship* first = f.getShips()[0]->getShipPtr();
  position = f.getPosition() + (q * first->getStatic()->m_formationSpacing) * R;
  heading = s.heading * R;
  up = s.up * R;
  if (d > 1.0f) {
    const vector3 dir = toGoal * (1.0f / d);
    const float maxBank = c->m_maxBankingAmount;
    float bank = dot(side * R, dir) * maxBank;
    if (dot(heading, dir) < 0.0f) bank = bank < 0.0f ? -maxBank : maxBank;
    const float scale = d < c->m_maxStopDistance ? d / c->m_maxStopDistance : 1.0f;
    if (bank * scale != 0.0f) up = quat(bank * scale, heading) * up;
  }
  position += f.getSwayOffset(slot) * f.m_swayFactor;
  vector3 axis = cross(up, heading);
  axis.Normalize();
  up -= axis * (f.getSwayRotateFactor(slot) * f.m_swayFactor);
  up.Normalize();
}

// What the walk hands one ship, checked at that moment against the one-slot form.
struct WalkCheck {
  const Formation* formation = nullptr;
  int goals = 0, mismatches = 0, outOfOrder = 0, banked = 0;
  int lastSlot = -1;
};
WalkCheck g_walk;

void CheckGoalAgainstSlotAlone(Ship& ship, const DynamicPoint& goal, float) {
  const Formation& f = *g_walk.formation;
  int slot = -1;
  for (uint32_t j = 0; j < f.getNumberOfShipPositions(); ++j) {
    if (f.getShipAtPosition(j) == &ship) slot = static_cast<int>(j);
  }
  ++g_walk.goals;
  if (slot < 0) {
    ++g_walk.mismatches;
    return;
  }
  // Slots in rising order; a lower one starts the next walk at the lowest occupied slot.
  int lowest = -1;
  for (uint32_t j = 0; lowest < 0 && j < f.getNumberOfShipPositions(); ++j) {
    if (f.getShipAtPosition(j) != nullptr) lowest = static_cast<int>(j);
  }
  if (slot <= g_walk.lastSlot && slot != lowest) ++g_walk.outOfOrder;
  g_walk.lastSlot = slot;
  vector3 position, heading, up;
  SlotAlone(f, static_cast<uint32_t>(slot), position, heading, up);
  matrix3 m;
  m.PutVector3InRow(0, cross(up, heading));
  m.PutVector3InRow(1, up);
  m.PutVector3InRow(2, heading);
  const vector3& local = f.getPattern()->getSlots()[static_cast<std::size_t>(slot)].position;
  const vector3 velocity = f.getVelocityOfBSPosition(local);
  if (!SameBits(goal.getPosition(), position) || !SameBits(goal.getMatrix(), m) ||
      !SameBits(goal.getVelocity(), velocity)) {
    ++g_walk.mismatches;
  }
  vector3 p2, h2, u2;
  f.transformFormationSlot(slot, p2, h2, u2);
  if (!SameBits(p2, position) || !SameBits(h2, heading) || !SameBits(u2, up)) ++g_walk.mismatches;
  if (std::fabs(up.x) > 1e-3f) ++g_walk.banked;
}

// Sway types of the slot tests: a tiny interval draws several sway targets a step; the last but one
// sways not at all.
constexpr struct {
  const char* type;
  const char* sway;
} kSwayTypes[] = {
    {"Swayer", "s.swayUpdateTime = 0.7\ns.swayOffsetRandomX = 10\ns.swayOffsetRandomY = 20\n"
               "s.swayOffsetRandomZ = 40\ns.swayRotateFactor = 0.3\n"},
    {"Jitter", "s.swayUpdateTime = 0.03\ns.swayOffsetRandomX = 5\ns.swayOffsetRandomZ = 5\ns.swayRotateFactor = 2\n"},
    {"Steady", "s.swayUpdateTime = 0\ns.swayOffsetRandomX = 10\n"},
    {"Even", "s.swayUpdateTime = 0.1\ns.swayOffsetRandomY = 3\n"},
};

TEST_F(FormationTest, TheStepsSlotWalkHandsEachShipItsOwnSlotsTransformBitForBit) {
  const auto& types = kSwayTypes;
  for (const auto& t : types) {
    DefineScout(std::string(t.sway) +
                    "s.formationSpacing = 70\ns.swayBobbingFactor = 0.6\ns.maxBankingAmount = 40\n"
                    "s.mainEngineMaxSpeed = 400\ns.mainEngineBrakeTime = 2\n",
                t.type);
  }
  writePattern("wide", "formationSlot({-1, 0, 0}, {0, 0, 1}, {0, 1, 0})\n"
                       "formationSlot({1, 0.5, 0}, {0, 0, 1}, {0, 1, 0})\n"
                       "formationSlot({0, 0, -1}, {0.6, 0, 0.8}, {0, 1, 0})\n"
                       "formationSlot({-2, -1, -1}, {0, 0, 1}, {0, 0.8, 0.6})\n"
                       "formationSlot({2, 1, -2}, {0, 0, 1}, {0, 1, 0})\n"
                       "formationSlot({0, 0, 0}, {-1, 0, 0}, {0, 1, 0})\n");
  static const Formation::SteeringForTests check{&CheckGoalAgainstSlotAlone, [](Ship&, uint32_t, float) {}};
  Formation::setSteeringForTests(&check);
  vr2test::Lcg64Random rng(0x5107F0A7ull);
  int goals = 0, banked = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const int count = 1 + static_cast<int>(rng.below(8));
    std::vector<vector3> at;
    for (int i = 0; i < count; ++i) {
      at.emplace_back(rng.uniform(-300, 300), rng.uniform(-300, 300), rng.uniform(-300, 300));
    }
    Formation& f = Form(at, rng.chance(30) ? "line" : "wide", types[rng.below(3)].type);
    g_walk = {};
    g_walk.formation = &f;
    matrix3 turn;
    quat(rng.uniform(-3, 3), vector3(rng.uniform(-1, 1), 1.0f, rng.uniform(-1, 1))).quatToMatrix3(&turn);
    f.SobRigidBody::setTransform(vector3(rng.uniform(-500, 500), rng.uniform(-500, 500), 0.0f), turn);
    f.m_inverted = rng.chance(40);
    FormationController& c = *f.getController();
    DynamicPoint goal;
    // Near goals bank by distance, far ones fully, one within a unit not at all.
    const float reach = rng.chance(20) ? 0.5f : rng.uniform(10, 1000);
    goal.UseVector(f.getPosition() + vector3(rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-1, 1)) * reach);
    c.setGoal(goal);
    c.m_enforceMaximumAngles = rng.chance(80);
    if (rng.chance(20)) c.m_newGoal = false;
    // Empty slots (the others close ranks only seconds later) and ships that cannot fly.
    if (count > 2 && rng.chance(50)) {
      Selection gone;
      gone.push_back(f.getShips()[rng.below(static_cast<uint32_t>(count))]);
      f.removeShips(gone);
    }
    if (rng.chance(15)) {
      for (Sob* sob : f.getShips()) sob->getShipPtr()->m_disabledTime = 10.0f;
    }
    const int steps = 1 + static_cast<int>(rng.below(6));
    for (int step = 0; step < steps; ++step) {
      g_walk.lastSlot = -1;
      f.update(0.1f);
    }
    EXPECT_EQ(g_walk.mismatches, 0);
    EXPECT_EQ(g_walk.outOfOrder, 0);
    goals += g_walk.goals;
    banked += g_walk.banked;
  }
  // The table reached the walk and its banking.
  EXPECT_GT(goals, 300);
  EXPECT_GT(banked, 20);
}

// The floats saved under key at or after from (a count, then the values; perEntry of them to
// an entry), read as the image holds them.
std::vector<float> SavedFloats(const std::vector<uint8_t>& image, std::size_t from, const std::string& key,
                               uint32_t perEntry) {
  std::size_t at = vr2test::After(image, key + ":", from);
  std::vector<float> values;
  if (at + 4 > image.size()) return values;
  const uint32_t count = ByteReader(image.data() + at, 4).U32BE() * perEntry;
  at += 4;
  for (uint32_t i = 0; i < count && at + 4 <= image.size(); ++i, at += 4) {
    const uint32_t bits = ByteReader(image.data() + at, 4).U32BE();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    values.push_back(value);
  }
  return values;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// The sway table a save writes: each slot's clock, old and next offset and old and next roll
// as five columns, slot by slot, against a model that advances them draw by draw; a load gives
// each slot the same sway, bit for bit, and saves the same columns again.
TEST_F(FormationSaveTest, TheSwayTableSavesAsFiveColumnsAndReloadsBitForBit) {
  for (const auto& t : kSwayTypes) DefineScout(t.sway, t.type);
  struct Column {
    const char* key;
    uint32_t perEntry;
  };
  const Column columns[] = {{"m_time", 1}, {"m_offsets", 3}, {"m_newoffsets", 3}, {"m_ups", 1}, {"m_newups", 1}};
  for (const auto& t : kSwayTypes) {
    SCOPED_TRACE(t.type);
    std::vector<uint8_t> image;
    std::vector<float> model[5];
    std::vector<vector3> offsets;
    std::vector<float> rolls;
    {
      NewGame();
      ASSERT_TRUE(Universe::Startup());
      const ShipStatic& st = *Type(t.type);
      Formation& f = Form({{-100, 0, 0}, {100, 0, 0}, {0, 0, -100}}, "line", t.type);
      const uint32_t n = f.getNumberOfShipPositions();
      ASSERT_EQ(n, 3u);
      std::vector<float>& time = model[0];
      std::vector<float>& off = model[1];
      std::vector<float>& next = model[2];
      std::vector<float>& up = model[3];
      std::vector<float>& nextUp = model[4];
      for (uint32_t j = 0; j < n; ++j) {
        time.push_back(static_cast<float>(j) * st.m_formationSwayUpdateTime / static_cast<float>(n));
      }
      off.assign(3 * n, 0.0f);
      next.assign(3 * n, 0.0f);
      up.assign(n, 0.0f);
      nextUp.assign(n, 0.0f);
      const float dt = universe->getTimeDelta();
      for (int step = 0; step < 25; ++step) {
        for (uint32_t j = 0; j < n; ++j) {
          RandomStream probe = randomStreams->stream(RS_Game);
          auto draw = [&] { return static_cast<float>(static_cast<double>(probe.hashRandom()) / 4294967296.0); };
          f.updateSwayOffset(j);
          time[j] -= dt;
          while (st.m_formationSwayUpdateTime > 0.0f && time[j] < 0.0f) {
            time[j] += st.m_formationSwayUpdateTime;
            for (int k = 0; k < 3; ++k) off[3 * j + k] = next[3 * j + k];
            const float a = draw(), b = draw(), c = draw();
            next[3 * j] = (c - 0.5f) * st.m_formationSwayOffsetRandomX;
            next[3 * j + 1] = (b - 0.5f) * st.m_formationSwayOffsetRandomY;
            next[3 * j + 2] = (a - 0.5f) * st.m_formationSwayOffsetRandomZ;
            up[j] = nextUp[j];
            nextUp[j] = st.m_formationSwayOffsetRandomX == 0.0f
                            ? 0.0f
                            : st.m_formationSwayRotateFactor * (next[3 * j] - off[3 * j]) /
                                  st.m_formationSwayOffsetRandomX;
          }
        }
      }
      for (uint32_t j = 0; j < n; ++j) {
        offsets.push_back(f.getSwayOffset(j));
        rolls.push_back(f.getSwayRotateFactor(j));
      }
      image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
    }
    auto checkColumns = [&](const std::vector<uint8_t>& bytes) {
      const std::size_t from = vr2test::After(bytes, "m_circleStrafeCurrent:");
      for (int c = 0; c < 5; ++c) {
        EXPECT_TRUE(SameBits(SavedFloats(bytes, from, columns[c].key, columns[c].perEntry), model[c]))
            << columns[c].key;
      }
    };
    checkColumns(image);
    NewGame();
    SaveGameData data(std::vector<uint8_t>(image), SSWM_Binary, "formation.sav");
    ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
    const Selection& all = universe->getAwakeSobsOfType(SobType::Formation);
    ASSERT_EQ(all.size(), 1u);
    const auto* copy = dynamic_cast<const Formation*>(all[0]);
    ASSERT_NE(copy, nullptr);
    for (uint32_t j = 0; j < 3; ++j) {
      EXPECT_TRUE(SameBits(copy->getSwayOffset(j), offsets[j])) << "slot " << j;
      const float roll = copy->getSwayRotateFactor(j);
      EXPECT_EQ(std::memcmp(&roll, &rolls[j], sizeof roll), 0) << "slot " << j;
    }
    checkColumns(vr2test::SaveGameImage(ST_Normal, SSWM_Binary));
  }
  NewGame();
  ASSERT_TRUE(Universe::Startup());
}

TEST_F(FormationTest, TheStepsSwayAdvanceMatchesAdvancingEachSlotAlone) {
  const struct {
    const char* type;
    const char* sway;
  } types[] = {
      {"Swayer", "s.swayUpdateTime = 0.7\ns.swayOffsetRandomX = 10\ns.swayOffsetRandomY = 20\n"
                 "s.swayOffsetRandomZ = 40\ns.swayRotateFactor = 0.3\n"},
      {"Jitter", "s.swayUpdateTime = 0.03\ns.swayOffsetRandomX = 5\ns.swayOffsetRandomZ = 5\ns.swayRotateFactor = 2\n"},
      {"Flat", "s.swayUpdateTime = 0.2\ns.swayOffsetRandomY = 5\n"},
      {"Steady", "s.swayUpdateTime = -1\ns.swayOffsetRandomX = 10\n"},
  };
  for (const auto& t : types) DefineScout(t.sway, t.type);
  for (const auto& t : types) {
    SCOPED_TRACE(t.type);
    const std::vector<vector3> at{{-100, 0, 0}, {100, 0, 0}, {0, 0, -100}};
    Formation& walked = Form(at, "line", t.type);
    Formation& alone = Form(at, "line", t.type);
    for (int step = 0; step < 25; ++step) {
      SCOPED_TRACE(step);
      const RandomStream before = randomStreams->stream(RS_Game);
      // Re-slotting in place hands the ships their goals after advancing every slot's sway.
      walked.reposition(true);
      const RandomStream afterWalk = randomStreams->stream(RS_Game);
      randomStreams->stream(RS_Game) = before;
      for (uint32_t j = 0; j < 3; ++j) alone.updateSwayOffset(j);
      EXPECT_EQ(RandomStream(randomStreams->stream(RS_Game)).hashRandom(), RandomStream(afterWalk).hashRandom());
      for (uint32_t j = 0; j < 3; ++j) {
        EXPECT_TRUE(SameBits(walked.getSwayOffset(j), alone.getSwayOffset(j))) << "slot " << j;
        const float a = walked.getSwayRotateFactor(j), b = alone.getSwayRotateFactor(j);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "slot " << j;
      }
    }
  }
}

}  // namespace

namespace {

// Every slot of patterns wider than their formation, empty slots included, against advancing
// each slot alone: clocks, draws (their order in the stream) and the sway they give.
TEST_F(FormationTest, EverySlotsSwayAdvancesAsAloneWithEmptySlotsAndSeveralDrawsAStep) {
  const auto& types = kSwayTypes;
  for (const auto& t : types) DefineScout(t.sway, t.type);
  vr2test::Lcg64Random rng(0x5A7E5107ull);
  for (int slots = 1; slots <= 12; slots += 1 + static_cast<int>(rng.below(3))) {
    std::string script;
    for (int j = 0; j < slots; ++j) {
      script += "formationSlot({" + std::to_string(j % 4 - 2) + ", 0, " + std::to_string(-j / 4) +
                "}, {0, 0, 1}, {0, 1, 0})\n";
    }
    writePattern("wide" + std::to_string(slots), script);
  }
  int draws = 0, emptyDraws = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const int slots = 1 + static_cast<int>(rng.below(12));
    const std::string pattern = "wide" + std::to_string(slots);
    if (FormationPatternManager::getInstance()->getPattern(pattern) == nullptr) continue;
    std::vector<vector3> at;
    for (int i = 1 + static_cast<int>(rng.below(static_cast<uint32_t>(slots))); i > 0; --i) {
      at.emplace_back(rng.uniform(-300, 300), 0.0f, rng.uniform(-300, 300));
    }
    const char* type = types[rng.below(4)].type;
    Formation& walked = Form(at, pattern, type);
    Formation& alone = Form(at, pattern, type);
    const uint32_t n = walked.getNumberOfShipPositions() == 0 ? 0u : static_cast<uint32_t>(slots);
    for (int step = 0, steps = 1 + static_cast<int>(rng.below(30)); step < steps; ++step) {
      SCOPED_TRACE(step);
      const RandomStream before = randomStreams->stream(RS_Game);
      walked.reposition(true);
      const RandomStream afterWalk = randomStreams->stream(RS_Game);
      randomStreams->stream(RS_Game) = before;
      for (uint32_t j = 0; j < n; ++j) {
        const bool drew = DrawsDuring([&] { alone.updateSwayOffset(j); }) != 0;
        draws += drew;
        emptyDraws += drew && alone.getShipAtPosition(j) == nullptr;
      }
      ASSERT_EQ(RandomStream(randomStreams->stream(RS_Game)).hashRandom(), RandomStream(afterWalk).hashRandom());
      for (uint32_t j = 0; j < n; ++j) {
        ASSERT_TRUE(SameBits(walked.getSwayOffset(j), alone.getSwayOffset(j))) << "slot " << j;
        const float a = walked.getSwayRotateFactor(j), b = alone.getSwayRotateFactor(j);
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "slot " << j;
      }
    }
  }
  // The table reached draws, of empty slots too.
  EXPECT_GT(draws, 100);
  EXPECT_GT(emptyDraws, 20);
}

}  // namespace

namespace {

// The copy of the first ship's figures as it was, store by store (with the stop distance worked
// out from the old top speed first): the reference the controller and formation are held to.
struct CopiedFigures {
  float mirror = 0.0f, special = 0.0f;
};
CopiedFigures CopyFiguresAsBefore(const Ship& s, FormationController& c, float velocity, float turn) {
  const ShipStatic& st = *s.getStatic();
  if (s.getShipController() != nullptr) {
    c.m_enabled = true;
    c.m_thrusterUsage = st.m_thrusterUsage;
  } else {
    c.m_enabled = false;
    c.m_thrusterUsage = 0.0f;
  }
  c.m_mainEngineAccel = s.getMainEngineAccel();
  c.m_mainEngineBrake = s.getMainEngineBrake();
  c.recalcMaxStopDistance();
  c.m_mainEngineMaxSpeed = s.getMainEngineMaxSpeed() * velocity;
  c.recalcMaxStopDistance();
  c.m_thrusterAccel = s.getThrusterAccel();
  c.m_thrusterBrake = s.getThrusterBrake();
  c.m_thrusterMaxSpeed = s.getThrusterMaxSpeed() * velocity;
  c.m_rotationAccel = s.getRotationAccel();
  c.m_rotationBrake = s.getRotationBrake();
  c.m_rotationMaxSpeed = s.getRotationMaxSpeed() * turn;
  c.m_maxBankingAmount = st.m_maxBankingAmount;
  c.m_descendPitch = st.m_descendPitch;
  c.m_cosAccelerationAngle = s.getCosAccelerationAngle();
  c.m_positionEpsilonSqr = st.m_goalReachEpsilon * st.m_goalReachEpsilon;
  return {s.getCosMirrorAngle(), s.getCosSpecialTurnAngle()};
}

// Every field the copy writes, as bits.
std::vector<uint32_t> FigureBits(const FormationController& c, float mirror, float special) {
  const float fields[] = {c.m_thrusterUsage,    c.m_mainEngineAccel,   c.m_mainEngineBrake,  c.m_maxStopDistance,
                          c.m_mainEngineMaxSpeed, c.m_thrusterAccel,   c.m_thrusterBrake,    c.m_thrusterMaxSpeed,
                          c.m_rotationAccel,    c.m_rotationBrake,     c.m_rotationMaxSpeed, c.m_maxBankingAmount,
                          c.m_descendPitch,     c.m_cosAccelerationAngle, c.m_positionEpsilonSqr, mirror, special};
  std::vector<uint32_t> bits(std::size(fields) + 1);
  std::memcpy(bits.data(), fields, sizeof fields);
  bits.back() = c.m_enabled ? 1u : 0u;
  return bits;
}

}  // namespace

// The controller and the formation take the first ship's figures bit for bit, whatever they
// held before (the same bits, the other zero, not a number, stale values), with ships that
// steer and ships that do not, while the type's figures change between takes (zeros of both
// signs, not a number, top speeds and brakes on both sides of the stop distance's limit).
TEST_F(FormationTest, TheFiguresOfTheFirstShipAreTakenBitForBitWhateverTheFieldsHeld) {
  DefineScout();
  DefineScout("s.controllerType = 'Ship'\n", "Flyer");
  Formation& still = Form({{0, 0, 0}, {50, 0, 0}});
  Ship::setControllerForTests(nullptr);
  Formation& steered = Form({{0, 0, 500}, {50, 0, 500}}, "line", "Flyer");
  ASSERT_EQ(ShipOf(still, 0)->getShipController(), nullptr);
  ASSERT_NE(ShipOf(steered, 0)->getShipController(), nullptr);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float values[] = {0.0f, -0.0f, nan, 0.5f, 1.0f, 3.0f, 250.0f, -2.0f};
  vr2test::Lcg64Random rng(0xF16A3E5ull);
  const auto pick = [&] { return values[rng.below(static_cast<uint32_t>(std::size(values)))]; };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    Formation& f = rng.chance(50) ? still : steered;
    ShipStatic& type = *Type(&f == &still ? "Scout" : "Flyer");
    type.m_mainEngineMaxSpeed = pick();
    type.m_thrusterMaxSpeed = pick();
    type.m_rotationMaxSpeed = pick();
    type.m_mainEngineBrakeTime = rng.chance(50) ? 0.5f : pick();
    type.m_mainEngineAccelTime = pick();
    type.m_thrusterUsage = pick();
    type.m_maxBankingAmount = pick();
    type.m_descendPitch = pick();
    type.m_accelerationAngle = pick();
    type.m_goalReachEpsilon = pick();
    type.m_mirrorAngle = pick();
    type.m_secondaryTurnAngle = pick();
    FormationController& c = *f.getController();
    // The fields as the formation last left them, or any bits at all.
    if (rng.chance(70)) {
      c.m_enabled = rng.chance(50);
      for (float* field : {&c.m_thrusterUsage, &c.m_mainEngineAccel, &c.m_mainEngineBrake, &c.m_maxStopDistance,
                           &c.m_mainEngineMaxSpeed, &c.m_thrusterAccel, &c.m_thrusterBrake, &c.m_thrusterMaxSpeed,
                           &c.m_rotationAccel, &c.m_rotationBrake, &c.m_rotationMaxSpeed, &c.m_maxBankingAmount,
                           &c.m_descendPitch, &c.m_cosAccelerationAngle, &c.m_positionEpsilonSqr,
                           &f.m_cosMirrorAngle, &f.m_cosSpecialTurnAngle}) {
        if (rng.chance(50)) *field = pick();
      }
    }
    FormationController expected;
    expected.m_mainEngineMaxSpeed = c.m_mainEngineMaxSpeed;
    const CopiedFigures turns = CopyFiguresAsBefore(*ShipOf(f, 0), expected, 0.5f, 0.7f);
    f.reinitialize(false);
    EXPECT_EQ(FigureBits(c, f.m_cosMirrorAngle, f.m_cosSpecialTurnAngle),
              FigureBits(expected, turns.mirror, turns.special));
  }
}

// The step's path clock runs, and re-plans when it passes the interval, exactly while the
// original goal asks for path finding, whatever set the goal last: a move with or without path
// finding, a stop, or a load of a formation flying either way; or nothing yet.
TEST_F(FormationSaveTest, ThePathClockRunsExactlyWhileTheOriginalGoalFindsPaths) {
  DefineScout();
  const float interval = ITweak::i()->formation.recalcPathTime;
  ASSERT_GT(interval, 0.0f);
  const float dt = interval * 0.3f;
  vr2test::LcgRandom random(661);
  auto goal = [&](bool pathFinding) {
    const float x = random.Unit() * 2000.0f - 1000.0f;
    const float z = random.Unit() * 2000.0f - 1000.0f;
    FormationTargetInfo g = FlyToPoint(vector3(x, 0.0f, z));
    g.setDoPathFinding(pathFinding);
    return g;
  };
  int steps = 0;
  auto step = [&](Formation& f) {
    const bool finding = f.getOriginalGoal().getDoPathFinding();
    float expected = f.m_pathRecalculateTime;
    if (finding) {
      expected += dt;
      if (expected > interval) expected = 0.0f;
    }
    f.update(dt);
    EXPECT_EQ(f.m_pathRecalculateTime, expected) << "step " << steps << (finding ? ", finding paths" : "");
    ++steps;
  };
  auto play = [&](Formation& f, int ops) {
    for (int n = 0; n < ops; ++n) {
      switch (random.Below(4)) {
        case 0: f.flyTo(goal(true)); break;
        case 1: f.flyTo(goal(false)); break;
        case 2: f.stop(); break;
        default: break;
      }
      for (int k = random.Below(3); k >= 0; --k) step(f);
    }
  };
  auto load = [&](std::vector<uint8_t> bytes) -> Formation* {
    NewGame();
    SaveGameData data(std::move(bytes), SSWM_Binary, "formation.sav");
    if (!vr2test::LoadGameImage(data)) return nullptr;
    const Selection& all = universe->getAwakeSobsOfType(SobType::Formation);
    return all.size() == 1 ? dynamic_cast<Formation*>(all[0]) : nullptr;
  };
  for (const bool finding : {true, false}) {
    // Each image holds the one formation.
    NewGame();
    ASSERT_TRUE(Universe::Startup());
    std::vector<uint8_t> image;
    {
      Formation& f = Form({{-100, 0, 0}, {100, 0, 0}, {0, 0, -100}});
      // A new formation's goal, never set, asks for path finding.
      for (int n = 0; n < 4; ++n) step(f);
      play(f, 30);
      f.flyTo(goal(finding));
      f.update(dt);
      image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
    }
    Formation* copy = load(image);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getOriginalGoal().getDoPathFinding(), finding);
    const float before = copy->m_pathRecalculateTime;
    const float after = before + dt > interval ? 0.0f : before + dt;
    copy->update(dt);
    EXPECT_EQ(copy->m_pathRecalculateTime, finding ? after : before);
    play(*copy, 30);
  }
  NewGame();
  ASSERT_TRUE(Universe::Startup());
}
