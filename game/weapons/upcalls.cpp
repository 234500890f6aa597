/*
 * Keeps one table of up-calls for all weapons, copied when set.
 */
#include "game/weapons/upcalls.h"

namespace {
WeaponsUpCalls s_calls;
}  // namespace

void setWeaponsUpCalls(const WeaponsUpCalls& calls) { s_calls = calls; }
const WeaponsUpCalls& weaponsUpCalls() { return s_calls; }
