/*
 * Holds the one process-wide SessionUpCalls, which setSessionUpCalls replaces as a whole.
 */
#include "game/session/upcalls.h"

namespace {
SessionUpCalls s_calls;
}  // namespace

void setSessionUpCalls(const SessionUpCalls& calls) { s_calls = calls; }
const SessionUpCalls& sessionUpCalls() { return s_calls; }
