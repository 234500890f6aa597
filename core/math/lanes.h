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

/// Eight floats and eight masks: a build for a processor of no wider registers keeps each as two
/// of four, a function built for one holds each in one register. Taken by reference, so that
/// no call passes them in registers that the build may not have.
using Lanes8 = float __attribute__((vector_size(32)));
using Masks8 = int32_t __attribute__((vector_size(32)));

/// Whether the processor has the registers and instructions (AVX2) of the eight-lane builds;
/// asked of the processor once.
bool HasEightLanes();

/// Bit k set where lane k's mask is, of eight: one instruction of the eight-lane builds, which
/// alone use it.
__attribute__((target("avx"))) inline uint32_t LaneBits(const Masks8& masks) {
  return static_cast<uint32_t>(__builtin_ia32_movmskps256(reinterpret_cast<Lanes8>(masks)));
}

/// Per set of four lanes (bit k for lane k), how many (a count without the instruction, which the
/// build does not assume).
inline constexpr uint32_t kLaneCounts[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
/// Per set of four lanes, the lanes in order, packed to the front.
inline constexpr int32_t kPackedLanes[16][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0},
                                                {2, 0, 0, 0}, {0, 2, 0, 0}, {1, 2, 0, 0}, {0, 1, 2, 0},
                                                {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0},
                                                {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};

/// Four or eight floats from memory of any alignment, written out: eight lanes are never passed
/// by value.
template <typename L>
[[gnu::always_inline]] inline void LoadLanesInto(L& lanes, const float* from) {
  std::memcpy(&lanes, from, sizeof lanes);
}

/// Per set of eight lanes (bit k for lane k), the lanes in order packed to the front, and how many.
struct PackedEight {
  int32_t lanes[256][8];
  uint8_t counts[256];
};
constexpr PackedEight MakePackedEight() {
  PackedEight packed{};
  for (uint32_t set = 0; set < 256; ++set) {
    uint32_t count = 0;
    for (int32_t lane = 0; lane < 8; ++lane) {
      if (set & (1u << lane)) packed.lanes[set][count++] = lane;
    }
    packed.counts[set] = static_cast<uint8_t>(count);
  }
  return packed;
}
alignas(64) inline constexpr PackedEight kPackedEight = MakePackedEight();

/// Each lane's magnitude: the sign bit cleared, as fabs does.
inline Lanes AbsLanes(Lanes v) { return reinterpret_cast<Lanes>(reinterpret_cast<Masks>(v) & (Masks{} + 0x7FFFFFFF)); }

/// A vector's coordinates in the first three lanes, the last 0, and back.
[[gnu::always_inline]] inline Lanes LanesOf(const vector3& v) { return Lanes{v.x, v.y, v.z, 0.0f}; }
[[gnu::always_inline]] inline vector3 VectorOf(Lanes l) { return {l[0], l[1], l[2]}; }
