/*
 * Calls the slots of a default LuaUpCalls table and checks the neutral answer of each through the
 * shared slot helper. The table below supplies a name, a call and the expected answer as text, and
 * the helper does the comparing and the trace check.
 */
#include "lua/upcalls.h"

#include <gtest/gtest.h>

#include <string>

#include "support/upcall_slots.h"

namespace {

using Slot = vr2test::UpCallSlot<LuaUpCalls>;
using vr2test::UpCallText;

// UpCallDone is for calls whose result is not looked at and gives "done"; UpCallText turns a
// returned value into text. The name must be that of the slot, since the trace is expected to name
// it. A slot without a row here is not checked.
const Slot kSlots[] = {
    // Text goes nowhere.
    {"print", vr2test::UpCallDone<LuaUpCalls>([](const LuaUpCalls& c) { c.print("words"); }), "done"},
    {"alert", vr2test::UpCallDone<LuaUpCalls>([](const LuaUpCalls& c) { c.alert("failure"); }), "done"},
    // No vocabulary; no tweaks and no camera tuning, each counted as done.
    {"objectLoadInit", vr2test::UpCallDone<LuaUpCalls>([](const LuaUpCalls& c) { c.objectLoadInit(); }), "done"},
    {"registerInterfaceTweaks", [](const LuaUpCalls& c) { return UpCallText(c.registerInterfaceTweaks()); }, "true"},
    {"registerWaypointTweaks", [](const LuaUpCalls& c) { return UpCallText(c.registerWaypointTweaks()); }, "true"},
    {"registerRenderDebugTweaks", [](const LuaUpCalls& c) { return UpCallText(c.registerRenderDebugTweaks()); },
     "true"},
    {"registerSubtitleTweaks", [](const LuaUpCalls& c) { return UpCallText(c.registerSubtitleTweaks()); }, "true"},
    {"cameraStartup", [](const LuaUpCalls& c) { return UpCallText(c.cameraStartup()); }, "true"},
    {"cameraLoadTuning", [](const LuaUpCalls& c) { return UpCallText(c.cameraLoadTuning("data:ui/camera.lua")); },
     "true"},
    {"cameraShutdown", [](const LuaUpCalls& c) { return UpCallText(c.cameraShutdown()); }, "true"},
};

// An unfilled slot answers its neutral value and says so once, naming itself.
TEST(LuaUpCalls, AnUnfilledSlotAnswersItsNeutralValueAndTracesOnce) {
  vr2test::ExpectUnfilledSlotsAnswerNeutralAndTraceOnce("LuaUpCalls", kSlots);
}

}  // namespace
