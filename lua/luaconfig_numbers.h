#pragma once
// Conversions of Lua numbers to the program's integer types, shared by the bound variables,
// the typed table access, the object-script globals and the binding arguments. Each truncates
// toward zero and saturates at its range; NaN gives 0.

#include <cmath>

namespace LuaNumbers {

/// Truncated toward zero, clamped to -2147483648 .. 2147483647.
inline int ToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value <= -2147483648.0) return -2147483647 - 1;
  if (value >= 2147483647.0) return 2147483647;
  return static_cast<int>(value);
}

/// Truncated, clamped to 0 .. 4294967295.
inline unsigned long ToULong(double value) {
  if (std::isnan(value) || value <= 0.0) return 0;
  if (value >= 4294967295.0) return 4294967295UL;
  return static_cast<unsigned long>(value);
}

}  // namespace LuaNumbers
