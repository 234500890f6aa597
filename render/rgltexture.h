#pragma once
// Texture units, sampling and environment: the four recorded units, texture names with a
// record of each one's sampling parameters, filters, wrap, anisotropy, level-of-detail bias,
// coordinate generation and the environment and combine settings.
//
// Sampling calls act on the texture bound on the active unit and only on names generated
// here; unit indices of 4 and above are refused by every operation (the record holds four).

#include <GL/gl.h>

#include "render/rgltypes.h"

/// Resets the unit records and forgets every texture name (at each attachment).
void rglStartupTexture();
/// Selects the client-active unit (no range test).
void rglSetClientTextureUnit(int unit);
/// The OpenGL environment mode of a TextureMode; add and combine fall back to modulate
/// without their features; another value reports ("mapTextureMode", "unsupported mode").
GLenum mapTextureMode(unsigned int mode);
/// The OpenGL wrap mode of a TextureWrap; clamp-to-edge falls back to clamp without its
/// feature; any other value repeats.
GLenum mapWrapToGL(unsigned int wrap);
