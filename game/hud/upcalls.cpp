#include "game/hud/upcalls.h"

namespace {
HudUpCalls s_calls;
}  // namespace

void setHudUpCalls(const HudUpCalls& calls) { s_calls = calls; }
const HudUpCalls& hudUpCalls() { return s_calls; }
