// Frame control, read-back, attribute stacks and limit queries. None of these touches the
// render-state record.

#include "render/gldispatch.h"
#include "render/rgldevice.h"
#include "render/rglerror.h"
#include "render/rndtable.h"

namespace {

// False from rglEndFrame until the finished frame has been presented. It starts true, so the first
// rglBeginFrame presents nothing.
bool swappedLastFrame = true;

// Asks for the table at each call, so a test's replacement takes effect at once.
void swapBuffers() { rglDisplay().swapBuffers(); }

// Bit i of mask selects groups[i]: mask 5 picks groups 0 and 2. Bits from count upward are
// ignored. A mask equal to all gives allGroups, which may cover more than the table lists.
GLbitfield mapBits(unsigned int mask, const GLbitfield* groups, int count, unsigned int all,
                   GLbitfield allGroups) {
  if (mask == all) return allGroups;
  GLbitfield bits = 0;
  for (int i = 0; i < count; ++i)
    if (mask & (1u << i)) bits |= groups[i];
  return bits;
}

}  // namespace

/// Drains OpenGL's error queue; always 0.
int CheckForOpenGLErrors() {
  // Bounded, so a context that keeps answering errors cannot hold the frame.
  for (int i = 0; i < 64 && ogl::GetError() != GL_NO_ERROR; ++i) {
  }
  return 0;
}

// Presents the previous frame only if it was ended but not displayed, so no frame is presented
// twice.
void rglBeginFrame() {
  if (!swappedLastFrame) swapBuffers();
  swappedLastFrame = true;
}

void rglEndFrame() {
  ogl::Flush();
  swappedLastFrame = false;
}

// Also discards OpenGL's errors and the pending error text, so an error not read by now is lost.
void rglDisplayFrame() {
  swapBuffers();
  CheckForOpenGLErrors();
  std::string dropped;
  rglGetError(dropped);
  swappedLastFrame = true;
}

void rglGetPixels(int x, int y, int width, int height, PixelFormat format, int bits, void* out) {
  static const GLenum formats[] = {GL_COLOR_INDEX, GL_STENCIL_INDEX, GL_DEPTH_COMPONENT, GL_RED,
                                   GL_GREEN,       GL_BLUE,          GL_ALPHA,           GL_RGB,
                                   GL_RGBA,        GL_LUMINANCE,     GL_LUMINANCE_ALPHA};
  // The table is indexed from colourIndexPixels, so its order must follow the PixelFormat values.
  // A format outside it becomes 0, which OpenGL refuses.
  const GLenum glFormat =
      format >= colourIndexPixels && format <= luminanceAlphaPixels ? formats[format - colourIndexPixels] : 0;
  ogl::ReadPixels(x, y, width, height, glFormat, bits == 16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, out);
}

void rglPushAttrib(unsigned int mask) {
  // The position in this table is the bit number in the mask, so entries must not be reordered.
  static const GLbitfield groups[] = {
      GL_ACCUM_BUFFER_BIT, GL_COLOR_BUFFER_BIT, GL_CURRENT_BIT,         GL_DEPTH_BUFFER_BIT,
      GL_ENABLE_BIT,       GL_EVAL_BIT,         GL_FOG_BIT,             GL_HINT_BIT,
      GL_LIGHTING_BIT,     GL_LINE_BIT,         GL_LIST_BIT,            GL_PIXEL_MODE_BIT,
      GL_POINT_BIT,        GL_POLYGON_BIT,      GL_POLYGON_STIPPLE_BIT, GL_SCISSOR_BIT,
      GL_STENCIL_BUFFER_BIT, GL_TEXTURE_BIT,    GL_TRANSFORM_BIT,       GL_VIEWPORT_BIT};
  ogl::PushAttrib(mapBits(mask, groups, 20, 0xFFFFFFFFu, GL_ALL_ATTRIB_BITS));
}

void rglPopAttrib() { ogl::PopAttrib(); }

void rglPushClientAttrib(unsigned int mask) {
  static const GLbitfield groups[] = {GL_CLIENT_PIXEL_STORE_BIT, GL_CLIENT_VERTEX_ARRAY_BIT};
  ogl::PushClientAttrib(mapBits(mask, groups, 2, 0xFFFFFFFFu, GL_CLIENT_ALL_ATTRIB_BITS));
}

void rglPopClientAttrib() { ogl::PopClientAttrib(); }

void rglGetInteger(SystemSetting setting, int& out) {
  static const GLenum limits[] = {GL_MAX_TEXTURE_SIZE, GL_MAX_3D_TEXTURE_SIZE,
                                  GL_MAX_CUBE_MAP_TEXTURE_SIZE, GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT,
                                  GL_MAX_GENERAL_COMBINERS_NV};
  // A setting past the table becomes 0, not a read beyond its end.
  const GLenum name = setting <= maxGeneralCombiners ? limits[setting] : 0;
  ogl::GetIntegerv(name, &out);
}

void rglCheckDefaultState(char const*, DefaultOpenGLState) {}

/// There is no platform error code to report.
int rglGetLastWindowsError() { return 0; }
