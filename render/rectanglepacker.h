#pragma once
// RectanglePacker: places rectangles (glyph images) into a larger image row by row, each at
// the lowest left edge its rows leave free. Nothing is reported; a rectangle that does not fit
// is refused.

#include <cstdint>
#include <vector>

class RectanglePacker {
 public:
  /// The empty width x height area.
  RectanglePacker(uint32_t width, uint32_t height);
  /// Places a w x h rectangle: true and its top-left corner, or false with nothing changed.
  bool AddRectangle(uint32_t w, uint32_t h, uint32_t& x, uint32_t& y);

  uint64_t getFreeArea() const { return m_freeArea; }
  uint32_t getUsedWidth() const { return m_usedWidth; }
  uint32_t getUsedHeight() const { return m_usedHeight; }

 private:
  uint32_t m_width, m_height;
  std::vector<uint32_t> m_fill;  // how far from the left each row is filled
  uint64_t m_freeArea;
  uint32_t m_usedWidth = 0, m_usedHeight = 0;
};
