#pragma once
// The byte colour of the user interface and the player profile.

#include <cstdint>

struct Color_4b {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;

  constexpr Color_4b() = default;
  /// Stores red, green, blue and alpha in that order.
  constexpr Color_4b(unsigned char r_, unsigned char g_, unsigned char b_, unsigned char a_)
      : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color_4b&) const = default;
};
