#pragma once
// The simulation's share of a program's composition root: the application rows and calls of
// every game system below the scene (identity tables, family lists, tuning, definitions, ships,
// the world, players, squadrons, commands, the match). The game program and the headless tools
// install the same systems through this one call, so a match runs alike in both.

/// Installs the rows and calls; false when an installation is refused (a signature mismatch).
bool SimulationInstall();
