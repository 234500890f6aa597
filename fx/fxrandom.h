#pragma once
// The effects' own random numbers: one sequence of the C standard's example generator (0 to
// FX_RAND_MAX), apart from every other, so that effects never move the numbers the scripts or
// the game set-up draw. Every style draws from it in the order its operations give. Main thread
// only.

#include <cstdint>

#include "core/stdrandom.h"

inline constexpr int FX_RAND_MAX = STD_RAND_MAX;

/// The next number, 0 to FX_RAND_MAX.
int FXRand();
/// The next number divided by FX_RAND_MAX: 0 to 1.
float FXRandUnit();
/// Restarts the sequence from seed (it starts as if seeded with 1).
void FXSrand(uint32_t seed);
