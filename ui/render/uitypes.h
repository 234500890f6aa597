#pragma once
// The integer point and size of the interface's 800 x 600 virtual screen.

#include <cstdint>

struct Vector_2i {
  int32_t x = 0;
  int32_t y = 0;
  constexpr bool operator==(const Vector_2i&) const = default;
};

namespace UI {

struct Size {
  int32_t width = 0;
  int32_t height = 0;
  constexpr bool operator==(const Size&) const = default;
};

}  // namespace UI
