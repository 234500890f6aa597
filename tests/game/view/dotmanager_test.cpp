/*
 * Checks how DotManager gathers dots into batches and draws them through gl. Dots of the same size
 * and blending share a draw; a full batch, a change of either, or flushPointBatch sends it out.
 * The recorder notes each call made through gl, and the tests pick out draws and sizes by slot
 * name. The manager is shut down before and after each test, so no queued dots carry over.
 */
#include "game/view/dotmanager.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/rndtable.h"
#include "support/render/rndrecorder.h"

namespace {

class Dots : public ::testing::Test {
 protected:
  void SetUp() override { DotManagerShutdown(); }
  void TearDown() override { DotManagerShutdown(); }

  static void Dot(float size, BlendFunc source = srcalphaBlend) {
    DotManager::i()->batchPoint(vector4(1, 2, 3, 1), vector4(1, 0, 0, 1), size, source, invsrcalphaBlend);
  }
  // The point counts of the draws made, in order.
  std::vector<double> Draws() const {
    std::vector<double> out;
    for (const RndCall& call : recorder.calls)
      if (call.slot == "renderPrimitive") out.push_back(call.args[1]);
    return out;
  }
  std::vector<double> Sizes() const {
    std::vector<double> out;
    for (const RndCall& call : recorder.calls)
      if (call.slot == "setPointSize") out.push_back(call.args[0]);
    return out;
  }

  RndRecorder recorder{gl};
};

TEST_F(Dots, ADrawTakesAtMost255Dots) {
  EXPECT_EQ(DotManagerStartup(), 1);
  EXPECT_EQ(DotManager::i()->pointSize(), -1.0f);
  for (int i = 0; i < 300; ++i) Dot(2.0f);
  // Of 300 dots, 255 have gone out on their own; the other 45 wait for the flush.
  EXPECT_EQ(Draws(), (std::vector<double>{255}));
  DotManager::i()->flushPointBatch();
  EXPECT_EQ(Draws(), (std::vector<double>{255, 45}));
  std::vector<RndCall> draws;
  for (const RndCall& call : recorder.calls)
    if (call.slot == "renderPrimitive") draws.push_back(call);
  // Arguments are the kind, the count and the vertex parts sent.
  EXPECT_EQ(draws.back().args, (std::vector<double>{pointList, 45, vcPosition3 | vcColour}));
  EXPECT_EQ(DotManager::i()->queued(), 0u);
}

TEST_F(Dots, AChangeOfSizeOrBlendingStartsANewDraw) {
  for (int i = 0; i < 4; ++i) Dot(i % 2 == 0 ? 2.0f : 3.0f);
  Dot(3.0f, oneBlend);
  DotManager::i()->flushPointBatch();
  // Sizes 2, 3, 2, 3 and then a new source blend make five batches. Equal sizes that are not
  // neighbours are not merged, so the dots keep their order.
  EXPECT_EQ(Draws(), (std::vector<double>{1, 1, 1, 1, 1}));
}

// A size of 0 does not count as a size of its own, so the dot of size 2 joins the batch instead of
// starting another.
TEST_F(Dots, ABatchWithoutASizeTakesTheNextDotsSize) {
  Dot(0.0f);
  Dot(2.0f);
  DotManager::i()->flushPointBatch();
  EXPECT_EQ(Draws(), (std::vector<double>{2}));
  // Set for the draw, then put back.
  EXPECT_EQ(Sizes(), (std::vector<double>{2, 0}));
}

TEST_F(Dots, AFlushSetsTheStateForTheBatchAndPutsItBack) {
  // An empty batch must not touch the state at all.
  DotManager::i()->flushPointBatch();
  EXPECT_TRUE(recorder.calls.empty());

  Dot(2.0f);
  DotManager::i()->flushPointBatch();
  std::vector<std::string> slots;
  for (const RndCall& call : recorder.calls) slots.push_back(call.slot);
  // Old values are read before new ones are set, and after the draw they go back in reverse order:
  // size, blending, then the caps.
  EXPECT_EQ(slots, (std::vector<std::string>{"ensureCaps", "getSrcBlend", "getDestBlend", "setSrcBlend", "setDestBlend",
                                             "getPointSize", "setPointSize", "renderPrimitive", "setPointSize",
                                             "setSrcBlend", "setDestBlend", "restoreCaps"}));
  EXPECT_EQ(recorder.calls[3].args, (std::vector<double>{srcalphaBlend}));
  EXPECT_EQ(recorder.calls[4].args, (std::vector<double>{invsrcalphaBlend}));
}

}  // namespace
