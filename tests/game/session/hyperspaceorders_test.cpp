// The hyperspace orders: jumps to the slots of a destination formation, off-map jumps, gate
// pairs, jumps through gates and de-spawning, and what a peer's order may name.

#include <gtest/gtest.h>

#include <vector>

#include "game/commands/despawncommand.h"
#include "game/commands/formhyperspacegatecommand.h"
#include "game/commands/hyperspacecommand.h"
#include "game/session/order.h"
#include "game/ships/upcalls.h"
#include "game/world/sob/volume.h"
#include "tests/game/session/orders_fixture.h"

namespace squadtest {
namespace {

// Fixture that lets squadrons accept the orders tested here, so that a missing command points to
// the order's own checks and not to the ships' rules.
class HyperspaceOrders : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    // The squadrons may take every hyperspace order here.
    ShipsUpCalls ships = shipsUpCalls();
    // The copy taken above keeps the other up-calls; only this rule is replaced. An order number
    // not listed gets a default-constructed rule.
    ships.orderRule = [](int32_t order) {
      switch (order) {
        case 6:   // idle
        case 24:  // hyperspace
        case 27:  // form a gate
        case 28:  // through a gate
        case 32:  // off the map
        case 35:  // de-spawn
          return Ship::OrderRule{Ship::OrderRule::Always, 0};
        default:
          return Ship::OrderRule{};
      }
    };
    setShipsUpCalls(ships);
  }
  template <class T>
  static T* Active(const Squadron* squadron) {
    // Null both when the squadron has no command and when its command is of another type, so one
    // call serves the positive and the negative checks.
    return dynamic_cast<T*>(squadron->getActiveCommand());
  }
};

TEST_F(HyperspaceOrders, EachSquadronJumpsToItsOwnSlotAndAnOffMapOrderIgnoresItsPoints) {
  Squadron* left = At("Wing", vector3(-500.0f, 0.0f, 0.0f));
  Squadron* right = At("Wing", vector3(500.0f, 0.0f, 0.0f));
  // Belongs to player 1. The order below is given by player 0 and names it, but it must receive no
  // command.
  Squadron* theirs = At("Wing", vector3(0.0f, 0.0f, 500.0f), 1);
  const vector3 to(0.0f, 0.0f, 8000.0f);
  HyperspaceOrder(0, SquadronIDList{left->getID(), right->getID(), theirs->getID()}, to, vector3::zero, false).Execute();
  auto* a = Active<HyperSpaceCommand>(left);
  auto* b = Active<HyperSpaceCommand>(right);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Active<HyperSpaceCommand>(theirs), nullptr);
  // Both squadrons aim near the same point, but each gets its own slot: the destinations differ,
  // and both lie within 1000 units of the ordered point.
  EXPECT_NE(a->getDestinationDtrm(), b->getDestinationDtrm());
  for (const HyperSpaceCommand* jump : {a, b}) {
    EXPECT_FALSE(jump->isOffMap());
    EXPECT_LT((jump->getDestinationDtrm() - to).length(), 1000.0f);
    // Both face along +Z, which is also the direction from the midpoint of the two squadrons to
    // the destination.
    EXPECT_EQ(jump->getForward(), vector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(jump->getCommandOrigin(), Command::CO_Player);
  }
  Squadron* leaving = At("Wing", vector3(3000.0f, 0.0f, 0.0f));
  HyperspaceOrder(0, SquadronIDList{leaving->getID()}, to, vector3::zero, true).Execute();
  auto* away = Active<HyperSpaceCommand>(leaving);
  ASSERT_NE(away, nullptr);
  EXPECT_TRUE(away->isOffMap());
  // The order carries the same point as the first one, but the command ends up with a zero
  // destination. Its origin also differs: CO_Game, where an ordinary jump has CO_Player.
  EXPECT_EQ(away->getDestinationDtrm(), vector3::zero);
  EXPECT_EQ(away->getCommandOrigin(), Command::CO_Game);
}

TEST_F(HyperspaceOrders, AGateOrderPairsTheFirstSquadronWithThePartnerShipsSquadronOnlyForAShip) {
  Squadron* first = At("Scout", vector3::zero);
  Squadron* partner = At("Scout", vector3(9000.0f, 0.0f, 0.0f));
  // An object in the universe with a valid identifier that is not a ship, so the refusal below
  // concerns its type and not a failed lookup.
  auto* volume = new Sphere("Field", vector3(0.0f, 0.0f, 0.0f), 50.0f, false);
  universe->addAwakeSob(volume);
  // A partner that is not a ship, or an empty list, does nothing.
  FormHyperspaceGateOrder(0, SquadronIDList{first->getID()}, volume->getSobID()).Execute();
  FormHyperspaceGateOrder(0, SquadronIDList{}, partner->getFirstShip()->getSobID()).Execute();
  EXPECT_EQ(Active<FormHyperspaceGateCommand>(first), nullptr);
  EXPECT_EQ(Active<FormHyperspaceGateCommand>(partner), nullptr);
  // The order lists only one squadron and finds the other through the partner's ship. Both get a
  // gate command, each naming the other as its target.
  FormHyperspaceGateOrder(0, SquadronIDList{first->getID()}, partner->getFirstShip()->getSobID()).Execute();
  ASSERT_NE(Active<FormHyperspaceGateCommand>(first), nullptr);
  ASSERT_NE(Active<FormHyperspaceGateCommand>(partner), nullptr);
  EXPECT_EQ(Active<FormHyperspaceGateCommand>(first)->getTargetGate(), partner);
  EXPECT_EQ(Active<FormHyperspaceGateCommand>(partner)->getTargetGate(), first);
  // A jump through a gate naming no ship is skipped; naming a ship reaches the builder.
  Squadron* user = At("Wing", vector3(0.0f, 0.0f, 3000.0f));
  HyperspaceViaGateOrder(0, SquadronIDList{user->getID()}, volume->getSobID()).Execute();
  EXPECT_EQ(Active<HyperSpaceViaGateCommand>(user), nullptr);
  HyperspaceViaGateOrder(0, SquadronIDList{user->getID()}, first->getFirstShip()->getSobID()).Execute();
  ASSERT_NE(Active<HyperSpaceViaGateCommand>(user), nullptr);
  // The command keeps the gate as the identifier of the named ship, so identifiers are compared
  // and not squadrons.
  EXPECT_EQ(Active<HyperSpaceViaGateCommand>(user)->getGateTarget().getID(), first->getFirstShip()->getSobID().getID());
}

TEST_F(HyperspaceOrders, ADespawnOrderLeavesStrikeGroupsEvenWithoutTheSplitFlag) {
  Squadron* squadron = At("Wing", vector3::zero);
  StrikeGroup* group = NewGroup({squadron, At("Wing", vector3(300.0f, 0.0f, 0.0f))});
  // Confirms the membership first; otherwise the null check at the end would pass for a squadron
  // that never joined a group.
  ASSERT_EQ(squadron->getStrikeGroup(), group);
  // The last argument is the split flag. Although it is false, the squadron receives its command
  // and is taken out of the group.
  DeSpawnOrder(0, SquadronIDList{squadron->getID()}, false).Execute();
  EXPECT_NE(Active<DeSpawnCommand>(squadron), nullptr);
  EXPECT_EQ(squadron->getStrikeGroup(), nullptr);
}

}  // namespace
}  // namespace squadtest
