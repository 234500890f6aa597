/*
 * Tells the ships, for a given order type, what decides whether a ship can carry it out. A switch
 * settles the types that need no condition or hang on a single ability; the rest fall to a table
 * lookup of their primary command. The ships reach this through a function pointer placed in their
 * up-calls.
 */
#include "game/session/orderrules.h"

#include "game/session/order.h"
#include "game/ships/ship.h"
#include "game/ships/upcalls.h"
#include "game/world/sob/abilitytype.h"

// Indexed by order type, so positions must follow the OrderType values: entries 24 (OT_Hyperspace)
// and 32 (OT_HyperspaceOffMap) both hold 11.
const uint32_t orderMapToPrimaryCommand[52] = {
    0,  1,  2,  0, 4, 5, 0,  7, 6, 0, 8, 0, 0,  0, 0,  0,  0,  0,  0,  0, 0,  0, 9, 10, 11, 0,
    12, 13, 14, 0, 15, 0, 11, 16, 0, 17, 18, 0, 0, 0, 19, 0, 20, 0, 7,  0,  0,  0,  0,  0, 0, 0,
};

namespace {

Ship::OrderRule RuleOf(int32_t order) {
  using Rule = Ship::OrderRule;
  switch (order) {
    case OT_Idle:
    case OT_Halt:
    case OT_Despawn: return {Rule::Always, 0};
    case OT_Move:
    case OT_MoveToSob: return {Rule::ByAbility, AB_Move};
    case OT_Attack: return {Rule::ByAbility, AB_Attack};
    case OT_Build: return {Rule::ByAbility, AB_Builder};
    case OT_Dock: return {Rule::ByAbility, AB_Dock};
    case OT_Resource: return {Rule::ByAbility, AB_Harvest};
    case OT_Parade: return {Rule::ByAbility, AB_Parade};
    case OT_Guard: return {Rule::ByAbility, AB_Guard};
    case OT_Capture: return {Rule::ByAbility, AB_Capture};
    case OT_Hyperspace: return {Rule::ByAbility, AB_Hyperspace};
    case OT_Scuttle: return {Rule::ByAbility, AB_Scuttle};
    case OT_FormHyperspaceGate: return {Rule::ByAbility, AB_FormHyperspaceGate};
    case OT_HyperspaceViaGate: return {Rule::ByAbility, AB_HyperspaceViaGate};
    case OT_Repair: return {Rule::ByAbility, AB_Repair};
    case OT_Cloak: return {Rule::ByAbility, AB_Cloak};
    case OT_Retire: return {Rule::ByAbility, AB_Retire};
    case OT_LayMines: return {Rule::ByAbility, AB_Mine};
    case OT_DefenseField: return {Rule::ByAbility, AB_DefenseField};
    case OT_Salvage: return {Rule::ByAbility, AB_Salvage};
    default:
      // The order arrives as a signed integer, so both ends are checked before it indexes the
      // table; OT_TempWaypointMove (44) passes and yields command 7.
      if (order < 0 || order >= 52) return {};
      return {Rule::ByPrimaryCommand, static_cast<int32_t>(orderMapToPrimaryCommand[order])};
  }
}

}  // namespace

void orderRulesFillUpCalls(ShipsUpCalls& ships) { ships.orderRule = &RuleOf; }
