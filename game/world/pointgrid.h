#pragma once
// PointGrid: a uniform grid over a list of points, built once and asked many times which of
// the points may lie inside a box. The answer is a list of indices into the points as they
// were added, ascending, holding every point inside the box (and some outside it): callers
// test each candidate exactly as a scan of the whole list would, in the list's order, so a
// search through the grid finds what the scan finds in the same order.
//
// A point that is not a number is a candidate of every box. A box that covers more cell
// columns than the grid is worth asking returns false, and the caller scans the whole list.
// Not thread-safe; nothing fails.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/math/vector.h"

class PointGrid {
 public:
  /// Empties the grid and sets the side of its cells (units; taken as 1 when not above 0 or
  /// not finite).
  void reset(float cellSize);
  /// Adds a point; its index is the number of points added before it since the reset.
  void add(const vector3& point);
  /// Sorts the points into their cells; after the last add and before any query.
  void finish();
  /// The number of points added since the reset.
  uint32_t size() const { return m_count; }

  /// Appends to out (emptied first) the index of every point that may lie in the box from lo
  /// to hi (inclusive), ascending. False, with out empty, when the box spans too many cells
  /// to be cheaper than a scan of every point, or a corner is not a number.
  bool query(const vector3& lo, const vector3& hi, std::vector<uint32_t>& out) const;
  /// query over the box of the sphere at centre with radius, widened by a margin that covers
  /// the rounding of a float distance test against radius.
  bool queryRadius(const vector3& centre, float radius, std::vector<uint32_t>& out) const;

 private:
  // Packed cell coordinates: x, y and z in 21 bits each, so the cells of one x-y column are
  // consecutive in key order.
  uint64_t keyOf(const vector3& point) const;
  int32_t cellOf(float coordinate) const;

  struct Entry {
    uint64_t key;
    uint32_t index;
  };
  float m_inverseCell = 1.0f;
  uint32_t m_count = 0;
  std::vector<Entry> m_entries;
  std::vector<uint32_t> m_anywhere;  // points that are not numbers
};


namespace pointgrid_detail {

// Cell coordinates are clamped to 21 bits around 0: a point farther out shares the border
// cells, which only makes those cells' candidates more numerous.
inline constexpr int32_t kCellLimit = (1 << 20) - 1;
inline constexpr uint64_t kCellMask = (uint64_t{1} << 21) - 1;

inline uint64_t Pack(int32_t x, int32_t y, int32_t z) {
  auto bits = [](int32_t c) { return static_cast<uint64_t>(c + kCellLimit + 1) & kCellMask; };
  return (bits(x) << 42) | (bits(y) << 21) | bits(z);
}

inline bool IsNumber(const vector3& p) { return !std::isnan(p.x) && !std::isnan(p.y) && !std::isnan(p.z); }

}  // namespace pointgrid_detail

inline void PointGrid::reset(float cellSize) {
  m_inverseCell = cellSize > 0.0f && std::isfinite(cellSize) ? 1.0f / cellSize : 1.0f;
  m_count = 0;
  m_entries.clear();
  m_anywhere.clear();
}

// Monotonic in the coordinate (a product by a positive constant, a floor and a clamp), so a
// point between two corners lies in a cell between theirs.
inline int32_t PointGrid::cellOf(float coordinate) const {
  const float cell = std::floor(coordinate * m_inverseCell);
  return static_cast<int32_t>(std::clamp(cell, static_cast<float>(-pointgrid_detail::kCellLimit), static_cast<float>(pointgrid_detail::kCellLimit)));
}

inline uint64_t PointGrid::keyOf(const vector3& point) const {
  return pointgrid_detail::Pack(cellOf(point.x), cellOf(point.y), cellOf(point.z));
}

inline void PointGrid::add(const vector3& point) {
  if (pointgrid_detail::IsNumber(point)) {
    m_entries.push_back({keyOf(point), m_count});
  } else {
    m_anywhere.push_back(m_count);
  }
  ++m_count;
}

inline void PointGrid::finish() {
  std::sort(m_entries.begin(), m_entries.end(),
            [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.index < b.index; });
}

inline bool PointGrid::query(const vector3& lo, const vector3& hi, std::vector<uint32_t>& out) const {
  out.clear();
  if (!pointgrid_detail::IsNumber(lo) || !pointgrid_detail::IsNumber(hi)) return false;
  const int32_t x0 = cellOf(lo.x), x1 = cellOf(hi.x);
  const int32_t y0 = cellOf(lo.y), y1 = cellOf(hi.y);
  const int32_t z0 = cellOf(lo.z), z1 = cellOf(hi.z);
  if (x1 < x0 || y1 < y0 || z1 < z0) return true;
  // Each column costs a binary search: beyond a few per point a scan is cheaper.
  const uint64_t columns = static_cast<uint64_t>(x1 - x0 + 1) * static_cast<uint64_t>(y1 - y0 + 1);
  if (columns > 64 + m_entries.size() / 4) return false;
  for (int32_t x = x0; x <= x1; ++x) {
    for (int32_t y = y0; y <= y1; ++y) {
      const uint64_t first = pointgrid_detail::Pack(x, y, z0);
      const uint64_t last = pointgrid_detail::Pack(x, y, z1);
      auto it = std::lower_bound(m_entries.begin(), m_entries.end(), first,
                                 [](const Entry& e, uint64_t key) { return e.key < key; });
      for (; it != m_entries.end() && it->key <= last; ++it) out.push_back(it->index);
    }
  }
  out.insert(out.end(), m_anywhere.begin(), m_anywhere.end());
  std::sort(out.begin(), out.end());
  return true;
}

inline bool PointGrid::queryRadius(const vector3& centre, float radius, std::vector<uint32_t>& out) const {
  if (!(radius >= 0.0f) || !std::isfinite(radius)) {
    out.clear();
    return false;
  }
  // A float distance below radius leaves each coordinate's difference below radius by no more
  // than the rounding of a few operations, relative to the radius and to the coordinates; the
  // margin is far wider than that.
  const float scale = std::max({std::fabs(centre.x), std::fabs(centre.y), std::fabs(centre.z)});
  const float reach = radius + radius * (1.0f / 1024.0f) + scale * (1.0f / 65536.0f) + 1.0f;
  const vector3 widen(reach, reach, reach);
  return query(centre - widen, centre + widen, out);
}
