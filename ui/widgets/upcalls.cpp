/*
 * Keeps one table of calls, replaced whole and read by reference.
 */
#include "ui/widgets/upcalls.h"

namespace {
WidgetsUpCalls s_calls;
}  // namespace

void setWidgetsUpCalls(const WidgetsUpCalls& calls) { s_calls = calls; }
const WidgetsUpCalls& widgetsUpCalls() { return s_calls; }
