#pragma once
// AABBGrid: a uniform grid of cells over an axis-aligned box, each cell holding a list of small
// unsigned items (triangle numbers of a mesh). It is filled cell by cell (setGrid, set), then
// compacted once by optimize into one flat item array, and answers which items lie in the
// cells that a sphere's bounding cube touches, each item once, in the order of first
// appearance over the cells (x fastest, then y, then z).
//
// Cell starts are 32-bit, so a grid may hold any number of items in all. The marks that keep
// the answer free of repeats belong to each grid and are clear between queries. Main thread
// only (a query writes the grid's marks).

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/math/vector.h"

template <class T>
class AABBGrid {
 public:
  AABBGrid() = default;

  void setAABB(const vector3& minimum, const vector3& maximum) {
    m_min = minimum;
    m_max = maximum;
  }
  /// Starts over with countX × countY × countZ empty cells.
  void setGrid(uint32_t countX, uint32_t countY, uint32_t countZ) {
    m_count[0] = countX;
    m_count[1] = countY;
    m_count[2] = countZ;
    m_optimized = false;
    m_cellInfo.clear();
    m_items.clear();
    m_cellLists.assign(static_cast<std::size_t>(countX) * countY * countZ, {});
  }
  std::size_t getIndex(uint32_t i, uint32_t j, uint32_t k) const {
    return i + static_cast<std::size_t>(m_count[0]) * (j + static_cast<std::size_t>(m_count[1]) * k);
  }
  /// The cell's list becomes a copy of items (before optimize).
  void set(uint32_t i, uint32_t j, uint32_t k, const std::vector<T>& items) { m_cellLists[getIndex(i, j, k)] = items; }

  /// Moves every cell's items into one array, cell after cell in cell-index order.
  void optimize() {
    std::size_t total = 0;
    T largest = 0;
    for (const std::vector<T>& list : m_cellLists) total += list.size();
    m_items.clear();
    m_items.reserve(total);
    m_cellInfo.assign(m_cellLists.size(), CellInfo{});
    for (std::size_t cell = 0; cell < m_cellLists.size(); ++cell) {
      m_cellInfo[cell].start = static_cast<uint32_t>(m_items.size());
      m_cellInfo[cell].count = static_cast<uint32_t>(m_cellLists[cell].size());
      for (T item : m_cellLists[cell]) {
        m_items.push_back(item);
        if (item > largest) largest = item;
      }
    }
    m_visited.assign(static_cast<std::size_t>(largest) + 1, false);
    m_cellLists.clear();
    m_cellLists.shrink_to_fit();
    m_optimized = true;
  }

  /// The cell holding point (each index limited to count − 1).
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
  /// untouched when the cube misses the box. Call after optimize.
  std::size_t intersect(const vector3& centre, float radius, std::vector<T>& out) const {
    uint32_t i0, i1, j0, j1, k0, k1;
    if (!m_optimized || intersect(centre, radius, i0, i1, j0, j1, k0, k1) == 0) return 0;
    const std::size_t first = out.size();
    for (uint32_t k = k0; k <= k1; ++k)
      for (uint32_t j = j0; j <= j1; ++j)
        for (uint32_t i = i0; i <= i1; ++i) {
          const CellInfo& cell = m_cellInfo[getIndex(i, j, k)];
          for (uint32_t n = 0; n < cell.count; ++n) {
            const T item = m_items[cell.start + n];
            if (!m_visited[item]) {
              m_visited[item] = true;
              out.push_back(item);
            }
          }
        }
    for (std::size_t n = first; n < out.size(); ++n) m_visited[out[n]] = false;
    return out.size();
  }

  uint32_t countX() const { return m_count[0]; }
  uint32_t countY() const { return m_count[1]; }
  uint32_t countZ() const { return m_count[2]; }
  const vector3& minimum() const { return m_min; }
  const vector3& maximum() const { return m_max; }

 private:
  struct CellInfo {
    uint32_t start = 0;
    uint32_t count = 0;
  };

  vector3 m_min = vector3::zero;
  vector3 m_max = vector3::zero;
  uint32_t m_count[3] = {0, 0, 0};
  bool m_optimized = false;
  std::vector<CellInfo> m_cellInfo;
  std::vector<T> m_items;
  std::vector<std::vector<T>> m_cellLists;
  mutable std::vector<bool> m_visited;
};
