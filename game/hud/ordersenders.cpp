#include "game/hud/ordersenders.h"

#include <memory>
#include <utility>

#include "game/session/gameobj.h"
#include "game/session/order.h"
#include "game/session/recorder.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobid.h"

namespace {

OrderSenders s_program;
OrderSenders* s_forTests = nullptr;

void send(std::unique_ptr<Order> order) {
  // A recorded game played back issues its own orders only.
  if (RecorderPlayingBack()) return;
  if (GameObj* game = GameObj::Instance()) game->SendOrder(std::move(order));
}

SquadronIDList idsOf(const SquadronList& squadrons) {
  SquadronIDList ids;
  for (const Squadron* squadron : squadrons) ids.push_back(squadron->getID());
  return ids;
}

SobIDList idsOf(const Selection& objects) {
  SobIDList ids;
  for (Sob* sob : objects) {
    if (sob != nullptr && !sob->isDead()) ids.push_back(sob->getSobID());
  }
  return ids;
}

}  // namespace

OrderSenders& OrderSenders::i() { return s_forTests != nullptr ? *s_forTests : s_program; }
void OrderSenders::setForTests(OrderSenders* sender) { s_forTests = sender; }

void OrderSenders::sendPauseUniverse(bool pause, uint32_t player) {
  if (pause)
    send(std::make_unique<PauseOrder>(player));
  else
    send(std::make_unique<UnpauseOrder>(player, 0u));
}

void OrderSenders::sendSetTactics(const SquadronList& squadrons, int32_t tactics, uint32_t player) {
  send(std::make_unique<SetTacticsOrder>(player, idsOf(squadrons), static_cast<uint32_t>(tactics)));
}

void OrderSenders::sendSensorPingOrder(const SquadronList& squadrons, uint32_t player) {
  send(std::make_unique<SensorPingOrder>(player, idsOf(squadrons)));
}

void OrderSenders::sendOrderScuttle(const Selection& ships, uint32_t player) {
  send(std::make_unique<ScuttleOrder>(player, idsOf(ships)));
}

void OrderSenders::sendRetireSubSystemsOrder(const Selection& subsystems, uint32_t player) {
  send(std::make_unique<RetireSubSystemsOrder>(player, idsOf(subsystems)));
}

void OrderSenders::sendPauseQueueOrder(uint32_t shipId, uint32_t player, uint32_t buildType) {
  send(std::make_unique<PauseQueueOrder>(player, SobID(shipId), buildType));
}

void OrderSenders::sendCancelBuildOrder(uint32_t shipId, uint32_t player, uint32_t jobId) {
  send(std::make_unique<BuildOrder>(player, SobID(shipId), jobId, false));
}

void OrderSenders::sendPauseResearchOrder(uint32_t player) { send(std::make_unique<PauseResearchOrder>(player)); }

void OrderSenders::sendCancelResearchOrder(uint32_t researchId, uint32_t player) {
  send(std::make_unique<CancelResearchOrder>(player, researchId));
}
