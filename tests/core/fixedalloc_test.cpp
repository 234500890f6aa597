/*
 * Pins down the pool allocator, which cuts blocks from the default memory pool into equal slots
 * and hands freed slots out again, last freed first. The tests fix the order of addresses, the
 * live and block counts, the match between batch and single frees, and the return of blocks on
 * destruction. A small class shows new and delete going through the same Allocate and Deallocate
 * pair. Misuse is covered by death tests that exist only in debug or address sanitizer builds.
 */
#include "core/fixedalloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "core/mempool.h"

namespace {

struct Record {
  double value;
  int id;
};

using RecordAllocator = FixedSizeObjAllocator<Record, 32>;

// Read as a difference before and after, so other allocations already living in the default pool
// do not matter.
unsigned long defaultLive() { return MemPoolGetAlloc(MemPoolDefault()); }

TEST(FixedSizeObjAllocator, SlotsWalkDownTheBlockThenANewBlockIsAdded) {
  RecordAllocator allocator;
  // The first block is there before anything has been allocated.
  EXPECT_EQ(allocator.GetBlockCount(), 1u);
  std::vector<char*> slots;
  for (int i = 0; i < 32; ++i) slots.push_back(static_cast<char*>(allocator.Allocate()));
  // Neighbouring slots lie exactly sizeof(Record) apart, with earlier ones at higher addresses, so
  // there is no room for a header between them.
  for (int i = 1; i < 32; ++i) EXPECT_EQ(slots[i - 1] - slots[i], static_cast<long>(sizeof(Record))) << i;
  EXPECT_EQ(allocator.GetBlockCount(), 1u);
  // The 33rd request is one more than a block of 32 holds.
  EXPECT_NE(allocator.Allocate(), nullptr);
  EXPECT_EQ(allocator.GetBlockCount(), 2u);
  EXPECT_EQ(allocator.GetLiveCount(), 33);
}

TEST(FixedSizeObjAllocator, LastFreedIsFirstServedAndLiveCountFollows) {
  RecordAllocator allocator;
  void* a = allocator.Allocate();
  void* b = allocator.Allocate();
  void* c = allocator.Allocate();
  // Freeing b and then a puts a on top, so a comes back first.
  allocator.Deallocate(b);
  allocator.Deallocate(a);
  EXPECT_EQ(allocator.GetLiveCount(), 1);
  EXPECT_EQ(allocator.Allocate(), a);
  EXPECT_EQ(allocator.Allocate(), b);
  EXPECT_EQ(allocator.GetLiveCount(), 3);
  allocator.Deallocate(nullptr);
  EXPECT_EQ(allocator.GetLiveCount(), 3);
  allocator.Deallocate(a);
  allocator.Deallocate(b);
  allocator.Deallocate(c);
  EXPECT_EQ(allocator.GetLiveCount(), 0);
}

// Freeing a batch at once leaves the pool as freeing its slots one by one in order does: the
// same slots are handed out next, in the same order, and the live count follows.
TEST(FixedSizeObjAllocator, ABatchFreedAtOnceIsServedAsSlotsFreedOneByOne) {
  FixedSizeObjAllocator<Record, 8> single, batch;
  // Slot k of either allocator: the k-th distinct slot it handed out; in use or not.
  std::vector<Record*> singleSlots, batchSlots;
  std::vector<bool> used;
  // Takes one slot from each allocator. Their addresses differ, so slots are matched by the index
  // at which they first appeared; a reused slot must have the same index in both.
  auto allocate = [&] {
    auto* a = static_cast<Record*>(single.Allocate());
    auto* b = static_cast<Record*>(batch.Allocate());
    const auto known = std::find(singleSlots.begin(), singleSlots.end(), a);
    if (known == singleSlots.end()) {
      // A slot of a new block in both.
      EXPECT_EQ(std::find(batchSlots.begin(), batchSlots.end(), b), batchSlots.end());
      singleSlots.push_back(a);
      batchSlots.push_back(b);
      used.push_back(true);
      return;
    }
    const auto k = static_cast<std::size_t>(known - singleSlots.begin());
    EXPECT_EQ(batchSlots[k], b) << k;
    // A slot still in use must not be handed out a second time.
    EXPECT_FALSE(used[k]) << k;
    used[k] = true;
  };
  for (int i = 0; i < 20; ++i) allocate();
  // Batches of every size from none to more than a block, in a scrambled order, between
  // allocations.
  unsigned state = 7;
  for (int round = 0; round < 60; ++round) {
    std::vector<Record*> freedSingle, freedBatch;
    // Runs from 0 to 12, so some rounds ask for more than the 8 slots of a block.
    const int count = round % 13;
    for (int k = 0; k < count; ++k) {
      // A fixed seed and wrapping unsigned arithmetic make the sequence the same on each run. The
      // shift drops the low bits, which repeat quickly in this kind of generator.
      state = state * 1103515245u + 12345u;
      const std::size_t at = (state >> 8) % singleSlots.size();
      // A pick that is already free is skipped, since freeing it again would be misuse; the batch
      // can therefore be smaller than count.
      if (!used[at]) continue;
      used[at] = false;
      freedSingle.push_back(singleSlots[at]);
      freedBatch.push_back(batchSlots[at]);
    }
    for (Record* slot : freedSingle) single.Deallocate(slot);
    batch.DeallocateAll(freedBatch.data(), freedBatch.size());
    ASSERT_EQ(single.GetLiveCount(), batch.GetLiveCount()) << round;
    for (int k = 0; k < round % 9; ++k) allocate();
    ASSERT_EQ(single.GetLiveCount(), batch.GetLiveCount()) << round;
  }
  // The first 20 allocations took three blocks, or 24 slots; more than 32 distinct slots needs a
  // fifth block.
  EXPECT_GT(singleSlots.size(), 32u);  // blocks were added between the rounds
}

TEST(FixedSizeObjAllocator, SlotsAreDistinctAndZeroFilledOnFirstUse) {
  FixedSizeObjAllocator<Record, 4> allocator;
  std::set<void*> seen;
  for (int i = 0; i < 10; ++i) {
    auto* record = static_cast<Record*>(allocator.Allocate());
    // These are all fresh slots. Nothing here promises zeroes in a slot that was used before.
    EXPECT_EQ(record->value, 0.0);
    EXPECT_EQ(record->id, 0);
    EXPECT_TRUE(seen.insert(record).second);
  }
  EXPECT_EQ(allocator.GetBlockCount(), 3u);
}

TEST(FixedSizeObjAllocator, DestructionReturnsEveryBlockEvenWithSlotsInUse) {
  unsigned long before = defaultLive();
  {
    RecordAllocator allocator;
    for (int i = 0; i < 40; ++i) allocator.Allocate();
    // 40 slots need two blocks of 32, and each block counts as one allocation in the default pool.
    // The slots are left in use on purpose.
    EXPECT_EQ(defaultLive(), before + 2);
  }
  EXPECT_EQ(defaultLive(), before);
}

// A class routed through its allocator, as the program's pooled classes are.
struct Pooled {
  int payload = 7;
  static FixedSizeObjAllocator<Pooled, 8> s_allocator;
  // The requested size is ignored, so this suits Pooled itself but not a derived class with more
  // data.
  static void* operator new(std::size_t) {
    void* slot = s_allocator.Allocate();
    // An operator new that may throw must not return null, so an empty pool result becomes
    // bad_alloc.
    if (!slot) throw std::bad_alloc();
    return slot;
  }
  static void operator delete(void* slot) { s_allocator.Deallocate(slot); }
};
FixedSizeObjAllocator<Pooled, 8> Pooled::s_allocator;

TEST(FixedSizeObjAllocator, ClassAllocationGoesThroughTheAllocator) {
  auto* object = new Pooled;
  EXPECT_EQ(object->payload, 7);
  EXPECT_EQ(Pooled::s_allocator.GetLiveCount(), 1);
  delete object;
  EXPECT_EQ(Pooled::s_allocator.GetLiveCount(), 0);
  auto* again = new Pooled;
  EXPECT_EQ(again, object);
  delete again;
}

#ifndef NDEBUG
TEST(FixedSizeObjAllocatorDeathTest, DebugBuildsCatchBadReleases) {
  // This style runs the test binary anew for the dying statement instead of only forking, which
  // suits a process with threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        RecordAllocator allocator;
        void* slot = allocator.Allocate();
        allocator.Deallocate(slot);
        allocator.Deallocate(slot);
      },
      "freed twice");
  EXPECT_DEATH(
      {
        RecordAllocator allocator;
        Record outside;
        allocator.Deallocate(&outside);
      },
      "no slot of this allocator");
  // The address lies inside a block but not at the start of a slot, so a mere range check would
  // not catch it.
  EXPECT_DEATH(
      {
        RecordAllocator allocator;
        auto* slot = static_cast<char*>(allocator.Allocate());
        allocator.Deallocate(slot + 1);
      },
      "no slot of this allocator");
}
#endif

#if defined(__SANITIZE_ADDRESS__)
TEST(FixedSizeObjAllocatorDeathTest, FreedSlotsArePoisonedForTheSanitizer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The write goes through a volatile pointer so that the compiler cannot drop it as having no
  // effect.
  EXPECT_DEATH(
      {
        RecordAllocator allocator;
        auto* record = static_cast<Record*>(allocator.Allocate());
        allocator.Deallocate(record);
        static_cast<volatile Record*>(record)->id = 3;
      },
      "use-after-poison");
}
#endif

}  // namespace
