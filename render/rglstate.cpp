/*
 * Changes fixed-function OpenGL state through setters that keep a copy in rglState, and answers
 * the getters from that copy; only the polygon offset is read back from OpenGL. Single values go
 * through rglCached, while settings that OpenGL takes in groups, such as blend factors, stencil
 * and fog, apply the same rule by hand. The mappers turn enumeration values into OpenGL constants
 * on the way to a call. State changed behind the record can make a later setter skip a call that
 * is needed, so other code has to update rglState along with OpenGL.
 */
#include "render/rglstate.h"

#include "render/gldispatch.h"
#include "render/rglerror.h"

glState rglState;

GLenum mapBlend(unsigned int factor) {
  switch (factor) {
    case zeroBlend: return GL_ZERO;
    case oneBlend: return GL_ONE;
    case destcolourBlend: return GL_DST_COLOR;
    case invdestcolourBlend: return GL_ONE_MINUS_DST_COLOR;
    case srcalphaBlend: return GL_SRC_ALPHA;
    case invsrcalphaBlend: return GL_ONE_MINUS_SRC_ALPHA;
    case destalphaBlend: return GL_DST_ALPHA;
    case invdestalphaBlend: return GL_ONE_MINUS_DST_ALPHA;
    case srccolourBlend: return GL_SRC_COLOR;
    case invsrccolourBlend: return GL_ONE_MINUS_SRC_COLOR;
    // noneBlend gives the same factor as zeroBlend, without the error text that an unknown value
    // sets.
    case noneBlend: return GL_ZERO;
    default: rglSetError("mapBlend", "unsupported blend"); return GL_ZERO;
  }
}

GLenum mapFunc(unsigned int func) {
  // The comparison values are the OpenGL constants themselves.
  if (func >= neverFunc && func <= alwaysFunc) return func;
  // Zero is not an OpenGL comparison constant, so a caller can recognise the failure, as
  // rglSetDepthFunc does.
  rglSetError("mapFunc", "unsupported func");
  return 0;
}

GLenum mapOp(unsigned int op) {
  switch (op) {
    case keepOp: return GL_KEEP;
    case zeroOp: return GL_ZERO;
    case replaceOp: return GL_REPLACE;
    case incrementOp: return GL_INCR;
    case decrementOp: return GL_DECR;
    case invertOp: return GL_INVERT;
    default: rglSetError("mapOp", "unsupported op"); return GL_KEEP;
  }
}

GLenum mapCullMode(unsigned int mode) {
  switch (mode) {
    case frontCull: return GL_FRONT;
    case backCull: return GL_BACK;
    case frontandbackCull: return GL_FRONT_AND_BACK;
    default: rglSetError("mapCullMode", "unsupported cull mode"); return GL_BACK;
  }
}

GLenum mapPolygonMode(unsigned int mode) { return mode == lineFill ? GL_LINE : GL_FILL; }

void rglSetClearColour(const vector4& colour) {
  rglCached(rglState.clearColour, colour,
         [&] { ogl::ClearColor(colour.x, colour.y, colour.z, colour.w); });
}
vector4 rglGetClearColour() { return rglState.clearColour; }

void rglSetClearDepth(float depth) {
  // The record holds a double, as glClearDepth takes one, and the cast lets rglCached deduce a
  // single type T from field and value. Widening a float is exact, so setting the same depth twice
  // compares equal.
  rglCached(rglState.clearDepth, static_cast<double>(depth), [&] { ogl::ClearDepth(depth); });
}
float rglGetClearDepth() { return static_cast<float>(rglState.clearDepth); }

void rglSetClearStencil(unsigned int value) {
  rglCached(rglState.clearStencil, uint32_t{value},
         [&] { ogl::ClearStencil(static_cast<GLint>(value)); });
}
unsigned int rglGetClearStencil() { return rglState.clearStencil; }

void rglClearBuffers(unsigned int flags) {
  // Flags of 3, for example, clear colour and depth. glClear obeys the write masks, so with depth
  // writing off, flag 2 leaves the depth buffer as it was.
  GLbitfield mask = 0;
  if (flags & 1) mask |= GL_COLOR_BUFFER_BIT;
  if (flags & 2) mask |= GL_DEPTH_BUFFER_BIT;
  if (flags & 4) mask |= GL_STENCIL_BUFFER_BIT;
  if (flags & 8) mask |= GL_ACCUM_BUFFER_BIT;
  ogl::Clear(mask);
}

void rglSetVertexColour(const vector4& colour) {
  rglState.vertexColour = colour;
  // Not compared with the record first: drawing with a colour array can change OpenGL's current
  // colour, so an equal recorded value would not prove the call unnecessary. glFloats needs a
  // vector that is not const, which the recorded copy provides.
  ogl::Color4fv(glFloats(rglState.vertexColour));
}
vector4 rglGetVertexColour() { return rglState.vertexColour; }

void rglSetDepthWrite(bool on) {
  rglCached(rglState.depthWrite, on, [&] { ogl::DepthMask(on ? GL_TRUE : GL_FALSE); });
}
bool rglGetDepthWrite() { return rglState.depthWrite; }

void rglSetColourWrite(bool r, bool g, bool b, bool a) {
  bool* mask = rglState.colourWrite;
  mask[0] = r;
  mask[1] = g;
  mask[2] = b;
  mask[3] = a;
  ogl::ColorMask(r, g, b, a);
}
bool rglGetColourWrite(int channel) {
  if (channel < 0 || channel > 3) return false;
  return rglState.colourWrite[channel];
}

void rglSetDepthFunc(ComparisonFunc func) {
  rglCached(rglState.depthFunc, func, [&] {
    // The value is recorded before this runs, so outside a list an unknown function is reported
    // once; repeating it is skipped, and OpenGL keeps its previous function.
    GLenum mapped = mapFunc(func);
    if (mapped != 0) ogl::DepthFunc(mapped);
  });
}
ComparisonFunc rglGetDepthFunc() { return rglState.depthFunc; }

namespace {
// Both factors go to OpenGL together; inside a list the new one meets the recorded other.
void setBlend(BlendFunc& field, unsigned int factor, bool source) {
  auto value = static_cast<BlendFunc>(factor);
  if (!rglState.inList) {
    if (field == value) return;
    field = value;
  }
  // With srcalphaBlend and invsrcalphaBlend recorded, setting the source to oneBlend sends GL_ONE
  // with GL_ONE_MINUS_SRC_ALPHA.
  unsigned int src = source ? factor : rglState.srcBlend;
  unsigned int dst = source ? rglState.destBlend : factor;
  ogl::BlendFunc(mapBlend(src), mapBlend(dst));
}
}  // namespace

void rglSetSrcBlend(unsigned int factor) { setBlend(rglState.srcBlend, factor, true); }
unsigned int rglGetSrcBlend() { return rglState.srcBlend; }
void rglSetDestBlend(unsigned int factor) { setBlend(rglState.destBlend, factor, false); }
unsigned int rglGetDestBlend() { return rglState.destBlend; }

void rglSetAlphaFunc(ComparisonFunc func) {
  rglCached(rglState.alphaFunc, func,
         [&] { ogl::AlphaFunc(mapFunc(func), rglState.alphaRef); });
}
ComparisonFunc rglGetAlphaFunc() { return rglState.alphaFunc; }

void rglSetAlphaRef(float ref) {
  // The recorded function is already an OpenGL constant.
  rglCached(rglState.alphaRef, ref, [&] { ogl::AlphaFunc(rglState.alphaFunc, ref); });
}
float rglGetAlphaRef() { return rglState.alphaRef; }

void rglSetPolyFill(unsigned int mode) {
  rglCached(rglState.polyFill, static_cast<PolyfillMode>(mode),
         [&] { ogl::PolygonMode(GL_FRONT_AND_BACK, mapPolygonMode(mode)); });
}
unsigned int rglGetPolyFill() { return rglState.polyFill; }

void rglSetCullMode(unsigned int mode) {
  rglCached(rglState.cullMode, static_cast<CullMode>(mode),
         [&] { ogl::CullFace(mapCullMode(mode)); });
}
unsigned int rglGetCullMode() { return rglState.cullMode; }

void rglSetLineWidth(float width) {
  rglCached(rglState.lineWidth, width, [&] { ogl::LineWidth(width); });
}
float rglGetLineWidth() { return rglState.lineWidth; }

void rglSetPointSize(float size) {
  rglCached(rglState.pointSize, size, [&] { ogl::PointSize(size); });
}
float rglGetPointSize() { return rglState.pointSize; }

void rglSetPolygonOffset(float factor, float units) { ogl::PolygonOffset(factor, units); }

void rglGetPolygonOffset(float* factor, float* units) {
  if (factor != nullptr) ogl::GetFloatv(GL_POLYGON_OFFSET_FACTOR, factor);
  if (units != nullptr) ogl::GetFloatv(GL_POLYGON_OFFSET_UNITS, units);
}

void rglSetStencilMask(unsigned int mask) {
  rglCached(rglState.stencilGlobalMask, uint32_t{mask}, [&] { ogl::StencilMask(mask); });
}

void rglSetStencilFunc(ComparisonFunc func, unsigned int ref, unsigned int mask) {
  if (!rglState.inList) {
    // One glStencilFunc call carries all three values, so a change in one of them is enough to
    // send them all.
    if (rglState.stencilFunc == func && rglState.stencilRef == ref &&
        rglState.stencilMask == mask)
      return;
    rglState.stencilFunc = func;
    rglState.stencilRef = ref;
    rglState.stencilMask = mask;
  }
  ogl::StencilFunc(mapFunc(func), static_cast<GLint>(ref), mask);
}

void rglSetStencilOp(StencilOp fail, StencilOp zfail, StencilOp zpass) {
  GLenum f = mapOp(fail), zf = mapOp(zfail), zp = mapOp(zpass);
  if (!rglState.inList) {
    if (rglState.stencilFail == fail && rglState.stencilZFail == zfail &&
        rglState.stencilZPass == zpass)
      return;
    rglState.stencilFail = fail;
    rglState.stencilZFail = zfail;
    rglState.stencilZPass = zpass;
  }
  ogl::StencilOp(f, zf, zp);
}

// Sets how fog looks without turning it on or off; the GL_FOG switch is not touched here.
void rglSetFog(const FogParam& fog) {
  const FogParam& now = rglState.fog;
  if (!rglState.inList && now.fogType == fog.fogType && now.fogColour == fog.fogColour &&
      now.fogDensity == fog.fogDensity && now.fogStart == fog.fogStart &&
      now.fogEnd == fog.fogEnd)
    return;
  // An unknown fog type is reported and drawn as linear fog, yet the record keeps the type as
  // given, so setting the same fog again outside a list returns early without a second report.
  GLint mode = GL_LINEAR;
  switch (fog.fogType) {
    case linearFog: mode = GL_LINEAR; break;
    case expFog: mode = GL_EXP; break;
    case exp2Fog: mode = GL_EXP2; break;
    default: rglSetError("_setFog", "invalid fog type"); break;
  }
  vector4 colour = fog.fogColour;
  ogl::Fogi(GL_FOG_MODE, mode);
  ogl::Fogfv(GL_FOG_COLOR, glFloats(colour));
  ogl::Fogf(GL_FOG_DENSITY, fog.fogDensity);
  ogl::Fogf(GL_FOG_START, fog.fogStart);
  ogl::Fogf(GL_FOG_END, fog.fogEnd);
  ogl::Hint(GL_FOG_HINT, GL_DONT_CARE);
  if (!rglState.inList) rglState.fog = fog;
}

// Points at the live record, so the values change with the next recorded rglSetFog; copy them to
// keep or edit a fog.
const FogParam* rglGetFog() { return &rglState.fog; }
