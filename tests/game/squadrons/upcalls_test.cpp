/*
 * Checks the table of functions through which squadron code calls out to the rest of the game:
 * what a slot answers while unfilled, and how filling and emptying it take effect. Rows of kSlots
 * join a slot's name to a function that calls it and turns the answer into text, and to the text
 * expected; a shared helper runs them all. The later tests fill a slot themselves, first in a
 * local table and then in the one the whole program shares. That shared table must be empty when
 * its test begins and is left empty afterwards.
 */
#include "game/squadrons/upcalls.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/math/vector.h"
#include "game/squadrons/formationcommand.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"
#include "support/report_capture.h"
#include "support/upcall_slots.h"

namespace {

using Slot = vr2test::UpCallSlot<SquadronsUpCalls>;
using vr2test::AbsentObject;

std::string text(bool b) { return vr2test::UpCallText(b); }
// Expected floats in the table are built with this same function, so the rows do not depend on how
// many decimals it prints.
std::string text(float f) { return std::to_string(f); }
std::string text(int32_t i) { return std::to_string(i); }
// Without this overload an object pointer would still compile, but it would convert to bool and be
// written as a truth value instead of "null".
std::string text(const void* p) { return vr2test::UpCallText(p); }

// Gives a reference for a parameter when the test has no such object. It suits only calls that
// leave the argument unread: an unfilled slot, or a test function that ignores its parameter, as
// the one returning 4.0f does.
template <class T>
T& absent() {
  return AbsentObject<T>();
}
Ship& noShip() { return absent<Ship>(); }

// The neutral values are not uniform, so each row states its own. Among the bool slots
// isStrikeGroupCentre answers true and the others false; among the whole numbers, attack styles,
// formation breaking and special attacks give -1, while the overlay flags give 0. A new slot is
// covered only once it has a row here.
const Slot kSlots[] = {
    // The view's visuals: unfilled, an object has none.
    {"makeShipVis", [](const SquadronsUpCalls& c) { return vr2test::UpCallText(c.makeShipVis(nullptr, nullptr)); }, "null"},
    {"makeWeaponFireVis", [](const SquadronsUpCalls& c) { return vr2test::UpCallText(c.makeWeaponFireVis(nullptr, nullptr)); },
     "null"},
    {"makeRenderModelVis", [](const SquadronsUpCalls& c) { return vr2test::UpCallText(c.makeRenderModelVis(nullptr, nullptr)); },
     "null"},
    {"fireWeaponsAtTarget",
     [](const SquadronsUpCalls& c) {
       c.fireWeaponsAtTarget(noShip(), absent<const WeaponTargetInfo>(),
                             Selection());
       // A slot without a result has nothing to compare, so the fixed text shows just that the
       // call came back.
       return std::string("done");
     },
     "done"},
    {"fireWeaponsAtTargets",
     [](const SquadronsUpCalls& c) {
       c.fireWeaponsAtTargets(noShip(), Selection());
       return std::string("done");
     },
     "done"},
    {"fireWeaponsAtPoint",
     [](const SquadronsUpCalls& c) {
       c.fireWeaponsAtPoint(noShip(), nullptr, vector3::zero, Selection());
       return std::string("done");
     },
     "done"},
    {"flushWeaponTargets",
     [](const SquadronsUpCalls& c) {
       c.flushWeaponTargets(noShip());
       return std::string("done");
     },
     "done"},
    {"loadAttackStyle",
     [](const SquadronsUpCalls& c) {
       std::shared_ptr<AttackStyleStatic> style;
       // Two results are joined in one text: the returned number and the style handed back through
       // the last argument. "-1/null" therefore also requires that the unfilled slot leaves the
       // pointer empty.
       return std::to_string(c.loadAttackStyle("data:scripts\\attack\\Climb.lua", "Climb", -1, style)) + "/" +
              text(style.get());
     },
     "-1/null"},
    {"howToBreakFormation",
     [](const SquadronsUpCalls& c) { return std::to_string(c.howToBreakFormation(absent<const AttackStyleStatic>())); },
     "-1"},
    {"makeFormationAttack",
     [](const SquadronsUpCalls& c) {
       return text(c.makeFormationAttack(absent<Formation>(), Selection()));
     },
     "null"},
    {"makeFormationDock",
     [](const SquadronsUpCalls& c) {
       return text(c.makeFormationDock(absent<Formation>(), nullptr, 0));
     },
     "null"},
    {"makeFormationLaunch",
     [](const SquadronsUpCalls& c) {
       return text(c.makeFormationLaunch(absent<Formation>(), nullptr, 0));
     },
     "null"},
    {"makeFormationLatch",
     [](const SquadronsUpCalls& c) {
       return text(c.makeFormationLatch(absent<Formation>(), SobID(),
                                        vector3::zero, matrix3(), false));
     },
     "null"},
    {"canHyperspace",
     [](const SquadronsUpCalls& c) {
       return text(c.canHyperspace(absent<const Squadron>()));
     },
     "false"},
    {"hyperspaceEffectTime", [](const SquadronsUpCalls& c) { return text(c.hyperspaceEffectTime(noShip())); },
     text(0.0f)},
    {"takeOverAsFinalCommand",
     [](const SquadronsUpCalls& c) { return text(c.takeOverAsFinalCommand(nullptr, nullptr)); }, "false"},
    {"leaveStrikeGroup",
     [](const SquadronsUpCalls& c) {
       c.leaveStrikeGroup(nullptr, nullptr);
       return std::string("done");
     },
     "done"},
    {"isStrikeGroupCentre", [](const SquadronsUpCalls& c) { return text(c.isStrikeGroupCentre(nullptr, nullptr)); },
     "true"},
    {"maxActiveWeaponRange", [](const SquadronsUpCalls& c) { return text(c.maxActiveWeaponRange(noShip())); },
     text(0.0f)},
    {"fireDroppables",
     [](const SquadronsUpCalls& c) {
       std::vector<Sob*> created;
       c.fireDroppables(noShip(), vector3::zero, created);
       // The slot reports through the list it is given, so the answer is the list's size: 0 means
       // that nothing was added.
       return text(static_cast<int32_t>(created.size()));
     },
     "0"},
    {"missileLaunchPosition", [](const SquadronsUpCalls& c) { return text(c.missileLaunchPosition(nullptr, nullptr)); },
     "false"},
    {"capturedByAlly", [](const SquadronsUpCalls& c) { return text(c.capturedByAlly(noShip(), nullptr)); }, "false"},
    {"gateSquadron", [](const SquadronsUpCalls& c) { return text(c.gateSquadron(nullptr)); }, "null"},
    {"tacticalOverlayFlags", [](const SquadronsUpCalls& c) { return std::to_string(c.tacticalOverlayFlags()); }, "0"},
    {"specialAttackId", [](const SquadronsUpCalls& c) { return text(c.specialAttackId("Ram")); }, "-1"},
    {"makeIcon", [](const SquadronsUpCalls& c) { return text(c.makeIcon(AbsentObject<LuaConfig>())); }, "null"},
    {"releaseIcon",
     [](const SquadronsUpCalls& c) {
       c.releaseIcon(nullptr);
       return std::string("done");
     },
     "done"},
    {"displayATI",
     [](const SquadronsUpCalls& c) {
       c.displayATI(absent<Squadron>(), nullptr, 0);
       return std::string("done");
     },
     "done"},
    {"playHyperspaceArrival",
     [](const SquadronsUpCalls& c) {
       c.playHyperspaceArrival(AbsentObject<Squadron>());
       return std::string("done");
     },
     "done"},
};

// An unfilled slot answers its neutral value and says so once, naming itself; the next call
// is silent.
TEST(SquadronsUpCalls, AnUnfilledSlotAnswersItsNeutralValueAndTracesOnce) {
  // The name given here and the name in a row together form the start of the trace, as in
  // "SquadronsUpCalls.makeIcon: not in this build", so a row must use the member's exact name.
  vr2test::ExpectUnfilledSlotsAnswerNeutralAndTraceOnce("SquadronsUpCalls", kSlots);
}

// A filled slot calls its function and traces nothing; emptied again, it traces once more.
TEST(SquadronsUpCalls, AFilledSlotCallsThroughAndAnEmptiedOneTracesAgain) {
  SquadronsUpCalls calls;
  // 4 differs from the neutral 0, so the result tells a call that went through from one that was
  // answered by the slot itself.
  calls.hyperspaceEffectTime = [](const Ship&) { return 4.0f; };
  vr2test::ReportCapture reports;
  EXPECT_TRUE(calls.hyperspaceEffectTime.filled());
  EXPECT_EQ(calls.hyperspaceEffectTime(noShip()), 4.0f);
  // Must be checked before the slot is emptied, because the same capture goes on to collect the
  // trace of the next call.
  EXPECT_TRUE(reports.lines().empty());
  calls.hyperspaceEffectTime = nullptr;
  EXPECT_EQ(calls.hyperspaceEffectTime(noShip()), 0.0f);
  EXPECT_EQ(calls.hyperspaceEffectTime.neutral(), 0.0f);
  // The single line comes from the one call made while the slot was empty. Asking for neutral()
  // gives the same value without counting as a call, so it adds no trace.
  EXPECT_EQ(reports.lines().size(), 1u);
}

// The game's table is the one the setter filled, and it starts unfilled.
TEST(SquadronsUpCalls, TheSetterFillsTheTableTheGetterGives) {
  // Holds only if whatever ran earlier in this program emptied the shared table again, as the
  // tactics fixture does when a test ends.
  EXPECT_FALSE(squadronsUpCalls().canHyperspace.filled());
  SquadronsUpCalls calls;
  calls.canHyperspace = [](const Squadron&) { return true; };
  setSquadronsUpCalls(calls);
  EXPECT_TRUE(squadronsUpCalls().canHyperspace.filled());
  // The setter replaces the table rather than merging into it: a table with nothing filled takes
  // away the function set above. This also leaves the start state the first check needs.
  setSquadronsUpCalls({});
  EXPECT_FALSE(squadronsUpCalls().canHyperspace.filled());
}

}  // namespace
