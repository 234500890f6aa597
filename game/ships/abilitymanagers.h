#pragma once
// The ship ability managers as a whole: the load's factories of their saved objects and of
// the defense-field objects, and what they answer the ship layer's up-calls (the fog of war's
// cloak pass and the latch-point check of a loaded type).

struct ShipsUpCalls;

/// Installs the factories of "CaptureManager", "RepairManager", "SalvageManager",
/// "CloakManager", "DefenseFieldManager", "DefenseField" and "SensorPingManager"; false when a
/// registration failed.
bool abilityManagersInstall();
void abilityManagersFillUpCalls(ShipsUpCalls& ships);
