/*
 * Keeps one table of calls, replaced whole by each set.
 */
#include "app/upcalls.h"

namespace {
AppUpCalls s_calls;
}  // namespace

void setAppUpCalls(const AppUpCalls& calls) { s_calls = calls; }
const AppUpCalls& appUpCalls() { return s_calls; }
