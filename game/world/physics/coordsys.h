#pragma once
// Orientation frames from a direction of travel: row 0 right, row 1 up, row 2 forward, the
// convention of every orientation in the simulation.

#include "core/math/matrix.h"
#include "core/math/vector.h"

/// A frame whose forward axis is the unit heading (0, 0, 1 for a zero heading) and whose up
/// axis leans towards world +Y as far as the heading allows. A heading exactly along ±Y takes
/// a reference up tilted towards +Z, so the frame stays orthonormal.
void physCreateCoordSysFromHeading(matrix3& out, const vector3& heading);
/// Rows up and heading copied unchanged, right = up × heading normalised ((0, 0, 1) when
/// they are parallel).
void physCreateCoordSysFromHeadingAndUp(matrix3& out, const vector3& heading, const vector3& up);
