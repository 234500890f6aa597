#pragma once
// The C standard's example random generator (maximum 32767), used wherever the program calls
// for the C library's rand: a seed gives the same sequence on every machine. Like the C
// library's, one state is shared by every caller (the scripts' math library, the game
// set-up's seed). Main thread only.

#include <cstdint>

/// The largest number StdRand answers.
inline constexpr int STD_RAND_MAX = 32767;

/// The next number, 0 to STD_RAND_MAX.
int StdRand();
/// Restarts the sequence from seed (the state starts as if seeded with 1).
void StdSrand(uint32_t seed);
