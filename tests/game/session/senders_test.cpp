// The order senders: the order each builds, the playback test, the living-object filter and
// the checks that keep an order from being sent.

#include "game/session/senders.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fake_recorder.h"
#include "game/players/player.h"
#include "game/session/order.h"
#include "game/squadrons/squadronlist.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"
#include "game/world/universe.h"
#include "running_match.h"

namespace vr2test {
namespace {

// Catches the orders that the senders produce and checks their type, their contents or their
// absence. The fixture starts a match and installs a sink that moves orders into this list; a test
// then calls a sender and inspects what arrived, clearing the list before the next call it wants
// to judge alone. Rows() supplies a table of senders that two tests run through, one with a
// playback on and one with dead objects in the selection. The list owns its orders, so a reference
// taken from it ends with the next clear.
std::vector<std::unique_ptr<Order>> g_sent;

class Senders : public RunningMatch {
 protected:
  void SetUp() override {
    RunningMatch::SetUp();
    Start();
    // The list is global and outlives a test, so it is emptied here, and the sink goes in only
    // after Start so that nothing sent while starting is counted.
    g_sent.clear();
    SendersSetSink([](std::unique_ptr<Order> order) { g_sent.push_back(std::move(order)); });
  }
  void TearDown() override {
    // The sink is taken out before the base tear-down exits the match, so that ending it cannot
    // add to the list.
    SendersSetSink(nullptr);
    g_sent.clear();
    RunningMatch::TearDown();
  }
  Sob* Ob(int i) const { return Obj(i).getSobPtr(); }
  // The world's objects i..., in order.
  Selection Objects(std::initializer_list<int> indices) const {
    // Entries go in without a search for an earlier one, so a selection such as {1, 0, 2, 0} keeps
    // its repeated member.
    Selection out(UntrackedMask);
    for (int i : indices) out.push_back_no_find(Ob(i));
    return out;
  }
  // Returns the one captured order as a T. A wrong count is only noted as a failure, but an empty
  // list or another class throws, because there is no order a reference could be bound to.
  template <class T>
  const T& Only() const {
    EXPECT_EQ(g_sent.size(), 1u);
    const T* order = g_sent.empty() ? nullptr : dynamic_cast<const T*>(g_sent.front().get());
    if (order == nullptr) throw std::runtime_error("no order of the expected class");
    return *order;
  }
};

// Order and duplicates are kept, so comparing the result with a vector checks both.
std::vector<uint32_t> Ids(const SobIDList& objects) {
  std::vector<uint32_t> ids;
  for (const SobID& id : objects) ids.push_back(id.getID());
  return ids;
}

// The selection is passed when the row is sent, so one table serves living, mixed and dead
// objects. Senders that take no selection ignore it.
struct Row {
  const char* name;
  OrderType type;
  std::function<void(const Selection& objects)> send;
};

// Every sender that sends with the match's plain world (squadrons none, objects living).
std::vector<Row> Rows() {
  // The lambdas run after Rows has returned, so they capture these locals by value. An empty
  // squadron list does not keep any of these senders from sending.
  const SquadronList none;
  const vector3 p(1, 2, 3);
  const SobID obj;
  return {
      {"move", OT_Move, [=](const Selection&) { sendMoveOrder(none, p, p, 1, false, true); }},
      {"attack", OT_Attack, [=](const Selection& o) { sendAttackOrder(none, o, false, 1, true); }},
      {"dock", OT_Dock, [=](const Selection&) { sendDockOrder(none, obj, 1, true); }},
      {"resource", OT_Resource, [=](const Selection& o) { sendResourceOrder(none, o, 1, true); }},
      {"waypoint", OT_WaypointMove, [=](const Selection&) { sendMoveWaypointOrder(none, p, {p, p}, 1, true, 1, false, true); }},
      {"auto launch", OT_ToggleAutoLaunch, [=](const Selection&) { sendToggleAutoLaunchOrder(obj, 1); }},
      {"parade", OT_Parade, [=](const Selection&) { sendParadeOrder(none, obj, 1, true); }},
      {"alliance", OT_Alliance, [=](const Selection&) { sendAlliance(AOA_Form, 1, 2); }},
      {"transfer", OT_AllianceTransfer, [=](const Selection&) { sendAllianceTransfer(1, 2, 50, nullptr); }},
      {"research", OT_Research, [=](const Selection&) { sendResearchOrder(4, 1); }},
      {"halt", OT_Halt, [=](const Selection&) { sendHaltOrder(none, 1, true); }},
      {"cancel research", OT_CancelResearch, [=](const Selection&) { sendCancelResearchOrder(4, 1); }},
      {"pause research", OT_PauseResearch, [=](const Selection&) { sendPauseResearchOrder(1); }},
      {"research to top", OT_MoveToTopOfResearchQueue, [=](const Selection&) { sendMoveToTopOfResearchQueue(1, 4); }},
      {"strike group", OT_FormStrikeGroup, [=](const Selection&) { sendFormStrikeGroup(none, 2, 1); }},
      {"tactics", OT_SetTactics, [=](const Selection&) { sendSetTactics(none, 1, 1); }},
      {"guard", OT_Guard, [=](const Selection& o) { sendGuardOrder(none, o, 1, true); }},
      {"capture", OT_Capture, [=](const Selection&) { sendCaptureOrder(none, obj, 1, true); }},
      {"hyperspace", OT_Hyperspace, [=](const Selection&) { sendHyperspaceOrder(none, p, p, false, 1, true); }},
      {"scuttle", OT_Scuttle, [=](const Selection& o) { sendOrderScuttle(o, 1); }},
      {"move to object", OT_MoveToSob, [=](const Selection&) { sendMoveToSobOrder(none, obj, p, p, 1, true); }},
      {"gate", OT_FormHyperspaceGate, [=](const Selection&) { sendFormHyperspaceGateOrder(none, obj, 1); }},
      {"via gate", OT_HyperspaceViaGate, [=](const Selection&) { sendHyperspaceViaGateOrder(none, obj, 1); }},
      {"ping", OT_SensorPing, [=](const Selection&) { sendSensorPingOrder(none, 1); }},
      {"repair", OT_Repair, [=](const Selection& o) { sendRepairOrder(none, o, 1, true); }},
      {"cloak", OT_Cloak, [=](const Selection&) { sendCloakOrder(none, true, 1); }},
      {"retire", OT_Retire, [=](const Selection&) { sendRetireOrder(none, 1); }},
      {"rally at object", OT_SetRallyPoint, [=](const Selection&) { sendSetRallyPointOrder(none, 1, obj); }},
      {"rally at point", OT_SetRallyPoint, [=](const Selection&) { sendSetRallyPointOrder(none, 1, p); }},
      {"mines", OT_LayMines, [=](const Selection&) { sendLayMinesOrder(none, p, p, p, 1); }},
      {"field", OT_DefenseField, [=](const Selection&) { sendDefenseFieldOrder(none, true, 1); }},
      {"retire subsystems", OT_RetireSubSystems, [=](const Selection& o) { sendRetireSubSystemsOrder(o, 1); }},
      {"salvage", OT_Salvage, [=](const Selection&) { sendSalvageOrder(none, obj, 1, true); }},
      {"leave strike group", OT_LeaveStrikeGroup, [=](const Selection&) { sendLeaveStrikeGroup(none, 1); }},
      {"path to target", OT_TempWaypointMove, [=](const Selection&) { sendMoveWaypointOrder(none, {p}, obj, 1, true); }},
      {"surrender", OT_Surrender, [=](const Selection&) { sendSurrenderOrder(); }},
      {"chat", OT_Chat, [=](const Selection&) { sendChatOrder(GameMsg_Chat{1, 255, 3, U"hi"}); }},
      {"pause", OT_Pause, [=](const Selection&) { sendPauseUniverse(true, 1); }},
      {"unpause", OT_Unpause, [=](const Selection&) { sendPauseUniverse(false, 1); }},
      {"drop", OT_DropPlayer, [=](const Selection&) { sendDropPlayer(9); }},
  };
}

TEST_F(Senders, EachSendsItsOrderAndDuringPlaybackOnlySurrenderAndDropSend) {
  const Selection objects = Objects({0, 1});
  for (const Row& row : Rows()) {
    g_sent.clear();
    row.send(objects);
    // Has to be an ASSERT, since the next line reads the front of the list.
    ASSERT_EQ(g_sent.size(), 1u) << row.name;
    EXPECT_EQ(g_sent.front()->getType(), row.type) << row.name;
  }
  // From here on the senders find a playback running, so the loop that expects every row to send
  // must come before this object.
  FakeRecorder playback(false, true);
  // Surrender is sent for the playback's viewer and needs a living player among the six. Without a
  // valid one its order would be missing for a different reason.
  playback.m_localPlayer = 0;
  for (const Row& row : Rows()) {
    g_sent.clear();
    row.send(objects);
    const bool sends = row.type == OT_Surrender || row.type == OT_DropPlayer;
    EXPECT_EQ(g_sent.size(), sends ? 1u : 0u) << row.name;
  }
}

TEST_F(Senders, OrdersOnObjectsCarryTheLivingOnesAndMostSendNothingWithoutAny) {
  // Object 1 stays dead for the rest of the test, while 0 and 2 are killed and revived around the
  // calls that need them dead.
  Ob(1)->setDead(true);
  const Selection mixed = Objects({1, 0, 2, 0});
  Ob(0)->setDead(true);
  Ob(2)->setDead(true);
  const Selection dead = Objects({0, 1, 2});
  Ob(0)->setDead(false);
  Ob(2)->setDead(false);
  for (const Row& row : Rows()) {
    const bool onObjects = row.type == OT_Attack || row.type == OT_Guard || row.type == OT_Repair ||
                           row.type == OT_Scuttle || row.type == OT_RetireSubSystems || row.type == OT_Resource;
    if (!onObjects) continue;
    // Dead members drop out; a living one listed twice stays twice, in order.
    g_sent.clear();
    row.send(mixed);
    ASSERT_EQ(g_sent.size(), 1u) << row.name;
    // The two base classes keep their objects under different names, getTargets and getObjects.
    // Whichever cast succeeds supplies the list.
    const auto* sel = dynamic_cast<const SquadronList2SelectionBase*>(g_sent.front().get());
    const auto* set = dynamic_cast<const SelectionOrderBase*>(g_sent.front().get());
    const SobIDList& carried = sel != nullptr ? sel->getTargets() : set->getObjects();
    // From {1, 0, 2, 0} the dead 1 drops out and 0, 2, 0 remain.
    EXPECT_EQ(Ids(carried), (std::vector<uint32_t>{Obj(0).getID(), Obj(2).getID(), Obj(0).getID()})) << row.name;
    // With every object dead only the resource order goes, with an empty set.
    Ob(0)->setDead(true);
    Ob(2)->setDead(true);
    g_sent.clear();
    row.send(dead);
    // Revived straight after the call, because the next row sends the mixed selection and expects
    // 0 and 2 to be living.
    Ob(0)->setDead(false);
    Ob(2)->setDead(false);
    if (row.type == OT_Resource) {
      ASSERT_EQ(g_sent.size(), 1u) << row.name;
      EXPECT_TRUE(static_cast<const ResourceOrder&>(*g_sent.front()).getTargets().empty());
    } else {
      EXPECT_TRUE(g_sent.empty()) << row.name;
    }
  }
}

TEST_F(Senders, SurrenderNeedsALocalPlayerStillAlive) {
  // Player 0 is the local player of the match, so with him dead there is nobody to surrender.
  universe->getPlayer(0)->KillPlayer();
  sendSurrenderOrder();
  EXPECT_TRUE(g_sent.empty());
  // A playback whose viewer lies outside the six players.
  FakeRecorder playback(false, true);
  // These are the values just outside the valid range of 0 to 5, one on either side.
  for (int local : {-1, 6}) {
    playback.m_localPlayer = local;
    sendSurrenderOrder();
  }
  EXPECT_TRUE(g_sent.empty());
  // Player 0 is still dead here, so an order for player 1 shows that a playback's viewer is used
  // in place of the match's own player.
  playback.m_localPlayer = 1;
  sendSurrenderOrder();
  EXPECT_EQ(Only<SurrenderOrder>().getPlayer(), 1);
}

TEST_F(Senders, TheirArgumentsFillTheOrder) {
  // The world's frame is moved away from zero so that the frame stored in the unpause order can be
  // told from a default value.
  for (int i = 0; i < 1200; ++i) universe->incrementFrameCount();
  sendPauseUniverse(false, 2);
  EXPECT_EQ(Only<UnpauseOrder>().m_frame, 1200u);
  EXPECT_EQ(Only<UnpauseOrder>().getPlayer(), 2);
  g_sent.clear();
  // A null squadron list becomes an empty one in the order, and a negative amount is passed on
  // unchanged.
  sendAllianceTransfer(1, 2, -5, nullptr);
  EXPECT_TRUE(Only<AllianceTransferOrder>().m_squadrons.empty());
  EXPECT_EQ(Only<AllianceTransferOrder>().m_amount, -5);
  g_sent.clear();
  // The overload taking a point leaves the target at ID 0, and the one taking an object, below,
  // leaves the point at the origin. An order therefore carries just one of the two.
  sendSetRallyPointOrder(SquadronList(), 1, vector3(4, 5, 6));
  EXPECT_EQ(Only<SetRallyPointOrder>().getTarget().getID(), 0u);
  EXPECT_EQ(Only<SetRallyPointOrder>().m_point, vector3(4, 5, 6));
  g_sent.clear();
  sendSetRallyPointOrder(SquadronList(), 1, Obj(1));
  EXPECT_EQ(Only<SetRallyPointOrder>().getTarget().getID(), Obj(1).getID());
  EXPECT_EQ(Only<SetRallyPointOrder>().m_point, vector3(0, 0, 0));
  g_sent.clear();
  // The two flags are given opposite values so that swapping attack-move and split on the way into
  // the order would be noticed.
  sendMoveOrder(SquadronList(), vector3(1, 0, 0), vector3(0, 0, 0), 3, true, false);
  EXPECT_TRUE(Only<MoveOrder>().m_attackMove);
  EXPECT_FALSE(Only<MoveOrder>().getSplit());
  g_sent.clear();
  // The order's player comes from the first field of the message, here 2, as no separate player is
  // passed.
  sendChatOrder(GameMsg_Chat{2, 0, 1, U"psst"});
  EXPECT_EQ(Only<ChatOrder>().getPlayer(), 2);
  EXPECT_EQ(Only<ChatOrder>().m_message.text, U"psst");
  g_sent.clear();
  // 77 is a network ID and not a player slot, and the order's own player stays 0.
  sendDropPlayer(77);
  EXPECT_EQ(Only<DropPlayerOrder>().m_networkID, 77u);
  EXPECT_EQ(Only<DropPlayerOrder>().getPlayer(), 0);
}

// The queue orders act on a production ship's queue: without one (the world's plain objects)
// nothing is sent while the match keeps its interface copy.
TEST_F(Senders, QueueOrdersWithoutAProductionShipSendNothing) {
  // Makes sure the interface copy exists, so that the empty list below is owed to the missing
  // production ship and not to a missing copy.
  ASSERT_NE(GameObj::Instance()->getUIProxy(), nullptr);
  sendBuildOrder(Obj(0), 0, 5, SobID());
  sendCancelBuildOrder(Obj(0), 0, 5);
  sendPauseQueueOrder(Obj(0), 0, 0);
  sendMoveToTopOfBuildQueue(Obj(0), 0, 5);
  // The list is checked once after all five calls, so an order from any of them would fail the
  // test.
  sendLaunchOrder(SquadronList(), Obj(0), 0, true, true);
  EXPECT_TRUE(g_sent.empty());
}

}  // namespace
}  // namespace vr2test
