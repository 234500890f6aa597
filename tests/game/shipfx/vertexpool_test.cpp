#include "game/shipfx/vertexpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/rgltypes.h"
#include "model/model_fixture.h"
#include "support/report_capture.h"

namespace {

class VertexPoolTest : public ModelTest {};

// How often the exhaustion is traced while two pools run dry twice each.
int exhaustedTraces() {
  vr2test::ReportCapture reports;
  for (int p = 0; p < 2; ++p) {
    VertexPool pool;
    pool.Initialize(4, 1, vcPosition3);
    pool.NewBlock();
    pool.NewBlock();
    pool.NewBlock();
  }
  return static_cast<int>(std::count_if(reports.lines().begin(), reports.lines().end(), [](const std::string& line) {
    return line.find("VertexPool exhausted; numFreeBlocks = 0") != std::string::npos;
  }));
}

TEST_F(VertexPoolTest, HandsOutBlocksFromZeroAndRefusesWhatIsNotHandedOut) {
  // The exhaustion is traced once per run, so it is counted in a run of its own: another test
  // of this run may have drained a pool already.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(exhaustedTraces()), testing::ExitedWithCode(1), "") << "traced once";

  VertexPool pool;
  pool.Initialize(4, 3, vcPosition3);
  EXPECT_EQ(pool.NewBlock(), 0u);
  EXPECT_EQ(pool.NewBlock(), 4u);
  EXPECT_EQ(pool.NewBlock(), 8u);
  EXPECT_EQ(pool.NewBlock(), VertexPool::InvalidHandle);
  EXPECT_EQ(pool.NewBlock(), VertexPool::InvalidHandle);
  pool.DelBlock(4);
  EXPECT_EQ(pool.NewBlock(), 4u);

  // The invalid handle does nothing; a free block, an offset inside a block and one beyond the
  // pool are refused, so no block is handed out twice.
  std::vector<FatVertex> vertices(4);
  vr2test::ReportCapture reports;
  pool.WriteBlock(VertexPool::InvalidHandle, vertices.data());
  pool.DelBlock(VertexPool::InvalidHandle);
  pool.DelBlock(8);
  pool.DelBlock(8);
  pool.DelBlock(5);
  pool.DelBlock(12);
  EXPECT_EQ(pool.FreeBlockCount(), 1u);
  for (const char* refused : {"block 8 is not handed out", "block 5 is not handed out", "block 12 is not handed out"})
    EXPECT_TRUE(reports.contains(refused)) << refused;
  EXPECT_EQ(reports.lines().size(), 3u) << "the invalid handle is no refusal";
  EXPECT_EQ(pool.NewBlock(), 8u);
  EXPECT_EQ(pool.NewBlock(), VertexPool::InvalidHandle);
}

TEST_F(VertexPoolTest, KeepsEveryVertexWithinSixteenBitIndices) {
  VertexPool pool;
  pool.Initialize(1000, 100, vcPosition3);
  EXPECT_EQ(pool.BlockCount(), 65u);
  uint32_t last = 0;
  for (uint32_t handle = pool.NewBlock(); handle != VertexPool::InvalidHandle; handle = pool.NewBlock()) last = handle;
  EXPECT_LE(last + pool.BlockSize(), VertexPool::kMaxVertices);
}

}  // namespace
