// The ships' order rule: which orders are always possible, which need an ability and which the
// type's command data for the order's primary command.

#include "game/session/orderrules.h"

#include <gtest/gtest.h>

#include "game/session/order.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/ship.h"
#include "game/ships/upcalls.h"
#include "game/world/sob/abilitytype.h"

namespace {

TEST(OrderRules, EachOrderIsDecidedByItsAbilityItsPrimaryCommandOrAlways) {
  ShipsUpCalls calls;
  orderRulesFillUpCalls(calls);
  ASSERT_TRUE(calls.orderRule.filled());
  using Rule = Ship::OrderRule;
  const struct {
    int32_t order;
    Rule::Kind kind;
    int32_t value;
  } cases[] = {
      {OT_Idle, Rule::Always, 0},
      {OT_Halt, Rule::Always, 0},
      {OT_Despawn, Rule::Always, 0},
      {OT_Move, Rule::ByAbility, AB_Move},
      {OT_MoveToSob, Rule::ByAbility, AB_Move},
      {OT_Attack, Rule::ByAbility, AB_Attack},
      {OT_Build, Rule::ByAbility, AB_Builder},
      {OT_Resource, Rule::ByAbility, AB_Harvest},
      {OT_LayMines, Rule::ByAbility, AB_Mine},
      {OT_Salvage, Rule::ByAbility, AB_Salvage},
      // Orders without an ability of their own ask for their primary command's data.
      {OT_WaypointMove, Rule::ByPrimaryCommand, COMMAND_WaypointMove},
      {OT_TempWaypointMove, Rule::ByPrimaryCommand, COMMAND_WaypointMove},
      {OT_Launch, Rule::ByPrimaryCommand, COMMAND_Launch},
      {OT_HyperspaceOffMap, Rule::ByPrimaryCommand, COMMAND_Hyperspace},
      {OT_AttackMove, Rule::ByPrimaryCommand, COMMAND_AttackMove},
      {OT_SetTactics, Rule::ByPrimaryCommand, COMMAND_Idle},
      // Outside the order types nothing is possible.
      {-1, Rule::Never, 0},
      {52, Rule::Never, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    const Rule rule = calls.orderRule(c.order);
    EXPECT_EQ(rule.kind, c.kind);
    EXPECT_EQ(rule.value, c.value);
  }
}

}  // namespace
