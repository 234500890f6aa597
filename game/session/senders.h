#pragma once
// The order senders: the one way the interface, the computer players, the scripts and the
// front end's services issue orders. Each builds one order from its arguments, makes the few
// checks and interface-only changes of its kind (the interface's copies of build queues, pause
// flags and displayed tactics change at once, so the player sees them before the order runs),
// and hands the order to the running match (GameObj::SendOrder). Nothing here changes the
// simulation except through the order.
//
// While a recording plays back, only the recording issues orders: every sender but
// sendSurrenderOrder and sendDropPlayer does nothing. Object sets are filtered to the living
// members, in order, repeats kept; the senders that act on objects send nothing when none
// lives (the resource order is sent with an empty set). A failed check returns silently.
// Main thread only; without a running match nothing is sent.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/vector.h"
#include "game/session/order.h"
#include "game/world/sob/sobid.h"

class Selection;
class SquadronList;

/// Where the orders sent go instead of the match: a test's list, or a tool that prints them
/// before it hands them on (null: the match again).
using SendersSink = void (*)(std::unique_ptr<Order> order);
void SendersSetSink(SendersSink sink);

/// The living members of objects, in order, repeats kept.
SobIDList SendersLivingObjects(const Selection& objects);

void sendMoveOrder(const SquadronList& squadrons, const vector3& destination, const vector3& reference,
                   unsigned long player, bool attackMove, bool split);
void sendAttackOrder(const SquadronList& squadrons, const Selection& targets, bool special, unsigned long player,
                     bool split);
void sendBuildOrder(const SobID& facility, unsigned long player, uint32_t job, const SobID& replace);
void sendCancelBuildOrder(const SobID& facility, unsigned long player, uint32_t job);
void sendDockOrder(const SquadronList& squadrons, const SobID& dockWith, unsigned long player, bool split);
void sendResourceOrder(const SquadronList& squadrons, const Selection& resources, unsigned long player, bool split);
void sendMoveWaypointOrder(const SquadronList& squadrons, const vector3& start, const std::vector<vector3>& points,
                           int startIndex, bool forward, unsigned long player, bool looped, bool split);
/// Refused unless the carrier has a hold and its squadron is not under a hyperspace command;
/// then the hold stops showing each listed squadron.
void sendLaunchOrder(const SquadronList& squadrons, const SobID& carrier, unsigned long player, bool launch, bool split);
void sendToggleAutoLaunchOrder(const SobID& carrier, unsigned long player);
void sendParadeOrder(const SquadronList& squadrons, const SobID& around, unsigned long player, bool split);
void sendAlliance(AllianceOrderAction action, unsigned long player, unsigned long other);
/// squadrons may be null: an empty list is sent.
void sendAllianceTransfer(unsigned long player, unsigned long receiver, int units, const SquadronList* squadrons);
void sendResearchOrder(uint32_t item, unsigned long player);
void sendHaltOrder(const SquadronList& squadrons, unsigned long player, bool split);
void sendCancelResearchOrder(uint32_t item, unsigned long player);
void sendPauseResearchOrder(unsigned long player);
/// Inverts the interface's pause flag of buildType (0 ships, 1 subsystems) at once.
void sendPauseQueueOrder(const SobID& facility, unsigned long player, uint32_t buildType);
void sendMoveToTopOfBuildQueue(const SobID& facility, unsigned long player, uint32_t job);
void sendMoveToTopOfResearchQueue(unsigned long player, uint32_t item);
void sendFormStrikeGroup(const SquadronList& squadrons, uint32_t formation, unsigned long player);
/// Each listed squadron's displayed tactics take the new value at once.
void sendSetTactics(const SquadronList& squadrons, int32_t tactics, unsigned long player);
void sendGuardOrder(const SquadronList& squadrons, const Selection& objects, unsigned long player, bool split);
void sendCaptureOrder(const SquadronList& squadrons, const SobID& target, unsigned long player, bool split);
void sendHyperspaceOrder(const SquadronList& squadrons, const vector3& destination, const vector3& reference,
                         bool offMap, unsigned long player, bool split);
void sendOrderScuttle(const Selection& ships, unsigned long player);
void sendMoveToSobOrder(const SquadronList& squadrons, const SobID& target, const vector3& offset, const vector3& from,
                        unsigned long player, bool split);
void sendFormHyperspaceGateOrder(const SquadronList& squadrons, const SobID& partner, unsigned long player);
void sendHyperspaceViaGateOrder(const SquadronList& squadrons, const SobID& gate, unsigned long player);
void sendSensorPingOrder(const SquadronList& squadrons, unsigned long player);
void sendRepairOrder(const SquadronList& squadrons, const Selection& objects, unsigned long player, bool split);
void sendCloakOrder(const SquadronList& squadrons, bool on, unsigned long player);
void sendRetireOrder(const SquadronList& squadrons, unsigned long player);
/// By object: the point is the zero vector.
void sendSetRallyPointOrder(const SquadronList& squadrons, unsigned long player, const SobID& rallyObject);
/// By point: the rally object is a null handle.
void sendSetRallyPointOrder(const SquadronList& squadrons, unsigned long player, const vector3& rallyPoint);
void sendLayMinesOrder(const SquadronList& squadrons, const vector3& a, const vector3& b, const vector3& c,
                       unsigned long player);
void sendDefenseFieldOrder(const SquadronList& squadrons, bool on, unsigned long player);
void sendRetireSubSystemsOrder(const Selection& subsystems, unsigned long player);
void sendSalvageOrder(const SquadronList& squadrons, const SobID& target, unsigned long player, bool split);
void sendLeaveStrikeGroup(const SquadronList& squadrons, unsigned long player);
void sendMoveWaypointOrder(const SquadronList& squadrons, const std::vector<vector3>& points, const SobID& finalTarget,
                           unsigned long player, bool split);
/// For the local player, even during playback; nothing unless the local player is 0 to 5 and
/// still alive.
void sendSurrenderOrder();
/// The chat message's sender is the order's player.
void sendChatOrder(const GameMsg_Chat& message);
/// Unpausing carries the frame it was asked at.
void sendPauseUniverse(bool pause, unsigned long player);
/// For the local player, even during playback.
void sendDropPlayer(unsigned long networkID);
