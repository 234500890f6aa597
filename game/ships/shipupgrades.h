#pragma once
// The ships' side of research upgrades: the players' research sets a ship's base factors and
// abilities and scales its health through the players' up-calls, which this fills; a ship that
// joins a player or changes hands gets the player's done upgrades. Main thread only.

struct PlayersUpCalls;
struct ShipsUpCalls;

void shipUpgradesFillUpCalls(PlayersUpCalls& players, ShipsUpCalls& ships);
