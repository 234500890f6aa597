// Pixel buffers: hidden windows of the display with contexts of their own that share texture
// objects with the game's. Drawing into one means making its context current, drawing and
// switching back, which copies the back buffer into the buffer's textures (the card never
// renders into textures directly). The one render-state record of the back end is re-sent to
// the context that becomes current at each switch. Main thread only.

#include <GL/gl.h>
#include <GL/glext.h>

#include "core/debug.h"
#include "base/cmdline.h"
#include "render/gldispatch.h"
#include "render/rglcaps.h"
#include "render/rgldevice.h"
#include "render/rglstate.h"
#include "render/rndtable.h"

namespace {

// Wider buffers are cut to this side (both ways; a tall narrow buffer keeps its height).
constexpr unsigned int kMaxPbufferWidth = 512;

bool reapplies() { return !CmdLine::Exist("noStateReapply"); }

PBufferSurface surfaceOf(const PBuffer& buffer) {
  PBufferSurface s;
  s.window = buffer.window;
  s.context = buffer.context;
  return s;
}

void makeColourTexture(PBuffer& buffer) {
  rglGenTextures(1, &buffer.colourTexture);
  rglSetTextureTarget(texture2DTarget);
  rglBindTexture(buffer.colourTexture);
  const bool mipmaps = !CmdLine::Exist("noMipMap") && rglCan[eCanMipmapAutoGen];
  if (mipmaps) {
    ogl::TexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    ogl::Hint(GL_GENERATE_MIPMAP_HINT, GL_FASTEST);
  }
  rglSetTextureFilter(mipmaps ? linearMipLinearFilter : linearFilter, linearFilter);
  rglSetTextureWrap(clampToEdgeWrap, clampToEdgeWrap, clampToEdgeWrap);
  ogl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, buffer.width, buffer.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

void makeDepthTexture(PBuffer& buffer) {
  rglGenTextures(1, &buffer.depthTexture);
  rglSetTextureTarget(texture2DTarget);
  rglBindTexture(buffer.depthTexture);
  rglSetTextureFilter(linearFilter, linearFilter);
  rglSetTextureWrap(clampToEdgeWrap, clampToEdgeWrap, clampToEdgeWrap);
  ogl::TexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
  ogl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
  ogl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  ogl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, buffer.width, buffer.height, 0, GL_DEPTH_COMPONENT,
                  GL_UNSIGNED_SHORT, nullptr);
}

}  // namespace

PBuffer* rglCreatePbuffer(unsigned int width, unsigned int height, PBufferTexture textures, unsigned int depthBits,
                          unsigned int stencilBits) {
  if (!rglCan[eCanPbuffer]) return nullptr;
  const DisplayForTests& display = rglDisplay();
  if (width > kMaxPbufferWidth) width = height = kMaxPbufferWidth;
  PBufferSurface surface;
  if (!display.createSurface(static_cast<int>(width), static_cast<int>(height), depthBits, stencilBits,
                           textures == ePBufferColour, surface))
    return nullptr;
  auto* buffer = new PBuffer;
  buffer->width = static_cast<int>(width);
  buffer->height = static_cast<int>(height);
  buffer->context = surface.context;
  buffer->window = surface.window;
  buffer->depthBits = depthBits;
  buffer->stencilBits = stencilBits;
  if (textures & ePBufferColour) makeColourTexture(*buffer);
  if (textures & ePBufferDepth) makeDepthTexture(*buffer);
  return buffer;
}

void rglDestroyPbuffer(PBuffer* buffer) {
  if (buffer == nullptr) return;
  const DisplayForTests& display = rglDisplay();
  if (buffer->colourTexture != 0) rglDelTextures(1, &buffer->colourTexture);
  if (buffer->depthTexture != 0) rglDelTextures(1, &buffer->depthTexture);
  buffer->colourTexture = buffer->depthTexture = 0;
  // Destroying leaves no context current; the one that was current (unless it was this
  // buffer's) is made current again, so drawing after a buffer is gone still reaches a window.
  const PBufferSurface current = display.currentSurface();
  display.destroySurface(surfaceOf(*buffer));
  if (current.context != nullptr && current.context != buffer->context) display.makeCurrent(current);
  delete buffer;
}

bool rglApplyContext(PBuffer** slot) {
  if (!rglCan[eCanPbuffer] || slot == nullptr || *slot == nullptr) return false;
  PBuffer& buffer = **slot;
  const DisplayForTests& display = rglDisplay();
  ogl::Flush();
  const PBufferSurface previous = display.currentSurface();
  buffer.previousWindow = previous.window;
  buffer.previousContext = previous.context;
  if (!display.makeCurrent(surfaceOf(buffer))) return false;
  if (reapplies()) {
    rglReapplyState();
    rglSetViewport(0, 0, buffer.width, buffer.height);
  }
  ogl::ReadBuffer(GL_BACK);
  ogl::DrawBuffer(GL_BACK);
  return true;
}

bool rglUnapplyContext(PBuffer* buffer) {
  if (!rglCan[eCanPbuffer] || buffer == nullptr) return false;
  const DisplayForTests& display = rglDisplay();
  ogl::Flush();
  if (reapplies()) {
    if (!rglCan[eCanRenderToTexture] && buffer->colourTexture != 0) {
      rglSetTextureTarget(texture2DTarget);
      rglBindTexture(buffer->colourTexture);
      rglCopyTextureData(rgba32, 0, buffer->width, buffer->height);
    }
    if (!rglCan[eCanRenderToDepthTexture] && buffer->depthTexture != 0) {
      rglSetTextureTarget(texture2DTarget);
      rglBindTexture(buffer->depthTexture);
      rglCopyTextureData(depth16, 0, buffer->width, buffer->height);
    }
    display.swapSurface(surfaceOf(*buffer));
  }
  PBufferSurface previous;
  previous.window = buffer->previousWindow;
  previous.context = buffer->previousContext;
  if (!display.makeCurrent(previous)) return false;
  if (reapplies()) rglReapplyState();
  return true;
}

bool rglBindAsTexture(PBuffer& buffer, PBufferTexture which, bool plainDepth) {
  if (!rglCan[eCanPbuffer]) return false;
  switch (which) {
    case ePBufferColour:
      rglSetTextureTarget(texture2DTarget);
      // Unbound first so the bind reaches OpenGL even when the record already holds it.
      rglBindTexture(0);
      rglBindTexture(buffer.colourTexture);
      return rglCan[eCanRenderToTexture];
    case ePBufferDepth:
      rglSetTextureTarget(texture2DTarget);
      rglBindTexture(buffer.depthTexture);
      // The comparison is read with plain filtering: a depth image sampled anisotropically at
      // projected coordinates costs the software renderer seconds a draw.
      rglSetTextureFilter(linearFilter, linearFilter);
      rglSetTextureAnisotropy(0);
      ogl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE,
                         plainDepth ? GL_NONE : GL_COMPARE_R_TO_TEXTURE);
      return rglCan[eCanRenderToDepthTexture];
    default: dbFatalf("unknown pbuffer buffer"); return false;
  }
}

void rglUnbindAsTexture(PBuffer&, PBufferTexture) {}
