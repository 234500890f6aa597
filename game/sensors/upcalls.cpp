/*
 * Holds the single table of up-calls that the selection layer asks through, and can fill its
 * station slot from strike groups.
 */
#include "game/sensors/upcalls.h"

#include "game/squadrons/squadron.h"
#include "game/squadrons/strikegroups/strikegroup.h"

namespace {
SensorsUpCalls s_calls;
}  // namespace

void setSensorsUpCalls(const SensorsUpCalls& calls) { s_calls = calls; }
const SensorsUpCalls& sensorsUpCalls() { return s_calls; }

void sensorsFillStrikeGroupUpCalls(SensorsUpCalls& calls) {
  calls.strikeGroupStation = [](const Squadron* squadron) -> Squadron* {
    const StrikeGroup* group = squadron != nullptr ? squadron->getStrikeGroup() : nullptr;
    Squadron* leader = nullptr;
    vector3 offset;
    // The offset is discarded; a failed station lookup answers null, like a squadron without a
    // group.
    return group != nullptr && group->getSquadronStation(squadron, leader, offset) ? leader : nullptr;
  };
}
