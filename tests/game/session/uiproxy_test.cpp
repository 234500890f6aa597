// The local player's order feedback: what a sent order queues on its squadrons, and that its
// execution removes exactly what it queued.

#include "game/session/uiproxy.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/session/gameobj.h"
#include "game/session/moveorders.h"
#include "game/session/order.h"
#include "game/session/senders.h"
#include "game/session/upcalls.h"
#include "game/ships/resource.h"
#include "game/squadrons/orderfeedbackinfo.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"
#include "game/world/sob/selection.h"
#include "tests/game/session/one_player_match.h"
#include "tests/game/session/orders_fixture.h"
#include "tests/game/world/static_creators.h"

namespace squadtest {
namespace {

// Each test runs in a started one-player game. SetUp has UIProxy fill the session up calls and
// installs them before StartGame; the tests then send orders or call the proxy directly, and read
// the outcome from each squadron's pending feedback.
class Feedback : public vr2test::OnePlayerMatch<OrdersFixture<FlyingSquadronTest>> {
 protected:
  void SetUp() override {
    OnePlayerMatch::SetUp();
    SessionUpCalls session;
    UIProxy::fillSessionUpCalls(session);
    setSessionUpCalls(session);
    ASSERT_TRUE(GameObj::StartGame());
    m_game = GameObj::Instance();
    ASSERT_NE(m_game->getUIProxy(), nullptr);
  }
  void TearDown() override {
    // An empty table takes the proxy's slots out before the base fixture takes the match down, so
    // nothing called during that teardown still goes to the proxy.
    setSessionUpCalls(SessionUpCalls{});
    OnePlayerMatch::TearDown();
  }
  static SquadronList List(std::initializer_list<Squadron*> squadrons) {
    SquadronList list;
    for (Squadron* squadron : squadrons) list.push_back(squadron);
    return list;
  }
  GameObj* m_game = nullptr;
};

TEST_F(Feedback, TheKindsOfTheOrderTypes) {
  struct Case {
    OrderType type;
    uint32_t kind;
  };
  // The table is indexed by the order type itself. The kinds are written out as numbers, so an
  // entry that slips to a neighbouring index fails here.
  for (const Case& c : {Case{OT_Move, 1}, Case{OT_Launch, 6}, Case{OT_Parade, 8}, Case{OT_HyperspaceOffMap, 11},
                        Case{OT_Retire, 16}, Case{OT_AttackMove, 20}, Case{OT_TempWaypointMove, 7}, Case{OT_Build, 0},
                        Case{OT_DropPlayer, 0}})
    EXPECT_EQ(UIProxy::orderMapToPrimaryCommand[c.type], c.kind) << int(c.type);
}

TEST_F(Feedback, AnAttackMoveShowsBothSquadronsDestinationsUntilItRuns) {
  Squadron* a = At("Scout", vector3(-500, 0, 0));
  Squadron* b = At("Scout", vector3(500, 0, 0));
  // This order is never sent. It has the same squadrons and points as the sendMoveOrder call
  // below, so its GenerateDestinations yields the slots that the feedback entries must show.
  const MoveOrder order(0, SquadronIDList{a->getID(), b->getID()}, vector3(0, 0, 2000), vector3::zero, true);
  vector3 heading;
  std::vector<SquadInfo> slots;
  order.GenerateDestinations(heading, slots);
  ASSERT_EQ(slots.size(), 2u);
  sendMoveOrder(List({a, b}), vector3(0, 0, 2000), vector3::zero, 0, true, true);
  for (const SquadInfo& slot : slots) {
    ASSERT_EQ(slot.squadron->pendingFeedback().size(), 1u);
    const OrderFeedbackInfo& info = slot.squadron->pendingFeedback().front();
    EXPECT_EQ(info.m_kind, 20u);
    EXPECT_EQ(info.m_squadron, slot.squadron);
    EXPECT_EQ(info.m_target.getPosition(), slot.destination);
  }
  // One update period is enough for the sent order to run, and running it must take both entries
  // away again.
  m_game->taskFunction(UniverseUpdatePeriod);
  EXPECT_FALSE(a->hasPendingFeedback());
  EXPECT_FALSE(b->hasPendingFeedback());
}

TEST_F(Feedback, OrdersThatShowNothing) {
  Squadron* mine = At("Scout", vector3::zero);
  Squadron* theirs = At("Scout", vector3(0, 0, 500), 1);
  // Nothing to dock with; a halt has no feedback; another player's orders are never shown.
  sendDockOrder(List({mine}), SobID(), 0, true);
  sendHaltOrder(List({mine}), 0, true);
  sendMoveOrder(List({theirs}), vector3(0, 0, 900), vector3::zero, 1, false, true);
  EXPECT_FALSE(mine->hasPendingFeedback());
  EXPECT_FALSE(theirs->hasPendingFeedback());
}

// A harvest without a target shows the resource the squadron's collector would choose: the
// nearest, though the farther one is older.
TEST_F(Feedback, AResourceOrderWithoutATargetShowsTheBestResource) {
  ASSERT_TRUE(resourceInstall());
  // Both static creators are set before the rock is defined and spawned, and are set back to null
  // at the end because they outlive the test body.
  vr2test::setStaticCreate(SobType::Asteroid, &AsteroidStaticCreate);
  vr2test::setStaticCreate(SobType::Salvage, &SalvageStaticCreate);
  Define(SobType::Asteroid, "Rock", "resource", "r = StartAsteroidConfig()\nr.resourceValue = 1000\n");
  // The farther rock is spawned first, at 6000 against 700, so a choice by creation order would
  // give the wrong ID below.
  Resource* far = SpawnAsteroidRandomRotationSpeed("Rock", vector3(0, 0, 6000), vector3::zero, matrix3::ident, 100, false);
  Resource* near = SpawnAsteroidRandomRotationSpeed("Rock", vector3(0, 0, 700), vector3::zero, matrix3::ident, 100, false);
  ASSERT_NE(far, nullptr);
  ASSERT_NE(near, nullptr);
  Squadron* squadron = At("Scout", vector3::zero);
  // The empty selection is what makes this an order without a target; the proxy then has to find a
  // resource for the squadron itself.
  sendResourceOrder(List({squadron}), Selection(UntrackedMask), 0, true);
  ASSERT_EQ(squadron->pendingFeedback().size(), 1u);
  EXPECT_EQ(squadron->pendingFeedback().front().m_kind, UIProxy::orderMapToPrimaryCommand[OT_Resource]);
  EXPECT_EQ(squadron->pendingFeedback().front().m_target.getSobID().getID(), near->getSobID().getID());
  resourceUninstall();
  vr2test::setStaticCreate(SobType::Asteroid, nullptr);
  vr2test::setStaticCreate(SobType::Salvage, nullptr);
}

// An order that queued nothing on a squadron leaves the entries of other orders alone when it
// runs.
TEST_F(Feedback, AnOrderRunningRemovesOnlyWhatItQueued) {
  Squadron* squadron = At("Scout", vector3::zero);
  UIProxy& proxy = *m_game->getUIProxy();
  const MoveOrder move(0, SquadronIDList{squadron->getID()}, vector3(0, 0, 900), vector3::zero, false);
  const DockOrder dock(0, SquadronIDList{squadron->getID()}, SobID());
  // The move queues one entry. The dock order names no target and queues none, so the count is 1
  // after both sends, and receiving the dock order must not take the move's entry.
  proxy.OnOrderSend(move);
  proxy.OnOrderSend(dock);
  ASSERT_EQ(squadron->pendingFeedback().size(), 1u);
  proxy.OnOrderReceived(dock);
  EXPECT_EQ(squadron->pendingFeedback().size(), 1u);
  proxy.OnOrderReceived(move);
  EXPECT_FALSE(squadron->hasPendingFeedback());
  // An order that was never sent from here removes nothing.
  proxy.OnOrderSend(move);
  // Same squadron and same kind of order, but a separate object that goes to z 901 instead of 900.
  // Removing by squadron and kind alone would wrongly take the entry of the move sent just before.
  proxy.OnOrderReceived(MoveOrder(0, SquadronIDList{squadron->getID()}, vector3(0, 0, 901), vector3::zero, false));
  EXPECT_EQ(squadron->pendingFeedback().size(), 1u);
}

}  // namespace
}  // namespace squadtest
