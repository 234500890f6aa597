/*
 * Writes one trace line naming a slot called while unfilled.
 */
#include "core/upcall.h"

#include "core/debug.h"

void upCallTraceUnfilled(const char* name) { dbTracef("%s: not in this build", name); }
