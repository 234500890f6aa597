#include "game/world/upcalls.h"

namespace {
WorldUpCalls s_calls;
}  // namespace

void setWorldUpCalls(const WorldUpCalls& calls) { s_calls = calls; }
const WorldUpCalls& worldUpCalls() { return s_calls; }
