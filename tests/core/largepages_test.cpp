#include "core/largepages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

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

// The reservation becomes the heap's top: the stretch below the break lies in a mapping
// marked for large pages ("hg") from its first marked byte to its last, and it is made once.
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
  // Nothing since has grown the heap: the marked stretch ends at the break's last whole page.
  const auto top = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(std::uintptr_t{kLargePage} - 1);
  const std::uintptr_t first = top - marked;
  EXPECT_NE(FlagsOfMappingAt(first).find(" hg "), std::string::npos) << FlagsOfMappingAt(first);
  EXPECT_NE(FlagsOfMappingAt(top - 1).find(" hg "), std::string::npos) << FlagsOfMappingAt(top - 1);
  EXPECT_EQ(ReserveLargePageHeap(64 << 20), 0u) << "asked twice";
}

}  // namespace
