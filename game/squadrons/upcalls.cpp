/*
 * Keeps a copy of the installed up-calls; each new install replaces every slot.
 */
#include "game/squadrons/upcalls.h"

namespace {
SquadronsUpCalls s_calls;
}  // namespace

void setSquadronsUpCalls(const SquadronsUpCalls& calls) { s_calls = calls; }
const SquadronsUpCalls& squadronsUpCalls() { return s_calls; }
