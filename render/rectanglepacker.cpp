/*
 * Keeps a fill mark for each row and places a rectangle right of the furthest mark among its rows,
 * choosing the run of rows where that is smallest.
 */
#include "render/rectanglepacker.h"

#include <algorithm>

RectanglePacker::RectanglePacker(uint32_t width, uint32_t height)
    : m_width(width), m_height(height), m_fill(height, 0), m_freeArea(uint64_t{width} * height) {}

bool RectanglePacker::AddRectangle(uint32_t w, uint32_t h, uint32_t& x, uint32_t& y) {
  if (w > m_width || h > m_height || uint64_t{w} * h > m_freeArea) return false;
  uint32_t bestEdge = m_width, bestRow = 0;
  for (uint32_t j = 0; j + h <= m_height; ++j) {
    const uint32_t edge = h == 0 ? 0 : *std::max_element(m_fill.begin() + j, m_fill.begin() + j + h);
    // The strict comparison keeps the topmost row on a tie.
    if (edge < bestEdge) {
      bestEdge = edge;
      bestRow = j;
    }
  }
  if (bestEdge >= m_width || bestEdge + w > m_width) return false;
  x = bestEdge;
  y = bestRow;
  // Gaps left of the rectangle count as used.
  for (uint32_t r = bestRow; r < bestRow + h; ++r) {
    // A row filled to 4 and now to 9 loses 5.
    m_freeArea += m_fill[r];
    m_freeArea -= x + w;
    m_fill[r] = x + w;
  }
  m_usedWidth = std::max(m_usedWidth, x + w);
  m_usedHeight = std::max(m_usedHeight, y + h);
  return true;
}
