#pragma once
// The render-state record: the back end's copy of the fixed-function OpenGL state it has set,
// and the cached setters over it. Every setter compares its argument with the record and
// calls OpenGL only on a change; while a display list is recorded (inList) every call is
// issued and the record is left as it was, except where a setter says otherwise.
//
// An enumeration value outside its block is reported through the error text
// ("<mapper>", "unsupported …") and replaced by a fallback; it never indexes a table.
// Main thread only, with the context current.

#include <cstdint>

#include <GL/gl.h>

#include "render/rgltypes.h"

/// A vector as the array of floats OpenGL's "…fv" calls read.
inline GLfloat* glFloats(vector4& v) { return &v.x; }

/// The switches of the fixed-function pipeline as the record holds them.
struct glCapState {
  bool depthbuffer = false;
  bool dither = false;
  bool cull = false;
  bool lighting = false;
  bool gouraud = false;
  bool texture[4] = {};
  bool cubeMap[4] = {};
  bool texture3D[4] = {};
  bool blend = false;
  bool alphatest = false;
  bool linesmooth = false;
  bool pointsmooth = false;
  bool polygonsmooth = false;
  bool stencil = false;
  bool normalize = false;
  bool rescaleNormal = false;
  bool colourMaterial = false;
  bool fog = false;
  bool texgen[4] = {};
  bool offsetFill = false;
  bool offsetLine = false;
  bool offsetPoint = false;
  bool registerCombiner = false;
  bool separateSpecular = false;
  bool combineTexture = false;
  bool registerCombiner2 = false;
  bool vertexProgram = false;
  bool clipPlane[6] = {};
  bool scissor = false;
  bool multisample = false;
  bool fragmentProgram = false;
};

/// One texture unit of the record.
struct glTextureUnitState {
  TextureTarget textureTarget{};
  GLenum glTextureTarget = 0;
  GLenum glSpecificTextureTarget = 0;
  TexgenMode texgenMode[4] = {};
  TextureMode textureMode{};
  unsigned long boundTexture = 0;
  float textureBias = 0.0f;
};

/// The render-state record. Every field starts at zero; a snapshot is a plain copy.
struct glState {
  vector4 clearColour;
  double clearDepth = 0.0;
  uint32_t clearStencil = 0;
  MatrixMode matrixMode{};
  bool depthWrite = false;
  bool colourWrite[4] = {};
  ComparisonFunc depthFunc{};
  BlendFunc srcBlend{};
  BlendFunc destBlend{};
  ComparisonFunc alphaFunc{};
  float alphaRef = 0.0f;
  unsigned int activeTextureUnit = 0;
  unsigned int activeClientTextureUnit = 0;
  unsigned int numTextureUnits = 0;
  glTextureUnitState unit[4];
  float maxTextureBias = 0.0f;
  bool light[8] = {};
  vector4 vertexColour;
  vector4 matAmbient[2];
  vector4 matDiffuse[2];
  vector4 matSpecular[2];
  float matShininess[2] = {};
  vector4 matEmission[2];
  MaterialSide matSide{};
  bool inList = false;
  PolyfillMode polyFill{};
  float lineWidth = 0.0f;
  float pointSize = 0.0f;
  CullMode cullMode{};
  bool twoSidedLighting = false;
  vector4 combineColour[4];
  float textureQuality = 0.0f;
  uint32_t stencilGlobalMask = 0;
  ComparisonFunc stencilFunc{};
  uint32_t stencilRef = 0;
  uint32_t stencilMask = 0;
  StencilOp stencilFail{};
  StencilOp stencilZFail{};
  StencilOp stencilZPass{};
  FogParam fog;
  int viewX = 0;
  int viewY = 0;
  int viewWidth = 0;
  int viewHeight = 0;
  glCapState cap;
  /// The bound program name of each eProgramType.
  unsigned int boundProgram[2] = {};
};

/// The one live record.
extern glState rglState;

/// The caching rule of a setter with one recorded field, shared by the back end's setters:
/// inside a display list issue without recording; outside, record and issue only on a change.
template <class T, class Issue>
void rglCached(T& field, const T& value, Issue issue) {
  if (rglState.inList) {
    issue();
    return;
  }
  if (field == value) return;
  field = value;
  issue();
}

// Setters and getters (slots of the rendering table of the same names without "rgl").
void rglSetClearColour(const vector4& colour);
vector4 rglGetClearColour();
void rglSetClearDepth(float depth);
/// The recorded depth rounded to float.
float rglGetClearDepth();
void rglSetClearStencil(unsigned int value);
unsigned int rglGetClearStencil();
/// Clears the buffers of flags (1 colour, 2 depth, 4 stencil, 8 accumulation; other bits
/// ignored) with one glClear, always issued.
void rglClearBuffers(unsigned int flags);
/// Always issued and recorded, also inside a list.
void rglSetVertexColour(const vector4& colour);
vector4 rglGetVertexColour();
void rglSetDepthWrite(bool on);
bool rglGetDepthWrite();
/// Always issued and recorded, also inside a list.
void rglSetColourWrite(bool r, bool g, bool b, bool a);
/// Channel 0 to 3 (r, g, b, a); any other channel answers false.
bool rglGetColourWrite(int channel);
/// A function outside its block is recorded but issues nothing.
void rglSetDepthFunc(ComparisonFunc func);
ComparisonFunc rglGetDepthFunc();
/// Takes a BlendFunc; glBlendFunc gets both factors.
void rglSetSrcBlend(unsigned int factor);
unsigned int rglGetSrcBlend();
void rglSetDestBlend(unsigned int factor);
unsigned int rglGetDestBlend();
void rglSetAlphaFunc(ComparisonFunc func);
ComparisonFunc rglGetAlphaFunc();
void rglSetAlphaRef(float ref);
float rglGetAlphaRef();
/// Takes a PolyfillMode; any value but lineFill draws filled and is recorded as given.
void rglSetPolyFill(unsigned int mode);
unsigned int rglGetPolyFill();
/// Takes a CullMode; noneCull is reported and culls back faces (culling itself is a cap).
void rglSetCullMode(unsigned int mode);
unsigned int rglGetCullMode();
void rglSetLineWidth(float width);
float rglGetLineWidth();
void rglSetPointSize(float size);
float rglGetPointSize();
/// Always issued; nothing recorded.
void rglSetPolygonOffset(float factor, float units);
/// Reads the offset back from OpenGL into the pointers that are not null.
void rglGetPolygonOffset(float* factor, float* units);
void rglSetStencilMask(unsigned int mask);
void rglSetStencilFunc(ComparisonFunc func, unsigned int ref, unsigned int mask);
/// All three are mapped first, so a bad value is reported even when the call is skipped.
void rglSetStencilOp(StencilOp fail, StencilOp zfail, StencilOp zpass);
void rglSetFog(const FogParam& fog);
/// The recorded fog.
const FogParam* rglGetFog();

// Mappers onto OpenGL values, shared with re-application.
GLenum mapBlend(unsigned int factor);
GLenum mapFunc(unsigned int func);
GLenum mapOp(unsigned int op);
GLenum mapCullMode(unsigned int mode);
GLenum mapPolygonMode(unsigned int mode);

/// Selects the active texture unit (the switches select theirs); refused with an error text
/// at 4 and above or past the card's count.
void rglSetTextureUnit(unsigned int unit);
