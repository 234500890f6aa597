#pragma once
// Execution of the orders between players: forming and breaking alliances, sharing vision,
// gifts of RUs and squadrons, and chat messages; and the players' sending of those orders.
// Every such order acts for the order's own player only (orders come from peers), so a copy
// cannot make another player break its alliances or give its fleet away. A chat record whose
// sender is not the order's player, or a private message to no valid player, is dropped.

struct PlayersUpCalls;

/// Registers the handlers of the alliance, alliance-transfer and chat orders;
/// playerOrdersUninstall restores the no-ops.
void playerOrdersInstall();
void playerOrdersUninstall();
/// Fills the players' slots that send alliance, transfer and chat orders.
void playerOrdersFillUpCalls(PlayersUpCalls& players);
