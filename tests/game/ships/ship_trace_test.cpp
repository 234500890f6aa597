// Trace fixture "ships": 200 ships of four players (two alliances) and three types whose
// modifier effects overlap (own, enemy and all ships within radii, multipliers and abilities),
// for 300 steps of the world's modifier phase, each step moving the ships by their derived
// speeds and updating them.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/ships/modifiers.h"
#include "game/world/universe.h"
#include "support/dettrace.h"
#include "tests/game/ships/ship_fixture.h"

namespace {

using shiptest::ShipTest;

constexpr int kShips = 200;
constexpr int kSteps = 300;
constexpr int kPlayers = 4;
constexpr float kDt = 0.1f;

TEST_F(ShipTest, TraceShipsUnderModifiers) {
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

  std::vector<std::unique_ptr<Player>> players;
  for (int p = 0; p < kPlayers; ++p) players.push_back(std::make_unique<Player>(p, 1 + p / 2));
  universe = new Universe();
  Universe::installSobHooks();
  Universe::PlayerHooks playerHooks;
  playerHooks.ownerOf = [](const Sob* sob, int* index) {
    Ship* ship = const_cast<Sob*>(sob)->getShipPtr();
    if (ship == nullptr || ship->getPlayerOwner() == nullptr) return false;
    *index = ship->getPlayerOwner()->getPlayerIndex();
    return true;
  };
  playerHooks.isAllied = [](int a, int b) { return a >= 0 && b >= 0 && a / 2 == b / 2; };
  Universe::setPlayerHooks(playerHooks);

  std::vector<Ship*> list;
  std::vector<vector3> direction;
  for (int i = 0; i < kShips; ++i) {
    auto* ship = new Ship(kTypes[i % 3], players[static_cast<size_t>(i % kPlayers)].get());
    const float f = static_cast<float>(i);
    ship->setPosition({static_cast<float>(i % 20) * 250.0f, static_cast<float>(i / 20) * 250.0f, 0.0f});
    for (int p = 0; p < kPlayers; ++p) ship->getVisibility()->visualSpot(static_cast<unsigned>(p));
    vector3 d{std::cos(f * 0.7f), std::sin(f * 1.3f), std::cos(f * 0.3f) * 0.2f};
    d.Normalize();
    direction.push_back(d);
    if (i % 9 == 0) ship->takeDamageToShield(ShieldType::Bullet, 60.0f);
    if (i % 13 == 0) ship->m_disabledTime = 1.0f + 0.1f * f;
    universe->addAwakeSob(ship);
    list.push_back(ship);
  }

  vr2test::DetTrace trace("ships");
  for (int step = 0; step < kSteps; ++step) {
    universe->incrementFrameCount();
    updateMultipliersAndAbilities(*universe);
    trace.Step(static_cast<uint32_t>(step));
    for (int i = 0; i < kShips; ++i) {
      Ship& ship = *list[static_cast<size_t>(i)];
      ship.setPosition(ship.getPosition() + direction[static_cast<size_t>(i)] * (ship.getMainEngineMaxSpeed() * kDt));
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
  EXPECT_FALSE(trace.text().empty());
  // The world deletes its objects, while the physics engine still exists.
  delete universe;
  universe = nullptr;
  Universe::setPlayerHooks({});
}

}  // namespace
