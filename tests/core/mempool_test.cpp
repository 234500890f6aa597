/*
 * Checks the named memory pools, the small-block allocator on top of them and the standard
 * container adapters for both. Pools are judged by their handles and by counts of live and highest
 * blocks. The small allocator is judged by its statistics per size class and by the addresses it
 * returns, which show how chunks grow and how freed blocks are reused. Pool names and the default
 * pool are shared by the whole process, so tests use their own pool names, give them back, and
 * compare default pool counts with a value taken beforehand.
 */
#include "core/mempool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <thread>
#include <vector>

// Exhausted memory must come back as null here, not end the test under a sanitizer.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#elif defined(__SANITIZE_THREAD__)
// The sanitizer's runtime looks this function up by its exact name at startup, hence the C
// linkage. Without the option an impossible allocation size ends the process.
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

unsigned long liveBlocks(_HMEMPOOL* pool) { return MemPoolGetAlloc(pool); }
unsigned long highestBlocks(_HMEMPOOL* pool) { return MemPoolGetAllocMax(pool); }

// Live elements of every size class.
uint32_t smallLive(const MemPoolSmall& small) {
  // Classes are 4 bytes apart, so stepping by 4 visits each of them once.
  uint32_t live = 0;
  for (unsigned long size = 4; size <= MemPoolSmall::MAX_SMALL; size += 4) live += small.GetStats(size).live;
  return live;
}

bool allZero(const void* block, std::size_t size) {
  auto* bytes = static_cast<const unsigned char*>(block);
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

TEST(MemPool, NamesAreUniqueIgnoringCase) {
  _HMEMPOOL* lua = MemPoolCreate("Lua", 0);
  ASSERT_NE(lua, nullptr);
  EXPECT_EQ(MemPoolCreate("Lua", 0), nullptr);
  EXPECT_EQ(MemPoolCreate("lUA", 100), nullptr);
  // The name stays taken until the pool is destroyed, and then it is free in any letter case.
  MemPoolDestroy(lua);
  _HMEMPOOL* again = MemPoolCreate("LUA", 0);
  EXPECT_NE(again, nullptr) << "a destroyed pool's name is free again";
  MemPoolDestroy(again);
}

// Names may have 1 to 31 characters. One of 32 is refused and not shortened, since a cut name
// could clash with another pool's.
TEST(MemPool, RefusesNamesItCannotStore) {
  EXPECT_EQ(MemPoolCreate(nullptr, 0), nullptr);
  EXPECT_EQ(MemPoolCreate("", 0), nullptr);
  EXPECT_EQ(MemPoolCreate(std::string(32, 'x').c_str(), 0), nullptr);
  _HMEMPOOL* longest = MemPoolCreate(std::string(31, 'x').c_str(), 0);
  ASSERT_NE(longest, nullptr);
  EXPECT_STREQ(MemPoolGetName(longest), std::string(31, 'x').c_str());
  MemPoolDestroy(longest);
}

TEST(MemPool, BlocksAreZeroFilledAndCounted) {
  MemoryPoolObj owner("CountedPool", 0);
  _HMEMPOOL* pool = owner.m_pool;
  void* a = MemPoolAlloc(pool, 100);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(allZero(a, 100));
  // The counters count blocks, not bytes: this 1-byte block weighs as much as the 100-byte one.
  // Live goes 2, 1, 0 as they are freed, while the highest count stays at 2.
  void* b = MemPoolAlloc(pool, 1);
  EXPECT_EQ(liveBlocks(pool), 2u);
  MemPoolFree(pool, a);
  EXPECT_EQ(liveBlocks(pool), 1u);
  EXPECT_EQ(highestBlocks(pool), 2u);
  MemPoolFree(pool, b);
  EXPECT_EQ(liveBlocks(pool), 0u);
  EXPECT_EQ(highestBlocks(pool), 2u);
}

TEST(MemPool, ExhaustedMemoryGivesNullAndCountsNothing) {
  MemoryPoolObj owner("HugePool", 0);
  // 2^62 bytes is more than the address space can provide, so the request fails without using up
  // real memory.
  EXPECT_EQ(MemPoolAlloc(owner.m_pool, 1ul << 62), nullptr);
  EXPECT_EQ(liveBlocks(owner.m_pool), 0u);
}

TEST(MemPool, InvalidStaleAndDefaultHandlesAreIgnored) {
  // Zeroed but readable memory, so the check of the handle can look at it and must refuse it by
  // content. A null handle is refused as well.
  struct NotAPool {
    uint32_t words[16] = {};
  } forged;
  auto* fake = reinterpret_cast<_HMEMPOOL*>(&forged);
  EXPECT_EQ(MemPoolAlloc(nullptr, 8), nullptr);
  EXPECT_EQ(MemPoolAlloc(fake, 8), nullptr);
  MemPoolFree(fake, &forged);
  MemPoolDestroy(fake);
  MemPoolDestroy(nullptr);

  _HMEMPOOL* def = MemPoolDefault();
  ASSERT_NE(def, nullptr);
  // Destroying the default pool has no effect, and the handle taken before the call still works
  // for the free below.
  MemPoolDestroy(def);
  void* block = MemPoolAlloc(MemPoolDefault(), 8);
  ASSERT_NE(block, nullptr) << "the default pool survives MemPoolDestroy";
  MemPoolFree(def, block);

  _HMEMPOOL* pool = MemPoolCreate("StalePool", 0);
  void* kept = MemPoolAlloc(pool, 16);
  // Destroying a pool retires the handle but does not release the blocks taken from it, so their
  // owner must still free them.
  MemPoolDestroy(pool);
  std::memset(kept, 0x5A, 16);  // blocks outlive their pool
  EXPECT_EQ(static_cast<unsigned char*>(kept)[15], 0x5A);
  EXPECT_EQ(MemPoolAlloc(pool, 16), nullptr) << "a destroyed pool's handle is refused";
  // The block's own pool is gone, so it is given back through the default pool.
  MemPoolFree(MemPoolDefault(), kept);
}

TEST(MemPool, PoolObjectWithTakenNameHoldsNull) {
  MemoryPoolObj first("SharedName", 0);
  // Names clash regardless of case, so the object is built without a pool. Its owner has to check
  // m_pool, or accept that allocations from it return null.
  MemoryPoolObj second("sharedname", 0);
  EXPECT_NE(first.m_pool, nullptr);
  EXPECT_EQ(second.m_pool, nullptr);
  EXPECT_EQ(MemPoolAlloc(second.m_pool, 4), nullptr);
}

// Sizes 1, 3 and 4 share the 4-byte class, and 5 moves on to the 8-byte one. Free is given the
// size that was asked for and rounds it the same way to find the class.
TEST(MemPoolSmall, SizesRoundUpToClassesOfFourBytes) {
  MemPoolSmall small("Classes");
  void* a = small.Alloc(1);
  void* b = small.Alloc(3);
  void* c = small.Alloc(4);
  EXPECT_EQ(small.GetStats(4).live, 3u);
  EXPECT_EQ(small.GetStats(8).live, 0u);
  // One class, one chunk: neighbours are 4 bytes apart.
  EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 4);
  EXPECT_EQ(static_cast<char*>(c) - static_cast<char*>(b), 4);
  void* d = small.Alloc(5);
  EXPECT_EQ(small.GetStats(8).live, 1u);
  small.Free(a, 1);
  small.Free(b, 3);
  small.Free(c, 4);
  small.Free(d, 5);
  EXPECT_EQ(small.GetStats(4).live, 0u);
  EXPECT_EQ(small.GetStats(4).highest, 3u);
}

TEST(MemPoolSmall, LargeBlocksComeZeroFilledFromTheDefaultPool) {
  MemPoolSmall small("Large");
  // Counted after the allocator is built, so blocks it may take for itself do not disturb the
  // difference.
  unsigned long before = liveBlocks(MemPoolDefault());
  // 129 is one byte over the largest class, so the request bypasses the classes and their
  // statistics stay at 0.
  void* block = small.Alloc(129);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(allZero(block, 129));
  EXPECT_EQ(liveBlocks(MemPoolDefault()), before + 1);
  EXPECT_EQ(small.GetStats(129).live, 0u);
  small.Free(block, 129);
  EXPECT_EQ(liveBlocks(MemPoolDefault()), before);
}

struct ChunkCase {
  unsigned long size;
  unsigned firstCommit;  // elements of a new chunk
  unsigned fullChunk;    // elements of a chunk grown to its limit
};

class MemPoolSmallChunks : public ::testing::TestWithParam<ChunkCase> {};

// Fills one chunk to its limit, checking that each block directly follows the previous one, and
// then asks for one more. Growing in place matters because blocks already handed out cannot move.
TEST_P(MemPoolSmallChunks, ChunksGrowInPlaceBeforeANewOneIsMade) {
  const ChunkCase& c = GetParam();
  MemPoolSmall small("Chunks");
  std::vector<char*> blocks;
  for (unsigned i = 0; i < c.fullChunk; ++i) {
    blocks.push_back(static_cast<char*>(small.Alloc(c.size)));
    ASSERT_NE(blocks.back(), nullptr);
    // Every element so far, including the ones beyond the first commit, sits in the first chunk.
    ASSERT_EQ(blocks.back(), blocks.front() + i * c.size) << "element " << i;
    // Looks at the last element of the first commit and at the one after it, elements 31 and 32
    // for size 128. Crossing that line must extend the chunk, not add a second.
    if (i + 1 == c.firstCommit || i + 1 == c.firstCommit + 1) {
      ASSERT_EQ(small.GetStats(c.size).chunks, 1u);
    }
  }
  EXPECT_EQ(small.GetStats(c.size).chunks, 1u);
  char* next = static_cast<char*>(small.Alloc(c.size));
  EXPECT_EQ(small.GetStats(c.size).chunks, 2u);
  EXPECT_NE(next, blocks.front() + c.fullChunk * c.size);
  EXPECT_EQ(small.GetStats(c.size).live, c.fullChunk + 1);
  small.Free(next, c.size);
  for (char* block : blocks) small.Free(block, c.size);
  EXPECT_EQ(small.GetStats(c.size).live, 0u);
}

// Chunks are limited by bytes, not by elements: the first commits take 3968, 4068 and 4068 bytes,
// the full chunks 57216, 57316 and 57312.
INSTANTIATE_TEST_SUITE_P(Sizes, MemPoolSmallChunks,
                         ::testing::Values(ChunkCase{128, 31, 447}, ChunkCase{4, 1017, 14329},
                                           ChunkCase{12, 339, 4776}));

TEST(MemPoolSmall, LastFreedIsNextServed) {
  MemPoolSmall small("Lifo");
  void* a = small.Alloc(16);
  void* b = small.Alloc(16);
  small.Free(a, 16);
  EXPECT_EQ(small.Alloc(16), a);
  // Freed in the order b, a, the blocks come back as a, b: each class serves its free blocks like
  // a stack.
  small.Free(b, 16);
  small.Free(a, 16);
  EXPECT_EQ(small.Alloc(16), a);
  EXPECT_EQ(small.Alloc(16), b);
  small.Free(a, 16);
  small.Free(b, 16);
}

TEST(MemPoolSmall, ForeignBlocksAreIgnoredOnFree) {
  MemPoolSmall small("Foreign");
  void* mine = small.Alloc(8);
  // Aligned as strictly as a block could need, so it is the address alone that marks it as
  // foreign.
  alignas(16) char elsewhere[8];
  small.Free(elsewhere, 8);
  // The size picks the class to search, so a wrong size misses the block and leaves it live.
  // Callers must pass the size they allocated with.
  small.Free(mine, 64);  // a class that never had a pool
  EXPECT_EQ(small.GetStats(8).live, 1u);
  small.Free(mine, 8);
  EXPECT_EQ(small.GetStats(8).live, 0u);
}

TEST(MemPoolSmall, CopiesShareOneState) {
  MemPoolSmall original("Shared");
  void* block = nullptr;
  {
    // The copy refers to the same state, so a block it handed out stays valid and counted after
    // the copy is gone, and any other sharer can free it.
    MemPoolSmall copy = original;
    EXPECT_TRUE(copy == original);
    block = copy.Alloc(20);
  }
  EXPECT_EQ(original.GetStats(20).live, 1u);
  MemPoolSmall other("Other");
  // Assignment drops the state named "Other" and joins the shared one, as the name shows.
  other = original;
  EXPECT_STREQ(other.GetName(), "Shared");
  other.Free(block, 20);
  EXPECT_EQ(original.GetStats(20).live, 0u);
}

TEST(MemPoolSmall, ReleasingStateKeepsChunksWithLiveElements) {
  unsigned long before = liveBlocks(MemPoolDefault());
  char* survivor = nullptr;
  {
    MemPoolSmall small("Release");
    // This block stays live when the allocator goes away, so its chunk must remain usable. The
    // 64-byte class has nothing live by then.
    survivor = static_cast<char*>(small.Alloc(32));
    void* freed = small.Alloc(64);
    small.Free(freed, 64);
  }
  // The state and its class records went back to the default pool.
  EXPECT_EQ(liveBlocks(MemPoolDefault()), before);
  std::memset(survivor, 0x33, 32);
  EXPECT_EQ(survivor[31], 0x33);
}

TEST(MemPoolSmall, SmallBlocksSuitTheAlignmentOfTheirSize) {
  MemPoolSmall small("Align");
  for (unsigned long size : {8ul, 16ul, 32ul, 48ul, 128ul}) {
    void* a = small.Alloc(size);
    void* b = small.Alloc(size);
    // Sizes that are multiples of 16 get 16-byte alignment, the others here 8; even 128 is not
    // promised more than 16. The second block checks that the spacing keeps the alignment.
    unsigned long alignment = size % 16 == 0 ? 16 : 8;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignment, 0u) << size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignment, 0u) << size;
    small.Free(a, size);
    small.Free(b, size);
  }
}

TEST(MemPoolSmall, ThreadsAllocateAlongsideEachOther) {
  MemPoolSmall small("Threads");
  // Each thread frees the blocks it allocated itself, so the threads share nothing but the
  // allocator. Lost updates would leave a live count other than 0 at the end.
  auto work = [&small] {
    std::vector<void*> blocks;
    for (int round = 0; round < 200; ++round) {
      // The sizes run through 4, 8, up to 32 and start over at i = 8. The loop below repeats the
      // formula because Free needs the same size.
      for (int i = 0; i < 20; ++i) blocks.push_back(small.Alloc(4 + (i % 8) * 4));
      for (int i = 0; i < 20; ++i) small.Free(blocks[i], 4 + (i % 8) * 4);
      blocks.clear();
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(work);
  for (std::thread& thread : threads) thread.join();
  for (unsigned long size = 4; size <= 32; size += 4) EXPECT_EQ(small.GetStats(size).live, 0u);
}

TEST(MemPoolAllocators, ContainersDrawFromTheirPools) {
  MemoryPoolObj owner("Containers", 0);
  {
    std::vector<int, mempool_alloc<int>> numbers{mempool_alloc<int>(owner)};
    for (int i = 0; i < 100; ++i) numbers.push_back(i);
    EXPECT_EQ(numbers[99], 99);
    // Growing the vector moved it through several buffers, and each old one must have gone back to
    // the pool.
    EXPECT_EQ(liveBlocks(owner.m_pool), 1u);
  }
  EXPECT_EQ(liveBlocks(owner.m_pool), 0u);

  MemPoolSmall small("ListNodes");
  {
    std::list<int, mempool_fs_alloc<int>> list{mempool_fs_alloc<int>(small)};
    for (int i = 0; i < 10; ++i) list.push_back(i);
    EXPECT_EQ(list.back(), 9);
    // The list takes one node per element from the allocator, rebound from int to its node type.
    EXPECT_EQ(smallLive(small), 10u);
  }
  EXPECT_EQ(smallLive(small), 0u);
}

TEST(MemPoolAllocators, AnEmptyPoolThrowsInsteadOfReturningNull) {
  MemoryPoolObj taken("TakenForAlloc", 0);
  MemoryPoolObj refused("takenforalloc", 0);
  mempool_alloc<int> allocator(refused);
  // Containers do not check an allocator's result for null, so the adapter has to turn the pool's
  // null into an exception.
  EXPECT_THROW(allocator.allocate(4), std::bad_alloc);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(MemPoolSmallDeathTest, FreedBlocksArePoisonedForTheSanitizer) {
  // This style runs the test binary afresh for the dying statement, which does not depend on the
  // state of other threads. The volatile pointer there keeps the compiler from dropping a write
  // that nobody reads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        MemPoolSmall small("Poison");
        auto* block = static_cast<volatile char*>(small.Alloc(24));
        small.Free(const_cast<char*>(block), 24);
        block[8] = 1;
      },
      "use-after-poison");
}
#endif

}  // namespace
