// The think step between passes only adds to two accumulators: it allocates nothing.

#include <gtest/gtest.h>

#include "game/ai/cpuplayer.h"
#include "support/allocation_count.h"
#include "tests/game/ai/ai_fixture.h"

namespace aitest {
namespace {

TEST_F(AiTest, ThinkingBetweenPassesAllocatesNothing) {
  setAiUpCalls({});  // the stand-in managers, which keep no record of their calls
  VR2CpuPlayer& cpu = Cpu(1);
  cpu.Think(0.1f);
  vr2test::g_allocations = 0;
  vr2test::g_countAllocations = true;
  for (int k = 0; k < 18; ++k) cpu.Think(0.1f);
  vr2test::g_countAllocations = false;
  EXPECT_EQ(vr2test::g_allocations, 0);
  EXPECT_EQ(cpu.decisionPasses(), 0u);
  EXPECT_EQ(cpu.cleanups(), 3u) << "the clean-ups between passes allocate nothing either";
}

}  // namespace
}  // namespace aitest
