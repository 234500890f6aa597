#pragma once
// The Hamilton product of rotation quaternions, kept apart from quat.h so that only the code
// that composes rotations step by step depends on it.

#include "core/math/quat.h"

/// a ⊗ b: the rotation b followed by a.
constexpr quat quatMultiply(const quat& a, const quat& b) {
  return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}
