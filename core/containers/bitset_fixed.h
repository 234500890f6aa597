#pragma once
// A fixed-size set of bits with range-checked access.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

/// W 32-bit words of bits; bit i is bit i mod 32 of word i / 32. No range checks.
template <std::size_t W>
class __bitset_fixed_base {
 public:
  /// Sets bit i when value is true, clears it otherwise; i must be below 32·W.
  void set(std::size_t i, bool value) {
    const uint32_t mask = uint32_t{1} << (i % 32);
    if (value) {
      m_words[i / 32] |= mask;
    } else {
      m_words[i / 32] &= ~mask;
    }
  }
  /// Whether bit i is set; i must be below 32·W.
  bool test(std::size_t i) const { return (m_words[i / 32] >> (i % 32)) & 1u; }
  /// Word w of the bits (w below W).
  uint32_t word(std::size_t w) const { return m_words[w]; }

 private:
  uint32_t m_words[W] = {};
};

/// A set of N bits, all clear at construction. An index of N or more throws std::out_of_range.
template <std::size_t N>
class bitset_fixed : public __bitset_fixed_base<(N + 31) / 32> {
  using Base = __bitset_fixed_base<(N + 31) / 32>;

 public:
  static constexpr std::size_t bits = N;

  /// Sets bit i to value; throws std::out_of_range when i >= N.
  void set(std::size_t i, bool value) {
    if (i >= N) throw std::out_of_range("index out of range of bitset_fixed::set");
    Base::set(i, value);
  }
  /// Whether bit i is set; throws std::out_of_range when i >= N.
  bool test(std::size_t i) const {
    if (i >= N) throw std::out_of_range("index out of range of bitset_fixed::test");
    return Base::test(i);
  }
};
