#pragma once
// The perspective camera from which the game world is drawn and picked: a view matrix (world
// to eye), a projection, the eye position, field of view, aspect, clip distances, the part of
// the view the projection covers, and a five-plane frustum for culling.
//
// A camera does not decide where it looks: a subclass writes the view and orientation
// matrices (or uses the input matrix that cinematics supply). Matrices are stored as the
// back end loads them: translation in elements 12 to 14; the view matrix V carries a world
// point p to eye space as (p, 1)·V. Angles are in degrees unless a name says radians.
//
// Main thread only. Nothing here fails: degenerate settings leave the projection as it was.

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/view/frustum.h"

class Camera {
 public:
  /// 70° vertical field of view, aspect 1, near 3, far 900000, the whole view, identity view
  /// matrix; then update(), so the projection is already built.
  Camera();
  virtual ~Camera() = default;

  /// Store the value only; the projection follows at the next update().
  virtual void setVerticalFOV(float degrees) { m_fov = degrees; }
  virtual void setNearClip(float nearClip) { m_nearClip = nearClip; }
  virtual void setFarClip(float farClip) { m_farClip = farClip; }
  virtual void setAspectRatio(float aspect) { m_aspect = aspect; }
  virtual float getVerticalFOV() const { return m_fov; }
  /// Vertical field of view × aspect: a linear approximation, not the exact angle.
  virtual float getHorizontalFOV() const { return m_fov * m_aspect; }
  virtual float getAspectRatio() const { return m_aspect; }
  virtual float getNearClip() const { return m_nearClip; }
  virtual float getFarClip() const { return m_farClip; }
  /// The part of the full view the projection covers, as fractions (x0, x1, y0, y1);
  /// (0, 1, 0, 1) is the whole view.
  virtual void setWindow(vector4& window) { m_window = window; }
  virtual vector4& getWindow() { return m_window; }
  /// The eye in world coordinates as of the last update().
  virtual const vector3& getPosition() const { return m_position; }
  /// Columns 1, 0 and the negated column 2 of the view matrix: up, right and the viewing
  /// direction in world coordinates.
  virtual void getUpVector(vector3& out) const;
  virtual void getRightVector(vector3& out) const;
  virtual void getNormalVector(vector3& out) const;
  /// Rebuilds the projection from the settings and the eye position from the view matrix.
  virtual void update();

  /// Copies the view matrix supplied from outside; subclasses use it while the flag is set.
  void setInputMatrix(const matrix4& m) { m_inputMatrix = m; }
  void setUseInputMatrix(bool use) { m_useInputMatrix = use; }
  const matrix4& getInputMatrix() const { return m_inputMatrix; }
  bool getUseInputMatrix() const { return m_useInputMatrix; }

  const matrix4& getViewMatrix() const { return m_viewMatrix; }
  /// The rotation of the view without its translation (for what is drawn at infinity).
  const matrix4& getOrientationMatrix() const { return m_orientMatrix; }
  const matrix4& getProjectionMatrix() const { return m_projMatrix; }

  /// The frustum as last filled by createFrustum on it.
  const Frustum& getFrustum() const { return m_frustum; }
  /// Fills f from the field of view, aspect, up, right, viewing direction and position (all
  /// read through the virtual operations); returns f.
  Frustum& createFrustum(Frustum& f) const;

  /// The direction of the ray through (x, y), fractions of the view from its left and bottom
  /// edges (the window is not taken into account); unit length, (0, 0, 1) when it has none.
  void getMouseRay(float x, float y, vector3& dir) const;

 protected:
  matrix4 m_viewMatrix;
  matrix4 m_orientMatrix;
  matrix4 m_projMatrix;
  matrix4 m_inputMatrix;
  bool m_useInputMatrix = false;
  vector3 m_position;
  vector4 m_window{0.0f, 1.0f, 0.0f, 1.0f};
  float m_fov = 70.0f;
  float m_aspect = 1.0f;
  float m_nearClip = 3.0f;
  float m_farClip = 900000.0f;
  Frustum m_frustum;
};

/// m = the perspective projection of the sub-rectangle window (x0, x1, y0, y1) of the full
/// near-plane rectangle of a view fovDegrees high with aspect. Unchanged when a clip distance
/// is not above 0 or the window is empty in either direction.
void cameraGenPerspectiveWindow(matrix4& m, float fovDegrees, float aspect, float nearClip, float farClip,
                                vector4& window);
/// m = OpenGL's glFrustum matrix; unchanged when a clip distance is not above 0 or the
/// rectangle is empty (right = left or top = bottom).
void GenFrustum(matrix4& m, float left, float right, float bottom, float top, float nearClip, float farClip);
/// The projected area of a sphere of radius at p, in units where half the view's height is 1:
/// π·s² with s = radius / depth / tan(vfov / 2); a depth below the near clip counts as the near
/// clip (so a point behind the eye gives the area at the near clip).
float cameraCalculateArea(const Camera* camera, const vector3& p, float radius);
/// The fraction of the viewport's width that a length size facing the camera covers at the
/// world point p (or the eye-space point e).
float cameraScreenSpaceSizeFromWorldSpace(const Camera* camera, const vector3& p, float size);
float cameraScreenSpaceSizeFromCameraSpace(const Camera* camera, const vector4& e, float size);
