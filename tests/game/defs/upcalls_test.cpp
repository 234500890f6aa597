/*
 * Calls each slot of a DefsUpCalls that nobody has filled and checks the neutral answer it gives.
 * A row of the table pairs a slot's name with a call on it and the text the answer must turn into;
 * the shared helper then runs the rows.
 */
#include "game/defs/upcalls.h"

#include <gtest/gtest.h>

#include <string>

#include "support/upcall_slots.h"

namespace {

using Slot = vr2test::UpCallSlot<DefsUpCalls>;
using vr2test::UpCallText;

// Wraps a call that returns nothing, so that its row also yields text to compare: "done".
template <class F>
std::function<std::string(const DefsUpCalls&)> done(F f) {
  return vr2test::UpCallDone<DefsUpCalls>(f);
}

const Slot kSlots[] = {
    // No classes of the higher layers: the loader makes its own.
    {"makeShipStatic", [](const DefsUpCalls& c) { return UpCallText(c.makeShipStatic("Fighter")); }, "null"},
    {"makeWeaponStatic", [](const DefsUpCalls& c) { return UpCallText(c.makeWeaponStatic("Gun")); }, "null"},
    {"scriptingInit", done([](const DefsUpCalls& c) { c.scriptingInit(); }), "done"},
    // Unknown names, and the id left as it was.
    {"maneuverId",
     [](const DefsUpCalls& c) {
       // Starts at 7 so that an untouched id shows up as "false/7"; a slot that wrote zero would
       // give "false/0".
       int32_t id = 7;
       return UpCallText(c.maneuverId("Roll", &id)) + "/" + UpCallText(id);
     },
     "false/7"},
    {"subSystemType",
     [](const DefsUpCalls& c) {
       int32_t type = 7;
       return UpCallText(c.subSystemType("WEAPON", "Turret", &type)) + "/" + UpCallText(type);
     },
     "false/7"},
    {"precacheEffect", done([](const DefsUpCalls& c) { c.precacheEffect("spark"); }), "done"},
    // Nothing loaded, and no animation states is no failure.
    {"loadModel",
     [](const DefsUpCalls& c) { return UpCallText(c.loadModel(vr2test::AbsentObject<SobStatic>(), "")); }, "false"},
    {"loadAnimationStates",
     [](const DefsUpCalls& c) {
       std::string error;
       // The error text follows the slash, so "true/" also demands that no error was written.
       return UpCallText(c.loadAnimationStates(vr2test::AbsentObject<SobStatic>(), "a.madState", error)) + "/" + error;
     },
     "true/"},
};

TEST(DefsUpCalls, AnUnfilledSlotAnswersItsNeutralValueAndTracesOnce) {
  vr2test::ExpectUnfilledSlotsAnswerNeutralAndTraceOnce("DefsUpCalls", kSlots);
}

}  // namespace
