#pragma once
// Where an object latches onto a target: its type's latch frame (from the model's joints
// "LatchOrientation" or "SalvageOrientation") laid onto a point of the target. Shared by the
// formations that latch onto their targets and by the resources that hold their collectors, so
// that a ship approaches turned as it is then held.

#include "core/math/matrix.h"
#include "core/math/vector.h"

class SobWithMeshStatic;

/// How an object of type latches onto a target at a point of the target's body space (point,
/// turned by orientation): turned so that its latch frame (the salvage frame when salvage) lies
/// along the point's, and placed so that the frame's joint, a place on the object's own model,
/// sits on the point lifted by lift along the point's up. Both results are in the target's body
/// space.
void LatchPlacement(const SobWithMeshStatic& type, const vector3& point, const matrix3& orientation, float lift,
                    bool salvage, vector3& position, matrix3& rotation);
