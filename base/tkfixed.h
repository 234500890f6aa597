#pragma once
// A signed 32-bit fixed-point number, ordered by its raw value. Resource units and costs are
// kept in it so that every copy of a game computes them bit for bit alike: the arithmetic is
// integer only, and wraps modulo 2^32 as the 32-bit raw value does.

#include <cstdint>

namespace FixedNameSpace {

/// A fixed-point number with Bits fraction bits: the value is raw / 2^Bits.
template <int Bits>
struct Fixed {
  static_assert(Bits >= 0 && Bits < 31, "fraction bits must leave room for the sign");
  static constexpr int32_t ONE = int32_t{1} << Bits;

  int32_t raw = 0;

  /// The number whose raw value is r.
  static constexpr Fixed fromRaw(int32_t r) { return Fixed{r}; }
  /// i times 2^Bits (wrapping).
  static constexpr Fixed fromInt(int32_t i) {
    return Fixed{static_cast<int32_t>(static_cast<uint32_t>(i) * static_cast<uint32_t>(ONE))};
  }
  /// f times 2^Bits in single precision, truncated toward zero; NaN and values outside the
  /// 32-bit range give 0 (a float-to-int conversion would be undefined there).
  static Fixed fromFloat(float f) {
    const float scaled = f * static_cast<float>(ONE);
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) return Fixed{0};
    return Fixed{static_cast<int32_t>(scaled)};
  }

  /// The whole units: the raw value shifted right with sign (rounds toward minus infinity).
  constexpr int32_t whole() const { return raw >> Bits; }
  /// The value as a float (for display and statistics only).
  float toFloat() const { return static_cast<float>(raw) / static_cast<float>(ONE); }
};

/// Signed comparison of the raw values.
template <int Bits>
constexpr bool operator<(const Fixed<Bits>& a, const Fixed<Bits>& b) {
  return a.raw < b.raw;
}
template <int Bits>
constexpr bool operator>(const Fixed<Bits>& a, const Fixed<Bits>& b) {
  return b < a;
}
template <int Bits>
constexpr bool operator<=(const Fixed<Bits>& a, const Fixed<Bits>& b) {
  return !(b < a);
}
template <int Bits>
constexpr bool operator>=(const Fixed<Bits>& a, const Fixed<Bits>& b) {
  return !(a < b);
}
template <int Bits>
constexpr bool operator==(const Fixed<Bits>& a, const Fixed<Bits>& b) {
  return a.raw == b.raw;
}

/// Sum and difference of the raw values, wrapping.
template <int Bits>
constexpr Fixed<Bits> operator+(const Fixed<Bits>& a, const Fixed<Bits>& b) {
  return Fixed<Bits>::fromRaw(static_cast<int32_t>(static_cast<uint32_t>(a.raw) + static_cast<uint32_t>(b.raw)));
}
template <int Bits>
constexpr Fixed<Bits> operator-(const Fixed<Bits>& a, const Fixed<Bits>& b) {
  return Fixed<Bits>::fromRaw(static_cast<int32_t>(static_cast<uint32_t>(a.raw) - static_cast<uint32_t>(b.raw)));
}
template <int Bits>
constexpr Fixed<Bits>& operator+=(Fixed<Bits>& a, const Fixed<Bits>& b) {
  return a = a + b;
}
template <int Bits>
constexpr Fixed<Bits>& operator-=(Fixed<Bits>& a, const Fixed<Bits>& b) {
  return a = a - b;
}

/// The 64-bit product of the raw values shifted right by Bits with sign, cut to 32 bits.
template <int Bits>
constexpr Fixed<Bits> operator*(const Fixed<Bits>& a, const Fixed<Bits>& b) {
  const int64_t product = static_cast<int64_t>(a.raw) * static_cast<int64_t>(b.raw);
  return Fixed<Bits>::fromRaw(static_cast<int32_t>(static_cast<uint64_t>(product >> Bits)));
}

}  // namespace FixedNameSpace
