#pragma once
// A ship's answers about the subsystems on its hardpoints that its squadron and the mission
// scripts ask by hardpoint name or subsystem type. Main thread only.

#include <cstdint>

class Ship;
class SubSystem;

/// The subsystem on the ship's first hardpoint of that name (any case); null when that
/// hardpoint is empty or there is none.
SubSystem* shipGetSubSystem(const Ship& ship, const char* hardPointName);
/// Builds the subsystem type at once through the ship's build queue, without cost, time or
/// job: false for id 0 and without a build queue or a free fitting hardpoint; true with
/// nothing done when a subsystem of the type is fitted already.
bool shipInstantlyBuildSubSystem(Ship& ship, uint32_t typeId);
