#pragma once
// Execution of the orders that give squadrons commands (halt, attack, dock, harvest, launch,
// parade, guard, repair, capture, salvage and retire) and
// what every squadron order shares (the moves use it too). An order acts only on the live
// squadrons it names that belong to the order's player; another player's squadron is skipped
// on every copy, so a peer cannot command a fleet that is not its own. Squadrons are taken in
// the order's order, and every command is given with the player origin.
//
// Main thread only, when a frame's orders execute inside the deterministic step.

class SquadronList;
class SquadronListOrderBase;

/// Appends to out the live squadrons the order names that its player owns, in order, once each.
void orderedSquadrons(const SquadronListOrderBase& order, SquadronList& out);
/// As orderedSquadrons, with a trace line for each named squadron of another player (the
/// hyperspace and gate orders, which a peer could aim at fleets not its own).
void orderedSquadronsTraced(const SquadronListOrderBase& order, SquadronList& out);
/// Takes the squadrons out of their strike groups when the order's split flag is set.
void splitIfFlagged(const SquadronListOrderBase& order, const SquadronList& squadrons);

/// Registers the handlers of the halt and attack orders; squadronOrdersUninstall restores the
/// no-ops.
void squadronOrdersInstall();
void squadronOrdersUninstall();
