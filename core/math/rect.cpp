/*
 * Grows, joins and intersects float rectangles by turning corner and size into edges, taking
 * minima and maxima, and turning back.
 */
#include "core/math/rect.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// x + width is -FLT_MAX / 2, so the first included point sets both edges and leaves width and
// height 0.
PrimRectangle PrimRectangle::emptyStart() { return {FLT_MAX / 2.0f, FLT_MAX / 2.0f, -FLT_MAX, -FLT_MAX}; }

void PrimRectangle::include(float px, float py) {
  // The far edges must be taken before x and y move.
  const float right = std::max(x + width, px);
  const float top = std::max(y + height, py);
  x = std::min(x, px);
  y = std::min(y, py);
  width = right - x;
  height = top - y;
}

void primRectUnion(const PrimRectangle& a, const PrimRectangle& b, PrimRectangle& out) {
  const float right = std::max(a.x + a.width, b.x + b.width);
  const float top = std::max(a.y + a.height, b.y + b.height);
  // With right and top already saved, out may be a or b.
  out.x = std::min(a.x, b.x);
  out.y = std::min(a.y, b.y);
  out.width = right - out.x;
  out.height = top - out.y;
}

void primRectIntersect(const PrimRectangle& a, const PrimRectangle& b, PrimRectangle& out) {
  const float left = std::max(a.x, b.x);
  const float bottom = std::max(a.y, b.y);
  const float right = std::min(a.x + a.width, b.x + b.width);
  const float top = std::min(a.y + a.height, b.y + b.height);
  if (left > right || bottom > top) {
    out = {right, top, 0.0f, 0.0f};
  } else {
    out = {left, bottom, std::fabs(right - left), std::fabs(top - bottom)};
  }
}

