/*
 * All three functions share one file-local generator, so each draw advances it.
 */
#include "fx/fxrandom.h"

namespace {
StdRandomSequence s_effects;
}  // namespace

int FXRand() { return s_effects.Next(); }

float FXRandUnit() { return static_cast<float>(FXRand()) / static_cast<float>(FX_RAND_MAX); }

void FXSrand(uint32_t seed) { s_effects.Seed(seed); }
