#include "core/largepages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

// The system's own word on whether a stretch that asks gets large pages.
bool SystemHandsOutLargePages() {
  std::ifstream modes("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  std::getline(modes, line);
  return line.find("[always]") != std::string::npos || line.find("[madvise]") != std::string::npos;
}

// The flags the system lists for the mapping that holds address ("" when none holds it).
std::string FlagsOfMappingAt(std::uintptr_t address) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool holds = false;
  while (std::getline(smaps, line)) {
    unsigned long low = 0, high = 0;
    // Only a mapping's first line starts with its range; every other line with a word.
    if (std::sscanf(line.c_str(), "%lx-%lx ", &low, &high) == 2 && line.find(' ') > line.find('-')) {
      holds = low <= address && address < high;
    } else if (holds && line.rfind("VmFlags:", 0) == 0) {
      return line.substr(8) + " ";
    }
  }
  return "";
}

// A block taken after the reservation lies in a mapping marked for large pages ("hg"), and
// the reservation is made once only.
TEST(LargePageHeap, MarksTheHeapOnceWhereTheSystemOffersThem) {
  const std::size_t marked = ReserveLargePageHeap(64 << 20);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  EXPECT_EQ(marked, 0u) << "a checking allocator's heap is not the library's";
  return;
#endif
  if (!SystemHandsOutLargePages()) {
    EXPECT_EQ(marked, 0u);
    GTEST_SKIP() << "the system hands out no large pages on request";
  }
  ASSERT_GE(marked, kLargePage);
  EXPECT_EQ(marked % kLargePage, 0u);
  EXPECT_LE(marked, std::size_t{64} << 20);
  // Four large pages' worth: whatever its start, its third page lies past the first boundary.
  void* block = std::malloc(4 * kLargePage);
  ASSERT_NE(block, nullptr);
  const auto inside = reinterpret_cast<std::uintptr_t>(block) + kLargePage + 1;
  EXPECT_NE(FlagsOfMappingAt(inside).find(" hg "), std::string::npos) << FlagsOfMappingAt(inside);
  std::free(block);
  EXPECT_EQ(ReserveLargePageHeap(64 << 20), 0u) << "asked twice";
}

}  // namespace
