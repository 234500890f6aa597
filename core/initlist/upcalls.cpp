/*
 * Holds the one table of upcalls, which each install replaces whole.
 */
#include "core/initlist/upcalls.h"

namespace {
InitListUpCalls s_calls;
}  // namespace

void setInitListUpCalls(const InitListUpCalls& calls) { s_calls = calls; }
const InitListUpCalls& initListUpCalls() { return s_calls; }
