#pragma once
// The render-state record as a whole: the default state set at each attachment, re-issuing
// the record after a switch of context, copying it and printing it.

#include <cstdio>

/// The file the state dump is writing to while it runs, else null.
extern FILE* g_stateDumpFile;
