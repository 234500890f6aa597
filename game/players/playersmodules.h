#pragma once
// The players' part of the application's start-up list and of the game's module table: both
// tables are the application's and reach the random streams, the game-event bus, the team
// colour registry and the race table through the named calls installed here.

/// Installs the calls of the application row "RandomStream", of the game rows "RandomStream",
/// "GameEventSys" and "TeamColourRegistry", the save framework's random-state hooks and the
/// load's factory of team colours; false when an entry is missing or of another signature.
bool PlayersModulesInstall();
/// Installs the application's set-up and clean-up calls of the race table and its look-ups;
/// from then on the application does not start without "data:scripts/race.lua".
void RaceModulesInstall();
