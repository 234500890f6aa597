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
  const Handle c = memory.Alloc();
  EXPECT_EQ(c.block, a.block);
  EXPECT_EQ(c.serial, 2);
  EXPECT_EQ(memory.BlocksTaken(), 2u);
  EXPECT_EQ(memory.BlocksInUse(), 2u);
  memory.BlockOf(c).Children().push_back(b);
  EXPECT_EQ(memory.BlockOf(c).Children().size(), 1u);
  memory.Release(c);
  EXPECT_EQ(memory.BlockOf(a).stateTag, FXMemory::kTagFree);
  const Handle d = memory.Alloc();
  EXPECT_EQ(d.block, c.block);
  EXPECT_TRUE(memory.BlockOf(d).Children().empty()) << "a reissued block has no children";
}

TEST(FXMemoryTest, ABlockWhoseSerialWouldGoRoundIsRetired) {
  FXMemory memory;
  const Handle first = memory.Alloc();
  Handle last = first;
  for (int i = 1; i < 0xFFFF; ++i) {
    memory.Release(last);
    last = memory.Alloc();
    ASSERT_EQ(last.block, first.block);
  }
  EXPECT_EQ(last.serial, 0xFFFF);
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
    FXMemory memory;
    earlier = memory.Generation();
    old = memory.Alloc();
  }
  FXMemory memory;
  EXPECT_NE(memory.Generation(), earlier);
  const Handle fresh = memory.Alloc();
  EXPECT_EQ(fresh.block, old.block);
  EXPECT_EQ(fresh.serial, old.serial);
  EXPECT_FALSE(memory.HandleInUse(old));
  EXPECT_TRUE(memory.HandleWellFormed(old));
}

TEST(FXMemoryTest, AMemoryMadeWhileAnotherLivesIssuesNothing) {
  FXMemory first;
  FXMemory second;  // the pool name "FXObject" is taken
  EXPECT_EQ(second.Alloc(), FXManager::InvalidHandle);
  EXPECT_NE(first.Alloc(), FXManager::InvalidHandle);
}

TEST(FXMemoryDeathTest, CorruptHandlesAndFreesOfTheProgramItselfAreFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A tag other than 222, a block that does not exist.
  for (void (*corrupt)(Handle&) : {+[](Handle& h) { h.tag = 7; }, +[](Handle& h) { h.block = 99; }}) {
    EXPECT_DEATH(
        {
          FXMemory memory;
          Handle handle = memory.Alloc();
          corrupt(handle);
          memory.HandleInUse(handle);
        },
        "FX -- Memory corruption in handle");
  }
  EXPECT_DEATH(
      {
        FXMemory memory;
        const Handle handle = memory.Alloc();
        memory.Release(handle);
        memory.Release(handle);
      },
      "FX -- Memory corruption in freeing");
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
