/*
 * Calls each member of a PlatformUpCalls that holds no function. A table pairs the member's name
 * with a call and the text of its neutral answer, and the shared helper walks the table.
 */
#include "platform/upcalls.h"

#include <gtest/gtest.h>

#include <string>

#include "support/upcall_slots.h"

namespace {

using Slot = vr2test::UpCallSlot<PlatformUpCalls>;
using vr2test::UpCallText;

// Turns a call that returns nothing into one that yields text, so it fits a table comparing
// strings; such rows expect "done".
template <class F>
std::function<std::string(const PlatformUpCalls&)> done(F f) {
  return vr2test::UpCallDone<PlatformUpCalls>(f);
}

const Slot kSlots[] = {
    {"appInstance", [](const PlatformUpCalls& c) { return UpCallText(c.appInstance()); }, "null"},
    {"bindOpenAL", [](const PlatformUpCalls& c) { return UpCallText(c.bindOpenAL()); }, "true"},
    {"unbindOpenAL", done([](const PlatformUpCalls& c) { c.unbindOpenAL(); }), "done"},
    {"setRenderWidth", done([](const PlatformUpCalls& c) { c.setRenderWidth(1024); }), "done"},
    {"setRenderHeight", done([](const PlatformUpCalls& c) { c.setRenderHeight(768); }), "done"},
};

// An unfilled slot answers its neutral value and says so once, naming itself.
TEST(PlatformUpCalls, AnUnfilledSlotAnswersItsNeutralValueAndTracesOnce) {
  vr2test::ExpectUnfilledSlotsAnswerNeutralAndTraceOnce("PlatformUpCalls", kSlots);
}

}  // namespace
