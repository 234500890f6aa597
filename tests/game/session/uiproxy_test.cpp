// The local player's order feedback: what a sent order queues on its squadrons, and that its
// execution removes exactly what it queued.

#include "game/session/uiproxy.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/session/gameobj.h"
#include "game/session/moveorders.h"
#include "game/session/order.h"
#include "game/session/upcalls.h"
#include "game/squadrons/orderfeedbackinfo.h"
#include "game/squadrons/squadron.h"
#include "tests/game/session/one_player_match.h"
#include "tests/game/session/orders_fixture.h"

namespace squadtest {
namespace {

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
    setSessionUpCalls(SessionUpCalls{});
    OnePlayerMatch::TearDown();
  }
  GameObj* m_game = nullptr;
};

TEST_F(Feedback, TheKindsOfTheOrderTypes) {
  struct Case {
    OrderType type;
    uint32_t kind;
  };
  for (const Case& c : {Case{OT_Move, 1}, Case{OT_Launch, 6}, Case{OT_Parade, 8}, Case{OT_HyperspaceOffMap, 11},
                        Case{OT_Retire, 16}, Case{OT_AttackMove, 20}, Case{OT_TempWaypointMove, 7}, Case{OT_Build, 0},
                        Case{OT_DropPlayer, 0}})
    EXPECT_EQ(UIProxy::orderMapToPrimaryCommand[c.type], c.kind) << int(c.type);
}

TEST_F(Feedback, AnAttackMoveShowsBothSquadronsDestinationsUntilItRuns) {
  Squadron* a = At("Scout", vector3(-500, 0, 0));
  Squadron* b = At("Scout", vector3(500, 0, 0));
  auto order = std::make_unique<MoveOrder>(0, SquadronIDList{a->getID(), b->getID()}, vector3(0, 0, 2000), vector3::zero, true);
  vector3 heading;
  std::vector<SquadInfo> slots;
  order->GenerateDestinations(heading, slots);
  ASSERT_EQ(slots.size(), 2u);
  m_game->SendOrder(std::move(order));
  for (const SquadInfo& slot : slots) {
    ASSERT_EQ(slot.squadron->pendingFeedback().size(), 1u);
    const OrderFeedbackInfo& info = slot.squadron->pendingFeedback().front();
    EXPECT_EQ(info.m_kind, 20u);
    EXPECT_EQ(info.m_squadron, slot.squadron);
    EXPECT_EQ(info.m_target.getPosition(), slot.destination);
  }
  m_game->taskFunction(UniverseUpdatePeriod);
  EXPECT_FALSE(a->hasPendingFeedback());
  EXPECT_FALSE(b->hasPendingFeedback());
}

TEST_F(Feedback, OrdersThatShowNothing) {
  Squadron* mine = At("Scout", vector3::zero);
  Squadron* theirs = At("Scout", vector3(0, 0, 500), 1);
  // Nothing to dock with; a halt has no feedback; another player's orders are never shown.
  m_game->SendOrder(std::make_unique<DockOrder>(0, SquadronIDList{mine->getID()}, SobID()));
  m_game->SendOrder(std::make_unique<HaltOrder>(0, SquadronIDList{mine->getID()}));
  m_game->SendOrder(std::make_unique<MoveOrder>(1, SquadronIDList{theirs->getID()}, vector3(0, 0, 900), vector3::zero, false));
  EXPECT_FALSE(mine->hasPendingFeedback());
  EXPECT_FALSE(theirs->hasPendingFeedback());
}

// An order that queued nothing on a squadron leaves the entries of other orders alone when it
// runs.
TEST_F(Feedback, AnOrderRunningRemovesOnlyWhatItQueued) {
  Squadron* squadron = At("Scout", vector3::zero);
  UIProxy& proxy = *m_game->getUIProxy();
  const MoveOrder move(0, SquadronIDList{squadron->getID()}, vector3(0, 0, 900), vector3::zero, false);
  const DockOrder dock(0, SquadronIDList{squadron->getID()}, SobID());
  proxy.OnOrderSend(move);
  proxy.OnOrderSend(dock);
  ASSERT_EQ(squadron->pendingFeedback().size(), 1u);
  proxy.OnOrderReceived(dock);
  EXPECT_EQ(squadron->pendingFeedback().size(), 1u);
  proxy.OnOrderReceived(move);
  EXPECT_FALSE(squadron->hasPendingFeedback());
  // An order that was never sent from here removes nothing.
  proxy.OnOrderSend(move);
  proxy.OnOrderReceived(MoveOrder(0, SquadronIDList{squadron->getID()}, vector3(0, 0, 901), vector3::zero, false));
  EXPECT_EQ(squadron->pendingFeedback().size(), 1u);
}

}  // namespace
}  // namespace squadtest
