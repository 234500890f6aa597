/*
 * Holds the single shared effects call table, which the setter replaces whole.
 */
#include "game/view/effects.h"

namespace {
EffectsUpCalls s_calls;
}  // namespace

void setEffectsUpCalls(const EffectsUpCalls& calls) { s_calls = calls; }
const EffectsUpCalls& effectsUpCalls() { return s_calls; }
