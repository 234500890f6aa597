// The matches of these benchmarks run on a heap on large pages, as simrun's and the game's do:
// the reservation is made as the program loads, before any benchmark fills the heap.

#include "core/largepages.h"

namespace {

[[maybe_unused]] const bool kReserved = (ReserveLargePageHeap(), true);

}  // namespace
