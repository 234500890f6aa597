#pragma once
// Matrices, viewport and projection. Only the matrix mode and the viewport are recorded;
// matrices live in OpenGL. The rglGen operations fill a matrix on the CPU and touch no state.

#include <GL/gl.h>

#include "core/math/matrix.h"

/// Fills out with the OpenGL frustum matrix; near or far not above 0 reports ("genFrustum",
/// "invalid frustum") and leaves out as it was.
void rglGenFrustum(matrix4& out, float left, float right, float bottom, float top, float nearZ,
                   float farZ);

/// The OpenGL stack of a MatrixMode; another value reports ("mapMatrixMode", "unsupported
/// mode") and gives the model-view stack.
GLenum mapMatrixMode(unsigned int mode);
