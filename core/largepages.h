#pragma once
// Large pages under the C heap. A match keeps thousands of objects, each in a few blocks of its
// own, and its step walks them in many passes: with the system's small pages nearly every
// object read then also misses the processor's table of page translations. Where the system
// hands out large pages on request (transparent huge pages in the modes "always" and
// "madvise"), the programs that run matches ask at start for the heap's next stretch to be
// backed by them. A hint only: no value the programs compute depends on it.
//
// Main thread, before any other thread starts: it moves the C library's heap top.

#include <cstddef>

/// What the programs ask for at start: address space only, taken up as the heap grows.
constexpr std::size_t kLargePageHeapBytes = std::size_t{1} << 30;

/// Grows the C library's heap by about bytes (at most a quarter of the machine's memory),
/// asks the system to back that stretch with large pages, and hands it back to the heap,
/// whose top is no longer given back to the system after. Returns the bytes so marked (whole
/// large pages), 0 when the system offers no large pages on request, the heap is not the C
/// library's own (a checking allocator's), the stretch could not be had, or a call before
/// already asked; the heap works as before in each of those cases.
std::size_t ReserveLargePageHeap(std::size_t bytes = kLargePageHeapBytes);
