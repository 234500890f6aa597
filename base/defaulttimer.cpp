/*
 * Converts the installed source's milliseconds to seconds, asking it afresh on each call.
 */
#include "base/defaulttimer.h"

namespace {
float (*s_stepSource)() = nullptr;
}  // namespace

float DefaultTimer::GetDelta() const { return s_stepSource ? s_stepSource() * 0.001f : 0.0f; }

void DefaultTimer::setStepSource(float (*milliseconds)()) { s_stepSource = milliseconds; }
