#pragma once
// Scalar helpers of the math value types.

/// The arc cosine (radians) of x after clamping x to [-1, 1]; never leaves acos's domain.
float safeACos(float x);

/// An approximation of 1/sqrt(x) from a bit-level first guess and two Newton steps
/// (relative error below 5e-6 for positive normal x); meaningless for x <= 0.
float fastInvSqrt(float x);

/// Whether each of the count values is a finite number (neither NaN nor infinite); true when
/// count is 0. Readers check numbers from files with it before anything is made of them.
bool allFinite(const float* values, unsigned count);

/// lo when v < lo, else hi when v > hi, else v (so with lo > hi only v < lo yields lo).
template <typename T>
constexpr const T& clamp(const T& v, const T& lo, const T& hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}
