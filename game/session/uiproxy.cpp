/*
 * Shows the player what an order will do before the order has come back to be executed.
 * OnOrderSend gives the order a sequence number, keeps its serialized bytes and queues a feedback
 * entry on each squadron it can find a target or destination for. OnOrderReceived recognises the
 * returning order by those bytes and removes the entries with its number. fillSessionUpCalls
 * connects both to the session, and sending must come first for a return to match.
 */
#include "game/session/uiproxy.h"

#include <utility>

#include "core/byteio.h"
#include "game/commands/attackcommand.h"
#include "game/commands/dockcommand.h"
#include "game/commands/guardcommand.h"
#include "game/commands/repaircommand.h"
#include "game/commands/resourcecommand.h"
#include "game/session/gameobj.h"
#include "game/session/moveorders.h"
#include "game/session/order.h"
#include "game/session/upcalls.h"
#include "game/ships/resource.h"
#include "game/ships/ship.h"
#include "game/squadrons/orderfeedbackinfo.h"
#include "game/squadrons/squadron.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"
#include "game/world/universe.h"

namespace {

// These must agree with the values in orderMapToPrimaryCommand, since kindOf results are compared
// with them. The two move kinds are passed on directly instead.
constexpr uint32_t kKindAttack = 2;
constexpr uint32_t kKindDock = 4;
constexpr uint32_t kKindResource = 5;
constexpr uint32_t kKindMove = 1;
constexpr uint32_t kKindAttackMove = 20;
constexpr uint32_t kKindGuard = 9;
constexpr uint32_t kKindRepair = 15;

// The bound keeps an out-of-range type from reading past the table; such a type gets kind 0.
uint32_t kindOf(const Order& order) {
  return order.getType() < OT_Count ? UIProxy::orderMapToPrimaryCommand[order.getType()] : 0;
}

Squadron* squadronOf(uint32_t id) { return universe != nullptr ? universe->findSquadron(id) : nullptr; }

// Whether the order belongs to a class whose squadrons get feedback.
const SquadronListOrderBase* squadronOrder(const Order& order) {
  // A move is recognised by its type and the other two families by their class. Null means that
  // the order gets no feedback and is not remembered.
  if (order.getType() == OT_Move) return static_cast<const SquadronListOrderBase*>(&order);
  if (dynamic_cast<const SquadronList2SobBase*>(&order) != nullptr ||
      dynamic_cast<const SquadronList2SelectionBase*>(&order) != nullptr)
    return static_cast<const SquadronListOrderBase*>(&order);
  return nullptr;
}

// The bytes serve as the order's identity, so sending and receiving must serialize it in the same
// way.
std::vector<uint8_t> wireOf(const Order& order) {
  ByteWriter out;
  order.Serialize(out);
  return out.Take();
}

// The sequence the entries being queued carry.
uint32_t s_stamp = 0;

// The entry is taken by value and stamped here, so callers need not know the sequence. s_stamp
// must be set before the first push of an order.
void push(Squadron* squadron, OrderFeedbackInfo info) {
  info.m_sequence = s_stamp;
  squadron->pushPendingFeedback(info);
}

}  // namespace

// Indexed by order type. Several types can share a kind: 24 and 32 both give 11. Inserting an
// order type shifts the index of those after it, so the table must change with the enumeration.
const uint32_t UIProxy::orderMapToPrimaryCommand[52] = {
    0, 1, 2, 0, 4, 5, 0, 7, 6, 0,    // 0-9
    8, 0, 0, 0, 0, 0, 0, 0, 0, 0,    // 10-19
    0, 0, 9, 10, 11, 0, 12, 13, 14, 0,  // 20-29
    15, 0, 11, 16, 0, 17, 18, 0, 0, 0,  // 30-39
    19, 0, 20, 0, 7, 0, 0, 0, 0, 0,     // 40-49
    0, 0};

void UIProxy::OnOrderSend(const Order& order) {
  const SquadronListOrderBase* list = squadronOrder(order);
  if (list == nullptr) return;
  // One number for the whole order, so a single removal clears the entries of all its squadrons.
  s_stamp = ++m_sequence;
  m_sent.push_back(Sent{wireOf(order), m_sequence});
  if (order.getType() == OT_Move) {
    const auto& move = static_cast<const MoveOrder&>(order);
    vector3 heading;
    std::vector<SquadInfo> slots;
    // A move gives each squadron its own destination, so the entries come from the generated slots
    // rather than the order's squadron ids.
    move.GenerateDestinations(heading, slots);
    for (const SquadInfo& slot : slots)
      push(slot.squadron, OrderFeedbackInfo(move.m_attackMove ? kKindAttackMove : kKindMove, slot.squadron, slot.destination));
  } else if (const auto* sob = dynamic_cast<const SquadronList2SobBase*>(&order)) {
    OnSendSquadronList2SobOrder(*sob);
  } else {
    OnSendSquadronList2SelectionOrder(static_cast<const SquadronList2SelectionBase&>(order));
  }
}

void UIProxy::OnSendSquadronList2SobOrder(const SquadronList2SobBase& order) {
  const uint32_t kind = kindOf(order);
  for (uint32_t id : order.getSquadrons()) {
    Squadron* squadron = squadronOf(id);
    if (squadron == nullptr) continue;
    // Copied afresh for each squadron, so a carrier chosen for one does not carry over to the
    // next.
    SobID target = order.getTarget();
    if (target.getID() == 0 && order.getType() == OT_SetRallyPoint) {
      push(squadron, OrderFeedbackInfo(kind, squadron, static_cast<const SetRallyPointOrder&>(order).m_point));
      continue;
    }
    // A dock order without a target shows the closest ship this squadron's lead can dock with.
    // With no lead or no such ship the id stays 0 and nothing is queued.
    if (target.getID() == 0 && kind == kKindDock) {
      Ship* lead = squadron->getLeadShip();
      Ship* carrier = lead != nullptr ? DockCommand::getClosestShipToDockWith(lead, DockCommand::AnyPath) : nullptr;
      if (carrier != nullptr) target = carrier->getSobID();
    }
    if (target.getID() != 0 && target.getAliveSobPtr() != nullptr) push(squadron, OrderFeedbackInfo(kind, squadron, target));
  }
}

void UIProxy::OnSendSquadronList2SelectionOrder(const SquadronList2SelectionBase& order) {
  const uint32_t kind = kindOf(order);
  const SobIDList& targets = order.getTargets();
  // Only living targets are offered to the choosers below, while the size tests use the order's
  // full list.
  Selection set(UntrackedMask);
  for (const SobID& id : targets) {
    if (Sob* sob = id.getAliveSobPtr()) set.push_back_no_find(sob);
  }
  for (uint32_t id : order.getSquadrons()) {
    Squadron* squadron = squadronOf(id);
    if (squadron == nullptr) continue;
    // A single named target needs no choosing, so it is the same for each squadron.
    if (targets.size() == 1) {
      push(squadron, OrderFeedbackInfo(kind, squadron, targets.front()));
      continue;
    }
    // Each squadron may get a different target from the same list. An empty list only yields one
    // for the resource kind; a kind without a rule here leaves null and queues nothing.
    Sob* chosen = nullptr;
    if (targets.empty()) {
      if (kind == kKindResource) chosen = ResourceCommand::getBestTarget(squadron);
    } else if (kind == kKindAttack) {
      chosen = AttackCommand::getBestTarget(squadron, set);
    } else if (kind == kKindResource) {
      chosen = targets.front().getAliveSobPtr();
    } else if (kind == kKindGuard) {
      chosen = GuardCommand::getBestTarget(squadron, set);
    } else if (kind == kKindRepair) {
      chosen = RepairByLatchingCommand::getBestTarget(squadron, set);
    }
    if (chosen != nullptr) push(squadron, OrderFeedbackInfo(kind, squadron, chosen->getSobID()));
  }
}

void UIProxy::OnOrderReceived(const Order& order) {
  const SquadronListOrderBase* list = squadronOrder(order);
  // Returning early with nothing sent saves serializing the order.
  if (list == nullptr || m_sent.empty()) return;
  const std::vector<uint8_t> bytes = wireOf(order);
  for (auto it = m_sent.begin(); it != m_sent.end(); ++it) {
    if (it->bytes != bytes) continue;
    // Copied out before the erase, which invalidates the iterator.
    const uint32_t sequence = it->sequence;
    m_sent.erase(it);
    for (uint32_t id : list->getSquadrons()) {
      if (Squadron* squadron = squadronOf(id)) squadron->removePendingFeedback(sequence);
    }
    // Only the first match is settled. If identical orders were sent as 5 and 6, the first return
    // clears 5 and the second clears 6.
    return;
  }
}

void UIProxy::fillSessionUpCalls(SessionUpCalls& session) {
  // The game and its proxy are looked up at each call instead of captured, so the hooks may be
  // installed before either exists and do nothing while one is absent.
  session.orderSent = [](const Order& order) {
    if (GameObj* game = GameObj::Instance(); game != nullptr && game->getUIProxy() != nullptr)
      game->getUIProxy()->OnOrderSend(order);
  };
  session.orderReceived = [](const Order& order) {
    if (GameObj* game = GameObj::Instance(); game != nullptr && game->getUIProxy() != nullptr)
      game->getUIProxy()->OnOrderReceived(order);
  };
}
