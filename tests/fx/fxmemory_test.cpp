/*
 * Exercises the block pool behind object handles: reuse, child lists, serial limits, generations
 * and the checks that end the program. A handle names a block by number, serial and generation,
 * and HandleInUse accepts it while these match a block in use. Alloc issues a block, the child
 * calls work on what BlockOf returns, and Release gives the block back along with its child list.
 * An FXMemory has to be gone before the next one is made, because a second one alive beside it
 * issues nothing.
 */
#include "fx/fxmemory.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/fx/fx_fixture.h"

namespace {

using Handle = FXMemory::Handle;

TEST(FXMemoryTest, BlocksAreReusedLastFreedFirstWithTheirSerialCounted) {
  FXMemory memory;
  const Handle a = memory.Alloc();
  const Handle b = memory.Alloc();
  EXPECT_EQ(a.block, 0u);
  EXPECT_EQ(b.block, 1u);
  EXPECT_EQ(a.serial, 1);
  EXPECT_EQ(a.generation, memory.Generation());
  EXPECT_NE(memory.Generation(), 0u);
  EXPECT_TRUE(memory.HandleInUse(a));
  memory.Release(a);
  EXPECT_FALSE(memory.HandleInUse(a));
  EXPECT_EQ(memory.BlockOf(b).stateTag, FXMemory::kTagInUse);
  // The freed block 0 is preferred to a new block 2 and comes back with serial 2.
  const Handle c = memory.Alloc();
  EXPECT_EQ(c.block, a.block);
  EXPECT_EQ(c.serial, 2);
  // Three allocations have used two blocks; reissuing one does not raise BlocksTaken.
  EXPECT_EQ(memory.BlocksTaken(), 2u);
  EXPECT_EQ(memory.BlocksInUse(), 2u);
  ASSERT_TRUE(memory.ChildAppend(memory.BlockOf(c), b));
  ASSERT_NE(memory.BlockOf(c).firstChild, nullptr);
  EXPECT_EQ(memory.BlockOf(c).firstChild->handle, b);
  memory.Release(c);
  // BlockOf goes by the block number: a has an outdated serial but still leads to the block that c
  // named.
  EXPECT_EQ(memory.BlockOf(a).stateTag, FXMemory::kTagFree);
  const Handle d = memory.Alloc();
  EXPECT_EQ(d.block, c.block);
  EXPECT_EQ(memory.BlockOf(d).firstChild, nullptr) << "a reissued block has no children";
}

TEST(FXMemoryTest, ChildListsKeepTheirOrderThroughRemovals) {
  FXMemory memory;
  const Handle parent = memory.Alloc();
  Handle children[4];
  // The parent holds block 0, so children[i] gets block i + 1; the expected lists below are block
  // numbers.
  for (Handle& child : children) child = memory.Alloc();
  FXMemory::Block& block = memory.BlockOf(parent);
  auto listed = [&] {
    std::vector<uint32_t> blocks;
    for (const FXMemory::ChildNode* node = block.firstChild; node != nullptr; node = node->next) blocks.push_back(node->handle.block);
    return blocks;
  };
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(memory.ChildAppend(block, children[i]));
  memory.ChildRemove(block, children[1]);
  EXPECT_EQ(listed(), (std::vector<uint32_t>{1, 3}));
  memory.ChildRemove(block, children[2]);  // the last: the next append follows the one before it
  memory.ChildRemove(block, children[3]);  // not listed: nothing
  // Removing the tail must move lastChild back to children[0]. Otherwise this node would be hung
  // behind a removed one and never be listed.
  ASSERT_TRUE(memory.ChildAppend(block, children[3]));
  EXPECT_EQ(listed(), (std::vector<uint32_t>{1, 4}));
  memory.ChildRemove(block, children[0]);
  memory.ChildRemove(block, children[3]);
  // Both ends have to be cleared when the list empties, or the next append would follow a stale
  // tail and leave firstChild null.
  EXPECT_EQ(block.firstChild, nullptr);
  EXPECT_EQ(block.lastChild, nullptr);
  ASSERT_TRUE(memory.ChildAppend(block, children[2]));
  EXPECT_EQ(listed(), (std::vector<uint32_t>{3}));
  memory.Release(parent);  // its list goes with it
}

TEST(FXMemoryTest, ABlockWhoseSerialWouldGoRoundIsRetired) {
  FXMemory memory;
  const Handle first = memory.Alloc();
  Handle last = first;
  // The first Alloc gave serial 1, so 65534 further rounds bring it to 0xFFFF.
  for (int i = 1; i < 0xFFFF; ++i) {
    memory.Release(last);
    last = memory.Alloc();
    ASSERT_EQ(last.block, first.block);
  }
  EXPECT_EQ(last.serial, 0xFFFF);
  // One more issue would repeat an earlier serial and could bring an old handle such as first back
  // to life. The block is therefore left out of reuse, and it no longer counts as in use.
  memory.Release(last);
  const Handle next = memory.Alloc();
  EXPECT_NE(next.block, first.block) << "the block is not issued a 65537th time";
  EXPECT_EQ(next.serial, 1);
  EXPECT_FALSE(memory.HandleInUse(first));
  EXPECT_FALSE(memory.HandleInUse(last));
  EXPECT_EQ(memory.BlocksInUse(), 1u);
}

TEST(FXMemoryTest, EachMemoryIssuesItsOwnGeneration) {
  uint32_t earlier = 0;
  Handle old;
  {
    // The inner scope ends this memory before the next is made.
    FXMemory memory;
    earlier = memory.Generation();
    old = memory.Alloc();
  }
  FXMemory memory;
  EXPECT_NE(memory.Generation(), earlier);
  const Handle fresh = memory.Alloc();
  EXPECT_EQ(fresh.block, old.block);
  EXPECT_EQ(fresh.serial, old.serial);
  // Block and serial match the fresh handle, so the generation alone makes the old one dead. It is
  // still well formed, so the answer is false and the program goes on.
  EXPECT_FALSE(memory.HandleInUse(old));
  EXPECT_TRUE(memory.HandleWellFormed(old));
}

TEST(FXMemoryTest, AMemoryMadeWhileAnotherLivesIssuesNothing) {
  FXMemory first;
  FXMemory second;  // the pool name "FXObject" is taken
  // Construction itself does not fail; the lack of a pool shows as InvalidHandle from Alloc, and
  // the first memory keeps working.
  EXPECT_EQ(second.Alloc(), FXManager::InvalidHandle);
  EXPECT_NE(first.Alloc(), FXManager::InvalidHandle);
}

TEST(FXMemoryDeathTest, CorruptHandlesAndFreesOfTheProgramItselfAreFatal) {
  // In this style the child process runs the test program afresh up to the death statement,
  // instead of going on from a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A tag other than 222, a block that does not exist.
  for (void (*corrupt)(Handle&) : {+[](Handle& h) { h.tag = 7; }, +[](Handle& h) { h.block = 99; }}) {
    // The handle is valid when issued, and changing one field is enough for HandleInUse to end the
    // program instead of returning false.
    EXPECT_DEATH(
        {
          FXMemory memory;
          Handle handle = memory.Alloc();
          corrupt(handle);
          memory.HandleInUse(handle);
        },
        "FX -- Memory corruption in handle");
  }
  // Releasing twice is fatal at this level, while ObjectDestroy in the manager ignores a handle
  // that is already dead.
  EXPECT_DEATH(
      {
        FXMemory memory;
        const Handle handle = memory.Alloc();
        memory.Release(handle);
        memory.Release(handle);
      },
      "FX -- Memory corruption in freeing");
  // The same tag check is reached through the manager's own operations.
  EXPECT_DEATH(
      {
        FXManager::Initialize();
        FXManager* fx = FXManager::Instance();
        fx->TypeAdd(std::make_unique<fxtest::TimedType>("spark"));
        Handle handle = fx->ObjectCreate("spark", nullptr, 0);
        handle.tag = 1;
        fx->ObjectStop(handle);
      },
      "FX -- Memory corruption in handle");
}

}  // namespace
