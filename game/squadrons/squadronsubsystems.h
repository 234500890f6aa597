#pragma once
// What a squadron asks its ships about their subsystems, for the mission scripts' group
// functions (the weapons' switch of a squadron is squadronSetEnableDisableWeapon of
// game/weapons/shipweapons.h). Main thread only.

#include <cstdint>

class Squadron;
class SubSystem;

/// The subsystem on the named hardpoint of the first ship, in ship order, that has one there.
SubSystem* squadronGetSubSystem(const Squadron& squadron, const char* hardPointName);
/// Asks every ship to build the subsystem type at once; whether any did.
bool squadronInstantlyBuildSubSystem(Squadron& squadron, uint32_t typeId);
