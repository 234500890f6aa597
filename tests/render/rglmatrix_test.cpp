/*
 * Checks the matrix builders against values worked out by hand, and the mode, viewport and clip
 * plane setters against the recorded calls. The builders write into a matrix passed by the caller,
 * whose elements lie in OpenGL's column order, with the translation in 12 to 14. The setters go
 * through rglState, whose mode decides what is sent.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "render/rglmatrix.h"
#include "render_fixture.h"

namespace {

using RenderMatrix = RenderTest;

// Elements checked against a double-precision reference, to single-precision rounding.
void expectMatrix(const matrix4& m, const double (&want)[16], double tolerance = 1e-6) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], want[i], tolerance) << "element " << i;
}

TEST_F(RenderMatrix, FrustumRefusesANonPositiveNearPlane) {
  matrix4 m = matrix4::ident;
  // The 7 is a marker: a refused frustum must leave the matrix as it was. With near 1 and far 100,
  // element 10 is -(100 + 1)/99 and element 14 is -2 * 100 * 1/99.
  m.m[3] = 7;
  rglGenFrustum(m, -1, 1, -1, 1, 0, 100);
  EXPECT_EQ(TakeError(), "genFrustum : invalid frustum");
  EXPECT_EQ(m.m[3], 7.0f);
  rglGenFrustum(m, -1, 1, -1, 1, 1, 100);
  const double want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -101.0 / 99, -1, 0, 0, -200.0 / 99, 0};
  expectMatrix(m, want);
}

TEST_F(RenderMatrix, PerspectiveIsTheFrustumOfItsHalfAngle) {
  matrix4 perspective, frustum;
  // Half of 90 degrees has tangent 1, so at near 1 the edges lie at -1 and 1.
  rglGenPerspective(perspective, 90, 1, 1, 100);
  rglGenFrustum(frustum, -1, 1, -1, 1, 1, 100);
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(perspective.m[i], frustum.m[i], 1e-6) << "element " << i;
  // The upper-left quarter of the window: left -1, right 0, bottom 0, top 1.
  matrix4 quarter;
  // Fractions of the full window: 0 maps to -1, 0.5 to 0 and 1 to 1. The width is then 1, which
  // gives 2 * 1/1 = 2 in element 0 and (0 - 1)/1 = -1 in element 8.
  vector4 window{0, 0.5f, 0.5f, 1};
  rglGenPerspectiveWindow(quarter, 90, 1, 1, 100, window);
  EXPECT_NEAR(quarter.m[0], 2.0, 1e-6);
  EXPECT_NEAR(quarter.m[8], -1.0, 1e-6);
  EXPECT_NEAR(quarter.m[9], 1.0, 1e-6);
}

TEST_F(RenderMatrix, RotationFollowsTheOpenGLRotation) {
  matrix4 m = matrix4::zero;
  // A zero axis has no direction, so the result is the identity whatever the angle. Below, an axis
  // of length 2 gives a pure rotation, so it is normalised first.
  rglGenRotation(m, vector3(0, 0, 0), 45);
  EXPECT_EQ(m, matrix4::ident);
  rglGenRotation(m, vector3(0, 0, 2), 90);
  const double want[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  expectMatrix(m, want);
}

TEST_F(RenderMatrix, OrthographicMatrix) {
  matrix4 m;
  rglGenOrthographic(m, 0, 800, 0, 600, -1, 1);
  const double want[16] = {2.0 / 800, 0, 0, 0, 0, 2.0 / 600, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
  expectMatrix(m, want);
}

TEST_F(RenderMatrix, TheTwoLookAtFormsBuildTheirOwnMatrices) {
  rglMultLookAt(vector3(0, 0, 5), vector3(0, 0, 0), vector3(0, 1, 0));
  std::vector<double> identity(16, 0.0);
  identity[0] = identity[5] = identity[10] = identity[15] = 1;
  EXPECT_EQ(rec.calls, (std::vector<GLCall>{Call("glMultMatrixf", identity),
                                           Call("glTranslatef", {0, 0, -5})}));
  matrix4 m;
  rglGenLookAt(m, vector3(0, 0, 5), vector3(0, 0, 0), vector3(0, 1, 0));
  // Unlike the multiplying form, this one negates x and z, a half turn about y, so the two can't
  // be swapped for each other.
  const double want[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, -5, 1};
  expectMatrix(m, want);
}

TEST_F(RenderMatrix, ModeIsCachedAndAnUnknownModeSelectsTheModelView) {
  rglState.matrixMode = modelviewMatrix;
  EXPECT_EQ(rglSetMatrixMode(modelviewMatrix), modelviewMatrix);
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ(rglSetMatrixMode(projectionMatrix), modelviewMatrix);
  // The unknown mode selects GL_MODELVIEW but is recorded as given, which is why rglGetMatrix
  // below reports it again.
  EXPECT_EQ(rglSetMatrixMode(MatrixMode(0x105)), projectionMatrix);
  EXPECT_EQ(TakeError(), "mapMatrixMode : unsupported mode");
  EXPECT_EQ(rec.calls, (std::vector<GLCall>{Call("glMatrixMode", {GL_PROJECTION}),
                                           Call("glMatrixMode", {GL_MODELVIEW})}));
  matrix4 m;
  rglGetMatrix(m);
  EXPECT_EQ(TakeError(), "mapMatrix : unsupported mode");
  EXPECT_EQ(rec.calls.back(), Call("glGetFloatv", {GL_MODELVIEW_MATRIX}));
}

TEST_F(RenderMatrix, ViewportIsAlwaysIssuedAndRecorded) {
  rglState.inList = true;
  rglSetViewport(1, 2, 3, 4);
  rglSetViewport(1, 2, 3, 4);
  EXPECT_EQ(rec.Count("glViewport"), 2);
  int x = 0, h = 0;
  rglGetViewport(&x, nullptr, nullptr, &h);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(h, 4);
  rglGetViewport(nullptr, nullptr, nullptr, nullptr);
  float plane[4] = {0, 1, 0, 2};
  rglClipPlane(ClipPlane(GL_CLIP_PLANE0), plane);
  // A null plane issues nothing, so the last call is still the one for plane 0.
  rglClipPlane(ClipPlane(GL_CLIP_PLANE1), nullptr);
  EXPECT_EQ(rec.calls.back(), Call("glClipPlane", {GL_CLIP_PLANE0, 0, 1, 0, 2}));
}

}  // namespace
