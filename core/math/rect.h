#pragma once
// The integer rectangle of the user interface, and the float rectangle of normalised screen
// space (0 to 1, y upwards) that drawing, the cursor and picking share.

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

/// A rectangle in normalised screen units: lower-left corner, width and height.
struct PrimRectangle {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  /// The start of a bounds accumulation: include() of a first point gives that point.
  static PrimRectangle emptyStart();
  /// Width × height is 0.
  bool isEmpty() const { return width * height == 0.0f; }
  float area() const { return width * height; }
  /// Grows the rectangle to hold (px, py).
  void include(float px, float py);
};
/// The smallest rectangle holding a and b.
void primRectUnion(const PrimRectangle& a, const PrimRectangle& b, PrimRectangle& out);
/// The overlap of a and b; {right, top, 0, 0} when they do not overlap (touching rectangles
/// overlap in zero area).
void primRectIntersect(const PrimRectangle& a, const PrimRectangle& b, PrimRectangle& out);
