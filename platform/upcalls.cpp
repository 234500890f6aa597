/*
 * Holds the program's one set of up-calls, replaced whole.
 */
#include "platform/upcalls.h"

namespace {
PlatformUpCalls s_calls;
}  // namespace

void setPlatformUpCalls(const PlatformUpCalls& calls) { s_calls = calls; }
const PlatformUpCalls& platformUpCalls() { return s_calls; }
