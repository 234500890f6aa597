/*
 * Keeps one program-wide copy of the slots; setting replaces both.
 */
#include "ui/region/upcalls.h"

namespace {
RegionUpCalls s_calls;
}  // namespace

void setRegionUpCalls(const RegionUpCalls& calls) { s_calls = calls; }
const RegionUpCalls& regionUpCalls() { return s_calls; }
