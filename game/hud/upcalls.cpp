#include "game/hud/upcalls.h"

#include "game/commands/attackcommand.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/strikegroups/strikegroup.h"

namespace {
HudUpCalls s_calls;
}  // namespace

void setHudUpCalls(const HudUpCalls& calls) { s_calls = calls; }
const HudUpCalls& hudUpCalls() { return s_calls; }

void hudFillStrikeGroupUpCalls(HudUpCalls& calls) {
  calls.isSelectionAllOfAStrikeGroup = [](const Selection& selection) {
    return StrikeGroup::isSelectionAllOfAStrikeGroup(selection);
  };
  calls.strikeGroupSquadrons = [](Squadron* squadron) {
    const StrikeGroup* group = squadron != nullptr ? squadron->getStrikeGroup() : nullptr;
    if (group == nullptr) return std::vector<Squadron*>{squadron};
    return std::vector<Squadron*>(group->getSquadrons().begin(), group->getSquadrons().end());
  };
}

void hudFillSpecialAttackUpCalls(HudUpCalls& calls) {
  calls.specialAttackIndex = [](const Ship* ship) -> int32_t {
    const AttackCommandStaticInfo* info = AttackCommandStaticInfo::of(ship);
    return info != nullptr ? info->m_specialAttack : kNoSpecialAttack;
  };
}
