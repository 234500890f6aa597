#pragma once
// Execution of the orders that switch ship abilities: the cloak (on or off), the defense field
// (on or off) and the sensor ping. Each acts on the live squadrons it names that belong to the
// order's player (no strike-group split), on every ship of them that has the ability's
// manager. A ping goes out only when the owner of the squadron's lead ship holds the lead
// ship's ping cost in resource units and every ship of the squadron can ping; the cost is
// paid once per squadron that pinged.
//
// Main thread only, when a frame's orders execute inside the deterministic step.

void abilityOrdersInstall();
void abilityOrdersUninstall();
