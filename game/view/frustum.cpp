/*
 * Culls points, spheres and boxes against planes whose normals point outwards. transform turns the
 * normals in place, so setPerspective must rebuild them before each new placement.
 */
#include "game/view/frustum.h"

#include <cmath>

void Frustum::setPerspective(float fovRadians, float aspect, float, float) {
  // Aspect scales the angle, not its tangent: 1 radian high at aspect 1.5 is 1.5 radians wide,
  // 0.75 to each side.
  const float h = fovRadians * aspect * 0.5f;
  const float v = fovRadians * 0.5f;
  const float ch = std::cos(h), sh = std::sin(h), cv = std::cos(v), sv = std::sin(v);
  m_planes[Top] = {{0.0f, cv, -sv}, 0.0f};
  m_planes[Left] = {{-ch, 0.0f, -sh}, 0.0f};
  m_planes[Bottom] = {{0.0f, -cv, -sv}, 0.0f};
  m_planes[Right] = {{ch, 0.0f, -sh}, 0.0f};
  m_planes[Eye] = {{0.0f, 0.0f, -1.0f}, 0.0f};
  m_apex = vector3::zero;
}

void Frustum::transform(const vector3& normal, const vector3& up, const vector3& right, const vector3& position) {
  for (Plane& plane : m_planes) {
    const vector3 n = plane.normal;
    plane.normal = right * n.x + up * n.y + normal * n.z;
    plane.d = dot(plane.normal, position);
  }
  m_apex = position;
}

bool Frustum::insideFrustum(const vector3& p) const {
  for (const Plane& plane : m_planes) {
    if (dot(plane.normal, p) - plane.d > 0.0f) return false;
  }
  return true;
}

bool Frustum::isSphereInside(const vector3& c, float r) const {
  for (const Plane& plane : m_planes) {
    if (dot(plane.normal, c) - plane.d > r) return false;
  }
  return true;
}

int Frustum::AABBIntersection(const vector3& boxMin, const vector3& boxMax) const {
  // A crossing cannot return at once, since a later plane may still put the whole box outside. For
  // normal (1, 0, 0) and d 5, x from 3 to 7 crosses, and x from 6 to 7 is outside.
  bool crossing = false;
  for (const Plane& plane : m_planes) {
    const vector3& n = plane.normal;
    const vector3 nearCorner{n.x >= 0.0f ? boxMin.x : boxMax.x, n.y >= 0.0f ? boxMin.y : boxMax.y,
                             n.z >= 0.0f ? boxMin.z : boxMax.z};
    const vector3 farCorner{n.x >= 0.0f ? boxMax.x : boxMin.x, n.y >= 0.0f ? boxMax.y : boxMin.y,
                            n.z >= 0.0f ? boxMax.z : boxMin.z};
    if (dot(n, nearCorner) > plane.d) return 0;
    if (dot(n, farCorner) >= plane.d) crossing = true;
  }
  return crossing ? 2 : 1;
}

Plane3& Plane3::operator*=(const matrix4& m) {
  const vector3 n = vector3{x, y, z} * static_cast<matrix3>(m);
  x = n.x;
  y = n.y;
  z = n.z;
  // Uses the turned normal: the plane x = 2 (d = -2) moved by (3, 0, 0) gets d = -5, so x = 5.
  d -= dot(n, m.GetRow(3));
  return *this;
}
