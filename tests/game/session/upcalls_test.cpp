/*
 * Calls the slots of a session up call table that nothing has filled and checks what they answer.
 * Each row holds a slot's name, a call that turns the answer into text, and the text expected. The
 * shared helper walks the rows and also checks the trace, so a slot is covered only if it has a
 * row here.
 */
#include "game/session/upcalls.h"

#include <gtest/gtest.h>

#include <string>

#include "support/upcall_slots.h"

namespace {

using Slot = vr2test::UpCallSlot<SessionUpCalls>;
using vr2test::AbsentObject;
using vr2test::UpCallText;

// Wraps a call that returns nothing, so that it still yields a text to compare.
template <class F>
std::function<std::string(const SessionUpCalls&)> done(F f) {
  return vr2test::UpCallDone<SessionUpCalls>(f);
}

// Neutral does not always mean false: loadLevel and loadStartFleet answer true, so callers go on
// as if the load had worked.
const Slot kSlots[] = {
    {"makeCpuPlayer", [](const SessionUpCalls& c) { return UpCallText(c.makeCpuPlayer(0)); }, "null"},
    {"hasSession", [](const SessionUpCalls& c) { return UpCallText(c.hasSession()); }, "false"},
    {"localSessionID", [](const SessionUpCalls& c) { return UpCallText(c.localSessionID()); }, "0"},
    {"makePeerNetwork", [](const SessionUpCalls& c) { return UpCallText(c.makePeerNetwork()); }, "null"},
    {"loadLevel", [](const SessionUpCalls& c) { return UpCallText(c.loadLevel(true)); }, "true"},
    {"levelMaxPlayers", [](const SessionUpCalls& c) { return UpCallText(c.levelMaxPlayers()); }, "0"},
    {"loadStartFleet", [](const SessionUpCalls& c) { return UpCallText(c.loadStartFleet(0, 0, "fleet.lua")); }, "true"},
    {"focusOnFleet", done([](const SessionUpCalls& c) { c.focusOnFleet(); }), "done"},
    {"showGameOverScreen", done([](const SessionUpCalls& c) { c.showGameOverScreen(0); }), "done"},
    {"showContinueWatchingDialog", done([](const SessionUpCalls& c) { c.showContinueWatchingDialog(); }), "done"},
    {"showErrorMessage", done([](const SessionUpCalls& c) { c.showErrorMessage(1211); }), "done"},
    {"playSpeech", done([](const SessionUpCalls& c) { c.playSpeech("player0_Victory"); }), "done"},
    {"orderSent", done([](const SessionUpCalls& c) { c.orderSent(AbsentObject<Order>()); }), "done"},
    {"orderReceived", done([](const SessionUpCalls& c) { c.orderReceived(AbsentObject<Order>()); }), "done"},
};

// An unfilled slot answers its neutral value and says so once, naming itself.
TEST(SessionUpCalls, AnUnfilledSlotAnswersItsNeutralValueAndTracesOnce) {
  vr2test::ExpectUnfilledSlotsAnswerNeutralAndTraceOnce("SessionUpCalls", kSlots);
}

}  // namespace
