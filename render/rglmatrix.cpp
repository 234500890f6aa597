/*
 * Matrix operations come in two kinds here: one changes the current OpenGL stack, the other fills
 * a caller's matrix on the CPU in the same column-major layout, with the translation in elements
 * 12 to 14. The stack operations act on whichever stack rglSetMatrixMode selected last, so the
 * mode has to be set before them. Perspective forms turn a vertical field of view into near-plane
 * extents and hand these to a frustum. The viewport is written to the render-state record and sent
 * on, and is read back from the record alone.
 */
#include "render/rglmatrix.h"

#include <cmath>

#include "render/gldispatch.h"
#include "render/rglerror.h"
#include "render/rglstate.h"
#include "render/rndtable.h"

namespace {

// Angles turn into radians in single precision with the single-precision pi; the
// trigonometry itself is taken in double precision and rounded to single.
constexpr float kPi = 3.1415927f;

float radians(float degrees) { return degrees * kPi / 180.0f; }

// Half the angle in radians is fovY * pi / 360, so 90 degrees gives 0.785 and a tangent of 1.
// Multiplied by the near distance, it is half the height of the near plane.
float halfAngleTan(float fovY) {
  return static_cast<float>(std::tan(static_cast<double>(fovY * kPi / 360.0f)));
}

// The negated test also catches a NaN length. A zero vector becomes +Z, which avoids a division by
// zero when, say, eye and centre coincide.
vector3 normalise(vector3 v) {
  const float len = v.length();
  if (!(len > 0.0f)) return vector3(0.0f, 0.0f, 1.0f);
  return v * (1.0f / len);
}

// Rows a, b and c in elements (0, 4, 8), (1, 5, 9) and (2, 6, 10).
matrix4 columnsOf(const vector3& a, const vector3& b, const vector3& c) {
  matrix4 m = matrix4::ident;
  m.m[0] = a.x, m.m[4] = a.y, m.m[8] = a.z;
  m.m[1] = b.x, m.m[5] = b.y, m.m[9] = b.z;
  m.m[2] = c.x, m.m[6] = c.y, m.m[10] = c.z;
  return m;
}

struct ModeMapping {
  GLenum stack;
  GLenum readBack;
};

// Fills out even when it returns false, so callers can report the error and still go on with the
// model-view stack.
bool mapMode(unsigned int mode, ModeMapping& out) {
  switch (mode) {
    case modelviewMatrix: out = {GL_MODELVIEW, GL_MODELVIEW_MATRIX}; return true;
    case projectionMatrix: out = {GL_PROJECTION, GL_PROJECTION_MATRIX}; return true;
    case textureMatrix: out = {GL_TEXTURE, GL_TEXTURE_MATRIX}; return true;
    default: out = {GL_MODELVIEW, GL_MODELVIEW_MATRIX}; return false;
  }
}

}  // namespace

GLenum mapMatrixMode(unsigned int mode) {
  ModeMapping mapping;
  if (!mapMode(mode, mapping)) rglSetError("mapMatrixMode", "unsupported mode");
  return mapping.stack;
}

// Inside a list the mode is issued but not recorded, so rglGetMatrixMode and rglGetMatrix keep
// following the mode from before the list.
MatrixMode rglSetMatrixMode(MatrixMode mode) {
  if (!rglState.inList && mode == rglState.matrixMode) return mode;
  MatrixMode previous = rglState.matrixMode;
  if (!rglState.inList) rglState.matrixMode = mode;
  ogl::MatrixMode(mapMatrixMode(mode));
  return previous;
}

MatrixMode rglGetMatrixMode() { return rglState.matrixMode; }

void rglSetIdentity() { ogl::LoadIdentity(); }
void rglSetMatrix(const matrix4& m) { ogl::LoadMatrixf(m.m); }
void rglMultMatrix(const matrix4& m) { ogl::MultMatrixf(m.m); }
void rglPushMatrix() { ogl::PushMatrix(); }
void rglPopMatrix() { ogl::PopMatrix(); }

void rglGetMatrix(matrix4& out) {
  ModeMapping mapping;
  if (!mapMode(rglState.matrixMode, mapping)) rglSetError("mapMatrix", "unsupported mode");
  ogl::GetFloatv(mapping.readBack, out.m);
}

void rglMultTranslate(float x, float y, float z) { ogl::Translatef(x, y, z); }
void rglMultRotation(float angle, float x, float y, float z) { ogl::Rotatef(angle, x, y, z); }
void rglMultScale(float x, float y, float z) { ogl::Scalef(x, y, z); }

// With fovY 90, aspect 1.5 and near 1, h is 1 and w is 1.5, so the near plane runs from -1.5 to
// 1.5 across and -1 to 1 up.
void rglMultPerspective(float fovY, float aspect, float nearZ, float farZ) {
  const float h = nearZ * halfAngleTan(fovY);
  const float w = h * aspect;
  ogl::Frustum(-w, w, -h, h, nearZ, farZ);
}

void rglMultOrthographic(float l, float r, float b, float t, float n, float f) {
  ogl::Ortho(l, r, b, t, n, f);
}

void rglMultOrthographic2D(float l, float r, float b, float t) { ogl::Ortho(l, r, b, t, -1.0, 1.0); }

// The up vector need not be perpendicular to the view: v is rebuilt from s and f. With eye (0, 0,
// 5), centre at the origin and up +Y, s is +X, v is +Y and -f is +Z, so the rotation is the
// identity and the origin lands at z = -5.
void rglMultLookAt(const vector3& eye, const vector3& centre, const vector3& up) {
  const vector3 f = normalise(centre - eye);
  const vector3 u = normalise(up);
  const vector3 s = normalise(cross(f, u));
  const vector3 v = normalise(cross(s, f));
  const matrix4 m = columnsOf(s, v, -f);
  ogl::MultMatrixf(m.m);
  // Issued after the rotation, so it applies to points first: they are moved relative to the eye
  // and then turned.
  ogl::Translatef(-eye.x, -eye.y, -eye.z);
}

void rglGenIdentity(matrix4& out) { out = matrix4::ident; }

// Rotation about any axis by an angle in degrees; the axis is scaled to unit length, and a zero
// axis gives the identity. For 90 degrees about +Z, c is about 0 and s is 1, so elements 1 and 4
// become 1 and -1 and +X turns to +Y.
void rglGenRotation(matrix4& out, const vector3& axis, float angle) {
  const float len = axis.length();
  if (len == 0.0f) {
    out = matrix4::ident;
    return;
  }
  const float x = axis.x / len, y = axis.y / len, z = axis.z / len;
  const double rad = radians(angle);
  const float c = static_cast<float>(std::cos(rad));
  const float s = static_cast<float>(std::sin(rad));
  const float t = 1.0f - c;
  out = matrix4::zero;
  out.m[0] = c + t * x * x;
  out.m[1] = t * x * y + z * s;
  out.m[2] = t * x * z - y * s;
  out.m[4] = t * x * y - z * s;
  out.m[5] = c + t * y * y;
  out.m[6] = t * y * z + x * s;
  out.m[8] = t * x * z + y * s;
  out.m[9] = t * y * z - x * s;
  out.m[10] = c + t * z * z;
  out.m[15] = 1.0f;
}

void rglGenFrustum(matrix4& out, float l, float r, float b, float t, float n, float f) {
  if (n <= 0.0f || f <= 0.0f) {
    rglSetError("genFrustum", "invalid frustum");
    return;
  }
  // The sides of each pair must differ, since their differences are divisors. With n 1 and f 3,
  // elements 10 and 14 are -2 and -3: z = -1 gives -1 / 1 = -1 and z = -3 gives 3 / 3 = 1, the
  // ends of the depth range.
  out = matrix4::zero;
  out.m[0] = 2.0f * n / (r - l);
  out.m[5] = 2.0f * n / (t - b);
  out.m[8] = (r + l) / (r - l);
  out.m[9] = (t + b) / (t - b);
  out.m[10] = -(f + n) / (f - n);
  out.m[11] = -1.0f;
  out.m[14] = -2.0f * f * n / (f - n);
}

void rglGenPerspective(matrix4& out, float fovY, float aspect, float nearZ, float farZ) {
  const float h = nearZ * halfAngleTan(fovY);
  const float w = h * aspect;
  rglGenFrustum(out, -w, w, -h, h, nearZ, farZ);
}

// The window holds left, right, bottom and top as fractions of the full view. (0, 1, 0, 1) is the
// whole of it; with w 1.5, an x of 0.5 and y of 1 give 0 to 1.5, the right half.
void rglGenPerspectiveWindow(matrix4& out, float fovY, float aspect, float nearZ, float farZ,
                             vector4& window) {
  const float h = nearZ * halfAngleTan(fovY);
  const float w = h * aspect;
  rglGenFrustum(out, -w + 2.0f * w * window.x, -w + 2.0f * w * window.y,
                -h + 2.0f * h * window.z, -h + 2.0f * h * window.w, nearZ, farZ);
}

void rglGenOrthographic(matrix4& out, float l, float r, float b, float t, float n, float f) {
  out = matrix4::zero;
  out.m[0] = 2.0f / (r - l);
  out.m[5] = 2.0f / (t - b);
  out.m[10] = -2.0f / (f - n);
  out.m[12] = -(r + l) / (r - l);
  out.m[13] = -(t + b) / (t - b);
  out.m[14] = -(f + n) / (f - n);
  out.m[15] = 1.0f;
}

void rglGenLookAt(matrix4& out, const vector3& eye, const vector3& centre, const vector3& up) {
  // Not the same matrix as the multiplying form; both are used as they are.
  const vector3 f = normalise(centre - eye);
  // The cross products run in the opposite order to rglMultLookAt and f is not negated, so the
  // view direction is the positive third axis here.
  const vector3 s = normalise(cross(up, f));
  const vector3 v = normalise(cross(f, s));
  out = columnsOf(s, v, f);
  out.Invert();
  matrix4 t = matrix4::ident;
  t.m[12] = -eye.x;
  t.m[13] = -eye.y;
  t.m[14] = -eye.z;
  out = t * out;
}

void rglSetViewport(int x, int y, int width, int height) {
  rglState.viewX = x;
  rglState.viewY = y;
  rglState.viewWidth = width;
  rglState.viewHeight = height;
  ogl::Viewport(x, y, width, height);
}

// Any pointer may be null when that value is not wanted.
void rglGetViewport(int* x, int* y, int* width, int* height) {
  if (x) *x = rglState.viewX;
  if (y) *y = rglState.viewY;
  if (width) *width = rglState.viewWidth;
  if (height) *height = rglState.viewHeight;
}

void rglScissor(int x, int y, unsigned int width, unsigned int height) {
  ogl::Scissor(x, y, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
}

// OpenGL takes the plane in doubles and transforms it by the model-view matrix in force at this
// call.
void rglClipPlane(ClipPlane plane, float* equation) {
  if (equation == nullptr) return;
  const GLdouble widened[4] = {equation[0], equation[1], equation[2], equation[3]};
  ogl::ClipPlane(plane, widened);
}
