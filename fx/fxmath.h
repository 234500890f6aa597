#pragma once
// The effects' matrix and geometry functions, used to orient particles, rings and beams.
// Matrices are row-major with the rows x axis, y axis, z axis and translation; a matrix4's
// translation is in elements 12 to 14. The alignment functions normalise with the approximate
// reciprocal square root (ApproxRsqrt), not std::sqrt, so their frames are the effects' own and
// differ from exact ones in the last bits.
//
// These live in their own namespace: the render models' event sink has a MakeAlignZAxis of two
// arguments with another rule for a zero direction, and neither call may reach the other.
// Pure functions; any thread.

#include "core/math/matrix.h"
#include "core/math/vector.h"

namespace fxmath {

/// 1 / √s from the bit pattern 0x5F3759DF minus half of s's, refined by two Newton steps.
float ApproxRsqrt(float s);

vector3 GetXAxis(const matrix4& m);
vector3 GetYAxis(const matrix4& m);
vector3 GetZAxis(const matrix4& m);
vector3 GetXAxis(const matrix3& m);
vector3 GetZAxis(const matrix3& m);
vector3 GetTranslation(const matrix4& m);

/// Write the normalised vector into row 0, 1 or 2; a vector of length 0 writes (0, 0, 1).
void SetXAxis(matrix4& m, const vector3& v);
void SetYAxis(matrix4& m, const vector3& v);
void SetZAxis(matrix4& m, const vector3& v);
/// Row 3 := v, and row 3 += v.
void SetTranslation(matrix4& m, const vector3& v);
void AddTranslation(matrix4& m, const vector3& v);

/// m := T × m with T the translation by v: the translation applies in m's own frame.
void TranslateSelf(matrix4& m, const vector3& v);
/// m := R × m with R the rotation about x, y or z by angle radians, in m's own frame.
void Matrix4RotateX(matrix4& m, float angle);
void Matrix4RotateY(matrix4& m, float angle);
void Matrix4RotateZ(matrix4& m, float angle);
/// m := the rotation about y by angle radians, no translation.
void MakeRotateY(matrix4& m, float angle);

/// A right-handed orthonormal frame whose z axis is direction ((0, 0, 1) for the exact zero
/// vector), translated to position.
void MakeAlignZAxis(matrix4& m, const vector3& direction, const vector3& position);
/// A right-handed orthonormal frame whose y axis is direction ((0, 1, 0) for the exact zero
/// vector).
void MakeAlignYAxis(matrix3& m, const vector3& direction);

/// The squared distance from p to the segment from a to b; a segment of length 0 gives
/// |p − a|² without dividing.
float DistanceToLineSegmentSqr(const vector3& p, const vector3& a, const vector3& b);

/// The camera's world position under the model-view matrix m (row vectors): the point that m
/// takes to the origin, −(m's translation) rotated back by the transpose of m's rotation.
vector3 CameraPosition(const matrix4& m);

}  // namespace fxmath
