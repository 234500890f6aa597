#include "game/session/squadronorders.h"

#include <vector>

#include "game/commands/groupifysquadrons.h"
#include "game/commands/paradecommand.h"
#include "game/session/order.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"
#include "game/world/universe.h"

void orderedSquadrons(const SquadronListOrderBase& order, SquadronList& out) {
  if (universe == nullptr) return;
  for (uint32_t id : order.getSquadrons()) {
    Squadron* squadron = universe->findSquadron(id);
    if (squadron != nullptr && squadron->getPlayerIndex() == static_cast<int32_t>(order.getPlayer()))
      out.push_back(squadron);
  }
}

void splitIfFlagged(const SquadronListOrderBase& order, const SquadronList& squadrons) {
  // Strike groups are not formed yet in this build: leaving them is all a split does.
  if (order.getSplit()) Squadron::removeAllFromTheirStrikeGroup(squadrons);
}

namespace {

// Gives each of the order's squadrons (split from their strike groups when flagged) to give.
template <class Give>
void eachOrdered(const SquadronListOrderBase& order, Give give) {
  SquadronList squadrons;
  orderedSquadrons(order, squadrons);
  splitIfFlagged(order, squadrons);
  for (Squadron* squadron : squadrons) give(squadron);
}

void ExecuteHalt(const Order& o) {
  const auto& order = static_cast<const HaltOrder&>(o);
  eachOrdered(order, [&](Squadron* squadron) { squadron->orderIdleCommand(order.getPlayer(), Command::CO_Player); });
}

// Each group of squadrons keeps its arrangement around the targets: a squadron's offset is its
// place relative to its own group's centre.
void ExecuteAttack(const Order& o) {
  const auto& order = static_cast<const AttackOrder&>(o);
  SquadronList squadrons;
  orderedSquadrons(order, squadrons);
  splitIfFlagged(order, squadrons);
  Selection targets;
  for (const SobID& id : order.getTargets())
    if (Sob* target = id.getAliveSobPtr()) targets.push_back(target);
  vector3 centre;
  squadrons.getAveragePositionDtrm(centre);
  std::vector<std::vector<Squadron*>> groups;
  GroupifySquadrons::GenerateGroups(centre, squadrons, groups);
  for (const std::vector<Squadron*>& group : groups) {
    if (group.empty()) continue;
    vector3 groupCentre;
    for (const Squadron* squadron : group) groupCentre += squadron->getPositionDtrm();
    groupCentre *= 1.0f / static_cast<float>(group.size());
    for (Squadron* squadron : group) {
      // A strike group keeps its own shape.
      const vector3 offset =
          squadron->getStrikeGroup() != nullptr ? vector3::zero : squadron->getPositionDtrm() - groupCentre;
      squadron->orderAttackCommand(targets, order.getPlayer(), Command::CO_Player, false, order.m_special, offset);
    }
  }
}

void ExecuteDock(const Order& o) {
  const auto& order = static_cast<const DockOrder&>(o);
  eachOrdered(order, [&](Squadron* squadron) {
    squadron->orderDockCommand(order.getTarget(), order.getPlayer(), Command::CO_Player, false);
  });
}

void ExecuteResource(const Order& o) {
  const auto& order = static_cast<const ResourceOrder&>(o);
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
    squadron->orderParadeCommand(order.getTarget(), order.getPlayer(), Command::CO_Player, ParadeCommand::ParadeFly);
  });
}

}  // namespace

void squadronOrdersInstall() {
  SetOrderHandler(OT_Halt, &ExecuteHalt);
  SetOrderHandler(OT_Attack, &ExecuteAttack);
  SetOrderHandler(OT_Dock, &ExecuteDock);
  SetOrderHandler(OT_Resource, &ExecuteResource);
  SetOrderHandler(OT_Launch, &ExecuteLaunch);
  SetOrderHandler(OT_Parade, &ExecuteParade);
}

void squadronOrdersUninstall() {
  for (OrderType type : {OT_Halt, OT_Attack, OT_Dock, OT_Resource, OT_Launch, OT_Parade}) SetOrderHandler(type, nullptr);
}
