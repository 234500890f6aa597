#pragma once
// The counters of allocation_count.h, for the other files of a test program whose one file
// includes that header (which replaces operator new). The sanitizer build keeps its own
// allocator and does not count (VR2_COUNT_ALLOCATIONS is 0 there).

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VR2_COUNT_ALLOCATIONS 0
#else
#define VR2_COUNT_ALLOCATIONS 1
#endif

namespace vr2test {
inline bool g_countAllocations = false;
inline int g_allocations = 0;
/// The largest single allocation made while counting, in bytes.
inline std::size_t g_largestAllocation = 0;
}  // namespace vr2test
