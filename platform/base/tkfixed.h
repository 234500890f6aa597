#pragma once
// A signed 32-bit fixed-point number, ordered by its raw value.

#include <cstdint>

namespace FixedNameSpace {

/// A fixed-point number with Bits fraction bits: the value is raw / 2^Bits.
template <int Bits>
struct Fixed {
  static_assert(Bits >= 0 && Bits < 31, "fraction bits must leave room for the sign");
  int32_t raw = 0;
};

/// Signed comparison of the raw values.
template <int Bits>
bool operator<(const Fixed<Bits>& a, const Fixed<Bits>& b) {
  return a.raw < b.raw;
}

}  // namespace FixedNameSpace
