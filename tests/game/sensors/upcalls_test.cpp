/*
 * Lists slots of SensorsUpCalls with the text each must answer while nothing fills it, and hands
 * the table to a shared helper for checking. Each entry calls its slot with null arguments and
 * turns the answer into text, so bools, numbers and pointers can be compared alike.
 */
#include "game/sensors/upcalls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/upcall_slots.h"

namespace {

using Slot = vr2test::UpCallSlot<SensorsUpCalls>;
using vr2test::UpCallText;

const Slot kSlots[] = {
    {"mouseTaken", [](const SensorsUpCalls& c) { return UpCallText(c.mouseTaken()); }, "false"},
    {"waypointVisible", [](const SensorsUpCalls& c) { return UpCallText(c.waypointVisible()); }, "true"},
    {"subsystemShip", [](const SensorsUpCalls& c) { return UpCallText(c.subsystemShip(nullptr)); }, "null"},
    {"hardpointHealthType", [](const SensorsUpCalls& c) { return UpCallText(c.hardpointHealthType(nullptr)); }, "0"},
    {"captureState", [](const SensorsUpCalls& c) { return UpCallText(c.captureState(nullptr)); }, "0"},
    {"cloakCanToggle", [](const SensorsUpCalls& c) { return UpCallText(c.cloakCanToggle(nullptr)); }, "false"},
    {"defenseFieldCanToggle", [](const SensorsUpCalls& c) { return UpCallText(c.defenseFieldCanToggle(nullptr)); },
     "false"},
    {"formGateState",
     [](const SensorsUpCalls& c) {
       // Starts as true so that the text shows whether the slot touched it: an unfilled slot that
       // cleared the flag would give "-1/false".
       bool partner = true;
       return UpCallText(c.formGateState(nullptr, &partner)) + "/" + UpCallText(partner);
     },
     "-1/true"},
    {"strikeGroupStation", [](const SensorsUpCalls& c) { return UpCallText(c.strikeGroupStation(nullptr)); }, "null"},
    {"waypointLegs",
     [](const SensorsUpCalls& c) {
       std::vector<vector3> points;
       // The count is part of the answer, so a slot that returned false but still added points
       // would not match.
       return UpCallText(c.waypointLegs(nullptr, &points)) + "/" + std::to_string(points.size());
     },
     "false/0"},
    {"minePoints",
     [](const SensorsUpCalls& c) {
       std::vector<vector3> points;
       return UpCallText(c.minePoints(nullptr, &points)) + "/" + std::to_string(points.size());
     },
     "false/0"},
    {"isMine", [](const SensorsUpCalls& c) { return UpCallText(c.isMine(nullptr)); }, "false"},
};

// An unfilled slot answers its neutral value and says so once, naming itself.
TEST(SensorsUpCalls, AnUnfilledSlotAnswersItsNeutralValueAndTracesOnce) {
  vr2test::ExpectUnfilledSlotsAnswerNeutralAndTraceOnce("SensorsUpCalls", kSlots);
}

}  // namespace
