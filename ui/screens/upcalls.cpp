/*
 * Keeps the one shared table; setting it replaces every slot.
 */
#include "ui/screens/upcalls.h"

namespace {
ScreensUpCalls s_calls;
}  // namespace

void setScreensUpCalls(const ScreensUpCalls& calls) { s_calls = calls; }
const ScreensUpCalls& screensUpCalls() { return s_calls; }
