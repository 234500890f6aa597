#pragma once
// AABBGrid: a uniform grid of cells over an axis-aligned box, each cell holding a list of small
// unsigned items (triangle numbers of a mesh). It is filled cell by cell (setGrid, set), then
// compacted once by optimize into one flat item array with a 16-bit start and count per cell,
// and answers which items lie in the cells that a sphere's bounding cube touches, each item
// once, in the order of first appearance over the cells (x fastest, then y, then z).
//
// Because of the 16-bit starts and counts, the items of all cells together number fewer than
// 65,536: optimize refuses a grid with more. The visited marks that keep an answer free of
// repeats, and the scratch list that get fills after optimize, are shared by every grid of one
// item type; the marks are clear between queries. Main thread only.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/math/vector.h"

template <class T>
class AABBGrid {
 public:
  /// Where a cell's items lie in the flat array after optimize.
  struct CellInfo {
    uint16_t start = 0;
    uint16_t count = 0;
  };
  /// Items of all cells together must number fewer than this.
  static constexpr std::size_t kMaxItems = 65536;

  AABBGrid() = default;

  void setAABB(const vector3& minimum, const vector3& maximum) {
    m_min = minimum;
    m_max = maximum;
  }
  /// Starts over with countX × countY × countZ empty cells; false, and nothing changed, when a
  /// count is 0.
  bool setGrid(uint32_t countX, uint32_t countY, uint32_t countZ) {
    if (countX == 0 || countY == 0 || countZ == 0) return false;
    m_count[0] = countX;
    m_count[1] = countY;
    m_count[2] = countZ;
    m_optimized = false;
    m_cellInfo.clear();
    m_items.clear();
    m_cellLists.assign(static_cast<std::size_t>(countX) * countY * countZ, {});
    return true;
  }
  std::size_t getIndex(uint32_t i, uint32_t j, uint32_t k) const {
    return i + static_cast<std::size_t>(m_count[0]) * (j + static_cast<std::size_t>(m_count[1]) * k);
  }
  /// The cell's list becomes a copy of items (before optimize).
  void set(uint32_t i, uint32_t j, uint32_t k, const std::vector<T>& items) { m_cellLists[getIndex(i, j, k)] = items; }

  /// Moves every cell's items into one array, cell after cell in cell-index order, and grows the
  /// shared marks to the largest item; false, and nothing changed, when the items of all cells
  /// number 65,536 or more (their 16-bit starts would wrap).
  bool optimize() {
    std::size_t total = 0;
    for (const std::vector<T>& list : m_cellLists) total += list.size();
    if (total >= kMaxItems) return false;
    T largest = 0;
    m_items.clear();
    m_items.reserve(total);
    m_cellInfo.assign(m_cellLists.size(), CellInfo{});
    for (std::size_t cell = 0; cell < m_cellLists.size(); ++cell) {
      m_cellInfo[cell].start = static_cast<uint16_t>(m_items.size());
      m_cellInfo[cell].count = static_cast<uint16_t>(m_cellLists[cell].size());
      for (T item : m_cellLists[cell]) {
        m_items.push_back(item);
        largest = std::max(largest, item);
      }
    }
    if (s_bVisited.size() <= static_cast<std::size_t>(largest)) s_bVisited.resize(static_cast<std::size_t>(largest) + 1);
    std::fill(s_bVisited.begin(), s_bVisited.end(), false);
    m_cellLists.clear();
    m_cellLists.shrink_to_fit();
    m_optimized = true;
    return true;
  }
  bool isOptimized() const { return m_optimized; }

  /// The cell's items: before optimize its own list; after, the scratch list shared by every grid
  /// of this item type, refilled (valid until the next get on any of them).
  const std::vector<T>& get(uint32_t i, uint32_t j, uint32_t k) const {
    const std::size_t index = getIndex(i, j, k);
    if (!m_optimized) return m_cellLists[index];
    const CellInfo& cell = m_cellInfo[index];
    s_scratch.assign(m_items.begin() + cell.start, m_items.begin() + cell.start + cell.count);
    return s_scratch;
  }

  /// The cell holding point, each index limited to count − 1; an axis along which the box has no
  /// extent puts every point in cell 0.
  void getCell(const vector3& point, uint32_t& i, uint32_t& j, uint32_t& k) const {
    uint32_t* out[3] = {&i, &j, &k};
    const float p[3] = {point.x, point.y, point.z};
    const float lo[3] = {m_min.x, m_min.y, m_min.z};
    const float hi[3] = {m_max.x, m_max.y, m_max.z};
    for (int axis = 0; axis < 3; ++axis) {
      const float extent = hi[axis] - lo[axis];
      const float scaled = extent > 0.0f ? static_cast<float>(m_count[axis]) * (p[axis] - lo[axis]) / extent : 0.0f;
      // A box thinner than a float step scales a point past any count (even to infinity), and
      // a NaN compares false: both are limited before the conversion, which is undefined
      // outside the integer's range.
      uint32_t index = 0;
      if (m_count[axis] != 0 && scaled > 0.0f)
        index = scaled < static_cast<float>(m_count[axis]) ? std::min(static_cast<uint32_t>(scaled), m_count[axis] - 1)
                                                          : m_count[axis] - 1;
      *out[axis] = index;
    }
  }

  /// The range of cells the cube centre ± radius touches; the number of cells in it, 0 when the
  /// cube misses the box (or the grid has no cells).
  std::size_t intersect(const vector3& centre, float radius, uint32_t& i0, uint32_t& i1, uint32_t& j0, uint32_t& j1,
                        uint32_t& k0, uint32_t& k1) const {
    if (m_count[0] == 0 || m_count[1] == 0 || m_count[2] == 0) return 0;
    const float c[3] = {centre.x, centre.y, centre.z};
    const float lo[3] = {m_min.x, m_min.y, m_min.z};
    const float hi[3] = {m_max.x, m_max.y, m_max.z};
    float low[3], high[3];
    for (int axis = 0; axis < 3; ++axis) {
      if (lo[axis] > c[axis] + radius || hi[axis] < c[axis] - radius) return 0;
      low[axis] = std::clamp(c[axis] - radius, lo[axis], hi[axis]);
      high[axis] = std::clamp(c[axis] + radius, lo[axis], hi[axis]);
    }
    getCell(vector3(low[0], low[1], low[2]), i0, j0, k0);
    getCell(vector3(high[0], high[1], high[2]), i1, j1, k1);
    return static_cast<std::size_t>(i1 - i0 + 1) * (j1 - j0 + 1) * (k1 - k0 + 1);
  }

  /// Appends every distinct item of the touched cells to out; out's size, or 0 with out
  /// untouched when the cube misses the box or the grid is not optimized.
  std::size_t intersect(const vector3& centre, float radius, std::vector<T>& out) const {
    uint32_t i0, i1, j0, j1, k0, k1;
    if (!m_optimized || intersect(centre, radius, i0, i1, j0, j1, k0, k1) == 0) return 0;
    setBegin();
    for (uint32_t k = k0; k <= k1; ++k)
      for (uint32_t j = j0; j <= j1; ++j)
        for (uint32_t i = i0; i <= i1; ++i) {
          const CellInfo& cell = m_cellInfo[getIndex(i, j, k)];
          for (uint32_t n = 0; n < cell.count; ++n) setInsert(out, m_items[cell.start + n]);
        }
    setEnd(out);
    return out.size();
  }

  /// The distinct-item collection: nothing to do at the start; each insert appends an item whose
  /// mark is clear and sets it; the end clears the marks of every item in out (also of items
  /// that were there before).
  static void setBegin() {}
  static void setInsert(std::vector<T>& out, T item) {
    const std::size_t at = static_cast<std::size_t>(item);
    if (at >= s_bVisited.size()) s_bVisited.resize(at + 1);
    if (s_bVisited[at]) return;
    s_bVisited[at] = true;
    out.push_back(item);
  }
  static void setEnd(const std::vector<T>& out) {
    for (T item : out)
      if (static_cast<std::size_t>(item) < s_bVisited.size()) s_bVisited[static_cast<std::size_t>(item)] = false;
  }

  uint32_t countX() const { return m_count[0]; }
  uint32_t countY() const { return m_count[1]; }
  uint32_t countZ() const { return m_count[2]; }
  const vector3& minimum() const { return m_min; }
  const vector3& maximum() const { return m_max; }
  const std::vector<CellInfo>& cellInfo() const { return m_cellInfo; }

 private:
  vector3 m_min = vector3::zero;
  vector3 m_max = vector3::zero;
  uint32_t m_count[3] = {0, 0, 0};
  bool m_optimized = false;
  std::vector<CellInfo> m_cellInfo;
  std::vector<T> m_items;
  std::vector<std::vector<T>> m_cellLists;

  static inline std::vector<bool> s_bVisited;
  static inline std::vector<T> s_scratch;
};
