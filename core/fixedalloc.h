#pragma once
// FixedSizeObjAllocator: storage for objects of one class, taken from the default memory pool
// in blocks of N slots and reused slot by slot, last freed first handed out.
//
// Slots are never constructed or destroyed here: the class's own operator new and operator
// delete call Allocate and Deallocate. One allocator is used by one thread at a time.
// Deallocating a slot twice, or a slot the allocator never handed out, breaks an internal
// invariant: debug builds detect it with a fatal report.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/debug.h"
#include "core/mempool.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

template <class T, unsigned N>
class FixedSizeObjAllocator {
  static_assert(N > 0, "a block holds at least one slot");

 public:
  /// An allocator holding one block of N free slots (none when memory is exhausted).
  FixedSizeObjAllocator() { AllocateNewBlock(); }
  /// Returns every block to the default pool, whether or not slots are still in use.
  virtual ~FixedSizeObjAllocator() {
    for (void* block : m_blocks) {
      Unpoison(block, N * sizeof(T));
      MemPoolFree(MemPoolDefault(), block);
    }
  }
  FixedSizeObjAllocator(const FixedSizeObjAllocator&) = delete;
  FixedSizeObjAllocator& operator=(const FixedSizeObjAllocator&) = delete;

  /// Adds one block of N free slots; nothing changes when the default pool gives no memory.
  void AllocateNewBlock() {
    if (N > SIZE_MAX / sizeof(T)) return;
    auto* block = static_cast<unsigned char*>(MemPoolAlloc(MemPoolDefault(), static_cast<unsigned long>(N * sizeof(T))));
    if (!block) return;
    m_free.reserve(m_free.size() + N);
    // Pushed in address order, so the block's last slot is handed out first.
    for (unsigned i = 0; i < N; ++i) m_free.push_back(block + i * sizeof(T));
    m_blocks.push_back(block);
#ifndef NDEBUG
    m_inUse.resize(m_inUse.size() + N, false);
#endif
    Poison(block, N * sizeof(T));
  }

  /// Storage for one T (zero-filled the first time a slot is used), or null when no block can
  /// be added.
  void* Allocate() {
    if (m_free.empty()) AllocateNewBlock();
    if (m_free.empty()) return nullptr;
    void* slot = m_free.back();
    m_free.pop_back();
    ++m_live;
    Unpoison(slot, sizeof(T));
#ifndef NDEBUG
    m_inUse[SlotIndex(slot)] = true;
#endif
    return slot;
  }

  /// Takes a slot back; null does nothing.
  void Deallocate(void* slot) {
    if (!slot) return;
    Retire(slot);
    m_free.push_back(slot);
    --m_live;
  }

  /// Takes back count slots (none of them null) as Deallocate would one by one in their order,
  /// with one append to the free list: a holder freeing all its objects at once.
  void DeallocateAll(T* const* slots, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Retire(slots[i]);
    m_free.insert(m_free.end(), slots, slots + count);
    m_live -= static_cast<int32_t>(count);
  }

  /// Slots handed out and not yet returned.
  int32_t GetLiveCount() const { return m_live; }
  /// Blocks allocated so far.
  std::size_t GetBlockCount() const { return m_blocks.size(); }

 private:
  static void Poison(void* address, std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(address, size);
#else
    (void)address, (void)size;
#endif
  }
  static void Unpoison(void* address, std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(address, size);
#else
    (void)address, (void)size;
#endif
  }

  // A slot coming back: marked free (debug builds) and poisoned.
  void Retire(void* slot) {
#ifndef NDEBUG
    std::size_t index = SlotIndex(slot);
    if (!m_inUse[index]) dbFatalf("FixedSizeObjAllocator: slot %p freed twice", slot);
    m_inUse[index] = false;
#endif
    Poison(slot, sizeof(T));
  }

#ifndef NDEBUG
  // Index of slot among all slots of all blocks; a pointer that is no slot is fatal.
  std::size_t SlotIndex(const void* slot) const {
    auto* p = static_cast<const unsigned char*>(slot);
    for (std::size_t b = 0; b < m_blocks.size(); ++b) {
      auto* block = static_cast<const unsigned char*>(m_blocks[b]);
      if (p >= block && p < block + N * sizeof(T) && (p - block) % sizeof(T) == 0) {
        return b * N + static_cast<std::size_t>(p - block) / sizeof(T);
      }
    }
    dbFatalf("FixedSizeObjAllocator: %p is no slot of this allocator", slot);
  }
  std::vector<bool> m_inUse;
#endif

  std::vector<void*> m_blocks;
  std::vector<void*> m_free;
  int32_t m_live = 0;
};
