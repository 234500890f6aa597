#pragma once
// Drawing: immediate lists of FatVertex records (with or without indices), the bound client
// arrays, single immediate-mode calls, display lists, and resetState. Unindexed immediate
// lists share the indexed loop through a pool of the indices 0 to 2047.

/// Builds the index pool (at each attachment; the contents never change).
void rglStartupPrimitive();
