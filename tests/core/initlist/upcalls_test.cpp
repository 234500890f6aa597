#include "core/initlist/upcalls.h"

#include <gtest/gtest.h>

#include <string>

#include "support/upcall_slots.h"

namespace {

using Slot = vr2test::UpCallSlot<InitListUpCalls>;

const Slot kSlots[] = {
    {"saveablesPostRestore",
     vr2test::UpCallDone<InitListUpCalls>([](const InitListUpCalls& c) { c.saveablesPostRestore(nullptr); }), "done"},
};

// An unfilled slot answers its neutral value and says so once, naming itself.
TEST(InitListUpCalls, AnUnfilledSlotAnswersItsNeutralValueAndTracesOnce) {
  vr2test::ExpectUnfilledSlotsAnswerNeutralAndTraceOnce("InitListUpCalls", kSlots);
}

}  // namespace
