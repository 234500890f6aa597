#pragma once
// The world's part of the game's module table: the table is the game's and reaches the
// world's ids, selections, statics and physics through the named calls installed here.

struct WorldUpCalls;

/// Puts the world's physics into its step (worldModulesFillUpCalls) and installs the named
/// calls of the rows "Select Restore", "Sob Select", "PhysicsEngine",
/// "Sob Statics", "StaticModelReg", "SobID", "Universe", "UniverseInterp" and "Interpolation",
/// the save framework's selection, id and unlisted-body hooks and the object registry's
/// factories of the three body kinds and of latch managers; false when an entry is missing or
/// of another signature.
bool WorldModulesInstall();

/// The world's own physics as its step's physics stage.
void worldModulesFillUpCalls(WorldUpCalls& world);
