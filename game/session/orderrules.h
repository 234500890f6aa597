#pragma once
// Which orders a ship can carry out: each order type is always possible, possible by one of the
// ship's abilities, or possible when its type has command data for the order's primary command.

#include <cstdint>

/// The primary command of each order type (0 to 51; 0 for types without one), as the order
/// feedback shows it and as the ships' order rule asks the type's command data.
extern const uint32_t orderMapToPrimaryCommand[52];

struct ShipsUpCalls;

/// Fills the ships' order rule (ShipsUpCalls::orderRule).
void orderRulesFillUpCalls(ShipsUpCalls& ships);
