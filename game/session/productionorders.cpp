/*
 * Carries out production, scuttle and research orders on the match's own state, one handler for
 * each order type. A handler casts the order to the concrete type it was registered for, looks up
 * the ship, subsystem or research that belongs to the order's player, and gives up quietly when
 * that lookup fails. The queue and research calls pass false where the senders pass true, which
 * marks the real change and not the interface-only one. productionOrdersInstall must run before
 * any of these orders has an effect, and kProductionOrders lets the uninstall take the same
 * handlers out again.
 */
#include "game/session/productionorders.h"

#include <limits>

#include "game/players/buildqueue.h"
#include "game/players/player.h"
#include "game/players/research.h"
#include "game/session/order.h"
#include "game/ships/ship.h"
#include "game/ships/shipbuildqueue.h"
#include "game/ships/shiphold.h"
#include "game/ships/subsystem.h"
#include "game/squadrons/squadron.h"
#include "game/world/universe.h"

namespace {

// The live ship of the handle when the order's player owns it; else null.
Ship* OwnedShip(const SobID& id, const Order& order) {
  // A dead object yields null here, so an order that arrives after its ship was lost does nothing.
  Sob* sob = id.getAliveSobPtr();
  Ship* ship = sob != nullptr ? sob->getShipPtr() : nullptr;
  if (ship == nullptr || ship->getPlayerOwner() == nullptr) return nullptr;
  // The owner's index is compared with the player in the order: an order of player 2 naming a ship
  // of player 1 gets null.
  return ship->getPlayerOwner()->getPlayerIndex() == order.getPlayer() ? ship : nullptr;
}

// Ownership is settled before the queue is looked up. The result may be null, so each caller tests
// it before use.
BuildQueue* OwnedQueue(const SobOrderBase& order) { return ShipBuildQueue::of(OwnedShip(order.getSob(), order)); }

// One order type serves both adding and cancelling; m_add picks which. The result of
// addJobToBuildQueue is ignored, since a job refused at this point simply leaves the queue as it
// was.
void ExecuteBuild(const Order& o) {
  const auto& order = static_cast<const BuildOrder&>(o);
  BuildQueue* queue = OwnedQueue(order);
  if (queue == nullptr) return;
  if (order.m_add) {
    queue->addJobToBuildQueue(order.m_job, false, false, nullptr, false);
  } else {
    queue->cancelBuildJob(order.m_job, false);
  }
}

void ExecutePauseQueue(const Order& o) {
  const auto& order = static_cast<const PauseQueueOrder&>(o);
  BuildQueue* queue = OwnedQueue(order);
  // The build type comes from the order and is used as an array index below, so 2 and above are
  // dropped first.
  if (queue == nullptr || order.m_buildType > 1) return;
  // The order flips the flag and carries no wanted state, so two of them in a row leave the queue
  // as it started.
  queue->m_QueuePaused[order.m_buildType] = !queue->m_QueuePaused[order.m_buildType];
}

void ExecuteMoveToTop(const Order& o) {
  const auto& order = static_cast<const MoveToTopOfBuildQueue&>(o);
  if (BuildQueue* queue = OwnedQueue(order)) queue->moveJobToTop(order.m_job, false);
}

void ExecuteToggleAutoLaunch(const Order& o) {
  const auto& order = static_cast<const ToggleAutoLaunchOrder&>(o);
  Ship* carrier = OwnedShip(order.getSob(), order);
  // dynamic_cast passes null through, so a carrier without the companion and one of another type
  // both end as a null hold.
  auto* hold = carrier != nullptr ? dynamic_cast<ShipHold*>(carrier->getCompanion(ShipCompanionKind::ShipHold)) : nullptr;
  if (hold != nullptr) hold->toggleAutoLaunch();
}

void ExecuteScuttle(const Order& o) {
  const auto& order = static_cast<const ScuttleOrder&>(o);
  // Any one of these bits is enough to refuse the scuttle.
  constexpr uint32_t kCannotAct = Sob::FlagSleeping | Sob::FlagInHyperspace | Sob::FlagDead;
  for (const SobID& id : order.getObjects()) {
    Ship* ship = OwnedShip(id, order);
    // A ship that fails a test is skipped with continue, so the others named in the same order are
    // still scuttled.
    if (ship == nullptr || !ship->isCurrentlyAble(AB_Scuttle) || (ship->getDeterministicFlags() & kCannotAct) != 0)
      continue;
    const Squadron* squadron = ship->getSquadron();
    if (squadron == nullptr || squadron->isInHyperspace()) continue;
    // The ship dies through the ordinary damage path, with the largest finite float as the amount.
    // The cast gives the null its pointer type; no weapon fire is named as the cause.
    ship->takeDamage(std::numeric_limits<float>::max(), static_cast<WeaponFire*>(nullptr));
  }
}

// Each named subsystem still alive and awake that the order's player owns recycles.
void ExecuteRetireSubSystems(const Order& o) {
  const auto& order = static_cast<const RetireSubSystemsOrder&>(o);
  for (const SobID& id : order.getObjects()) {
    Sob* sob = id.getAliveSobPtr();
    SubSystem* sub = sob != nullptr ? sob->getSubSystemPtr() : nullptr;
    // The null test has to come first, as the flags are read through the same pointer.
    if (sub == nullptr || (sub->getDeterministicFlags() & Sob::FlagSleeping) != 0) continue;
    const Player* owner = sub->getPlayerOwner();
    if (owner == nullptr || owner->getPlayerIndex() != order.getPlayer()) continue;
    sub->Retire(false);
  }
}

// The research of the order's own player; null when the index names no player.
ResearchManager* OrderResearch(const Order& order) {
  const int32_t index = order.getPlayer();
  // The sign is tested before the cast to unsigned. With 6 players, indices 0 to 5 pass, while -1
  // and 6 give null.
  if (universe == nullptr || index < 0 || static_cast<uint32_t>(index) >= universe->playerCount()) return nullptr;
  Player* player = universe->getPlayer(index);
  return player != nullptr ? player->getResearchManager() : nullptr;
}

// Valid only for orders derived from ResearchOrderBase, so ExecutePauseResearch, whose order names
// no item, does not call it.
uint32_t ResearchItem(const Order& o) { return static_cast<const ResearchOrderBase&>(o).getItem(); }

void ExecuteResearch(const Order& o) {
  if (ResearchManager* research = OrderResearch(o)) research->StartResearch(ResearchItem(o), 0.0f, false);
}

void ExecuteCancelResearch(const Order& o) {
  if (ResearchManager* research = OrderResearch(o)) research->CancelResearch(ResearchItem(o), false);
}

// A toggle like the build queue's pause: the order says nothing about the state it expects to
// find.
void ExecutePauseResearch(const Order& o) {
  if (ResearchManager* research = OrderResearch(o)) research->togglePaused();
}

void ExecuteMoveResearchToTop(const Order& o) {
  if (ResearchManager* research = OrderResearch(o)) research->MoveResearchToTop(ResearchItem(o), false);
}

// Has to name the same types as productionOrdersInstall. A type installed there but absent here
// would keep its handler after the uninstall.
constexpr OrderType kProductionOrders[] = {OT_Build,     OT_PauseBuild,       OT_MoveToTopOfBuildQueue,
                                           OT_ToggleAutoLaunch, OT_Scuttle, OT_Research,
                                           OT_CancelResearch,   OT_PauseResearch, OT_MoveToTopOfResearchQueue,
                                           OT_RetireSubSystems};

}  // namespace

void productionOrdersInstall() {
  SetOrderHandler(OT_RetireSubSystems, &ExecuteRetireSubSystems);
  SetOrderHandler(OT_Build, &ExecuteBuild);
  SetOrderHandler(OT_PauseBuild, &ExecutePauseQueue);
  SetOrderHandler(OT_MoveToTopOfBuildQueue, &ExecuteMoveToTop);
  SetOrderHandler(OT_ToggleAutoLaunch, &ExecuteToggleAutoLaunch);
  SetOrderHandler(OT_Scuttle, &ExecuteScuttle);
  SetOrderHandler(OT_Research, &ExecuteResearch);
  SetOrderHandler(OT_CancelResearch, &ExecuteCancelResearch);
  SetOrderHandler(OT_PauseResearch, &ExecutePauseResearch);
  SetOrderHandler(OT_MoveToTopOfResearchQueue, &ExecuteMoveResearchToTop);
}

void productionOrdersUninstall() {
  for (OrderType type : kProductionOrders) SetOrderHandler(type, nullptr);
}
