#pragma once
// The integer rectangle of the user interface.

#include <cstdint>

struct Rect_i {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;

  constexpr Rect_i() = default;
  constexpr Rect_i(int32_t x_, int32_t y_, int32_t width_, int32_t height_)
      : x(x_), y(y_), width(width_), height(height_) {}

  /// True when the rectangles overlap or touch; sharing an edge counts as a collision.
  constexpr bool Collides(const Rect_i& o) const {
    // Sums in 64 bits: a far edge past the 32-bit range must not wrap round.
    using W = int64_t;
    return W{y} + height >= o.y && W{o.y} + o.height >= y && W{x} + width >= o.x &&
           W{o.x} + o.width >= x;
  }
  /// The overlap of two colliding rectangles: from the larger left and top edges to the
  /// smaller right and bottom edges.
  constexpr Rect_i Intersection(const Rect_i& o) const {
    const int64_t left = x > o.x ? x : o.x, top = y > o.y ? y : o.y;
    const int64_t right = int64_t{x} + width < int64_t{o.x} + o.width ? int64_t{x} + width : int64_t{o.x} + o.width;
    const int64_t bottom = int64_t{y} + height < int64_t{o.y} + o.height ? int64_t{y} + height : int64_t{o.y} + o.height;
    return Rect_i(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
                  static_cast<int32_t>(bottom - top));
  }
  constexpr bool operator==(const Rect_i&) const = default;
};
