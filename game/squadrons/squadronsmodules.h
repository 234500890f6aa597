#pragma once
// The squadrons' part of the application's and the game's start-up lists and of the world: the
// lists reach the formation patterns, the avoidance boxes and the object factory through the
// named calls installed here; the world, the ships and the players reach squadrons through the
// hooks installed here.

struct ShipsUpCalls;
struct StatFacts;

/// Installs the load's "Squadron" factory, the object factory and the calls of the rows
/// "formationPatternManager", "SobFactory" and "Avoidance Boxes"; false when an entry is
/// missing or of another signature.
bool SquadronsModulesInstall();
/// Fills the ships' slot of their flight controllers' path finders.
void SquadronsModulesFillUpCalls(ShipsUpCalls& ships);
/// Fills the statistics' questions about ships, squadrons, subsystems and type identities.
void statFactsFill(StatFacts& facts);
