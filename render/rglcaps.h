#pragma once
// Capabilities: the 48 feature flags that say what the card and driver can do, and the
// fixed-function switches (BooleanCap) with caching, refusal of what the card cannot do, and
// demanding an exact set of switches for a draw with a record to undo it.
//
// A switch value without an entry is reported ("setCap", "unknown cap") and answered with
// false; a switch whose feature is missing is refused silently. Main thread only.

#include "render/rgltypes.h"

/// Indices of the feature flags (also the driver configuration's script constants).
enum RenderFeature : unsigned int {
  eCanCompileArrays = 0,
  eCanIndepCompile = 1,
  eCanMultiTexture = 2,
  eCanPackPixels = 3,
  eCanAddTexture = 4,
  eCanArrayRange = 5,
  eCanStencilCap = 6,
  eCanRescaleNormal = 7,
  eCanColourMaterial = 8,
  eCanCullVertex = 9,
  eCanDxtcTexture = 10,
  eCanDestAlpha = 11,
  eCanTextureBias = 12,
  eCanDisplayList = 13,
  eCanPreferFewPrims = 14,
  eCanClampToEdge = 15,
  eCanCubeMap = 16,
  eCanReflectionMapGen = 17,
  eCanNormalMapGen = 18,
  eCanPointSize = 19,
  eCanLineWidth = 20,
  eCanPointSmooth = 21,
  eCanLineSmooth = 22,
  eCanPolygonSmooth = 23,
  eCanRegisterCombiner = 24,
  eCanSeparateSpecular = 25,
  eCanCombineTexture = 26,
  eCanCrossbarTexture = 27,
  eCanDot3Texture = 28,
  eCanCombine3Texture = 29,
  eCanRouteTexture = 30,
  eCanRegisterCombiner2 = 31,
  eCanAnisotropic = 32,
  eCanVertexProgram = 33,
  eCanClipPlane = 34,
  eCanPbuffer = 35,
  eCanTextureShader = 36,
  eCanTexture3D = 37,
  eCanMipmapAutoGen = 38,
  eCanShadowBuffer = 39,
  eCanRenderToTexture = 40,
  eCanRenderToDepthTexture = 41,
  eCanMultisample = 42,
  eCanFragmentProgram = 43,
  eCanFragmentShader = 44,
  eCanVertexBufferObject = 45,
  eCanTextureRectangle = 46,
  eCanClearStencil = 47,
};
/// Number of feature flags.
inline constexpr int kNumRenderFeatures = 48;

/// Feature i may be used.
extern bool rglCan[kNumRenderFeatures];
/// Feature i runs in hardware.
extern bool rglNotEmulated[kNumRenderFeatures];

/// Rebuilds the switch table and switches every switch off (dither keeps its OpenGL state),
/// selects unit 0, line width and point size 1, flat shading (slot setDefaultCaps).
void rglSetDefaultCaps();
/// Switches cap (a BooleanCap, or allCaps for every switch) and answers its previous value;
/// false for a refused or unknown switch (slot setCap).
bool rglSetCap(unsigned int cap, bool on);
/// The recorded switch; false when the card cannot use it or it is unknown (slot getCap).
bool rglGetCap(BooleanCap cap);
/// Makes exactly the listed switches on (list ended by allCaps; null is empty) and every
/// other switch off, appending what it changed to changes (room for kMaxCapChanges pairs,
/// may be null). True when nothing had to change (slot ensureCaps).
bool rglEnsureCaps(const BooleanCap* list, CapChanges* changes);
/// Undoes the changes recorded by rglEnsureCaps; always true (slot restoreCaps).
bool rglRestoreCaps(CapChanges* changes);
/// Whether the feature behind key (a BooleanCap, or rgba16, addMode, clampToEdgeWrap,
/// reflectionMapGen, normalMapGen) may be used, or with hardware set whether it runs in
/// hardware; a key with no feature answers true (slot canUse).
bool rglCanUse(BooleanCap key, bool hardware);
/// Not rglCanUse(key, true) (slot isEmulated).
bool rglIsEmulated(BooleanCap key);
/// Sets the feature flag behind key; a key with no feature changes nothing (slot setCanUse).
void rglSetCanUse(BooleanCap key, bool value);
/// Whether cap has an entry in the switch table (built by rglSetDefaultCaps).
bool rglIsSwitch(unsigned int cap);
