#include "core/math/scalar.h"

#include <bit>
#include <cmath>
#include <cstdint>

bool allFinite(const float* values, unsigned count) {
  for (unsigned i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

float safeACos(float x) {
  if (x < -1.0f) x = -1.0f;
  if (x > 1.0f) x = 1.0f;
  return static_cast<float>(std::acos(static_cast<double>(x)));
}

float fastInvSqrt(float x) {
  const int32_t i = std::bit_cast<int32_t>(x);
  // The subtraction wraps in unsigned arithmetic: for negative inputs (sign bit set) the
  // signed form overflows, and the wrapped bits are what the integer guess means anyway.
  const uint32_t guess = 0x5F3759DFu - static_cast<uint32_t>(i >> 1);
  float y = std::bit_cast<float>(guess);
  const float half = 0.5f * x;
  y = y * (1.5f - half * y * y);
  y = y * (1.5f - half * y * y);
  return y;
}
