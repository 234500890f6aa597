#pragma once
// Immediate-mode debug shapes drawn into the 3-D scene in world coordinates under the current
// transformation: coloured axes, lines, wire spheres of three circles, solid spheres, boxes,
// and translucent boxes and spheres with a wire outline. On top of them, the level's map
// volumes (while the scene's volume switch is on) and a selected ship's subsystem axes (while
// the ship-debug switch is on). Every shape that changes render state puts it back as it found
// it. Callable between the start and end of the 3-D frame; main thread only; no failure cases.

#include "core/math/vector.h"

class SubSystem;

/// Lines of length from position along +x (red), +y (green) and +z (blue).
void renderAxis(vector3 position, float length);
/// One line from a to b in colour.
void renderLine(const vector3& a, const vector3& b, const vector4& colour);
/// Three circles of radius around centre, in the x-z, y-z and x-y planes, 32 points each.
void renderLineSphere(const vector3& centre, float radius, const vector4& colour);
/// A solid sphere in the current vertex colour: slices and stacks above 31 count as 31; fewer
/// than 2 slices, fewer than 1 stack or a negative radius draw nothing.
void glSphere(float radius, int slices, int stacks, vector3 centre);
/// The six faces of the axis-aligned box between the corners, in the current vertex colour.
void renderBox(const vector3& a, const vector3& b);
/// The box filled at alpha 0.1 and outlined at alpha 0.7 in colour (whose own alpha is unused).
void renderNiceAABB(const vector3& a, const vector3& b, const vector4& colour);
/// A sphere filled at alpha 0.23 and outlined at alpha 0.7 in colour (own alpha unused).
void renderNiceSphere(const vector3& centre, float radius, const vector4& colour);
/// Every awake map volume of the world: points as axes, spheres and boxes as translucent shapes.
void renderLevelVolumes();
/// The subsystem's local axes (its frame set up by the caller) while its ship is selected by
/// the local player and the scene's ship-debug switch is on.
void renderSubSystemDebug(const SubSystem& subsystem);
/// Registers the script global "obbViewLevel"; true.
bool gameRenderDebugRegisterTweaks();
/// The value of "obbViewLevel" (-2 at start; nothing reads it).
unsigned int& obbViewLevel();
