#include "core/largepages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

// The C library's own ceiling for the size below which blocks come from the heap, and its
// default count of blocks mapped on their own.
constexpr int kHeapBlockCeiling = 32 << 20;
constexpr int kLibraryMappedBlocks = 65536;

// The modes "always" and "madvise" hand large pages to a stretch that asks; "never" does not.
bool LargePagesOnRequest() {
  std::ifstream modes("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  if (!std::getline(modes, line)) return false;
  return line.find("[always]") != std::string::npos || line.find("[madvise]") != std::string::npos;
}

}  // namespace

std::size_t ReserveLargePageHeap(std::size_t bytes) {
  static bool asked = false;
  if (asked) return 0;
  asked = true;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The checking allocators keep heaps of their own.
  (void)bytes;
  return 0;
#else
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageBytes = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageBytes > 0)
    bytes = std::min(bytes, static_cast<std::size_t>(pages) / 4 * static_cast<std::size_t>(pageBytes));
  if (bytes < 2 * kLargePage || !LargePagesOnRequest()) return 0;
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // The one block must come from the heap, not a mapping of its own.
  mallopt(M_MMAP_MAX, 0);
  void* block = std::malloc(bytes);
  mallopt(M_MMAP_MAX, kLibraryMappedBlocks);
  const auto top = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t end = start + bytes;
  const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t last = top & ~(kLargePage - 1);
  std::size_t marked = 0;
  // A library that could not grow the heap maps the block elsewhere: then it ends outside the
  // stretch the heap grew by, and freeing it leaves the heap as it was.
  if (block != nullptr && end > start && end > before && end <= top && last > first &&
      madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE) == 0) {
    marked = last - first;
    // The stretch goes back to the heap's top, which the library would otherwise give back to
    // the system at once. Fixing the trim threshold also fixes the size from which blocks are
    // mapped on their own, which the library otherwise raises itself as large blocks come and
    // go: it is set to the library's ceiling, so that those blocks lie in the stretch too.
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_MMAP_THRESHOLD, kHeapBlockCeiling);
  }
  std::free(block);
  return marked;
#endif
}
