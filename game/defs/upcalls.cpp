#include "game/defs/upcalls.h"

namespace {
DefsUpCalls s_calls;
}  // namespace

void setDefsUpCalls(const DefsUpCalls& calls) { s_calls = calls; }
const DefsUpCalls& defsUpCalls() { return s_calls; }
