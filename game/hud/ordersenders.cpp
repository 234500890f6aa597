/*
 * Passes each order to the free function of the same name in the global namespace, behind virtual
 * methods on one replaceable instance. Callers fetch that instance with OrderSenders::i(), so a
 * subclass set through setForTests receives the orders in place of the session.
 */
#include "game/hud/ordersenders.h"

#include "game/session/senders.h"
#include "game/world/sob/sobid.h"

namespace {

OrderSenders s_programSenders;
OrderSenders* s_sendersForTests = nullptr;

}  // namespace

// The pointer is read on each call, so a change by setForTests takes effect at the next i().
OrderSenders& OrderSenders::i() { return s_sendersForTests != nullptr ? *s_sendersForTests : s_programSenders; }
void OrderSenders::setForTests(OrderSenders* sender) { s_sendersForTests = sender; }

// The leading :: is essential here and below: without it the name finds this method and calls
// itself without end.
void OrderSenders::sendPauseUniverse(bool pause, uint32_t player) { ::sendPauseUniverse(pause, player); }

void OrderSenders::sendSetTactics(const SquadronList& squadrons, int32_t tactics, uint32_t player) {
  ::sendSetTactics(squadrons, tactics, player);
}

void OrderSenders::sendSensorPingOrder(const SquadronList& squadrons, uint32_t player) {
  ::sendSensorPingOrder(squadrons, player);
}

void OrderSenders::sendOrderScuttle(const Selection& ships, uint32_t player) { ::sendOrderScuttle(ships, player); }

void OrderSenders::sendRetireSubSystemsOrder(const Selection& subsystems, uint32_t player) {
  ::sendRetireSubSystemsOrder(subsystems, player);
}

void OrderSenders::sendPauseQueueOrder(uint32_t shipId, uint32_t player, uint32_t buildType) {
  ::sendPauseQueueOrder(SobID(shipId), player, buildType);
}

void OrderSenders::sendCancelBuildOrder(uint32_t shipId, uint32_t player, uint32_t jobId) {
  ::sendCancelBuildOrder(SobID(shipId), player, jobId);
}

void OrderSenders::sendPauseResearchOrder(uint32_t player) { ::sendPauseResearchOrder(player); }

void OrderSenders::sendCancelResearchOrder(uint32_t researchId, uint32_t player) {
  ::sendCancelResearchOrder(researchId, player);
}
