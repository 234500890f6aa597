#include "game/sensors/upcalls.h"

namespace {
SensorsUpCalls s_calls;
}  // namespace

void setSensorsUpCalls(const SensorsUpCalls& calls) { s_calls = calls; }
const SensorsUpCalls& sensorsUpCalls() { return s_calls; }
