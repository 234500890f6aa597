/*
 * Checks the byte form of orders: objects are encoded with Bytes, decoded with ExtractOrder, and
 * compared by members or by encoding them again. Decoding works against the live world, so
 * squadrons and objects that died after encoding drop out of the lists while their bytes are still
 * read. Unknown types, truncated data and oversized counts give a null order.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/session/order.h"
#include "session_fixture.h"

namespace vr2test {
namespace {

using Orders = SessionWorld;

// Position is taken after a failed decode too, so consumed is valid even when the result is null.
std::unique_ptr<Order> Decode(const std::vector<uint8_t>& bytes, size_t* consumed = nullptr) {
  ByteReader in(bytes.data(), bytes.size());
  std::unique_ptr<Order> order = ExtractOrder(in);
  if (consumed) *consumed = in.Position();
  return order;
}

TEST_F(Orders, HeaderBytesCarryTypePlayerAndFlags) {
  const auto move = Bytes(MoveOrder(2, {}, {}, {}, true));
  // The type sits in the upper seven bits of the first byte. The player's three bits are split:
  // the highest is the lowest bit of that byte, the other two are the top of the second. Player 2
  // (010) gives 0 and 0x80, with flags 0x30 added; player 5 (101) below gives 1 and 0x40. The
  // third byte is the count of the empty squadron list.
  EXPECT_EQ(std::vector<uint8_t>(move.begin(), move.begin() + 3), (std::vector<uint8_t>{0x02, 0xB0, 0x00}));
  // After the header and count come two vectors of three 4-byte floats.
  EXPECT_EQ(move.size(), 3u + 24u);
  const auto drop = Bytes(DropPlayerOrder(5, 0));
  EXPECT_EQ(drop[0], 0x67);
  EXPECT_EQ(drop[1], 0x40);
  EXPECT_EQ(Bytes(SurrenderOrder(4)), (std::vector<uint8_t>{45 * 2 + 1, 0x00}));
  auto back = Decode(drop);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->getType(), OT_DropPlayer);
  EXPECT_EQ(back->getPlayer(), 5);
}

// The top two bits of the first byte tell how many bytes follow, leaving 6, 14, 22 or 30 bits for
// the value. The cases sit on both sides of each limit.
TEST(OrderRLE, SizesAndExamples) {
  const struct {
    uint32_t value;
    size_t bytes;
  } cases[] = {{0, 1}, {5, 1}, {63, 1}, {64, 2}, {16383, 2}, {16384, 3}, {4194303, 3}, {4194304, 4}, {(1u << 30) - 1, 4}};
  for (const auto& c : cases) {
    ByteWriter out;
    WriteRLE(out, c.value);
    EXPECT_EQ(out.Size(), c.bytes) << c.value;
    ByteReader in(out.Buffer().data(), out.Size());
    uint32_t v = 0;
    EXPECT_TRUE(ReadRLE(in, v));
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(in.Remaining(), 0u);
  }
  ByteWriter out;
  WriteRLE(out, 5);
  WriteRLE(out, 100);
  WriteRLE(out, 20000);
  // 100 needs one extra byte: 0x40, 0x64. 20000 is 0x4E20 and needs two: 0x80, 0x4E, 0x20.
  EXPECT_EQ(out.Buffer(), (std::vector<uint8_t>{0x05, 0x40, 0x64, 0x80, 0x4E, 0x20}));
  // A length byte promising more than there is.
  const uint8_t cut[] = {0xC0, 0x01};
  ByteReader in(cut, sizeof(cut));
  uint32_t v = 99;
  // 0xC0 announces three more bytes and one is there. The failed read also sets the value to 0
  // instead of leaving the 99.
  EXPECT_FALSE(ReadRLE(in, v));
  EXPECT_EQ(v, 0u);
}

TEST_F(Orders, TypesWithoutClassDecodeToNothingAndConsumeNothing) {
  // An unknown type is not a read error: the reader stays at its start and stays Ok.
  for (int first : {0x00, 0x01, 6 * 2, 42 * 2, 47 * 2, 48 * 2 + 1, 0x68, 0x7F, 0x80, 0xFF}) {
    const std::vector<uint8_t> bytes = {uint8_t(first), 0x00, 0x00, 0x00, 0x00};
    ByteReader in(bytes.data(), bytes.size());
    EXPECT_EQ(ExtractOrder(in), nullptr) << first;
    EXPECT_EQ(in.Position(), 0u);
    EXPECT_TRUE(in.Ok());
  }
  ByteReader empty;
  EXPECT_EQ(ExtractOrder(empty), nullptr);
  EXPECT_TRUE(empty.Ok());
  const uint8_t pause[] = {49 * 2, 0};
  ByteReader failed(pause, sizeof(pause));
  // Skipping 3 of 2 bytes puts the reader in its failed state, after which even a type that has a
  // class gives nothing.
  failed.Skip(3);
  EXPECT_EQ(ExtractOrder(failed), nullptr);
}

TEST_F(Orders, EveryClassRoundTripsByteForByteAndRefusesEveryTruncation) {
  std::set<int> types;
  for (const auto& order : SampleOrders()) {
    types.insert(order->getType());
    order->setFlags(order->getFlags() | 0x05);  // low bits no sender sets survive the trip
    const std::vector<uint8_t> bytes = Bytes(*order);
    size_t consumed = 0;
    auto back = Decode(bytes, &consumed);
    ASSERT_TRUE(back) << orderNameGet(order->getType());
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(back->getType(), order->getType());
    EXPECT_EQ(Bytes(*back), bytes) << orderNameGet(order->getType());
    // Tries each shorter length from 0 up, so a cut inside any field must be refused.
    for (size_t n = 0; n < bytes.size(); ++n) {
      std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + n);
      EXPECT_EQ(Decode(cut), nullptr) << orderNameGet(order->getType()) << " cut to " << n;
    }
  }
  // Off-map hyperspace has a class but no sample of its own, because it shares HyperspaceOrder;
  // the next test covers it.
  for (int t = 0; t < OT_Count; ++t) EXPECT_EQ(types.count(t) == 1 || t == OT_HyperspaceOffMap, orderTypeHasClass(t)) << t;
  EXPECT_EQ(types.size(), 46u);
}

TEST_F(Orders, OffMapHyperspaceKeepsItsType) {
  std::vector<uint8_t> bytes = Bytes(HyperspaceOrder(1, {2}, {1, 2, 3}, {4, 5, 6}, true));
  // Replaces the type and keeps the lowest bit, which belongs to the player.
  bytes[0] = static_cast<uint8_t>((bytes[0] & 1) | (OT_HyperspaceOffMap << 1));
  auto back = Decode(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->getType(), OT_HyperspaceOffMap);
  EXPECT_TRUE(static_cast<HyperspaceOrder&>(*back).m_offMap);
  EXPECT_EQ(Bytes(*back), bytes);
}

TEST_F(Orders, DecodedMembersComeFromTheHeaderAndTheWorld) {
  auto back = Decode(Bytes(MoveWaypointOrder(1, {1, 2, 3}, {}, {}, 4, false, true, false)));
  ASSERT_TRUE(back);
  const auto& move = static_cast<MoveWaypointOrder&>(*back);
  EXPECT_FALSE(move.m_forward);
  EXPECT_TRUE(move.m_looped);
  EXPECT_FALSE(move.getSplit());
  EXPECT_TRUE(move.m_points.empty());
  // The start index is kept as sent, even though the list of points is empty.
  EXPECT_EQ(move.m_startIndex, 4u);

  // A squadron destroyed in between is skipped, its id still read.
  const auto halt = Bytes(HaltOrder(1, SquadronIDList{1, 2, 3}));
  // Killed after encoding, so the bytes still name squadron 2 and the decoder has to step over it.
  KillSquadron(2);
  size_t consumed = 0;
  back = Decode(halt, &consumed);
  ASSERT_TRUE(back);
  EXPECT_EQ(static_cast<HaltOrder&>(*back).getSquadrons(), (SquadronIDList{1, 3}));
  EXPECT_EQ(consumed, halt.size());

  // Objects named twice are kept once; dead ones are dropped.
  back = Decode(Bytes(ScuttleOrder(1, SobIDList{Obj(0), Obj(1), Obj(0)})));
  ASSERT_TRUE(back);
  EXPECT_EQ(static_cast<ScuttleOrder&>(*back).getObjects().size(), 2u);
  auto* dead = Awake(SobType::Ship);
  const auto scuttle = Bytes(ScuttleOrder(1, SobIDList{dead->getSobID()}));
  dead->makeDead(Sob::Ordinary, 0);
  back = Decode(scuttle);
  ASSERT_TRUE(back);
  EXPECT_TRUE(static_cast<ScuttleOrder&>(*back).getObjects().empty());
}

TEST_F(Orders, ChatTextAndItsPrivateCopy) {
  ChatOrder empty(3, GameMsg_Chat{0, 7, 2, U""});
  const auto bytes = Bytes(empty);
  // The record's sender, 0, is not among the bytes. The decoder takes it from the header's player,
  // which is why it reads 3 below.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{46 * 2, 0xC0, 7, 2, 0x00}));
  auto back = Decode(bytes);
  ASSERT_TRUE(back);
  auto& chat = static_cast<ChatOrder&>(*back);
  EXPECT_EQ(chat.m_message.sender, 3);
  chat.MakePrivateCopy();
  EXPECT_EQ(chat.m_message.recipient, 254);
  EXPECT_EQ(chat.m_message.kind, 4u);
}

TEST_F(Orders, CountsBeyondTheBytesLeftAreRefusedBeforeAnythingIsSized) {
  // The first count decodes to 2^30 - 1 with a single byte behind it, the second to 4194303 with
  // two. In the last, 0x41 0x00 means 256 characters while four bytes are left.
  const std::vector<std::vector<uint8_t>> forged = {
      {14 * 2, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 1},                                   // squadrons
      {25 * 2, 0x00, 0xBF, 0xFF, 0xFF, 1, 2},                                      // objects
      {44 * 2, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0},  // points
      {46 * 2, 0x00, 1, 3, 0x41, 0x00, 0, 0, 0, 0x41},                             // characters
  };
  for (const auto& bytes : forged) EXPECT_EQ(Decode(bytes), nullptr) << int(bytes[0] >> 1);
}

}  // namespace
}  // namespace vr2test
