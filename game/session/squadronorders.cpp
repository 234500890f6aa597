#include "game/session/squadronorders.h"

#include "game/session/order.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"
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

void ExecuteHalt(const Order& o) {
  const auto& order = static_cast<const HaltOrder&>(o);
  SquadronList squadrons;
  orderedSquadrons(order, squadrons);
  splitIfFlagged(order, squadrons);
  for (Squadron* squadron : squadrons) squadron->orderIdleCommand(order.getPlayer(), Command::CO_Player);
}

}  // namespace

void squadronOrdersInstall() { SetOrderHandler(OT_Halt, &ExecuteHalt); }

void squadronOrdersUninstall() {
  for (OrderType type : {OT_Halt}) SetOrderHandler(type, nullptr);
}
