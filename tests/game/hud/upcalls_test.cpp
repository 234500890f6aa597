#include "game/hud/upcalls.h"

#include <gtest/gtest.h>

#include <string>

#include "game/world/sob/selection.h"
#include "support/upcall_slots.h"

namespace {

using Slot = vr2test::UpCallSlot<HudUpCalls>;
using vr2test::UpCallText;

template <class F>
std::function<std::string(const HudUpCalls&)> done(F f) {
  return vr2test::UpCallDone<HudUpCalls>(f);
}

const Selection kNone{};

// The command interface's core: where a slot has a program's own answer (the window, the
// input, the visible objects, the feedback, the companions, the strike group) the core asks
// filled() first, so the neutral value here is only what a bare call answers.
const Slot kSlots[] = {
    {"windowWidth", [](const HudUpCalls& c) { return UpCallText(c.windowWidth()); }, "0"},
    {"windowHeight", [](const HudUpCalls& c) { return UpCallText(c.windowHeight()); }, "0"},
    {"setTaskbarBlackAlpha", done([](const HudUpCalls& c) { c.setTaskbarBlackAlpha(0.5f); }), "done"},
    {"input", [](const HudUpCalls& c) { return UpCallText(c.input()); }, "null"},
    {"visibleObjects", [](const HudUpCalls& c) { return UpCallText(c.visibleObjects()); }, "null"},
    {"registerRecentlyOrderedShips", done([](const HudUpCalls& c) { c.registerRecentlyOrderedShips(kNone); }), "done"},
    {"isSelectionAllOfAStrikeGroup", [](const HudUpCalls& c) { return UpCallText(c.isSelectionAllOfAStrikeGroup(kNone)); },
     "false"},
    {"strikeGroupSquadrons",
     [](const HudUpCalls& c) { return std::to_string(c.strikeGroupSquadrons(nullptr).size()); }, "0"},
    {"mayHyperspace", [](const HudUpCalls& c) { return UpCallText(c.mayHyperspace()); }, "true"},
    {"hyperspaceCost", [](const HudUpCalls& c) { return UpCallText(c.hyperspaceCost(kNone, vector3{}, vector3{})); },
     UpCallText(0.0f)},
    {"cloakActive", [](const HudUpCalls& c) { return UpCallText(c.cloakActive(nullptr)); }, "false"},
    {"defenseFieldActive", [](const HudUpCalls& c) { return UpCallText(c.defenseFieldActive(nullptr)); }, "false"},
    {"canReceiveShip", [](const HudUpCalls& c) { return UpCallText(c.canReceiveShip(nullptr, nullptr)); }, "true"},
    {"specialAttackIndex", [](const HudUpCalls& c) { return UpCallText(c.specialAttackIndex(nullptr)); }, "0"},
    {"gateCost", [](const HudUpCalls& c) { return std::to_string(c.gateCost(nullptr)); }, "0"},
};

TEST(HudUpCalls, AnUnfilledSlotAnswersItsNeutralValueAndTracesOnce) {
  vr2test::ExpectUnfilledSlotsAnswerNeutralAndTraceOnce("HudUpCalls", kSlots);
}

}  // namespace
