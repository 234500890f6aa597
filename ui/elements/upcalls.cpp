/*
 * Keeps one shared copy of the slots, which setElementsUpCalls replaces as a whole.
 */
#include "ui/elements/upcalls.h"

namespace {
ElementsUpCalls s_calls;
}  // namespace

void setElementsUpCalls(const ElementsUpCalls& calls) { s_calls = calls; }
const ElementsUpCalls& elementsUpCalls() { return s_calls; }
