#pragma once
// The seam of a ship's death (shipdeath.cpp): what the death, its tumble and its wreckage
// draw. The game draws from the game stream; tests script the values.

#include <cstdint>

/// The 32-bit values the death draws instead of the game stream's; null gives the game stream
/// back.
void shipDeathDrawsForTests(uint32_t (*draw)());
