/*
 * Checks that a bit vector keeps its bits through growth, copying and resizing, that its iterator
 * steps correctly across 32-bit words, and that fixed-point values compare as signed numbers.
 */
#include "base/tkbitvector.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/tkfixed.h"

namespace {

using TKNamespace::bit_iterator;
using TKNamespace::bit_vector;

TEST(TkBitVector, GrowingKeepsEveryBit) {
  bit_vector bits;
  std::vector<bool> expected;
  for (int i = 0; i < 200; ++i) {
    bool value = (i * 7) % 3 == 0;
    bits.push_back(value);
    expected.push_back(value);
  }
  bits.reserve(1000);
  EXPECT_GE(bits.capacity(), 1000u);
  ASSERT_EQ(bits.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(bits[i], expected[i]) << i;

  bit_vector copy = bits;
  bits.set(5, !bits[5]);
  EXPECT_EQ(copy[5], expected[5]);
  EXPECT_EQ(copy.end() - copy.begin(), 200);
}

TEST(TkBitVector, IteratorAdvanceKeepsTheOffsetInAWord) {
  uint32_t words[4] = {};
  struct Case {
    unsigned offset;
    std::ptrdiff_t step;
    std::ptrdiff_t wordMove;
    unsigned expectedOffset;
  };
  const Case cases[] = {
      {0, 31, 0, 31}, {31, 1, 1, 0}, {5, 64, 2, 5}, {0, -1, -1, 31}, {3, -35, -1, 0}, {3, -36, -2, 31}, {0, -32, -1, 0},
  };
  for (const Case& c : cases) {
    // Starts at the middle word so that moves both ways stay within the array. From offset 3, a
    // step of -36 lands on bit -33, which is word -2, offset 31.
    bit_iterator it{words + 2, c.offset};
    it += c.step;
    EXPECT_EQ(it.word - (words + 2), c.wordMove) << c.offset << " " << c.step;
    EXPECT_EQ(it.offset, c.expectedOffset) << c.offset << " " << c.step;
  }
}

TEST(TkBitVector, ResizeFillsAndCuts) {
  bit_vector bits(40, true);
  EXPECT_TRUE(bits[39]);
  bits.resize(3);
  EXPECT_EQ(bits.size(), 3u);
  // Bits 3 to 39 were true before the cut, so growing has to write the fill value over them.
  bits.resize(70, false);
  EXPECT_TRUE(bits[2]);
  EXPECT_FALSE(bits[3]);
  EXPECT_FALSE(bits[69]);
}

TEST(TkFixed, OrdersBySignedRawValue) {
  using Fixed10 = FixedNameSpace::Fixed<10>;
  // Compared as unsigned, -1024 would be the larger one.
  EXPECT_TRUE((Fixed10{-1024} < Fixed10{1}));
  EXPECT_FALSE((Fixed10{INT32_MIN + 1} < Fixed10{INT32_MIN}));
}

}  // namespace
