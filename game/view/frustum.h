#pragma once
// The view volume used for culling: five planes, no far plane. A point p is inside a plane
// when n·p ≤ d. The planes are built in the camera's own frame by setPerspective and then
// placed in the world by transform; Camera::createFrustum does both.
//
// Plain values, no state beyond the planes; any thread that owns the value.

#include "core/math/matrix.h"
#include "core/math/vector.h"

class Frustum {
 public:
  /// The plane order: four sides, then the plane through the eye facing backwards.
  enum PlaneIndex { Top = 0, Left = 1, Bottom = 2, Right = 3, Eye = 4, PlaneCount = 5 };

  struct Plane {
    vector3 normal;  // unit length
    float d = 0.0f;  // n·p = d on the plane
  };

  /// Side planes of a view fovRadians high and fovRadians × aspect wide, in the camera's frame
  /// (x right, y up, z along the view), all through the origin. The clip distances are not
  /// used: the near clip does not move the eye plane and there is no far plane.
  void setPerspective(float fovRadians, float aspect, float nearClip, float farClip);
  /// Turns each camera-frame normal (a, b, c) into a·right + b·up + c·normal and puts every
  /// plane through position, which becomes the apex.
  void transform(const vector3& normal, const vector3& up, const vector3& right, const vector3& position);

  /// False as soon as one plane has n·p − d > 0.
  bool insideFrustum(const vector3& p) const;
  /// False as soon as one plane has n·c − d > r: true means inside or crossing.
  bool isSphereInside(const vector3& c, float r) const;
  /// 0 outside, 1 entirely inside, 2 crossing a plane (a far corner exactly on a plane
  /// counts as crossing).
  int AABBIntersection(const vector3& boxMin, const vector3& boxMax) const;

  const Plane& plane(int index) const { return m_planes[index]; }
  const vector3& apex() const { return m_apex; }

 private:
  vector3 m_apex;
  Plane m_planes[PlaneCount];
};

/// A plane as normal and offset with n·p + d = 0.
struct Plane3 {
  float x = 0.0f, y = 0.0f, z = 0.0f, d = 0.0f;

  /// Carries the plane with the points it holds, p' = p·R + t (R the upper 3×3 block of m, t
  /// its translation row): the normal turns by R and d moves by −n'·t.
  Plane3& operator*=(const matrix4& m);
};
