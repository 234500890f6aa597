#pragma once
// The squadron layer's side of the carriers' holds: a hold keeps squadrons by id and reaches
// them, their ships and their commands, and makes ships and squadrons, through the hooks this
// installs. The dock, launch, parade and other commands a hold orders are installed by the
// command layer once it has them; until then those orders do nothing. Main thread only.

/// Installs ShipHold::SquadronHooks over the world's squadrons (the order hooks stay empty).
void squadronHoldHooksInstall();
