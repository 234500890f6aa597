/*
 * Checks the fixed-capacity strings fstring and fwstring: cutting on assignment, copying from
 * their own array, and comparing within the capacity.
 */
#include "core/fstring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(FixedString, LongTextIsCutToTheCapacity) {
  const std::string text(300, 'q');
  // The capacity counts characters without the terminator, so 300 are cut to 256, not 255.
  fstring<256> s(text.c_str());
  EXPECT_EQ(std::string(s.c_str()), text.substr(0, 256));
  s = "short";
  EXPECT_STREQ(s.c_str(), "short");
  s = text.c_str();
  EXPECT_EQ(std::strlen(s.c_str()), 256u);

  const std::wstring wide(20, L'w');
  fwstring<16> w(wide.c_str());
  EXPECT_EQ(std::wstring(w.c_str()), wide.substr(0, 16));
  w = L"\u20ACuro";
  EXPECT_STREQ(w.c_str(), L"\u20ACuro");
}

TEST(FixedString, AssigningItsOwnTextIsSafe) {
  fstring<64> s("abcdef");
  s = s.c_str();
  EXPECT_STREQ(s.c_str(), "abcdef");
  s = s.c_str() + 2;  // overlapping copy within the array
  EXPECT_STREQ(s.c_str(), "cdef");

  fwstring<16> w(L"abcdef");
  // The source begins inside the destination, so the copy must cope with overlap and carry the
  // terminator along.
  w = w.c_str() + 3;
  EXPECT_STREQ(w.c_str(), L"def");
}

TEST(FixedString, ComparesOverAtMostItsCapacity) {
  fstring<4> s("abcd");
  // The fifth character lies beyond the capacity of 4 and is not looked at, so the texts count as
  // equal. Against "abc", the d meets the terminator and is greater.
  EXPECT_EQ(s.compare("abcdz"), 0);
  EXPECT_LT(s.compare("abd"), 0);
  EXPECT_GT(s.compare("abc"), 0);
  EXPECT_TRUE(s < "abce");
  EXPECT_FALSE(s < "abcdz");
  EXPECT_TRUE("abca" < s);

  std::vector<fstring<256>> names = {"data", "Alpha", "beta", "alpha"};
  std::sort(names.begin(), names.end());
  std::vector<std::string> sorted;
  for (const auto& n : names) sorted.emplace_back(n.c_str());
  EXPECT_EQ(sorted, (std::vector<std::string>{"Alpha", "alpha", "beta", "data"}));

  fwstring<32> a(L"abc");
  fwstring<32> b(L"abd");
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
}

}  // namespace
