#pragma once
// The allocation counters of a test program whose one file includes allocation_count.h;
// the program's other files include this header to read and switch them.

#if defined(__SANITIZE_ADDRESS__)
#define VR2_COUNT_ALLOCATIONS 0
#else
#define VR2_COUNT_ALLOCATIONS 1
#endif

namespace vr2test {
inline bool g_countAllocations = false;
inline int g_allocations = 0;
}  // namespace vr2test
