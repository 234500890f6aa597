#pragma once
// Counts the allocations made while counting is on, for the whole test program: the file of a
// program that includes this (one file only) replaces the global operator new. The sanitizer
// build keeps its own allocator, which pairs every allocation with its release, and does not
// count (VR2_COUNT_ALLOCATIONS is 0 there). The compiler cannot see that the replaced operators
// pair malloc with free.

#include <cstddef>
#include <cstdlib>
#include <new>

#include "support/allocation_counters.h"

#if VR2_COUNT_ALLOCATIONS
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (vr2test::g_countAllocations) {
    ++vr2test::g_allocations;
    if (size > vr2test::g_largestAllocation) vr2test::g_largestAllocation = size;
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
