#include "core/mempool.h"

#include <cstdlib>
#include <cstring>

#include "base/tkstring.h"
#include "base/tkthread.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Free small blocks are poisoned so that the address sanitizer still sees use after free.
#define VR2_POISON(address, size) ASAN_POISON_MEMORY_REGION((address), (size))
#define VR2_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION((address), (size))
#else
#define VR2_POISON(address, size) ((void)(address), (void)(size))
#define VR2_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

TKCriticalSection* g_GlobalLock = nullptr;

// The pool objects behind the handles; only the C interface below reaches them.

/// Abstract pool object; a handle designates one of these carrying MARK.
class MMPoolBase {
 public:
  /// The characters "POOL".
  static constexpr uint32_t MARK = 0x504F4F4C;

  virtual ~MMPoolBase();
  /// The pool's name.
  const char* GetName() const { return m_name; }

  /// A zero-filled block of size bytes, or null; type and callback are not used here.
  virtual void* Alloc(unsigned long size, int type, void (*callback)()) = 0;
  /// Returns a block; type is not used here.
  virtual void Free(void* block, int type) = 0;
  virtual bool AllocExist(void* block) = 0;
  virtual void Validate() = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual unsigned long GetMemorySize() = 0;
  virtual unsigned long GetMemorySizeMax() = 0;
  /// Live blocks of the pool.
  virtual unsigned long GetAlloc() = 0;
  /// Highest live block count seen.
  virtual unsigned long GetAllocMax() = 0;
  /// Destroys the pool object.
  virtual void Destroy() = 0;

 protected:
  MMPoolBase* m_next = nullptr;
  uint32_t m_mark = MARK;
  char m_name[MEMPOOL_MAX_NAME + 1] = {};

  friend struct MemPoolRegistry;
  friend class MMPool;
};

/// The pool kind in use: counts live blocks; blocks are plain system heap blocks.
class MMPool : public MMPoolBase {
 public:
  /// A new pool named name (at most MEMPOOL_MAX_NAME characters), or null when memory is exhausted.
  static MMPool* Create(const char* name, unsigned long size);
  /// The pool a handle designates, or null when it carries no pool mark.
  static MMPool* ConvertTo(_HMEMPOOL* handle);

  ~MMPool() override;
  void* Alloc(unsigned long size, int type, void (*callback)()) override;
  void Free(void* block, int type) override;
  /// Always false: the pool keeps no records of its blocks.
  bool AllocExist(void* block) override;
  void Validate() override;
  void Lock() override;
  void Unlock() override;
  /// Always 0: the pool keeps no sizes.
  unsigned long GetMemorySize() override;
  unsigned long GetMemorySizeMax() override;
  unsigned long GetAlloc() override;
  unsigned long GetAllocMax() override;
  void Destroy() override;

  /// The handle of this pool.
  _HMEMPOOL* Handle() { return reinterpret_cast<_HMEMPOOL*>(this); }

 private:
  MMPool() = default;

  int32_t m_lockCount = 0;
  uint32_t m_alloc = 0;
  uint32_t m_allocMax = 0;
};

// The registry of named pools and the default pool, which is not in the registry.
struct MemPoolRegistry {
  static MMPoolBase* s_head;
  static MMPool* s_default;

  // Builds the lock and the default pool exactly once, whichever thread comes first.
  static void Start() {
    static const bool started = [] {
      // Never destroyed: static pool owners release their pools at exit, after other statics.
      g_GlobalLock = new TKCriticalSection;
      s_default = MMPool::Create("Default", 0);
      return true;
    }();
    (void)started;
  }

  static bool IsLive(const MMPoolBase* pool) {
    if (!pool) return false;
    if (pool == s_default) return true;
    for (const MMPoolBase* p = s_head; p; p = p->m_next) {
      if (p == pool) return true;
    }
    return false;
  }

  static MMPoolBase* Find(const char* name) {
    for (MMPoolBase* p = s_head; p; p = p->m_next) {
      if (lstrcmpi(p->m_name, name) == 0) return p;
    }
    return nullptr;
  }

  static void Append(MMPoolBase* pool) {
    MMPoolBase** link = &s_head;
    while (*link) link = &(*link)->m_next;
    *link = pool;
  }

  static bool Unlink(MMPoolBase* pool) {
    for (MMPoolBase** link = &s_head; *link; link = &(*link)->m_next) {
      if (*link == pool) {
        *link = pool->m_next;
        pool->m_next = nullptr;
        return true;
      }
    }
    return false;
  }
};

MMPoolBase* MemPoolRegistry::s_head = nullptr;
MMPool* MemPoolRegistry::s_default = nullptr;

// --- MMThreadLock ---

MMThreadLock::MMThreadLock(TKCriticalSection* section) : m_section(section), m_held(false) {
  if (m_section) m_held = m_section->Enter(TK_TIMEOUT_FOREVER) == TK_STATUS_OK;
}

MMThreadLock::~MMThreadLock() {
  if (m_held) m_section->Leave();
}

// --- MMPool ---

MMPoolBase::~MMPoolBase() { m_mark = 0; }

MMPool* MMPool::Create(const char* name, unsigned long) {
  MMPool* pool = new (std::nothrow) MMPool;
  if (!pool) return nullptr;
  if (!name) name = "";
  std::size_t length = strnlen(name, MEMPOOL_MAX_NAME);
  std::memcpy(pool->m_name, name, length);
  pool->m_name[length] = '\0';
  return pool;
}

MMPool* MMPool::ConvertTo(_HMEMPOOL* handle) {
  auto* pool = reinterpret_cast<MMPoolBase*>(handle);
  // The handle is checked against the live pools before it is read, so a stale or forged
  // handle is refused rather than dereferenced.
  if (!MemPoolRegistry::IsLive(pool) || pool->m_mark != MARK) return nullptr;
  return static_cast<MMPool*>(pool);
}

MMPool::~MMPool() = default;

void* MMPool::Alloc(unsigned long size, int, void (*)()) {
  void* block = std::calloc(1, size ? size : 1);
  if (!block) return nullptr;
  ++m_alloc;
  if (m_alloc > m_allocMax) m_allocMax = m_alloc;
  return block;
}

void MMPool::Free(void* block, int) {
  std::free(block);
  --m_alloc;
}

bool MMPool::AllocExist(void*) { return false; }
void MMPool::Validate() {}
void MMPool::Lock() { ++m_lockCount; }
void MMPool::Unlock() { --m_lockCount; }
unsigned long MMPool::GetMemorySize() { return 0; }
unsigned long MMPool::GetMemorySizeMax() { return 0; }
unsigned long MMPool::GetAlloc() { return m_alloc; }
unsigned long MMPool::GetAllocMax() { return m_allocMax; }
void MMPool::Destroy() { delete this; }

// --- C interface ---

namespace {

constexpr int BLOCK_TYPE_ALLOC = 6;
constexpr int FREE_TYPE = 14;

}  // namespace

_HMEMPOOL* MemPoolCreate(const char* name, unsigned long size) {
  MemPoolRegistry::Start();
  MMThreadLock lock(g_GlobalLock);
  if (!name || !*name || strnlen(name, MEMPOOL_MAX_NAME + 1) > MEMPOOL_MAX_NAME) return nullptr;
  if (MemPoolRegistry::Find(name)) return nullptr;
  MMPool* pool = MMPool::Create(name, size);
  if (!pool) return nullptr;
  MemPoolRegistry::Append(pool);
  return pool->Handle();
}

void* MemPoolAlloc(_HMEMPOOL* handle, unsigned long size) {
  MMThreadLock lock(g_GlobalLock);
  MMPool* pool = MMPool::ConvertTo(handle);
  return pool ? pool->Alloc(size, BLOCK_TYPE_ALLOC, nullptr) : nullptr;
}

void MemPoolFree(_HMEMPOOL* handle, void* block) {
  MMThreadLock lock(g_GlobalLock);
  if (MMPool* pool = MMPool::ConvertTo(handle)) pool->Free(block, FREE_TYPE);
}

void MemPoolDestroy(_HMEMPOOL* handle) {
  MMThreadLock lock(g_GlobalLock);
  MMPool* pool = MMPool::ConvertTo(handle);
  if (!pool || pool == MemPoolRegistry::s_default) return;
  if (MemPoolRegistry::Unlink(pool)) pool->Destroy();
}

_HMEMPOOL* MemPoolDefault() {
  MemPoolRegistry::Start();
  return MemPoolRegistry::s_default ? MemPoolRegistry::s_default->Handle() : nullptr;
}

const char* MemPoolGetName(_HMEMPOOL* handle) {
  MMThreadLock lock(g_GlobalLock);
  MMPool* pool = MMPool::ConvertTo(handle);
  return pool ? pool->GetName() : "";
}

unsigned long MemPoolGetAlloc(_HMEMPOOL* handle) {
  MMThreadLock lock(g_GlobalLock);
  MMPool* pool = MMPool::ConvertTo(handle);
  return pool ? pool->GetAlloc() : 0;
}

unsigned long MemPoolGetAllocMax(_HMEMPOOL* handle) {
  MMThreadLock lock(g_GlobalLock);
  MMPool* pool = MMPool::ConvertTo(handle);
  return pool ? pool->GetAllocMax() : 0;
}

// --- MemoryPoolObj ---

MemoryPoolObj::MemoryPoolObj(const char* name, unsigned long size) : m_pool(MemPoolCreate(name, size)) {}

MemoryPoolObj::~MemoryPoolObj() { MemPoolDestroy(m_pool); }

// --- MemPoolSmall ---

namespace {

constexpr int SIZE_CLASSES = 32;
constexpr uint32_t CHUNK_BYTES = 65536;
constexpr uint32_t COMMIT_STEP = 4096;
constexpr uint32_t COMMIT_LIMIT = 0xE000;
// The element counts of a chunk are computed as if a 28-byte header shared its 64 KiB; the real
// header sits in front of the element area, which thus starts 16-byte aligned.
constexpr uint32_t LAYOUT_HEADER = 28;
constexpr uint32_t AREA_BYTES = CHUNK_BYTES - LAYOUT_HEADER;
constexpr uint32_t FIRST_AREA_UNITS = (COMMIT_STEP - LAYOUT_HEADER) / 2;

struct Chunk {
  Chunk* prev;
  Chunk* next;
  uint32_t unitSize;  // element size in 16-bit units
  uint32_t end;       // end of the element area, in units
  uint32_t capacity;  // elements
  uint32_t committed;
  uint16_t firstFree;  // in units from the start of the area
  uint16_t freeCount;
};

constexpr std::size_t HEADER_ROOM = (sizeof(Chunk) + 15) / 16 * 16;

uint8_t* areaOf(Chunk* chunk) { return reinterpret_cast<uint8_t*>(chunk) + HEADER_ROOM; }

struct SizeClass {
  uint32_t elementSize;
  uint32_t live;
  uint32_t highest;
  Chunk* head;
};

// Chunks that still held live elements when their state was released: kept for good, and
// reachable so that leak checkers do not count them.
Chunk* s_retainedChunks = nullptr;

void writeIndex(uint8_t* element, uint16_t index) { std::memcpy(element, &index, sizeof index); }

uint16_t readIndex(const uint8_t* element) {
  uint16_t index;
  std::memcpy(&index, element, sizeof index);
  return index;
}

// Links the elements from unit from to unit to, each to the next.
void linkElements(Chunk* chunk, uint32_t from, uint32_t to) {
  uint8_t* area = areaOf(chunk);
  for (uint32_t i = from; i < to; i += chunk->unitSize) {
    writeIndex(area + 2 * i, static_cast<uint16_t>(i + chunk->unitSize));
  }
}

Chunk* createChunk(uint32_t elementSize) {
  void* memory = std::calloc(1, HEADER_ROOM + AREA_BYTES);
  if (!memory) return nullptr;
  auto* chunk = static_cast<Chunk*>(memory);
  uint32_t u = (elementSize + 1) / 2;
  chunk->unitSize = u;
  chunk->end = u * (FIRST_AREA_UNITS / u);
  chunk->capacity = chunk->end / u;
  chunk->committed = COMMIT_STEP;
  linkElements(chunk, 0, chunk->end);
  chunk->firstFree = 0;
  chunk->freeCount = static_cast<uint16_t>(chunk->capacity);
  VR2_POISON(areaOf(chunk), AREA_BYTES);
  return chunk;
}

void growChunk(Chunk* chunk) {
  uint32_t u = chunk->unitSize;
  uint32_t oldEnd = chunk->end;
  uint32_t oldCapacity = chunk->capacity;
  chunk->committed += COMMIT_STEP;
  chunk->end = u * (((chunk->committed - LAYOUT_HEADER) / 2) / u);
  chunk->capacity = chunk->end / u;
  uint8_t* area = areaOf(chunk);
  VR2_UNPOISON(area + 2 * oldEnd, 2 * (chunk->end - oldEnd));
  linkElements(chunk, oldEnd, chunk->end);
  VR2_POISON(area + 2 * oldEnd, 2 * (chunk->end - oldEnd));
  chunk->firstFree = static_cast<uint16_t>(oldEnd);
  chunk->freeCount = static_cast<uint16_t>(chunk->capacity - oldCapacity);
}

void moveToHead(SizeClass* sc, Chunk* chunk) {
  if (sc->head == chunk) return;
  if (chunk->prev) chunk->prev->next = chunk->next;
  if (chunk->next) chunk->next->prev = chunk->prev;
  chunk->prev = nullptr;
  chunk->next = sc->head;
  if (sc->head) sc->head->prev = chunk;
  sc->head = chunk;
}

void* allocElement(SizeClass* sc) {
  Chunk* chunk = sc->head;
  while (chunk && chunk->freeCount == 0 && chunk->committed >= COMMIT_LIMIT) chunk = chunk->next;
  if (!chunk) {
    chunk = createChunk(sc->elementSize);
    if (!chunk) return nullptr;
    chunk->next = sc->head;
    if (sc->head) sc->head->prev = chunk;
    sc->head = chunk;
  }
  moveToHead(sc, chunk);
  if (chunk->freeCount == 0) growChunk(chunk);
  uint8_t* element = areaOf(chunk) + 2 * chunk->firstFree;
  VR2_UNPOISON(element, sc->elementSize);
  chunk->firstFree = readIndex(element);
  --chunk->freeCount;
  ++sc->live;
  if (sc->live > sc->highest) sc->highest = sc->live;
  return element;
}

int classOf(unsigned long size) {
  if (size == 0) size = 1;
  return static_cast<int>((size + 3) / 4) - 1;
}

}  // namespace

struct MemPoolSmall::State {
  const char* name;
  int32_t references;
  SizeClass* classes[SIZE_CLASSES];
};

namespace {

void releaseState(MemPoolSmall::State* state) {
  for (SizeClass* sc : state->classes) {
    if (!sc) continue;
    Chunk* chunk = sc->head;
    while (chunk) {
      Chunk* next = chunk->next;
      if (chunk->freeCount == chunk->capacity) {
        VR2_UNPOISON(areaOf(chunk), AREA_BYTES);
        std::free(chunk);
      } else {
        chunk->prev = nullptr;
        chunk->next = s_retainedChunks;
        s_retainedChunks = chunk;
      }
      chunk = next;
    }
    MemPoolFree(MemPoolDefault(), sc);
  }
  MemPoolFree(MemPoolDefault(), state);
}

}  // namespace

MemPoolSmall::MemPoolSmall(const char* name) : m_state(nullptr) {
  _HMEMPOOL* pool = MemPoolDefault();
  MMThreadLock lock(g_GlobalLock);
  m_state = static_cast<State*>(MemPoolAlloc(pool, sizeof(State)));
  if (m_state) {
    m_state->name = name;
    m_state->references = 1;
  }
}

MemPoolSmall::MemPoolSmall(const MemPoolSmall& other) : m_state(nullptr) {
  MMThreadLock lock(g_GlobalLock);
  m_state = other.m_state;
  if (m_state) ++m_state->references;
}

MemPoolSmall& MemPoolSmall::operator=(const MemPoolSmall& other) {
  MMThreadLock lock(g_GlobalLock);
  if (other.m_state) ++other.m_state->references;
  if (m_state && --m_state->references == 0) releaseState(m_state);
  m_state = other.m_state;
  return *this;
}

MemPoolSmall::~MemPoolSmall() {
  MMThreadLock lock(g_GlobalLock);
  if (m_state && --m_state->references == 0) releaseState(m_state);
}

void* MemPoolSmall::Alloc(unsigned long size) {
  MMThreadLock lock(g_GlobalLock);
  if (size > MAX_SMALL) return MemPoolAlloc(MemPoolDefault(), size);
  if (!m_state) return nullptr;
  int index = classOf(size);
  SizeClass*& sc = m_state->classes[index];
  if (!sc) {
    sc = static_cast<SizeClass*>(MemPoolAlloc(MemPoolDefault(), sizeof(SizeClass)));
    if (!sc) return nullptr;
    sc->elementSize = static_cast<uint32_t>(index + 1) * 4;
  }
  return allocElement(sc);
}

void MemPoolSmall::Free(void* block, unsigned long size) {
  MMThreadLock lock(g_GlobalLock);
  if (size > MAX_SMALL) {
    MemPoolFree(MemPoolDefault(), block);
    return;
  }
  if (!m_state || !block) return;
  SizeClass* sc = m_state->classes[classOf(size)];
  if (!sc) return;
  auto* element = static_cast<uint8_t*>(block);
  for (Chunk* chunk = sc->head; chunk; chunk = chunk->next) {
    uint8_t* area = areaOf(chunk);
    if (element < area || element >= area + 2 * chunk->end) continue;
    moveToHead(sc, chunk);
    writeIndex(element, chunk->firstFree);
    VR2_POISON(element, sc->elementSize);
    chunk->firstFree = static_cast<uint16_t>((element - area) / 2);
    ++chunk->freeCount;
    --sc->live;
    return;
  }
}

MemPoolSmallStats MemPoolSmall::GetStats(unsigned long size) const {
  MMThreadLock lock(g_GlobalLock);
  MemPoolSmallStats stats;
  if (size > MAX_SMALL || !m_state) return stats;
  const SizeClass* sc = m_state->classes[classOf(size)];
  if (!sc) return stats;
  stats.live = sc->live;
  stats.highest = sc->highest;
  for (const Chunk* chunk = sc->head; chunk; chunk = chunk->next) ++stats.chunks;
  return stats;
}

const char* MemPoolSmall::GetName() const { return m_state ? m_state->name : nullptr; }
