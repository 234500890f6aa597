/*
 * Derives what drawing, picking and culling need from the view matrix and the lens settings.
 * update turns them into the projection and the eye position, so both lag behind a setter until it
 * is called, while the axis getters read the view matrix directly. The free functions at the end
 * measure how large something appears.
 */
#include "game/view/camera.h"

#include <cmath>
#include <numbers>

#include "render/rglmatrix.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float radians(float degrees) { return degrees * kPi / 180.0f; }

}  // namespace

Camera::Camera() { Camera::update(); }

void Camera::getUpVector(vector3& out) const {
  const float* v = m_viewMatrix.m;
  out = {v[1], v[5], v[9]};
}

void Camera::getRightVector(vector3& out) const {
  const float* v = m_viewMatrix.m;
  out = {v[0], v[4], v[8]};
}

void Camera::getNormalVector(vector3& out) const {
  const float* v = m_viewMatrix.m;
  // The eye looks along its negative z axis, hence the signs.
  out = {-v[2], -v[6], -v[10]};
}

void Camera::update() {
  m_projMatrix = matrix4::ident;
  cameraGenPerspectiveWindow(m_projMatrix, m_fov, m_aspect, m_nearClip, m_farClip, m_window);
  matrix4 inverse = m_viewMatrix;
  inverse.Invert();
  // Row 3 of the inverse is where the eye-space origin lands in the world.
  m_position = inverse.GetRow(3);
}

Frustum& Camera::createFrustum(Frustum& f) const {
  f.setPerspective(radians(getVerticalFOV()), getAspectRatio(), getNearClip(), getFarClip());
  vector3 normal, up, right;
  getNormalVector(normal);
  getUpVector(up);
  getRightVector(right);
  f.transform(normal, up, right, getPosition());
  return f;
}

void Camera::getMouseRay(float x, float y, vector3& dir) const {
  vector3 up, right, normal;
  getUpVector(up);
  getRightVector(right);
  getNormalVector(normal);
  // The view is taken as 1 high, at the depth where that height fills the angle. At 90 degrees and
  // aspect 1, the middle of the right edge gives 0.5 right and 0.5 forward, a ray 45 degrees off
  // the axis.
  dir = up * (y - 0.5f) + right * ((x - 0.5f) * m_aspect) + normal * (0.5f / std::tan(radians(m_fov) * 0.5f));
  dir.Normalize();
}

void cameraGenPerspectiveWindow(matrix4& m, float fovDegrees, float aspect, float nearClip, float farClip,
                                vector4& window) {
  const float top = nearClip * std::tan(kPi * fovDegrees / 360.0f);
  const float right = top * aspect;
  // Window fractions map linearly onto the near rectangle: with right = 1, the range 0.5 to 1
  // becomes 0 to 1, the right half.
  GenFrustum(m, -right + 2.0f * right * window.x, -right + 2.0f * right * window.y, -top + 2.0f * top * window.z,
             -top + 2.0f * top * window.w, nearClip, farClip);
}

void GenFrustum(matrix4& m, float left, float right, float bottom, float top, float nearClip, float farClip) {
  // An empty rectangle would divide by zero; the camera keeps its last projection instead.
  if (nearClip <= 0.0f || farClip <= 0.0f || right == left || top == bottom) return;
  rglGenFrustum(m, left, right, bottom, top, nearClip, farClip);
}

float cameraCalculateArea(const Camera* camera, const vector3& p, float radius) {
  const float* v = camera->getViewMatrix().m;
  const float z = v[2] * p.x + v[6] * p.y + v[10] * p.z + v[14];
  float depth = -z;
  if (depth < camera->getNearClip()) depth = camera->getNearClip();
  const float s = radius / depth / std::tan(radians(camera->getVerticalFOV()) * 0.5f);
  return kPi * s * s;
}

float cameraScreenSpaceSizeFromCameraSpace(const Camera* camera, const vector4& e, float size) {
  const matrix4& projection = camera->getProjectionMatrix();
  const vector4 c = e * projection;
  // Clip space is 2 wide, hence the half: scale 1, size 10 and w 100 give 0.05, a twentieth of the
  // width.
  return projection.m[0] * size / c.w * 0.5f;
}

float cameraScreenSpaceSizeFromWorldSpace(const Camera* camera, const vector3& p, float size) {
  return cameraScreenSpaceSizeFromCameraSpace(camera, vector4{p.x, p.y, p.z, 1.0f} * camera->getViewMatrix(), size);
}
