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
  /// The number of points still held: added and not removed.
  uint32_t held() const { return static_cast<uint32_t>(m_entries.size() + m_anywhere.size()); }
  /// Removes the points whose index drop(index) is true; the others keep their indices and
  /// order, so queries go on answering as before without the removed ones. After finish.
  template <typename Drop>
  void removeIf(Drop drop);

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
  void sortIndices(std::vector<uint32_t>& indices) const;

  struct Entry {
    uint64_t key;
    uint32_t index;
  };
  float m_inverseCell = 1.0f;
  uint32_t m_count = 0;
  std::vector<Entry> m_entries;
  std::vector<uint32_t> m_anywhere;  // points that are not numbers
  mutable std::vector<uint64_t> m_bits;  // sortIndices's marks, clear between its calls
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

// The half-size of the box around centre that holds every point whose float distance from
// centre is below radius. Such a distance leaves each coordinate's difference below radius by
// no more than the rounding of a few operations, relative to the radius and to the
// coordinates; the margin is far wider than that.
inline vector3 Reach(const vector3& centre, float radius) {
  const float scale = std::max({std::fabs(centre.x), std::fabs(centre.y), std::fabs(centre.z)});
  const float reach = radius + radius * (1.0f / 1024.0f) + scale * (1.0f / 65536.0f) + 1.0f;
  return vector3(reach, reach, reach);
}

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
  // Each column costs a binary search: beyond a few per point a scan of every point added is
  // cheaper (removed points count, as the caller's scan passes over them too).
  const uint64_t columns = static_cast<uint64_t>(x1 - x0 + 1) * static_cast<uint64_t>(y1 - y0 + 1);
  if (columns > 64 + m_count / 4) return false;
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
  sortIndices(out);
  return true;
}

template <typename Drop>
void PointGrid::removeIf(Drop drop) {
  m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [&drop](const Entry& e) { return drop(e.index); }),
                  m_entries.end());
  m_anywhere.erase(std::remove_if(m_anywhere.begin(), m_anywhere.end(), [&drop](uint32_t i) { return drop(i); }),
                   m_anywhere.end());
}

// The indices are distinct and below m_count. Many of them are put in order through a bit per
// point, which costs a word per 64 points where a sort costs a few compares per index.
inline void PointGrid::sortIndices(std::vector<uint32_t>& indices) const {
  const std::size_t words = (static_cast<std::size_t>(m_count) + 63) / 64;
  if (indices.size() < 64 || indices.size() * 8 < words) {
    std::sort(indices.begin(), indices.end());
    return;
  }
  // The marks are all clear between calls: each word is cleared as it is read.
  if (m_bits.size() < words) m_bits.resize(words, 0);
  for (uint32_t index : indices) m_bits[index >> 6] |= uint64_t{1} << (index & 63);
  indices.clear();
  for (std::size_t w = 0; w < words; ++w) {
    for (uint64_t bits = m_bits[w]; bits != 0; bits &= bits - 1)
      indices.push_back(static_cast<uint32_t>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))));
    m_bits[w] = 0;
  }
}

inline bool PointGrid::queryRadius(const vector3& centre, float radius, std::vector<uint32_t>& out) const {
  if (!(radius >= 0.0f) || !std::isfinite(radius)) {
    out.clear();
    return false;
  }
  const vector3 widen = pointgrid_detail::Reach(centre, radius);
  return query(centre - widen, centre + widen, out);
}

/// Where an item of a MovingPointGrid is: its cell and its slot in the cell's list. Kept by
/// the item's owner, at a fixed address while the item is in a grid.
struct GridPlace {
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  uint32_t cell = kNone;
  uint32_t slot = 0;
};

// MovingPointGrid: items at points that move, sorted into uniform cells. Each move of an item
// to another cell shifts that one item between two cells' lists, so the grid is always right
// and never rebuilt. Asked for a box, it gives the items of the cells the box touches with
// their points, in no particular order: the caller tests each and puts what it takes into its
// own order. An item
// at a point with a coordinate that is not finite is in no cell (no finite box holds it).
// Not thread-safe; nothing fails.
template <typename Item>
class MovingPointGrid {
 public:
  /// cellSize as PointGrid::reset takes it.
  explicit MovingPointGrid(float cellSize)
      : m_inverseCell(cellSize > 0.0f && std::isfinite(cellSize) ? 1.0f / cellSize : 1.0f) {}

  /// Puts item (whose place is place) at point: adds it, or moves it from where it was.
  void place(Item* item, GridPlace& place, const vector3& point) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) {
      remove(place);
      return;
    }
    const uint64_t key = keyOf(point);
    if (place.cell != GridPlace::kNone) {
      Cell& cell = m_cells[place.cell];
      if (cell.key == key) {
        cell.items[place.slot].point = point;
        return;
      }
      remove(place);
    }
    const uint32_t cell = cellFor(key);
    std::vector<Entry>& items = m_cells[cell].items;
    place.cell = cell;
    place.slot = static_cast<uint32_t>(items.size());
    items.push_back({item, &place, point});
    ++m_count;
  }

  /// Takes the item of place out of the grid (nothing when it is in no cell).
  void remove(GridPlace& place) {
    if (place.cell == GridPlace::kNone) return;
    Cell& cell = m_cells[place.cell];
    const Entry last = cell.items.back();
    cell.items[place.slot] = last;
    last.place->slot = place.slot;
    cell.items.pop_back();
    if (cell.items.empty()) dropCell(place.cell);
    place.cell = GridPlace::kNone;
    --m_count;
  }

  /// The number of items in cells.
  uint32_t size() const { return m_count; }

  /// query over the box of the sphere at centre with radius, widened as PointGrid::queryRadius
  /// widens it; false also for a radius below 0 or not finite.
  template <typename Visit>
  bool queryRadius(const vector3& centre, float radius, uint32_t limit, Visit visit) const {
    if (!(radius >= 0.0f) || !std::isfinite(radius)) return false;
    const vector3 widen = pointgrid_detail::Reach(centre, radius);
    return query(centre - widen, centre + widen, limit, visit);
  }

  /// Calls visit(item, point) for every item in a cell that the box from lo to hi (inclusive)
  /// touches, which includes every item whose point lies in the box; point is the item's as it
  /// was last placed. False, visiting none, when they would be more than limit or a corner is
  /// not a number.
  template <typename Visit>
  bool query(const vector3& lo, const vector3& hi, uint32_t limit, Visit visit) const {
    if (!pointgrid_detail::IsNumber(lo) || !pointgrid_detail::IsNumber(hi)) return false;
    const int32_t x0 = cellOf(lo.x), x1 = cellOf(hi.x);
    const int32_t y0 = cellOf(lo.y), y1 = cellOf(hi.y);
    const int32_t z0 = cellOf(lo.z), z1 = cellOf(hi.z);
    if (x1 < x0 || y1 < y0 || z1 < z0) return true;
    m_touched.clear();
    uint32_t count = 0;
    const uint64_t boxCells = static_cast<uint64_t>(x1 - x0 + 1) * static_cast<uint64_t>(y1 - y0 + 1) *
                              static_cast<uint64_t>(z1 - z0 + 1);
    if (boxCells <= m_used) {
      for (int32_t x = x0; x <= x1; ++x) {
        for (int32_t y = y0; y <= y1; ++y) {
          for (int32_t z = z0; z <= z1; ++z) {
            const uint32_t cell = find(pointgrid_detail::Pack(x, y, z));
            if (cell == GridPlace::kNone) continue;
            m_touched.push_back(cell);
            count += static_cast<uint32_t>(m_cells[cell].items.size());
          }
        }
      }
    } else {
      // A box wider than the cells in use: look at each of those instead.
      for (uint32_t cell = 0; cell < m_cells.size(); ++cell) {
        if (m_cells[cell].items.empty()) continue;
        const uint64_t key = m_cells[cell].key;
        const auto unpack = [key](int shift) {
          return static_cast<int32_t>((key >> shift) & pointgrid_detail::kCellMask) - pointgrid_detail::kCellLimit - 1;
        };
        const int32_t x = unpack(42), y = unpack(21), z = unpack(0);
        if (x < x0 || x > x1 || y < y0 || y > y1 || z < z0 || z > z1) continue;
        m_touched.push_back(cell);
        count += static_cast<uint32_t>(m_cells[cell].items.size());
      }
    }
    if (count > limit) return false;
    for (uint32_t cell : m_touched) {
      for (const Entry& entry : m_cells[cell].items) visit(entry.item, entry.point);
    }
    return true;
  }

 private:
  // The point beside the item, so that a query's tests read the cell's list alone.
  struct Entry {
    Item* item;
    GridPlace* place;
    vector3 point;
  };
  struct Cell {
    uint64_t key = 0;
    std::vector<Entry> items;
  };
  static constexpr uint32_t kEmptySlot = GridPlace::kNone;

  int32_t cellOf(float coordinate) const {
    const float cell = std::floor(coordinate * m_inverseCell);
    return static_cast<int32_t>(std::clamp(cell, static_cast<float>(-pointgrid_detail::kCellLimit),
                                           static_cast<float>(pointgrid_detail::kCellLimit)));
  }
  uint64_t keyOf(const vector3& point) const {
    return pointgrid_detail::Pack(cellOf(point.x), cellOf(point.y), cellOf(point.z));
  }

  // The cells in use by key: open addressing with linear probing, at most half full.
  uint32_t slotOf(uint64_t key) const {
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (static_cast<uint32_t>(m_table.size()) - 1);
  }
  uint32_t find(uint64_t key) const {
    if (m_table.empty()) return GridPlace::kNone;
    for (uint32_t s = slotOf(key);; s = (s + 1) & (static_cast<uint32_t>(m_table.size()) - 1)) {
      const uint32_t cell = m_table[s];
      if (cell == kEmptySlot) return GridPlace::kNone;
      if (m_cells[cell].key == key) return cell;
    }
  }
  // The cell of key, made when it is not in use.
  uint32_t cellFor(uint64_t key) {
    const uint32_t found = find(key);
    if (found != GridPlace::kNone) return found;
    if (2 * (m_used + 1) > m_table.size()) grow();
    uint32_t cell;
    if (!m_free.empty()) {
      cell = m_free.back();
      m_free.pop_back();
    } else {
      cell = static_cast<uint32_t>(m_cells.size());
      m_cells.emplace_back();
    }
    m_cells[cell].key = key;
    insertSlot(cell);
    ++m_used;
    return cell;
  }
  void insertSlot(uint32_t cell) {
    uint32_t s = slotOf(m_cells[cell].key);
    while (m_table[s] != kEmptySlot) s = (s + 1) & (static_cast<uint32_t>(m_table.size()) - 1);
    m_table[s] = cell;
  }
  void grow() {
    m_table.assign(m_table.empty() ? 64 : 2 * m_table.size(), kEmptySlot);
    for (uint32_t cell = 0; cell < m_cells.size(); ++cell) {
      if (!m_cells[cell].items.empty()) insertSlot(cell);
    }
  }
  // Forgets an emptied cell: its slot is refilled from the probe run behind it.
  void dropCell(uint32_t cell) {
    const uint32_t mask = static_cast<uint32_t>(m_table.size()) - 1;
    uint32_t hole = slotOf(m_cells[cell].key);
    while (m_table[hole] != cell) hole = (hole + 1) & mask;
    for (uint32_t s = (hole + 1) & mask; m_table[s] != kEmptySlot; s = (s + 1) & mask) {
      const uint32_t home = slotOf(m_cells[m_table[s]].key);
      // The entry at s may fill the hole unless its home lies cyclically in (hole, s].
      if (((s - home) & mask) >= ((s - hole) & mask)) {
        m_table[hole] = m_table[s];
        hole = s;
      }
    }
    m_table[hole] = kEmptySlot;
    m_free.push_back(cell);
    --m_used;
  }

  float m_inverseCell = 1.0f;
  uint32_t m_count = 0;
  uint32_t m_used = 0;
  std::vector<Cell> m_cells;
  std::vector<uint32_t> m_free;
  std::vector<uint32_t> m_table;
  mutable std::vector<uint32_t> m_touched;
};
