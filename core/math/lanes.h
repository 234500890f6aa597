#pragma once
// Four floats side by side in the compiler's portable vector type, and four lane masks (all bits
// set in a lane where a comparison holds): the four-at-once forms of the geometric tests compute
// each lane with the one-at-a-time test's own operations.

#include <cstdint>
#include <cstring>

#include "core/math/vector.h"

using Lanes = float __attribute__((vector_size(16)));
using Masks = int32_t __attribute__((vector_size(16)));

/// Four floats from memory of any alignment.
inline Lanes LoadLanes(const float* from) {
  Lanes lanes;
  std::memcpy(&lanes, from, sizeof lanes);
  return lanes;
}

inline Masks LoadMasks(const int32_t* from) {
  Masks masks;
  std::memcpy(&masks, from, sizeof masks);
  return masks;
}

/// Bit k set where lane k's mask is (masks of comparisons: each lane all bits or none).
inline uint32_t LaneBits(Masks masks) {
#if defined(__SSE__)
  return static_cast<uint32_t>(__builtin_ia32_movmskps(reinterpret_cast<Lanes>(masks)));
#else
  return static_cast<uint32_t>((masks[0] & 1) | (masks[1] & 2) | (masks[2] & 4) | (masks[3] & 8));
#endif
}

/// Each lane's magnitude: the sign bit cleared, as fabs does.
inline Lanes AbsLanes(Lanes v) { return reinterpret_cast<Lanes>(reinterpret_cast<Masks>(v) & (Masks{} + 0x7FFFFFFF)); }

/// A vector's coordinates in the first three lanes, the last 0, and back.
[[gnu::always_inline]] inline Lanes LanesOf(const vector3& v) { return Lanes{v.x, v.y, v.z, 0.0f}; }
[[gnu::always_inline]] inline vector3 VectorOf(Lanes l) { return {l[0], l[1], l[2]}; }
