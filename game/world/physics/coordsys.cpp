#include "game/world/physics/coordsys.h"

void physCreateCoordSysFromHeading(matrix3& out, const vector3& heading) {
  // Normalize falls back to (0, 0, 1) for a zero vector.
  const vector3 forward = vector3(heading).Normalize();
  vector3 refUp{0.0f, 1.0f, 0.0f};
  // Along +Y or -Y the cross products with +Y would vanish: a reference tilted about 6.8
  // degrees towards +Z keeps them apart in both directions.
  if (forward == vector3(0.0f, 1.0f, 0.0f) || forward == vector3(0.0f, -1.0f, 0.0f)) {
    refUp = {0.0f, 0.99287683f, 0.11914522f};
  }
  vector3 right = cross(refUp, forward);
  vector3 up = cross(forward, right);
  right.Normalize();
  up.Normalize();
  out.PutVector3InRow(1, up);
  out.PutVector3InRow(2, forward);
  out.PutVector3InRow(0, right);
}

void physCreateCoordSysFromHeadingAndUp(matrix3& out, const vector3& heading, const vector3& up) {
  const vector3 right = cross(up, heading).Normalize();
  out.PutVector3InRow(1, up);
  out.PutVector3InRow(2, heading);
  out.PutVector3InRow(0, right);
}
