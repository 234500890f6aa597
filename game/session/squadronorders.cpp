/*
 * Carries out the orders that command squadrons, one handler for each order type, registered by
 * squadronOrdersInstall and cleared by squadronOrdersUninstall. A handler casts the order to its
 * own class, gathers the ordering player's live squadrons through orderedSquadrons or its tracing
 * variant, takes them out of their strike groups where the order asks or the handler requires it,
 * then gives each squadron its command. eachOrdered wraps that sequence for plain commands, and
 * eachWithGroupOffset adds a place in the group for attack, guard and repair. Splitting comes
 * before commanding throughout, and whatever depends on the old strike group must be read before
 * the split.
 */
#include "game/session/squadronorders.h"

#include <vector>

#include "core/debug.h"
#include "game/commands/groupifysquadrons.h"
#include "game/commands/paradecommand.h"
#include "game/commands/sharedtargets.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/publishevent.h"
#include "game/ships/ship.h"
#include "game/ships/shiphold.h"
#include "game/session/order.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"
#include "game/squadrons/strikegroups/strikegroup.h"
#include "game/squadrons/strikegroups/strikegroupformation.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"
#include "game/world/universe.h"

// Ids are resolved at execution, so a squadron that died after the order was sent drops out here
// without an error. The player number is cast to the signed type of the squadron's index before
// comparing. Without a universe, out is left as it came, and since squadrons are appended, callers
// pass an empty list.
void orderedSquadrons(const SquadronListOrderBase& order, SquadronList& out) {
  if (universe == nullptr) return;
  for (uint32_t id : order.getSquadrons()) {
    Squadron* squadron = universe->findSquadron(id);
    if (squadron != nullptr && squadron->getPlayerIndex() == static_cast<int32_t>(order.getPlayer()))
      out.push_back(squadron);
  }
}

// The list is filled first by the ordinary rule, then the ids are walked a second time only to
// report. Both passes test the same ownership condition, one for equality and one for inequality,
// so a squadron is either appended or traced. An id that finds no squadron is silent in both.
void orderedSquadronsTraced(const SquadronListOrderBase& order, SquadronList& out) {
  orderedSquadrons(order, out);
  if (universe == nullptr) return;
  for (uint32_t id : order.getSquadrons()) {
    const Squadron* squadron = universe->findSquadron(id);
    if (squadron != nullptr && squadron->getPlayerIndex() != static_cast<int32_t>(order.getPlayer()))
      dbTracef("Order %s of player %d: squadron %u belongs to player %d; skipped", orderNameGet(order.getType()),
               order.getPlayer(), id, squadron->getPlayerIndex());
  }
}

void splitIfFlagged(const SquadronListOrderBase& order, const SquadronList& squadrons) {
  if (order.getSplit()) StrikeGroup::splitFromParentStrikeGroups(squadrons);
}

namespace {

// Gives each of the order's squadrons (split from their strike groups when flagged) to give.
template <class Give>
void eachOrdered(const SquadronListOrderBase& order, Give give) {
  // The split runs once over the whole list before the first command, so no squadron is commanded
  // while a later one in the list still waits to be split. An order that resolves to no squadrons
  // passes through without calling give.
  SquadronList squadrons;
  orderedSquadrons(order, squadrons);
  splitIfFlagged(order, squadrons);
  for (Squadron* squadron : squadrons) give(squadron);
}

void ExecuteHalt(const Order& o) {
  // The cast is unchecked here and in the other handlers. It relies on squadronOrdersInstall
  // pairing each handler with the order type whose class it casts to.
  const auto& order = static_cast<const HaltOrder&>(o);
  eachOrdered(order, [&](Squadron* squadron) { squadron->orderIdleCommand(order.getPlayer(), Command::CO_Player); });
}

// The living objects an order names.
Selection livingTargets(const SobIDList& ids) {
  // Objects that died on the way are left out and the rest keep the order's sequence. The result
  // can be empty, and the handlers still give their command with an empty selection.
  Selection targets;
  for (const SobID& id : ids)
    if (Sob* target = id.getAliveSobPtr()) targets.push_back(target);
  return targets;
}

// Each group of squadrons keeps its arrangement around the targets: a squadron's offset is its
// place relative to its own group's centre (a strike group keeps its own shape: no offset).
template <class Give>
void eachWithGroupOffset(const SquadronListOrderBase& order, Give give) {
  // The split must come before the offsets are worked out: a squadron released from its strike
  // group gets an offset of its own, while one still in a strike group gets zero.
  SquadronList squadrons;
  orderedSquadrons(order, squadrons);
  splitIfFlagged(order, squadrons);
  // This centre of all the ordered squadrons only serves to form the groups. The offsets below are
  // measured from each group's own centre instead.
  vector3 centre;
  squadrons.getAveragePositionDtrm(centre);
  std::vector<std::vector<Squadron*>> groups;
  GroupifySquadrons::GenerateGroups(centre, squadrons, groups);
  for (const std::vector<Squadron*>& group : groups) {
    // An empty group would divide by zero when its mean is taken.
    if (group.empty()) continue;
    // The sum relies on a default vector3 being zero. Strike group members count towards the
    // centre too, although their own offset stays zero.
    vector3 groupCentre;
    for (const Squadron* squadron : group) groupCentre += squadron->getPositionDtrm();
    groupCentre *= 1.0f / static_cast<float>(group.size());
    for (Squadron* squadron : group) {
      // With two free squadrons at x = 100 and x = 300 the group centre is 200, so their offsets
      // are -100 and +100 and they keep their spacing at the target. A squadron alone in its group
      // sits on the centre and gets a zero offset.
      const vector3 offset =
          squadron->getStrikeGroup() != nullptr ? vector3::zero : squadron->getPositionDtrm() - groupCentre;
      give(squadron, offset);
    }
  }
}

void ExecuteAttack(const Order& o) {
  const auto& order = static_cast<const AttackOrder&>(o);
  // One list for every squadron's attack command, each taking its own copy only when it changes.
  const SharedTargets targets(livingTargets(order.getTargets()));
  // targets is built once before the loop and outlives it, so get() stays usable for each
  // squadron. Each attack command also carries the order's m_special and the squadron's offset.
  eachWithGroupOffset(order, [&](Squadron* squadron, const vector3& offset) {
    squadron->orderAttackCommand(targets.get(), order.getPlayer(), Command::CO_Player, false, order.m_special, offset);
  });
}

void ExecuteGuard(const Order& o) {
  const auto& order = static_cast<const GuardOrder&>(o);
  // The living targets are resolved once, so each squadron guards the same set even when giving
  // one command changes the world for the next.
  const Selection objects = livingTargets(order.getTargets());
  eachWithGroupOffset(order, [&](Squadron* squadron, const vector3& offset) {
    squadron->orderGuardCommand(objects, order.getPlayer(), Command::CO_Player, offset);
  });
}

void ExecuteRepair(const Order& o) {
  const auto& order = static_cast<const RepairOrder&>(o);
  const Selection targets = livingTargets(order.getTargets());
  eachWithGroupOffset(order, [&](Squadron* squadron, const vector3& offset) {
    squadron->orderRepairCommand(targets, order.getPlayer(), Command::CO_Player, offset);
  });
}

void ExecuteCapture(const Order& o) {
  const auto& order = static_cast<const CaptureOrder&>(o);
  eachOrdered(order, [&](Squadron* squadron) {
    // The target goes on as the order holds it. This handler neither resolves it nor drops the
    // order when the object has died; the same holds for salvage, dock, launch and parade.
    squadron->orderCaptureCommand(order.getTarget(), order.getPlayer(), Command::CO_Player);
  });
}

void ExecuteSalvage(const Order& o) {
  const auto& order = static_cast<const SalvageOrder&>(o);
  eachOrdered(order, [&](Squadron* squadron) {
    squadron->orderSalvageCommand(order.getTarget(), order.getPlayer(), Command::CO_Player);
  });
}

// A retiring squadron always leaves its strike group, whatever the order's flag.
void ExecuteRetire(const Order& o) {
  const auto& order = static_cast<const RetireOrder&>(o);
  SquadronList squadrons;
  orderedSquadrons(order, squadrons);
  // Called directly instead of through splitIfFlagged, so eachOrdered cannot be used here.
  StrikeGroup::splitFromParentStrikeGroups(squadrons);
  for (Squadron* squadron : squadrons) squadron->orderRetireCommand(order.getPlayer(), Command::CO_Player);
}

void ExecuteDock(const Order& o) {
  const auto& order = static_cast<const DockOrder&>(o);
  eachOrdered(order, [&](Squadron* squadron) {
    squadron->orderDockCommand(order.getTarget(), order.getPlayer(), Command::CO_Player, false);
  });
}

void ExecuteResource(const Order& o) {
  const auto& order = static_cast<const ResourceOrder&>(o);
  // Dead resources are dropped. When none is left, each squadron still gets the command, with an
  // empty selection.
  Selection resources;
  for (const SobID& id : order.getTargets())
    if (Sob* resource = id.getAliveSobPtr()) resources.push_back(resource);
  eachOrdered(order, [&](Squadron* squadron) {
    squadron->orderResourceCommand(resources, order.getPlayer(), Command::CO_Player);
  });
}

// The order's launch flag is not used: the launch rule decides.
void ExecuteLaunch(const Order& o) {
  const auto& order = static_cast<const LaunchOrder&>(o);
  eachOrdered(order, [&](Squadron* squadron) {
    squadron->orderLaunchCommand(order.getTarget(), order.getPlayer(), Command::CO_Player);
  });
}

void ExecuteParade(const Order& o) {
  const auto& order = static_cast<const ParadeOrder&>(o);
  eachOrdered(order, [&](Squadron* squadron) {
    // The parade kind is fixed to ParadeFly; nothing in the order selects another.
    squadron->orderParadeCommand(order.getTarget(), order.getPlayer(), Command::CO_Player, ParadeCommand::ParadeFly);
  });
}

// The speech numbers of the strike-group orders.
constexpr int32_t kSpeechLeftStrikeGroup = 6;
constexpr int32_t kSpeechAlreadyInStrikeGroup = 7;

// Gives null without a universe, in which case the events below are published with a null player.
const Player* orderPlayerOf(unsigned long index) {
  return universe != nullptr ? universe->getPlayer(static_cast<int32_t>(index)) : nullptr;
}

void ExecuteFormStrikeGroup(const Order& o) {
  const auto& order = static_cast<const FormStrikeGroupOrder&>(o);
  SquadronList squadrons;
  orderedSquadrons(order, squadrons);
  // Remembers the lead ship of the first squadron that already belonged to a strike group. This
  // has to happen before the split, because afterwards no squadron would show its former
  // membership.
  Ship* groupedLead = nullptr;
  for (Squadron* squadron : squadrons) {
    if (squadron->getShipCount() > 0 && squadron->getLeadShip() != nullptr && squadron->getStrikeGroup() != nullptr) {
      groupedLead = squadron->getLeadShip();
      break;
    }
  }
  StrikeGroup::splitFromParentStrikeGroups(squadrons);
  // A peer's order may name any formation: an unknown one is refused alike on every copy.
  const char* name = StrikeGroupFormationManager::getInstance()->getFormationNameFromID(order.m_value);
  // The split has already happened here, so squadrons ordered into an unknown formation end up
  // outside their old strike groups and in no new one.
  if (name == nullptr) return;
  StrikeGroup* group = StrikeGroup::formStrikeGroupFrom(squadrons, name);
  if (groupedLead != nullptr)
    publishGameEvent(GameEvent_SpecialSpeech(orderPlayerOf(order.getPlayer()), groupedLead, nullptr, kSpeechAlreadyInStrikeGroup));
  else if (group != nullptr)
    publishGameEvent(GameEvent_StrikeGroupFormed(orderPlayerOf(order.getPlayer()), group));
}

void ExecuteAddToStrikeGroup(const Order& o) {
  const auto& order = static_cast<const AddToStrikeGroupOrder&>(o);
  SquadronList squadrons;
  orderedSquadrons(order, squadrons);
  StrikeGroup::splitFromParentStrikeGroups(squadrons);
  // Looked up after the split, which may have taken squadrons out of this very group, so the
  // pointer reflects what the split left. When the group is not found the squadrons stay split and
  // join nothing.
  StrikeGroup* group = universe != nullptr ? universe->findStrikeGroup(order.m_value) : nullptr;
  if (group == nullptr) return;
  for (Squadron* squadron : squadrons) group->addSquadron(squadron);
}

void ExecuteLeaveStrikeGroup(const Order& o) {
  const auto& order = static_cast<const LeaveStrikeGroupOrder&>(o);
  SquadronList squadrons;
  orderedSquadrons(order, squadrons);
  // One speech for the whole order. If the first of three squadrons has no ships, the second one
  // speaks and the third stays silent.
  bool spoken = false;
  for (Squadron* squadron : squadrons) {
    squadron->removeFromStrikeGroup();
    // Leaving also resets the squadron's command. That applies to each squadron, including those
    // without ships.
    squadron->resetCommand();
    if (!spoken && squadron->getShipCount() > 0) {
      spoken = true;
      // The ship count tested above guarantees that getFirstShip has a ship to name as the
      // speaker.
      publishGameEvent(GameEvent_SpecialSpeech(squadron->getPlayerOwner(), squadron->getFirstShip(), nullptr,
                                      kSpeechLeftStrikeGroup));
    }
  }
}

// A value outside the tactics is refused by each squadron with a trace.
void ExecuteSetTactics(const Order& o) {
  const auto& order = static_cast<const SetTacticsOrder&>(o);
  SquadronList squadrons;
  orderedSquadrons(order, squadrons);
  // Tactics are set in place: no split happens, so strike groups stay together.
  for (Squadron* squadron : squadrons) squadron->setTactics(static_cast<SquadronTactics>(order.m_value));
}

// A rally object that died since the order was sent leaves the order's point.
void ExecuteSetRallyPoint(const Order& o) {
  const auto& order = static_cast<const SetRallyPointOrder&>(o);
  SquadronList squadrons;
  orderedSquadrons(order, squadrons);
  // Decided once before the loop, so all the holds of one order get the same kind of rally, object
  // or point.
  const bool object = order.getTarget().getSobPtr() != nullptr;
  for (Squadron* squadron : squadrons) {
    // The rally belongs to individual ships, not to the squadron: each member with a hold gets it
    // and the others are passed over.
    for (Sob* member : squadron->getShips()) {
      ShipHold* hold = ShipHold::of(dynamic_cast<Ship*>(member));
      if (hold == nullptr) continue;
      if (object)
        hold->setRallyObject(order.getTarget());
      else
        hold->setRallyPoint(order.m_point);
    }
  }
}

// ---- hyperspace gates and de-spawning ---------------------------------------------------------

// The gate ship a peer names must be a ship; anything else is skipped with a trace.
Sob* gateShipOf(const SquadronList2SobBase& order) {
  // A null result tells the caller to drop the whole order, not just one squadron.
  Sob* gate = order.getTarget().getSobPtr();
  if (gate != nullptr && gate->getShipPtr() != nullptr) return gate;
  dbTracef("Order %s of player %d: object %u is not a ship; skipped", orderNameGet(order.getType()),
           order.getPlayer(), order.getTarget().getID());
  return nullptr;
}

void ExecuteHyperspaceViaGate(const Order& o) {
  const auto& order = static_cast<const HyperspaceViaGateOrder&>(o);
  // Tested before the squadrons are touched, so a refused gate leaves their strike groups as they
  // were.
  if (gateShipOf(order) == nullptr) return;
  SquadronList squadrons;
  orderedSquadronsTraced(order, squadrons);
  splitIfFlagged(order, squadrons);
  for (Squadron* squadron : squadrons)
    squadron->orderHyperspaceViaGateCommand(order.getTarget(), order.getPlayer(), Command::CO_Player);
}

// The first squadron and the partner ship's squadron form the gate together.
void ExecuteFormHyperspaceGate(const Order& o) {
  const auto& order = static_cast<const FormHyperspaceGateOrder&>(o);
  Sob* partnerShip = gateShipOf(order);
  if (partnerShip == nullptr) return;
  SquadronList squadrons;
  orderedSquadronsTraced(order, squadrons);
  StrikeGroup::splitFromParentStrikeGroups(squadrons);
  // The partner comes from the ship and need not be among the order's squadrons.
  Squadron* partner = partnerShip->getShipPtr()->getSquadron();
  // Both sides are needed, since each gets a command naming the other. Squadrons after the first
  // have been split by now but receive no gate command.
  if (squadrons.size() == 0 || partner == nullptr) return;
  Squadron* first = squadrons[0];
  first->orderFormHyperspaceGateCommand(partner, order.getPlayer(), Command::CO_Player);
  partner->orderFormHyperspaceGateCommand(first, order.getPlayer(), Command::CO_Player);
}

void ExecuteDeSpawn(const Order& o) {
  const auto& order = static_cast<const DeSpawnOrder&>(o);
  SquadronList squadrons;
  orderedSquadronsTraced(order, squadrons);
  // The order's split flag is not consulted: a squadron leaves its strike group before it gets the
  // despawn command.
  StrikeGroup::splitFromParentStrikeGroups(squadrons);
  for (Squadron* squadron : squadrons) squadron->orderDespawnCommand(order.getPlayer(), Command::CO_Player);
}

}  // namespace

// Each type must be paired with the handler that casts to its class, since a wrong pairing would
// compile and then read the order as another class. A type added here also belongs in the list of
// squadronOrdersUninstall.
void squadronOrdersInstall() {
  SetOrderHandler(OT_HyperspaceViaGate, &ExecuteHyperspaceViaGate);
  SetOrderHandler(OT_FormHyperspaceGate, &ExecuteFormHyperspaceGate);
  SetOrderHandler(OT_Despawn, &ExecuteDeSpawn);
  SetOrderHandler(OT_Halt, &ExecuteHalt);
  SetOrderHandler(OT_Attack, &ExecuteAttack);
  SetOrderHandler(OT_Dock, &ExecuteDock);
  SetOrderHandler(OT_Resource, &ExecuteResource);
  SetOrderHandler(OT_Launch, &ExecuteLaunch);
  SetOrderHandler(OT_Parade, &ExecuteParade);
  SetOrderHandler(OT_FormStrikeGroup, &ExecuteFormStrikeGroup);
  SetOrderHandler(OT_AddToStrikeGroup, &ExecuteAddToStrikeGroup);
  SetOrderHandler(OT_LeaveStrikeGroup, &ExecuteLeaveStrikeGroup);
  SetOrderHandler(OT_SetTactics, &ExecuteSetTactics);
  SetOrderHandler(OT_SetRallyPoint, &ExecuteSetRallyPoint);
  SetOrderHandler(OT_Guard, &ExecuteGuard);
  SetOrderHandler(OT_Repair, &ExecuteRepair);
  SetOrderHandler(OT_Capture, &ExecuteCapture);
  SetOrderHandler(OT_Salvage, &ExecuteSalvage);
  SetOrderHandler(OT_Retire, &ExecuteRetire);
}

void squadronOrdersUninstall() {
  // Names the same nineteen types as the installation. One left out would keep its handler after
  // the uninstall.
  for (OrderType type : {OT_Halt, OT_Attack, OT_Dock, OT_Resource, OT_Launch, OT_Parade, OT_FormStrikeGroup,
                         OT_AddToStrikeGroup, OT_LeaveStrikeGroup, OT_SetTactics, OT_SetRallyPoint, OT_HyperspaceViaGate,
                         OT_FormHyperspaceGate, OT_Despawn, OT_Guard, OT_Repair, OT_Capture, OT_Salvage, OT_Retire})
    SetOrderHandler(type, nullptr);
}
