/*
 * Streams vectors and quaternions as bracketed component lists at the stream's current precision,
 * so two nearly equal values can print alike.
 */
#pragma once
// How the test framework prints the math types in failure messages.

#include <ostream>

#include "core/math/quat.h"
#include "core/math/vector.h"

inline void PrintTo(const vector2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
inline void PrintTo(const vector3& v, std::ostream* os) {
  *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline void PrintTo(const vector4& v, std::ostream* os) {
  *os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
// The scalar part w comes first here, whereas vector4 prints its w last.
inline void PrintTo(const quat& q, std::ostream* os) {
  *os << "(" << q.w << ", " << q.x << ", " << q.y << ", " << q.z << ")";
}
