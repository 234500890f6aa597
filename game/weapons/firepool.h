#pragma once
// The fixed-size pool a kind of weapon fire is allocated from, as a base of the kind: blocks
// of N objects, more added when the free list is empty, kept until the program ends. When no
// block can be added operator new gives null and no object is made.

#include <cstddef>
#include <cstdint>

#include "core/fixedalloc.h"

template <class T, unsigned N>
class FirePool {
 public:
  static void* operator new(std::size_t size) noexcept { return size == sizeof(T) ? pool().Allocate() : nullptr; }
  static void operator delete(void* slot) noexcept { pool().Deallocate(slot); }
  /// Objects of the kind alive.
  static int32_t liveCount() { return pool().GetLiveCount(); }
  static FixedSizeObjAllocator<T, N>& pool() {
    static FixedSizeObjAllocator<T, N> allocator;
    return allocator;
  }

 protected:
  ~FirePool() = default;
};
