/*
 * Turns the local player's commands into order objects and hands them to the running match. A
 * typical sender returns at once during playback, reduces squadrons and objects to IDs, may apply
 * an interface-only effect so the screen reacts immediately, and passes the order to send. The
 * real change comes later, when the order's handler runs; ownership of ships and subsystems is
 * checked there and not here. Surrender and drop-player orders skip the playback test.
 */
#include "game/session/senders.h"

#include <memory>
#include <utility>

#include "app/gamesettings.h"
#include "game/players/buildqueue.h"
#include "game/players/player.h"
#include "game/players/research.h"
#include "game/session/gameobj.h"
#include "game/session/recorder.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/ship.h"
#include "game/ships/shipbuildqueue.h"
#include "game/ships/shiphold.h"
#include "game/squadrons/command.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"
#include "game/world/universe.h"

namespace {

// When set, it receives each order in place of the match; null restores the normal route.
SendersSink s_sink = nullptr;

// Hands order to the running match; without one it is dropped.
void send(std::unique_ptr<Order> order) {
  // The sink comes first, so with one set no match needs to exist.
  if (s_sink != nullptr) return s_sink(std::move(order));
  if (GameObj* game = GameObj::Instance()) game->SendOrder(std::move(order));
}

// Whether the senders stay silent: a recording plays back.
bool silenced() { return RecorderPlayingBack(); }

// Whether the match keeps the local player's order feedback (not during playback).
bool proxyPresent() { return GameObj::Instance() != nullptr && GameObj::Instance()->getUIProxy() != nullptr; }

// Every entry is dereferenced, so the list must hold no null squadrons. The order of the list is
// kept.
SquadronIDList idsOf(const SquadronList& squadrons) {
  SquadronIDList ids;
  ids.reserve(squadrons.size());
  for (const Squadron* squadron : squadrons) ids.push_back(squadron->getID());
  return ids;
}

// Tests neither life nor ownership, so what the interface shows may still be refused when the
// order is executed.
BuildQueue* queueOf(const SobID& facility) { return ShipBuildQueue::of(facility.getShipPtr()); }

// Being unsigned, a negative number passed by a caller turns into a huge one and fails the range
// test, giving null.
Player* playerOf(unsigned long player) {
  return universe != nullptr && player < universe->playerCount() ? universe->getPlayer(static_cast<int>(player)) : nullptr;
}

// With the feedback proxy present, change applies the order's interface-only effect to the
// facility's queue at once; false (send nothing) when the facility has no queue or change
// refuses. Without the proxy nothing is checked.
template <class Change>
bool interfaceQueue(const SobID& facility, Change change) {
  if (!proxyPresent()) return true;
  BuildQueue* queue = queueOf(facility);
  // change runs only when there is a queue, and its answer decides whether the order goes out.
  return queue != nullptr && change(*queue);
}

// Answers -1 before the settings exist; callers have to deal with that value themselves.
int senderLocalPlayer() { return GameSettings::Started() ? GameSettings::Instance()->GetLocalPlayerIndex() : -1; }

}  // namespace

void SendersSetSink(SendersSink sink) { s_sink = sink; }

// Null entries and dead objects are left out and the rest keep their order. The result can be
// empty, and each sender decides whether such an order is still worth sending.
SobIDList SendersLivingObjects(const Selection& objects) {
  SobIDList living;
  living.reserve(objects.size());
  for (Sob* sob : objects) {
    if (sob == nullptr) continue;
    SobID id = sob->getSobID();
    if (id.getAliveSobPtr() != nullptr) living.push_back(std::move(id));
  }
  return living;
}

void sendMoveOrder(const SquadronList& squadrons, const vector3& destination, const vector3& reference,
                   unsigned long player, bool attackMove, bool split) {
  // Input by the viewer must not mix with the recorded orders. Those reach GameObj directly from
  // playRecordedGame, so this test does not hold them back.
  if (silenced()) return;
  send(std::make_unique<MoveOrder>(player, idsOf(squadrons), destination, reference, attackMove, split));
}

void sendAttackOrder(const SquadronList& squadrons, const Selection& targets, bool special, unsigned long player,
                     bool split) {
  if (silenced()) return;
  SobIDList living = SendersLivingObjects(targets);
  // With every target dead there is nothing to attack, so no order goes out.
  if (living.empty()) return;
  send(std::make_unique<AttackOrder>(player, idsOf(squadrons), std::move(living), special, split));
}

void sendBuildOrder(const SobID& facility, unsigned long player, uint32_t job, const SobID& replace) {
  if (silenced()) return;
  // A handle that names no living object means a plain addition. The order carries the handle
  // either way.
  const bool replacing = replace.getAliveSobPtr() != nullptr;
  // With the feedback proxy present, a job the queue refuses is never sent. The third argument,
  // true, limits the call to the interface's view of the queue; ExecuteBuild passes false for the
  // real one.
  if (!interfaceQueue(facility, [&](BuildQueue& q) { return q.addJobToBuildQueue(job, false, true, nullptr, replacing); }))
    return;
  send(std::make_unique<BuildOrder>(player, facility, job, true, replace));
}

void sendCancelBuildOrder(const SobID& facility, unsigned long player, uint32_t job) {
  if (silenced()) return;
  // The comma expression drops cancelBuildJob's result and yields true, so the order is sent
  // whenever the facility has a queue.
  if (!interfaceQueue(facility, [&](BuildQueue& q) { return q.cancelBuildJob(job, true), true; })) return;
  // The final false makes this a cancellation: ExecuteBuild reads it as m_add and calls
  // cancelBuildJob.
  send(std::make_unique<BuildOrder>(player, facility, job, false));
}

void sendDockOrder(const SquadronList& squadrons, const SobID& dockWith, unsigned long player, bool split) {
  if (silenced()) return;
  send(std::make_unique<DockOrder>(player, idsOf(squadrons), dockWith, split));
}

void sendResourceOrder(const SquadronList& squadrons, const Selection& resources, unsigned long player, bool split) {
  if (silenced()) return;
  // Unlike an attack, this order is sent even when no living resource is left in the list.
  send(std::make_unique<ResourceOrder>(player, idsOf(squadrons), SendersLivingObjects(resources), split));
}

void sendMoveWaypointOrder(const SquadronList& squadrons, const vector3& start, const std::vector<vector3>& points,
                           int startIndex, bool forward, unsigned long player, bool looped, bool split) {
  if (silenced()) return;
  // startIndex becomes unsigned here, so callers should pass zero or more.
  send(std::make_unique<MoveWaypointOrder>(player, idsOf(squadrons), start, points, static_cast<uint32_t>(startIndex),
                                           forward, looped, split));
}

void sendLaunchOrder(const SquadronList& squadrons, const SobID& carrier, unsigned long player, bool launch, bool split) {
  if (silenced()) return;
  Ship* ship = carrier.getShipPtr();
  ShipHold* hold = ShipHold::of(ship);
  // Leaves before the ship is dereferenced below; a carrier without a hold cannot launch.
  if (hold == nullptr) return;
  const Squadron* own = ship->getSquadron();
  const Command* command = own != nullptr ? own->getActiveCommand() : nullptr;
  if (command != nullptr) {
    const CommandType type = command->getCommandType();
    // While the carrier's squadron is carrying out either kind of hyperspace jump, the launch is
    // dropped without an order.
    if (type == COMMAND_Hyperspace || type == COMMAND_HyperspaceViaGate) return;
  }
  // The hold is told at once, before the order has run, and this happens whatever the value of
  // launch.
  for (Squadron* squadron : squadrons) hold->NotVisibleAnymore(squadron);
  send(std::make_unique<LaunchOrder>(player, idsOf(squadrons), carrier, launch, split));
}

void sendToggleAutoLaunchOrder(const SobID& carrier, unsigned long player) {
  if (silenced()) return;
  // No interface effect is applied first, so the mode changes only when ExecuteToggleAutoLaunch
  // runs.
  send(std::make_unique<ToggleAutoLaunchOrder>(player, carrier));
}

void sendParadeOrder(const SquadronList& squadrons, const SobID& around, unsigned long player, bool split) {
  if (silenced()) return;
  send(std::make_unique<ParadeOrder>(player, idsOf(squadrons), around, split));
}

void sendAlliance(AllianceOrderAction action, unsigned long player, unsigned long other) {
  if (silenced()) return;
  send(std::make_unique<AllianceOrder>(player, static_cast<uint32_t>(other), static_cast<uint32_t>(action)));
}

void sendAllianceTransfer(unsigned long player, unsigned long receiver, int units, const SquadronList* squadrons) {
  if (silenced()) return;
  // Without a squadron list the order carries an empty one, so a gift of units alone needs no
  // separate order type.
  send(std::make_unique<AllianceTransferOrder>(player, static_cast<uint32_t>(receiver), units,
                                               squadrons != nullptr ? idsOf(*squadrons) : SquadronIDList{}));
}

// With the feedback proxy present, change applies the order's interface-only effect to the
// player's research at once; false (send nothing) when there is no such player.
template <class Change>
bool interfaceResearch(unsigned long player, Change change) {
  // Without the proxy even an unknown player is let through, and the order's handler has to sort
  // that out.
  if (!proxyPresent()) return true;
  Player* owner = playerOf(player);
  if (owner == nullptr) return false;
  change(*owner->getResearchManager());
  return true;
}

void sendResearchOrder(uint32_t item, unsigned long player) {
  if (silenced()) return;
  // The lambda returns nothing, so a StartResearch that refuses the item does not hold the order
  // back. Only a missing player does, unlike a build job, which the queue can refuse.
  if (!interfaceResearch(player, [&](ResearchManager& r) { r.StartResearch(item, 0.0f, true); })) return;
  send(std::make_unique<ResearchOrder>(player, item));
}

void sendHaltOrder(const SquadronList& squadrons, unsigned long player, bool split) {
  if (silenced()) return;
  send(std::make_unique<HaltOrder>(player, idsOf(squadrons), split));
}

void sendCancelResearchOrder(uint32_t item, unsigned long player) {
  if (silenced()) return;
  // The same item is cancelled twice: here for the interface, with true, and in
  // ExecuteCancelResearch with false when the order runs.
  if (!interfaceResearch(player, [&](ResearchManager& r) { r.CancelResearch(item, true); })) return;
  send(std::make_unique<CancelResearchOrder>(player, item));
}

void sendPauseResearchOrder(unsigned long player) {
  if (silenced()) return;
  Player* owner = playerOf(player);
  if (owner == nullptr) return;
  // Flips the interface's pause state; ExecutePauseResearch flips the real one later. This sender
  // does not ask for the feedback proxy, so the player must exist in any case.
  owner->getResearchManager()->toggleUIPaused();
  send(std::make_unique<PauseResearchOrder>(player));
}

void sendPauseQueueOrder(const SobID& facility, unsigned long player, uint32_t buildType) {
  if (silenced()) return;
  BuildQueue* queue = queueOf(facility);
  // The build type indexes the pause flags below, so only 0 and 1 go on; ExecutePauseQueue applies
  // the same limit.
  if (queue == nullptr || buildType > 1) return;
  // The interface keeps its own flag beside m_QueuePaused. Each side flips its own copy, so every
  // flip here must be followed by the order or the two would drift apart.
  queue->m_uiQueuePaused[buildType] = !queue->m_uiQueuePaused[buildType];
  send(std::make_unique<PauseQueueOrder>(player, facility, buildType));
}

void sendMoveToTopOfBuildQueue(const SobID& facility, unsigned long player, uint32_t job) {
  if (silenced()) return;
  // As with cancelling, the result of the move is dropped and only a missing queue stops the
  // order.
  if (!interfaceQueue(facility, [&](BuildQueue& q) { return q.moveJobToTop(job, true), true; })) return;
  send(std::make_unique<MoveToTopOfBuildQueue>(player, facility, job));
}

// Takes the player before the item, the reverse of sendResearchOrder; both are integers, so a
// swapped call would still compile.
void sendMoveToTopOfResearchQueue(unsigned long player, uint32_t item) {
  if (silenced()) return;
  if (!interfaceResearch(player, [&](ResearchManager& r) { r.MoveResearchToTop(item, true); })) return;
  send(std::make_unique<MoveToTopOfResearchQueue>(player, item));
}

void sendFormStrikeGroup(const SquadronList& squadrons, uint32_t formation, unsigned long player) {
  if (silenced()) return;
  send(std::make_unique<FormStrikeGroupOrder>(player, idsOf(squadrons), formation));
}

void sendSetTactics(const SquadronList& squadrons, int32_t tactics, unsigned long player) {
  if (silenced()) return;
  // The display changes at once for each squadron, while the tactics themselves wait for the
  // order.
  for (Squadron* squadron : squadrons) squadron->setDisplayedTactics(static_cast<SquadronTactics>(tactics));
  send(std::make_unique<SetTacticsOrder>(player, idsOf(squadrons), static_cast<uint32_t>(tactics)));
}

void sendGuardOrder(const SquadronList& squadrons, const Selection& objects, unsigned long player, bool split) {
  if (silenced()) return;
  SobIDList living = SendersLivingObjects(objects);
  // Guarding needs at least one living object; otherwise the squadrons keep what they were doing.
  if (living.empty()) return;
  send(std::make_unique<GuardOrder>(player, idsOf(squadrons), std::move(living), split));
}

void sendCaptureOrder(const SquadronList& squadrons, const SobID& target, unsigned long player, bool split) {
  if (silenced()) return;
  // The target goes out as given, without the test for life that the list-based senders make.
  send(std::make_unique<CaptureOrder>(player, idsOf(squadrons), target, split));
}

void sendHyperspaceOrder(const SquadronList& squadrons, const vector3& destination, const vector3& reference,
                         bool offMap, unsigned long player, bool split) {
  if (silenced()) return;
  send(std::make_unique<HyperspaceOrder>(player, idsOf(squadrons), destination, reference, offMap, split));
}

void sendOrderScuttle(const Selection& ships, unsigned long player) {
  if (silenced()) return;
  SobIDList living = SendersLivingObjects(ships);
  // Only dead and null entries are removed here. ExecuteScuttle checks each remaining ship for
  // ownership, ability and hyperspace.
  if (living.empty()) return;
  send(std::make_unique<ScuttleOrder>(player, std::move(living)));
}

void sendMoveToSobOrder(const SquadronList& squadrons, const SobID& target, const vector3& offset, const vector3& from,
                        unsigned long player, bool split) {
  if (silenced()) return;
  send(std::make_unique<MoveToSobOrder>(player, idsOf(squadrons), target, offset, from, split));
}

void sendFormHyperspaceGateOrder(const SquadronList& squadrons, const SobID& partner, unsigned long player) {
  if (silenced()) return;
  send(std::make_unique<FormHyperspaceGateOrder>(player, idsOf(squadrons), partner));
}

void sendHyperspaceViaGateOrder(const SquadronList& squadrons, const SobID& gate, unsigned long player) {
  if (silenced()) return;
  send(std::make_unique<HyperspaceViaGateOrder>(player, idsOf(squadrons), gate));
}

void sendSensorPingOrder(const SquadronList& squadrons, unsigned long player) {
  if (silenced()) return;
  send(std::make_unique<SensorPingOrder>(player, idsOf(squadrons)));
}

void sendRepairOrder(const SquadronList& squadrons, const Selection& objects, unsigned long player, bool split) {
  if (silenced()) return;
  SobIDList living = SendersLivingObjects(objects);
  // A repair with no living object left is not sent.
  if (living.empty()) return;
  send(std::make_unique<RepairOrder>(player, idsOf(squadrons), std::move(living), split));
}

void sendCloakOrder(const SquadronList& squadrons, bool on, unsigned long player) {
  if (silenced()) return;
  send(std::make_unique<CloakOrder>(player, idsOf(squadrons), on));
}

void sendRetireOrder(const SquadronList& squadrons, unsigned long player) {
  if (silenced()) return;
  send(std::make_unique<RetireOrder>(player, idsOf(squadrons)));
}

void sendSetRallyPointOrder(const SquadronList& squadrons, unsigned long player, const SobID& rallyObject) {
  if (silenced()) return;
  // One order type carries both forms of rally point. This one names the object and fills the
  // position with zeros.
  send(std::make_unique<SetRallyPointOrder>(player, idsOf(squadrons), rallyObject, vector3(0, 0, 0)));
}

void sendSetRallyPointOrder(const SquadronList& squadrons, unsigned long player, const vector3& rallyPoint) {
  if (silenced()) return;
  // The counterpart for a fixed position: the object handle is left empty and the point is filled
  // in.
  send(std::make_unique<SetRallyPointOrder>(player, idsOf(squadrons), SobID(), rallyPoint));
}

void sendLayMinesOrder(const SquadronList& squadrons, const vector3& a, const vector3& b, const vector3& c,
                       unsigned long player) {
  if (silenced()) return;
  send(std::make_unique<LayMinesOrder>(player, idsOf(squadrons), a, b, c));
}

void sendDefenseFieldOrder(const SquadronList& squadrons, bool on, unsigned long player) {
  if (silenced()) return;
  send(std::make_unique<DefenseFieldOrder>(player, idsOf(squadrons), on));
}

void sendRetireSubSystemsOrder(const Selection& subsystems, unsigned long player) {
  if (silenced()) return;
  SobIDList living = SendersLivingObjects(subsystems);
  // ExecuteRetireSubSystems tests life again, as a subsystem may be lost between sending and
  // execution.
  if (living.empty()) return;
  send(std::make_unique<RetireSubSystemsOrder>(player, std::move(living)));
}

void sendSalvageOrder(const SquadronList& squadrons, const SobID& target, unsigned long player, bool split) {
  if (silenced()) return;
  send(std::make_unique<SalvageOrder>(player, idsOf(squadrons), target, split));
}

void sendLeaveStrikeGroup(const SquadronList& squadrons, unsigned long player) {
  if (silenced()) return;
  send(std::make_unique<LeaveStrikeGroupOrder>(player, idsOf(squadrons)));
}

void sendMoveWaypointOrder(const SquadronList& squadrons, const std::vector<vector3>& points, const SobID& finalTarget,
                           unsigned long player, bool split) {
  if (silenced()) return;
  // Despite sharing its name with the sender above, this overload creates a MoveTempWaypointOrder,
  // which ends at a target object and has no looping, direction or start index.
  send(std::make_unique<MoveTempWaypointOrder>(player, idsOf(squadrons), finalTarget, points, split));
}

void sendSurrenderOrder() {
  const int local = senderLocalPlayer();
  // Rejects the -1 that senderLocalPlayer gives without settings, and lets only indices 0 to 5
  // through.
  if (local < 0 || local > 5) return;
  const Player* player = playerOf(static_cast<unsigned long>(local));
  // A player who is already out of the match cannot surrender again.
  if (player == nullptr || !player->isAlive()) return;
  send(std::make_unique<SurrenderOrder>(static_cast<unsigned long>(local)));
}

void sendChatOrder(const GameMsg_Chat& message) {
  if (silenced()) return;
  // The order's player is taken from the message itself, so the two agree; a chat record whose
  // sender differs from the order's player is dropped on execution.
  send(std::make_unique<ChatOrder>(message.sender, message));
}

void sendPauseUniverse(bool pause, unsigned long player) {
  if (silenced()) return;
  // The two orders differ in content: only the unpause carries the current frame count, or 0
  // without a universe.
  if (pause)
    send(std::make_unique<PauseOrder>(player));
  else
    send(std::make_unique<UnpauseOrder>(player, universe != nullptr ? universe->getFrameCount() : 0u));
}

void sendDropPlayer(unsigned long networkID) {
  // The order is issued in the local player's name, while the one to be dropped is given by
  // network ID and not by player index.
  send(std::make_unique<DropPlayerOrder>(static_cast<unsigned long>(senderLocalPlayer()), static_cast<uint32_t>(networkID)));
}
