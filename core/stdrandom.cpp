/*
 * Forwards both functions to one file-local sequence, so reseeding affects every later caller.
 */
#include "core/stdrandom.h"

namespace {
StdRandomSequence s_shared;
}  // namespace

int StdRand() { return s_shared.Next(); }

void StdSrand(uint32_t seed) { s_shared.Seed(seed); }
