// The rectangle packer placing 2,000 glyph-sized rectangles into 1024 x 1024, against a plain
// shelf packer (rows of the tallest rectangle so far); each reports the area it used.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "render/rectanglepacker.h"

namespace {

// Feeds one fixed list of sizes to both packers, with a new, empty packer per iteration so that
// every pass does the same work. The positions handed out are dropped; what remains is the extent
// after the last pass, which becomes the area counter. Neither loop looks at the result of an add,
// so a refused rectangle would just be absent from that extent.
constexpr uint32_t kSide = 1024;
constexpr int kRects = 2000;

struct Size {
  uint32_t w, h;
};

// Glyph-like sizes from a fixed sequence: widths 4..23, heights 8..27.
std::vector<Size> glyphs() {
  std::vector<Size> out;
  uint32_t seed = 12345;
  for (int i = 0; i < kRects; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The first step gives seed 3554416254, whose shifted values leave remainders 16 and 18, so
    // the first rectangle is 20 wide and 26 high.
    out.push_back({4 + (seed >> 16) % 20, 8 + (seed >> 8) % 20});
  }
  return out;
}

class ShelfPacker {
 public:
  bool add(uint32_t w, uint32_t h, uint32_t& x, uint32_t& y) {
    // At m_x 1010 a width of 20 would reach 1030, past 1024, so a new shelf opens below the
    // tallest rectangle of the current one. This happens before the height test, so a refused
    // rectangle can still have closed a shelf.
    if (m_x + w > kSide) {
      m_y += m_shelf;
      m_x = 0;
      m_shelf = 0;
    }
    if (w > kSide || m_y + h > kSide) return false;
    x = m_x;
    y = m_y;
    m_x += w;
    // The open shelf is the lowest one, so it can grow without touching anything already placed.
    if (h > m_shelf) m_shelf = h;
    return true;
  }
  uint32_t usedHeight() const { return m_y + m_shelf; }

 private:
  uint32_t m_x = 0, m_y = 0, m_shelf = 0;
};

void BM_RectanglePacker(benchmark::State& state) {
  const std::vector<Size> sizes = glyphs();
  uint32_t usedWidth = 0, usedHeight = 0;
  for (auto _ : state) {
    RectanglePacker packer(kSide, kSide);
    uint32_t x, y;
    for (const Size& s : sizes) packer.AddRectangle(s.w, s.h, x, y);
    usedWidth = packer.getUsedWidth();
    usedHeight = packer.getUsedHeight();
  }
  state.counters["area_used"] = static_cast<double>(usedWidth) * usedHeight;
}
BENCHMARK(BM_RectanglePacker)->Unit(benchmark::kMicrosecond);

void BM_ShelfPacker(benchmark::State& state) {
  const std::vector<Size> sizes = glyphs();
  uint32_t usedHeight = 0;
  for (auto _ : state) {
    ShelfPacker packer;
    uint32_t x, y;
    for (const Size& s : sizes) packer.add(s.w, s.h, x, y);
    usedHeight = packer.usedHeight();
  }
  // Shelves are charged at the full side, whatever gap is left at their right ends.
  state.counters["area_used"] = static_cast<double>(kSide) * usedHeight;
}
BENCHMARK(BM_ShelfPacker)->Unit(benchmark::kMicrosecond);

}  // namespace
