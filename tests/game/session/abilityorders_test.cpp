// The orders that switch the cloak and the defense field and send sensor pings.

#include "game/session/abilityorders.h"

#include <gtest/gtest.h>

#include "game/session/order.h"
#include "game/ships/cloakmanager.h"
#include "game/ships/defensefieldmanager.h"
#include "game/ships/sensorpingmanager.h"
#include "tests/game/session/orders_fixture.h"

namespace squadtest {
namespace {

class AbilityOrders : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    // Two ships per squadron let the ping test tell a charge per squadron from a charge per ship.
    DefineShip("Pinger", "s.SquadronSize = 2\ns.secSensorRange = 1000\naddAbility(s, 'SensorPing', 1, 0, 10, 5)");
    DefineShip("Shade", "s.SquadronSize = 2\naddAbility(s, 'CloakAbility', 1, 1, 0, 100, 3, 0, 0.5, 0)\n"
                        "addAbility(s, 'DefenseFieldAbility', 1, 0, 500, 100, 0, 3, 0.5, 100, 'fx')");
    abilityOrdersInstall();
  }
  void TearDown() override {
    // Undoes SetUp in reverse, so the orders are uninstalled while the base fixture is still up.
    abilityOrdersUninstall();
    OrdersTest::TearDown();
  }
  // True only if every ship pings, so false does not mean that none does. An empty squadron would
  // count as pinging.
  static bool Pinging(const Squadron* squadron) {
    for (Sob* ship : squadron->getShips())
      if (!SensorPingManager::of(ship->getShipPtr())->isPinging()) return false;
    return true;
  }
};

TEST_F(AbilityOrders, APingNeedsTheLeadShipsCostAndPaysItOncePerSquadron) {
  Squadron* a = At("Pinger", vector3::zero);
  Squadron* b = At("Pinger", vector3(500, 0, 0));
  Player* owner = a->getFirstShip()->getPlayerOwner();
  ASSERT_NE(owner, nullptr);
  const Player::RU cost = Player::RU::fromFloat(a->getFirstShip()->getSensorPingCost());
  // A cost of zero would let the charge checks below pass without proving anything, and would make
  // the balance of cost minus one negative.
  ASSERT_GT(cost.raw, 0);
  // One raw fixed-point unit short is the smallest possible shortfall, which pins the limit
  // exactly.
  owner->setNumResourceUnits(Player::RU::fromRaw(cost.raw - 1));
  SensorPingOrder(0, SquadronIDList{a->getID()}).Execute();
  EXPECT_FALSE(Pinging(a));
  owner->setNumResourceUnits(Player::RU::fromInt(100));
  SensorPingOrder(0, SquadronIDList{a->getID(), b->getID()}).Execute();
  EXPECT_TRUE(Pinging(a));
  EXPECT_TRUE(Pinging(b));
  // One order for two squadrons of two ships takes twice the cost, not four times.
  EXPECT_EQ(owner->getNumResourceUnitsFixedPoint().raw, Player::RU::fromInt(100).raw - 2 * cost.raw);
  // A ship already pinging cannot ping: the squadron is not pinged again nor charged.
  SensorPingOrder(0, SquadronIDList{a->getID()}).Execute();
  EXPECT_EQ(owner->getNumResourceUnitsFixedPoint().raw, Player::RU::fromInt(100).raw - 2 * cost.raw);
}

TEST_F(AbilityOrders, CloakAndFieldOrdersSwitchEveryShipOfTheOwnersSquadrons) {
  Squadron* mine = At("Shade", vector3::zero);
  // Placed with 1, unlike mine, so the orders, issued with 0, must skip this squadron although its
  // ID is in their list.
  Squadron* theirs = At("Shade", vector3(500, 0, 0), 1);
  const SquadronIDList both{mine->getID(), theirs->getID()};
  CloakOrder(0, both, true).Execute();
  DefenseFieldOrder(0, both, true).Execute();
  // No game step runs between an order and its checks, so the managers must report the new state
  // as soon as Execute returns.
  for (Sob* ship : mine->getShips()) {
    EXPECT_TRUE(CloakManager::of(ship->getShipPtr())->cloakingActive());
    EXPECT_TRUE(DefenseFieldManager::of(ship->getShipPtr())->fieldActive());
  }
  for (Sob* ship : theirs->getShips()) EXPECT_FALSE(CloakManager::of(ship->getShipPtr())->cloakingActive());
  CloakOrder(0, both, false).Execute();
  DefenseFieldOrder(0, both, false).Execute();
  for (Sob* ship : mine->getShips()) {
    EXPECT_FALSE(CloakManager::of(ship->getShipPtr())->cloakingActive());
    EXPECT_FALSE(DefenseFieldManager::of(ship->getShipPtr())->fieldActive());
  }
}

}  // namespace
}  // namespace squadtest
