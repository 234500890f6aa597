/*
 * Checks a frame's order list: its 16-bit tag, its trip through bytes and back, its log text and
 * its execution. Wire serialises a list and Read extracts a new one, which is null when the tag is
 * cut short. Orders are compared by their bytes, since reading builds new objects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/session/frameorders.h"
#include "session_fixture.h"

namespace vr2test {
namespace {

using FrameLists = SessionWorld;

std::vector<uint8_t> Wire(const FrameOrders& list) {
  ByteWriter out;
  list.Serialize(out);
  return out.Take();
}

std::unique_ptr<FrameOrders> Read(const std::vector<uint8_t>& bytes) {
  ByteReader in(bytes.data(), bytes.size());
  return FrameOrders::Extract(in);
}

TEST(FrameOrdersTag, FromValueAndOnTheWire) {
  // The value's two 16-bit halves are XORed and bit 0x80 is set: 0 gives 0x0080, and 0x12345678
  // gives 0x444C, then 0x44CC.
  EXPECT_EQ(FrameOrders(0).getTag(), 0x0080);
  EXPECT_EQ(FrameOrders(FrameOrders::NoChecksumTag).getTag(), FrameOrders::NoChecksumTag);
  EXPECT_EQ(FrameOrders(0x12345678).getTag(), ((0x1234 ^ 0x5678) & 0xFFFF) | 0x80);
  FrameOrders list(0x1280);
  ASSERT_EQ(list.getTag(), 0x1280);
  const auto bytes = Wire(list);
  // The tag goes out low byte first and Extract takes the first byte as the high one, so 0x1280
  // reads back as 0x8012. A read tag does not get bit 0x80 forced on.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x80, 0x12}));
  auto back = Read(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->getTag(), 0x8012);
  EXPECT_TRUE(back->empty());
  EXPECT_EQ(Read({0x80}), nullptr);
  EXPECT_EQ(Read({}), nullptr);
}

TEST_F(FrameLists, OrdersTravelInOrderAndStopAtTheFirstUndecodable) {
  FrameOrders list(7);
  auto samples = SampleOrders();
  std::vector<std::vector<uint8_t>> each;
  for (auto& order : samples) {
    // Taken before the move, which leaves nothing in samples to compare with.
    each.push_back(Bytes(*order));
    list.AddOrder(std::move(order));
  }
  auto bytes = Wire(list);
  auto back = Read(bytes);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->getOrders().size(), each.size());
  for (size_t i = 0; i < each.size(); ++i) EXPECT_EQ(Bytes(*back->getOrders()[i]), each[i]);

  // Garbage after two orders: those two are kept, the rest ignored.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 2 + each[0].size() + each[1].size());
  cut.insert(cut.end(), {0x00, 0x01, 0x02});
  // The full list follows the garbage, so a reader that skipped ahead would return more than two
  // orders.
  cut.insert(cut.end(), bytes.begin() + 2, bytes.end());
  back = Read(cut);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->getOrders().size(), 2u);

  FrameOrders other(0);
  other.swap(*back);
  EXPECT_EQ(other.getOrders().size(), 2u);
  EXPECT_TRUE(back->empty());
  EXPECT_EQ(back->getTag(), 0x0080);
}

TEST_F(FrameLists, LogLinesShowPlayerTypeAndBytesSplitAfterTheHeader) {
  FrameOrders list(0);
  EXPECT_TRUE(list.LogLines(12).empty());
  list.AddOrder(std::make_unique<UnpauseOrder>(2, 0x0A0B0C0Du));
  list.AddOrder(std::make_unique<PauseOrder>(1));
  EXPECT_EQ(list.LogLines(12), (std::vector<std::string>{"Frame number 12:", "   Player 2, Order 32: (6480-0A0B0C0D)",
                                                          "   Player 1, Order 31: (6240)"}));
}

TEST_F(FrameLists, ExecutionRunsInListOrderAndSkipsPlayersOutsideTheMatch) {
  // Static, so that the captureless lambda can reach it; it outlives the test body, hence the
  // clear.
  static std::vector<int> s_ran;
  s_ran.clear();
  SetOrderHandler(OT_Research, [](const Order& o) { s_ran.push_back(int(static_cast<const ResearchOrder&>(o).getItem())); });
  FrameOrders list(0);
  list.AddOrder(std::make_unique<ResearchOrder>(2, 1u));
  list.AddOrder(std::make_unique<ResearchOrder>(3, 2u));  // three players: 0 to 2
  list.AddOrder(std::make_unique<ResearchOrder>(7, 3u));
  list.AddOrder(std::make_unique<ResearchOrder>(0, 4u));
  list.AddOrder(std::make_unique<PauseOrder>(0));  // no handler: a traced no-op
  list.Execute();
  SetOrderHandler(OT_Research, nullptr);
  EXPECT_EQ(s_ran, (std::vector<int>{1, 4}));
}

}  // namespace
}  // namespace vr2test
