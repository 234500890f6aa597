// Effects made and ended again and again take their blocks, child nodes and cache entries from
// what the first round grew: no allocation once the pools are warm.
#include <gtest/gtest.h>

#include <vector>

#include "fx/fxmanager.h"
#include "support/allocation_count.h"
#include "tests/fx/fx_fixture.h"

namespace {

using fxtest::FXTest;

TEST_F(FXTest, ChurnAllocatesNothingOnceThePoolHasGrown) {
  m_fx->TypeAdd(std::make_unique<fxtest::TimedType>("spark"));
  std::vector<FXManager::Handle> handles;
  handles.reserve(10000);
  auto round = [&] {
    fxtest::Log().clear();  // the test objects log their ends
    handles.clear();
    for (int i = 0; i < 5000; ++i) {
      const FXManager::Handle parent = m_fx->ObjectCreate("Spark", nullptr, 0);
      handles.push_back(parent);
      handles.push_back(m_fx->ObjectCreateLink("spark", nullptr, parent, 0.0f));
    }
    for (std::size_t i = 0; i < handles.size(); i += 2) m_fx->ObjectDestroy(handles[i]);
  };
  round();
  const uint32_t blocks = m_fx->ObjectBlocksTaken();
  EXPECT_EQ(blocks, 10000u);
  vr2test::g_allocations = 0;
  vr2test::g_countAllocations = true;
  round();
  round();
  vr2test::g_countAllocations = false;
  if (VR2_COUNT_ALLOCATIONS) {
    EXPECT_EQ(vr2test::g_allocations, 0);
  }
  EXPECT_EQ(m_fx->ObjectBlocksTaken(), blocks);
  for (const FXManager::Handle& handle : handles) EXPECT_TRUE(m_fx->ObjectIsDead(handle));
}

}  // namespace
