#pragma once
// The players' part of the application's start-up list and of the game's module table: both
// tables are the application's and reach the random streams, the game-event bus, the team
// colour registry and the race table through the named calls installed here.

struct WorldUpCalls;

/// Installs the calls of the application row "RandomStream", of the game rows "RandomStream",
/// "GameEventSys" and "TeamColourRegistry", the application row "TimerMap" with the task
/// scheduler's timer calls and the frame time of DefaultTimer, the save framework's
/// random-state hooks and the load's factories of team colours and players; false when an
/// entry is missing or of another signature.
bool PlayersModulesInstall();
/// Gives the world real players: their creation, update, alliances, deaths and look-ups.
void playersFillUpCalls(WorldUpCalls& world);
/// Installs the application's set-up and clean-up calls of the race table and its look-ups;
/// from then on the application does not start without "data:scripts/race.lua".
void RaceModulesInstall();
