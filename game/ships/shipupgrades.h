#pragma once
// The ships' side of research upgrades: the players' research sets a ship's base factors and
// abilities and scales its health through the players' up-calls, which this fills; a ship that
// joins a player or changes hands gets the player's done upgrades. Main thread only.

#include <vector>

class ResearchData;
class Ship;
struct PlayersUpCalls;
struct ShipsUpCalls;

void shipUpgradesFillUpCalls(PlayersUpCalls& players, ShipsUpCalls& ships);
/// Appends to list, in the order they were done, the owner's done research items that upgrade
/// ship; nothing without an owner or research manager.
void shipGetListOfAllUpgrades(const Ship& ship, std::vector<const ResearchData*>& list);
