#pragma once
// Named memory pools, the default pool, the small-block allocator and the standard-library
// allocators over them.
//
// Pool blocks are zero-filled system heap blocks counted per pool name. Blocks of up to 128
// bytes can come from MemPoolSmall, which carves fixed-size chunks into 32 size classes.
// Every operation runs under one process-wide recursive lock, so worker threads may allocate
// alongside the main thread. Exhausted system memory is a null result, never a write through
// null; invalid handles are ignored (null results), with no message.

#include <cstddef>
#include <cstdint>
#include <new>

class TKCriticalSection;

/// A pool handle: opaque; valid only while it designates a live pool.
struct _HMEMPOOL;

/// The lock that guards every pool; null until the pool layer has started.
extern TKCriticalSection* g_GlobalLock;

/// Longest pool name, in characters.
inline constexpr std::size_t MEMPOOL_MAX_NAME = 31;

/// Creates and registers a pool; the size is ignored. Null when a pool of that name exists
/// (letter case ignored), when the name is null, empty or longer than MEMPOOL_MAX_NAME, or when
/// memory is exhausted. Starts the pool layer on the first call.
_HMEMPOOL* MemPoolCreate(const char* name, unsigned long size);
/// A zero-filled block of size bytes counted on the pool; null for an invalid handle or when
/// memory is exhausted.
void* MemPoolAlloc(_HMEMPOOL* pool, unsigned long size);
/// Returns a block from any pool, counting the release on this pool; nothing for an invalid handle.
void MemPoolFree(_HMEMPOOL* pool, void* block);
/// Unregisters and destroys the pool; its blocks stay valid. Nothing for an invalid or
/// unregistered handle or the default pool.
void MemPoolDestroy(_HMEMPOOL* pool);
/// The default pool "Default" (starts the pool layer when needed; never null).
_HMEMPOOL* MemPoolDefault();
/// The pool's name; "" for an invalid handle.
const char* MemPoolGetName(_HMEMPOOL* pool);
/// Blocks of the pool not yet returned; 0 for an invalid handle.
unsigned long MemPoolGetAlloc(_HMEMPOOL* pool);
/// The highest count of live blocks the pool has had; 0 for an invalid handle.
unsigned long MemPoolGetAllocMax(_HMEMPOOL* pool);

/// Holds the global lock for its lifetime (does nothing while the lock does not exist).
class MMThreadLock {
 public:
  explicit MMThreadLock(TKCriticalSection* section);
  ~MMThreadLock();
  MMThreadLock(const MMThreadLock&) = delete;
  MMThreadLock& operator=(const MMThreadLock&) = delete;

 private:
  TKCriticalSection* m_section;
  bool m_held;
};

/// Owns one named pool from construction to destruction.
class MemoryPoolObj {
 public:
  /// Creates the pool (the size is ignored); the handle is null when the name is taken.
  MemoryPoolObj(const char* name, unsigned long size);
  ~MemoryPoolObj();
  MemoryPoolObj(const MemoryPoolObj&) = delete;
  MemoryPoolObj& operator=(const MemoryPoolObj&) = delete;

  /// The pool's handle (may be null), for the C interface.
  _HMEMPOOL* m_pool;
};

/// Counts of one small-block size class.
struct MemPoolSmallStats {
  uint32_t live = 0;     ///< elements handed out and not returned
  uint32_t highest = 0;  ///< highest live count seen
  uint32_t chunks = 0;   ///< chunks of the class
};

/// Small-block allocator: blocks of up to 128 bytes come from 64 KiB chunks, one list of
/// chunks per size class of 4, 8, ..., 128 bytes; larger blocks come from the default pool.
/// Copies share one state, released when the last copy goes.
class MemPoolSmall {
 public:
  /// Largest block served from chunks.
  static constexpr unsigned long MAX_SMALL = 128;

  /// A new shared state; name is kept as a pointer and must outlive every copy.
  explicit MemPoolSmall(const char* name);
  MemPoolSmall(const MemPoolSmall& other);
  MemPoolSmall& operator=(const MemPoolSmall& other);
  ~MemPoolSmall();

  /// A block of size bytes (0 counts as 4): not cleared up to MAX_SMALL, zero-filled above;
  /// null when memory is exhausted.
  void* Alloc(unsigned long size);
  /// Returns a block; size must be the one given to Alloc. A block that no chunk of its class
  /// holds is ignored.
  void Free(void* block, unsigned long size);
  /// Counts of the size class that serves size bytes (all 0 above MAX_SMALL).
  MemPoolSmallStats GetStats(unsigned long size) const;
  /// The name given at construction.
  const char* GetName() const;
  /// Whether both share one state.
  bool operator==(const MemPoolSmall& other) const { return m_state == other.m_state; }

  struct State;

 private:
  State* m_state;
};

/// Standard-library allocator drawing from a MemoryPoolObj's pool.
template <class T>
class mempool_alloc {
 public:
  using value_type = T;

  explicit mempool_alloc(MemoryPoolObj& pool) : m_pool(&pool) {}
  template <class U>
  mempool_alloc(const mempool_alloc<U>& other) : m_pool(other.m_pool) {}

  /// n zero-filled objects' storage; throws std::bad_alloc when the pool gives none.
  T* allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* block = MemPoolAlloc(m_pool->m_pool, static_cast<unsigned long>(n * sizeof(T)));
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t) { MemPoolFree(m_pool->m_pool, block); }

  template <class U>
  bool operator==(const mempool_alloc<U>& other) const { return m_pool == other.m_pool; }

 private:
  template <class U>
  friend class mempool_alloc;
  MemoryPoolObj* m_pool;
};

/// Standard-library allocator drawing from a MemPoolSmall (copies share its state).
template <class T>
class mempool_fs_alloc {
 public:
  using value_type = T;

  explicit mempool_fs_alloc(const MemPoolSmall& pool) : m_pool(pool) {}
  template <class U>
  mempool_fs_alloc(const mempool_fs_alloc<U>& other) : m_pool(other.m_pool) {}

  /// n objects' storage; throws std::bad_alloc when the pool gives none.
  T* allocate(std::size_t n) {
    static_assert(alignof(T) <= 16, "small blocks are aligned to at most 16 bytes");
    if (n > SIZE_MAX / sizeof(T) || n * sizeof(T) > UINT32_MAX) throw std::bad_alloc();
    void* block = m_pool.Alloc(static_cast<unsigned long>(n * sizeof(T)));
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t n) { m_pool.Free(block, static_cast<unsigned long>(n * sizeof(T))); }

  template <class U>
  bool operator==(const mempool_fs_alloc<U>& other) const { return m_pool == other.m_pool; }

 private:
  template <class U>
  friend class mempool_fs_alloc;
  MemPoolSmall m_pool;
};
