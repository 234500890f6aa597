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

/// The 64-bit generator of the tables that need longer periods or floats in a range.
class Lcg64Random {
 public:
  explicit Lcg64Random(uint64_t seed) : m_state(seed) {}
  /// 32 random bits.
  uint32_t next() {
    m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(m_state >> 33);
  }
  /// low to high, both included, in 2^24 steps.
  float uniform(float low, float high) { return low + (high - low) * static_cast<float>(next() & 0xffffff) / 16777215.0f; }
  /// 0 to n - 1; n must be positive.
  uint32_t below(uint32_t n) { return next() % n; }
  /// True in about percent cases of 100.
  bool chance(uint32_t percent) { return below(100) < percent; }

 private:
  uint64_t m_state;
};

}  // namespace vr2test
