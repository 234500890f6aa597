#pragma once
// The squadron layer's side of the carriers' holds: a hold keeps squadrons by id and reaches
// them, their ships and their commands, and makes ships and squadrons, through the ships'
// up-calls this fills, the orders of launches, parades and harvests among them; orders of
// commands not built yet (hyperspace gates) do nothing. Main thread only.

struct ShipsUpCalls;

/// Fills the holds' up-calls over the world's squadrons (the orders of commands not built
/// yet stay unfilled).
void squadronHoldFillUpCalls(ShipsUpCalls& calls);
