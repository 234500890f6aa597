// Ships' death: the normal or special death and its tumble, and the wreckage (salvage pieces,
// dust clouds, the wreck ship) with the number of values each draws, over scripted draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "game/ships/shipdeath.h"
#include "game/world/sob/sobwithmeshstatic.h"
#include "game/world/upcalls.h"
#include "support/dettrace.h"
#include "support/report_capture.h"
#include "tests/game/ships/resource_fixture.h"

namespace {

// The scripted draws, as fractions of 2^32; 0 once they run out. Counted.
std::vector<uint32_t> s_draws;
int s_drawn = 0;
uint32_t ScriptedDraw() {
  const uint32_t v = static_cast<std::size_t>(s_drawn) < s_draws.size() ? s_draws[s_drawn] : 0u;
  ++s_drawn;
  return v;
}
constexpr uint32_t kHalf = 0x80000000u;

std::string s_effect;
struct Cloud {
  std::string name, type;
  float rotation, size;
};
std::vector<Cloud> s_clouds;

class ShipDeathTest : public restest::ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    s_draws.clear();
    s_drawn = 0;
    s_effect.clear();
    s_clouds.clear();
    shipDeathDrawsForTests(&ScriptedDraw);
    WorldUpCalls world = worldUpCalls();
    world.deathEffect = [](Sob*, const char* effect) { s_effect = effect != nullptr ? effect : "(none)"; };
    setWorldUpCalls(world);
    ShipsUpCalls ships = shipsUpCalls();
    ships.spawnDustCloud = [](const char* name, const char* type, const vector3&, const vector3&, const vector4&,
                              float rotation, float size) { s_clouds.push_back({name, type, rotation, size}); };
    setShipsUpCalls(ships);
    DefineShip("Hulk", "s.buildCost = 500\ns.sobDieTime = 2\ns.sobSpecialDieTime = 5\ns.specialDeathSpeed = 40\n"
                       "s.chanceOfSpecialDeath = 0\ns.mainEngineMaxSpeed = 100");
    ShipStatic* type = Type("Hulk");
    ASSERT_NE(type, nullptr);
    type->m_tumbleStaticX = 1.0f;
    type->m_tumbleDynamicX = 2.0f;
    type->m_tumbleSpecialDynamicX = 4.0f;
  }
  void TearDown() override {
    shipDeathDrawsForTests(nullptr);
    ResourceTest::TearDown();
  }
  Ship& Dying(float speed) {
    Ship& ship = WorldShip("Hulk", m_player.get());
    ship.setVelocity(vector3(0, 0, speed));
    return ship;
  }
  std::vector<Resource*> Pieces() {
    std::vector<Resource*> out;
    for (Sob* sob : universe->getAwakeSobsOfType(SobType::Salvage)) out.push_back(static_cast<Resource*>(sob));
    return out;
  }
};

TEST_F(ShipDeathTest, TheDeathAndItsTumbleFollowSpeedChanceAndDraws) {
  struct Case {
    const char* what;
    float maxSpeed, speed, chance;
    uint32_t r0;
    const char* effect;
    bool special;
  };
  const Case cases[] = {
      // Slower than the special speed: normal whatever the draw.
      {"slow", 100, 10, 1.0f, 0, "boom", false},
      // Chance 0 and a draw of exactly 0 still give the special death.
      {"chance 0, draw 0", 100, 60, 0.0f, 0, "deathTrail", true},
      {"chance 0, draw above", 100, 60, 0.0f, 1, "boom", false},
      // A station moving faster than the special speed tumbles with the dynamic part in full.
      {"station", 0, 41, 0.0f, kHalf, "boom", false},
      {"still station", 0, 0, 1.0f, 0, "boom", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShipStatic* type = Type("Hulk");
    type->m_mainEngineMaxSpeed = c.maxSpeed;
    type->m_chanceOfSpecialDeath = c.chance;
    s_draws = {c.r0, 0, 0, 0};
    s_drawn = 0;
    Ship& ship = Dying(c.speed);
    ship.setAngularVelocity(vector3());
    ship.takeDamage(1e6f, "boom", 0, Sob::ByWeapon);
    EXPECT_EQ(s_effect, c.effect);
    EXPECT_EQ(ship.m_doingSpecialDeath, c.special);
    EXPECT_EQ(s_drawn, 4);
    // With the three axis draws 0 the spin is minus the amplitude: static plus speed factor
    // times the dynamic part (the special one after a special death).
    const float factor = c.maxSpeed > 0.0f ? c.speed / ship.getMaxSpeedWithFormation() : (c.speed > 40.0f ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ(ship.getAngularVelocity().x, -(1.0f + factor * (c.special ? 4.0f : 2.0f)));
    EXPECT_EQ(ship.getShipController(), nullptr);
    EXPECT_EQ(ship.getSobDieTimeLeft(), c.special ? 5.0f : 2.0f);
  }
}

TEST_F(ShipDeathTest, SalvageIsWorthAShareOfTheBuildCostAndDrawsSixteenValuesAPiece) {
  struct Case {
    const char* what;
    std::vector<ShipStatic::spawnSalvage> records;
    std::vector<int32_t> values;  // whole RUs of the pieces, in spawn order
  };
  auto record = [](float percentage, uint32_t number) {
    ShipStatic::spawnSalvage s;
    s.typeName = "Crate";
    s.percentage = percentage;
    s.number = number;
    s.positionRandom = s.rotationRandom = s.velocityRandom = s.angularVelocityRandom = 1.0f;
    return s;
  };
  const Case cases[] = {
      {"three equal pieces of 100 truncate", {record(1, 3)}, {33, 33, 33}},
      {"a piece above 2 is skipped but dilutes", {record(1, 1), record(3, 1)}, {25}},
      {"nothing to share", {record(0, 2)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Type("Hulk")->m_salvageSpawns = c.records;
    Ship& ship = Dying(0);
    s_drawn = 0;
    const std::size_t before = Pieces().size();
    ship.spawnDebris();
    const std::vector<Resource*> pieces = Pieces();
    ASSERT_EQ(pieces.size() - before, c.values.size());
    for (std::size_t i = 0; i < c.values.size(); ++i)
      EXPECT_EQ(pieces[before + i]->getResourceValue().whole(), c.values[i]);
    EXPECT_EQ(s_drawn, static_cast<int>(16 * c.values.size()));
  }
}

TEST_F(ShipDeathTest, DustCloudsNeedAWholeResourceUnitAndTurnTheirRotationIntoDegreesOnce) {
  ShipStatic::spawnDustCloud cloud;
  cloud.typeName = "Haze";
  cloud.number = 2;
  cloud.rotation = 3.14159265f;
  cloud.size = 10.0f;
  cloud.sizeRandom = 4.0f;
  Type("Hulk")->m_dustCloudSpawns = {cloud};
  s_draws = std::vector<uint32_t>(20, kHalf);
  Ship& ship = Dying(0);
  ship.increaseResources(Ship::RU::fromRaw(1024 * 9 / 10), PRT_Harvest);
  ship.spawnDebris();
  EXPECT_TRUE(s_clouds.empty());
  EXPECT_EQ(s_drawn, 0);
  ship.increaseResources(Ship::RU::fromRaw(1024 / 10 + 1), PRT_Harvest);
  ship.spawnDebris();
  ASSERT_EQ(s_clouds.size(), 2u);
  EXPECT_EQ(s_drawn, 20);
  EXPECT_EQ(s_clouds[0].name, std::to_string(ship.getSobID().getNumberPartOfID()));
  EXPECT_EQ(s_clouds[0].type, "Haze");
  EXPECT_NEAR(s_clouds[0].rotation, 180.0f, 1e-3f);
  EXPECT_FLOAT_EQ(s_clouds[1].size, 12.0f);
}

TEST_F(ShipDeathTest, ARandomDirectionOfExactlyZeroStaysZero) {
  // 2r - 0.5 is exactly 0 for r = 0.25 on every axis.
  ShipStatic::spawnSalvage s;
  s.typeName = "Crate";
  s.percentage = 1.0f;
  s.number = 1;
  s.positionRandom = 5.0f;
  Type("Hulk")->m_salvageSpawns = {s};
  s_draws = std::vector<uint32_t>(16, 0x40000000u);
  Ship& ship = Dying(0);
  ship.setTransform(vector3(10, 20, 30), matrix3::ident);
  ship.spawnDebris();
  const std::vector<Resource*> pieces = Pieces();
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0]->getPosition(), vector3(10, 20, 30));
  EXPECT_EQ(s_drawn, 16);
}

}  // namespace

namespace {

TEST_F(ShipDeathTest, AWreckTypeThatDoesNotExistFailsTheDefinition) {
  vr2test::ReportCapture reports;
  DefineShip("Doomed", "s.spawnShipOnDeath = 'Nowhere'");
  EXPECT_EQ(Type("Doomed"), nullptr);
  // One message names both types (type names compare in capitals).
  bool named = false;
  for (std::string line : reports.lines()) {
    for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    named = named || (line.find("DOOMED") != std::string::npos && line.find("NOWHERE") != std::string::npos);
  }
  EXPECT_TRUE(named) << testing::PrintToString(reports.lines());
  DefineShip("Wrecked", "s.spawnShipOnDeath = 'Hulk'");
  EXPECT_NE(Type("Wrecked"), nullptr);
}

}  // namespace

namespace {

// A stream of its own for the trace: a linear congruential sequence, restarted per run.
uint32_t s_seed = 1;
uint32_t SequenceDraw() {
  ++s_drawn;
  s_seed = s_seed * 1664525u + 1013904223u;
  return s_seed;
}

// Trace fixture "dying ships": 40 ships of a type with two salvage pieces and a dust-cloud
// record, every third carrying a whole resource unit, killed one every sixth step at speeds
// from still to past the special-death speed, over 300 steps of their own updates. Two runs
// trace alike, and each death draws 1 + 3 values, 16 per salvage piece and 10 per cloud.
TEST_F(ShipDeathTest, TraceDyingShips) {
  ShipStatic* type = Type("Hulk");
  type->m_chanceOfSpecialDeath = 0.5f;
  ShipStatic::spawnSalvage piece;
  piece.typeName = "Crate";
  piece.percentage = 1.0f;
  piece.number = 2;
  piece.positionRandom = piece.rotationRandom = piece.velocityRandom = piece.angularVelocityRandom = 3.0f;
  type->m_salvageSpawns = {piece};
  ShipStatic::spawnDustCloud cloud;
  cloud.typeName = "Haze";
  cloud.number = 1;
  cloud.positionRandom = cloud.velocityRandom = cloud.sizeRandom = cloud.rotationRandom = 2.0f;
  type->m_dustCloudSpawns = {cloud};
  WorldUpCalls world = worldUpCalls();
  world.isPlayerAlive = [](const Player*) { return true; };
  setWorldUpCalls(world);
  shipDeathDrawsForTests(&SequenceDraw);

  auto run = [&](const char* name) {
    s_seed = 1;
    vr2test::DetTrace trace(name);
    const size_t piecesBefore = Pieces().size();
    std::vector<Ship*> fleet;
    for (int i = 0; i < 40; ++i) {
      Ship& ship = Dying(static_cast<float>(i % 8) * 12.0f);
      ship.setTransform(vector3(static_cast<float>(i) * 100.0f, 0.0f, 0.0f), matrix3::ident);
      if (i % 3 == 0) ship.increaseResources(Ship::RU::fromInt(1), PRT_Harvest);
      fleet.push_back(&ship);
    }
    std::vector<bool> done(fleet.size(), false);
    for (int step = 0; step < 300; ++step) {
      trace.Step(static_cast<uint32_t>(step));
      if (step % 6 == 0 && step / 6 < 40) {
        Ship& ship = *fleet[static_cast<size_t>(step / 6)];
        s_drawn = 0;
        ship.takeDamage(1e6f, "boom", 0, Sob::ByWeapon);
        EXPECT_EQ(s_drawn, 4) << step;
      }
      for (size_t i = 0; i < fleet.size(); ++i) {
        if (done[i]) continue;
        Ship& ship = *fleet[i];
        const size_t clouds = s_clouds.size();
        s_drawn = 0;
        done[i] = ship.update(0.1f) == 0;
        if (done[i]) {
          const int expected = 16 * 2 + 10 * static_cast<int>(s_clouds.size() - clouds);
          EXPECT_EQ(s_drawn, expected) << i;
          EXPECT_EQ(s_clouds.size() - clouds, i % 3 == 0 ? 1u : 0u) << i;
        }
        trace.Add(ship.getPosition());
        trace.Add(ship.getAngularVelocity());
        trace.Add(static_cast<uint32_t>(done[i]));
      }
      trace.Add(static_cast<uint32_t>(Pieces().size() - piecesBefore));
    }
    EXPECT_EQ(std::count(done.begin(), done.end(), true), 40);
    return trace.text();
  };
  const std::string first = run("dying_ships");
  const std::string second = run("dying_ships_again");
  EXPECT_FALSE(first.empty());
  // The second run's ships are new objects at the same places: the traces match.
  EXPECT_EQ(first, second);
}

}  // namespace
