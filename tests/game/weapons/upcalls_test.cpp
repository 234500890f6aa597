/*
 * Checks the fallback behaviour of WeaponsUpCalls when nothing has filled its slots. A table pairs
 * each slot's name with a call to it and the text that call must produce, and the single test
 * hands the whole table to a shared helper. Calls that return a value are compared by that value
 * as text, the others by the word "done".
 */
#include "game/weapons/upcalls.h"

#include <gtest/gtest.h>

#include <string>

#include "support/upcall_slots.h"

namespace {

using Slot = vr2test::UpCallSlot<WeaponsUpCalls>;
using vr2test::AbsentObject;
using vr2test::UpCallText;

// Wraps a call whose result is not looked at, so that it fits the table's text-returning form:
// such a row shows only that the call came back, by expecting "done".
template <class F>
std::function<std::string(const WeaponsUpCalls&)> done(F f) {
  return vr2test::UpCallDone<WeaponsUpCalls>(f);
}

// Namespace-scope constants, so the lambdas below can use them without a capture.
const vector3 kPoint{1.0f, 2.0f, 3.0f};
const vector3 kNormal{0.0f, 0.0f, 1.0f};

// A row holds the slot's name, the call and the expected text. addEmitter's expectation is made
// from InvalidEmitter by the same UpCallText as its result, so it follows the constant if that
// changes, while the "0" and "false" rows are spelled out.
const Slot kSlots[] = {
    {"loadEffectType", done([](const WeaponsUpCalls& c) { c.loadEffectType("Flash"); }), "done"},
    {"deleteEffect", done([](const WeaponsUpCalls& c) { c.deleteEffect(nullptr, 3); }), "done"},
    {"bulletEffect", [](const WeaponsUpCalls& c) { return UpCallText(c.bulletEffect(AbsentObject<WeaponFire>())); }, "0"},
    {"beamEffect",
     [](const WeaponsUpCalls& c) { return UpCallText(c.beamEffect(AbsentObject<WeaponFire>(), nullptr)); }, "0"},
    {"fireEffect",
     done([](const WeaponsUpCalls& c) { c.fireEffect(AbsentObject<WeaponFireStatic>(), nullptr, kPoint, kNormal); }),
     "done"},
    {"fireEvent", done([](const WeaponsUpCalls& c) { c.fireEvent(nullptr, 1.0f, nullptr, "Fire"); }), "done"},
    {"hitEffect", done([](const WeaponsUpCalls& c) { c.hitEffect(nullptr, nullptr, 5.0f, kPoint, kNormal); }), "done"},
    {"blowthroughEffect",
     done([](const WeaponsUpCalls& c) { c.blowthroughEffect(AbsentObject<WeaponFire>(), nullptr, kPoint, kNormal); }),
     "done"},
    {"missileTrailEffect", done([](const WeaponsUpCalls& c) { c.missileTrailEffect(nullptr); }), "done"},
    {"clusterMissileEffect", done([](const WeaponsUpCalls& c) { c.clusterMissileEffect(nullptr); }), "done"},
    {"boardingEffect", done([](const WeaponsUpCalls& c) { c.boardingEffect(nullptr, true); }), "done"},
    {"applyMissileTeamColour",
     done([](const WeaponsUpCalls& c) {
       // Starts at 0 on every run of the row, so no stamp carries over between calls.
       uint32_t stamp = 0;
       c.applyMissileTeamColour(AbsentObject<SobWithMesh>(), stamp);
     }),
     "done"},
    {"renderMissileDot", done([](const WeaponsUpCalls& c) { c.renderMissileDot(AbsentObject<SobWithMesh>(), nullptr); }),
     "done"},
    {"setEngineTrailState", done([](const WeaponsUpCalls& c) { c.setEngineTrailState(AbsentObject<Sob>(), 2); }),
     "done"},
    {"isNewScarEnabled", [](const WeaponsUpCalls& c) { return UpCallText(c.isNewScarEnabled()); }, "false"},
    {"scarTypeGet", done([](const WeaponsUpCalls& c) { c.scarTypeGet("Dent"); }), "done"},
    {"onWeaponHit",
     done([](const WeaponsUpCalls& c) { c.onWeaponHit(nullptr, "Dent", WeaponHit{kPoint, kNormal, kNormal, 4.0f}, 1.0f); }),
     "done"},
    {"addEmitter", [](const WeaponsUpCalls& c) { return UpCallText(c.addEmitter(7, kPoint)); },
     UpCallText(WeaponsUpCalls::InvalidEmitter)},
    {"setEmitterPosition", done([](const WeaponsUpCalls& c) { c.setEmitterPosition(1, kPoint); }), "done"},
    {"removeEmitter", done([](const WeaponsUpCalls& c) { c.removeEmitter(1, false); }), "done"},
    {"maneuverId", [](const WeaponsUpCalls& c) { return UpCallText(c.maneuverId("Barrel Roll")); }, "0"},
};

// An unfilled slot answers its neutral value and says so once, naming itself.
TEST(WeaponsUpCalls, AnUnfilledSlotAnswersItsNeutralValueAndTracesOnce) {
  // The name given here and the names in the rows are plain strings: the compiler won't catch one
  // left behind by a rename.
  vr2test::ExpectUnfilledSlotsAnswerNeutralAndTraceOnce("WeaponsUpCalls", kSlots);
}

}  // namespace
