#pragma once
// Execution of the orders that change a facility's build queue (add, cancel, pause, move to
// top), a carrier's launch mode, that scuttle ships, and the orders that start, cancel, pause
// and reorder a player's research. Each acts only on objects the order's player owns: another
// player's facility or ship is skipped on every copy; the research orders act on the research
// of the order's own player, nothing when the index names no player. An object that has died
// or no longer has what the order needs makes that part of the order a no-op.

/// Registers the handlers of the build, pause-queue, move-to-top, toggle-auto-launch, scuttle
/// and research orders; productionOrdersUninstall restores the no-ops.
void productionOrdersInstall();
void productionOrdersUninstall();
