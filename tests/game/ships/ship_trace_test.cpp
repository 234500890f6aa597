// Trace fixture "ships": 200 ships of four players (two alliances) and three types whose
// modifier effects overlap (own, enemy and all ships within radii, multipliers and abilities),
// for 300 steps of the world's modifier phase, each step moving the ships by their derived
// speeds and updating them; the same run saved and loaded at step 150 goes on bit for bit.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/ships/modifiers.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "support/dettrace.h"
#include "support/save_image.h"
#include "tests/game/ships/ship_fixture.h"

namespace {

constexpr int kShips = 200;
constexpr int kSteps = 300;
constexpr int kSaveStep = 150;
constexpr int kPlayers = 4;
constexpr float kDt = 0.1f;

class ShipTrace : public shiptest::ShipSaveGame {
 protected:
  void TearDown() override {
    setWorldUpCalls({});
    ShipSaveGame::TearDown();
  }

  // Each ship's heading, by its place in the world's list.
  static vector3 Direction(uint32_t i) {
    const float f = static_cast<float>(i);
    vector3 d{std::cos(f * 0.7f), std::sin(f * 1.3f), std::cos(f * 0.3f) * 0.2f};
    d.Normalize();
    return d;
  }

  // One step: the modifier phase, then every ship in list order moves by its derived speed and
  // updates.
  static void Step(int step, vr2test::DetTrace& trace) {
    universe->incrementFrameCount();
    updateMultipliersAndAbilities(*universe);
    trace.Step(static_cast<uint32_t>(step));
    const Selection& ships = universe->getAwakeSobsOfType(SobType::Ship);
    for (uint32_t i = 0; i < ships.size(); ++i) {
      Ship& ship = *ships[i]->getShipPtr();
      ship.setPosition(ship.getPosition() + Direction(i) * (ship.getMainEngineMaxSpeed() * kDt));
      ship.update(kDt);
      uint32_t abilities = 0;
      for (int32_t a = 0; a < NUMBER_AbilityTypes; ++a)
        if (ship.isCurrentlyAble(static_cast<AbilityType>(a))) abilities |= 1u << a;
      trace.Add(ship.getPosition());
      trace.Add(ship.getMainEngineMaxSpeed());
      trace.Add(ship.getShield(ShieldType::Bullet));
      trace.Add(ship.getVisualRange());
      trace.Add(abilities);
    }
  }
};

TEST_F(ShipTrace, TraceShipsUnderModifiers) {
  DefineShip("Kush_Boost", "s.mainEngineMaxSpeed = 400\n"
                           "AddShipMultiplier(s, 'MAXSPEED', 'OWNSHIPSWITHINRADIUS', 'NONE', 1.2, 1, 700)");
  DefineShip("Kush_Slow", "s.mainEngineMaxSpeed = 300\n"
                          "AddShipMultiplier(s, 'SPEED', 'ENEMYSHIPSWITHINRADIUS', 'LINEAR', 0.8, 1, 900)\n"
                          "AddShipAbility(s, 'Sensors', 0, 'ENEMYSHIPSWITHINRADIUS', 500)");
  DefineShip("Taii_Shield", "s.mainEngineMaxSpeed = 350\n"
                            "AddShipMultiplier(s, 'SHIELDREGENERATIONRATE', 'ALLSHIPSWITHINRADIUS', 'NONE', 1.5, 1, 600)\n"
                            "AddShipMultiplier(s, 'MAXSPEED', 'THISSHIPONLY', 'NONE', 0.9, 1, 0)\n"
                            "AddShipAbility(s, 'Harvest', 1, 'ALLSHIPSWITHINRADIUSEXCLUDINGTHISSHIP', 400)");
  const char* const kTypes[] = {"Kush_Boost", "Kush_Slow", "Taii_Shield"};
  for (const char* name : kTypes) {
    ShipStatic* type = Type(name);
    ASSERT_NE(type, nullptr) << name;
    type->m_shieldMax[0] = 100.0f;
    type->m_shieldRechargeTime[0] = 20.0f;
  }
  WorldUpCalls playerHooks = worldUpCalls();
  playerHooks.ownerOf = [](const Sob* sob, int* index) {
    Ship* ship = const_cast<Sob*>(sob)->getShipPtr();
    if (ship == nullptr || ship->getPlayerOwner() == nullptr) return false;
    *index = ship->getPlayerOwner()->getPlayerIndex();
    return true;
  };
  playerHooks.isAllied = [](int a, int b) { return a >= 0 && b >= 0 && a / 2 == b / 2; };
  setWorldUpCalls(playerHooks);

  std::vector<std::unique_ptr<Player>> players;
  for (int p = 0; p < kPlayers; ++p) players.push_back(std::make_unique<Player>(p, 1 + p / 2));
  for (int i = 0; i < kShips; ++i) {
    Ship& ship = WorldShip(kTypes[i % 3], players[static_cast<size_t>(i % kPlayers)].get());
    ship.setPosition({static_cast<float>(i % 20) * 250.0f, static_cast<float>(i / 20) * 250.0f, 0.0f});
    for (int p = 0; p < kPlayers; ++p) ship.getVisibility()->visualSpot(static_cast<unsigned>(p));
    if (i % 9 == 0) ship.takeDamageToShield(ShieldType::Bullet, 60.0f);
    if (i % 13 == 0) ship.m_disabledTime = 1.0f + 0.1f * static_cast<float>(i);
  }

  vr2test::DetTrace trace("ships", "08b5c4b2f41b5cc688ee8c4303727674");
  std::vector<uint8_t> image;
  for (int step = 0; step < kSteps; ++step) {
    if (step == kSaveStep) image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
    Step(step, trace);
  }
  EXPECT_FALSE(trace.text().empty());

  // Load the image into a fresh game and run the second half again.
  NewGame();
  players.clear();
  SaveGameData data(image, SSWM_Binary, "ships.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  ASSERT_EQ(universe->getAwakeSobsOfType(SobType::Ship).size(), static_cast<uint32_t>(kShips));
  vr2test::DetTrace resumed("ships_resumed");
  for (int step = kSaveStep; step < kSteps; ++step) Step(step, resumed);
  const std::string all = trace.text();
  const std::string tail = resumed.text();
  ASSERT_FALSE(tail.empty());
  EXPECT_EQ(all.substr(all.size() - tail.size()), tail);
}

}  // namespace
