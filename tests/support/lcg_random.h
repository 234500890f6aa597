#pragma once
// A small linear congruential generator for randomised test tables: the same seed gives the
// same table on every machine and build, unlike the standard distributions.

#include <cstdint>

namespace vr2test {

class LcgRandom {
 public:
  explicit LcgRandom(uint32_t seed) : m_state(seed) {}
  /// 24 random bits.
  uint32_t Next() {
    m_state = m_state * 1664525u + 1013904223u;
    return m_state >> 8;
  }
  /// 0 to 1, both included, in steps of 1/65535.
  float Unit() { return static_cast<float>(Next() & 0xFFFF) / 65535.0f; }
  /// 0 to n - 1; n must be positive.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

 private:
  uint32_t m_state;
};

}  // namespace vr2test
