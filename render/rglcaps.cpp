/*
 * Keeps a table of fixed-function switches in step with OpenGL and answers which features may be
 * used. A table entry ties a switch number to its OpenGL target, its recorded value in
 * rglState.cap and the flag that gates it. Requests go through rglSetCap, which refuses a gated
 * switch, skips a value already recorded and otherwise updates the record and issues the call.
 * rglEnsureCaps builds on it to reach an exact set, and rglRestoreCaps replays its record.
 * rglSetDefaultCaps must run first, since it fills the table.
 */
#include "render/rglcaps.h"

#include <unordered_map>
#include <vector>

#include "render/gldispatch.h"
#include "render/rglerror.h"
#include "render/rglstate.h"

// Static storage starts both arrays all false, so a feature counts as missing until its flag is
// set.
bool rglCan[kNumRenderFeatures];
bool rglNotEmulated[kNumRenderFeatures];

namespace {

// Gives switches without a feature something to point at, so CapMapTable::usable can be read
// without a null test.
const bool g_true = true;
constexpr int kNoFeature = -1;

// One switch of the table.
struct CapMapTable {
  // Scratch mark of rglEnsureCaps, cleared at the start of each call.
  bool touched = false;
  unsigned int cap = 0;
  // Zero means there is no target to enable; rglSetCap then issues no Enable or Disable for the
  // entry.
  GLenum glTarget = 0;
  // Points into the live rglState.cap, so the table holds no value of its own that could go stale.
  bool* state = nullptr;
  const bool* usable = &g_true;
  // Makes rglSetCap issue the call even when the record already holds the wanted value.
  bool alwaysApply = false;
};

// The map stores positions, not pointers, because the vector may move its entries while it grows.
std::vector<CapMapTable> rglCapTable;
std::unordered_map<unsigned int, size_t> rglCapMap;

// The feature flag a key answers with, or kNoFeature.
int featureOf(unsigned int key) {
  // Several keys can share one flag: the six clip planes all answer with eCanClipPlane. The keys
  // from other enumerations need values distinct from these switches, as a repeated case label
  // does not compile.
  switch (key) {
    case stencilCap: return eCanStencilCap;
    case linesmoothCap: return eCanLineSmooth;
    case rescaleNormalCap: return eCanRescaleNormal;
    case colourMaterialCap: return eCanColourMaterial;
    case cullVertexCap: return eCanCullVertex;
    case destAlphaCap: return eCanDestAlpha;
    case textureBiasCap: return eCanTextureBias;
    case preferFewPrimsCap: return eCanPreferFewPrims;
    case cubeMapCap:
    case cubeMap0Cap:
    case cubeMap1Cap:
    case cubeMap2Cap:
    case cubeMap3Cap: return eCanCubeMap;
    case pointSizeCap: return eCanPointSize;
    case lineWidthCap: return eCanLineWidth;
    case pointsmoothCap: return eCanPointSmooth;
    case polygonsmoothCap: return eCanPolygonSmooth;
    case registerCombinerCap: return eCanRegisterCombiner;
    case dxtcTextureCap: return eCanDxtcTexture;
    case separateSpecularCap: return eCanSeparateSpecular;
    case combineTextureCap: return eCanCombineTexture;
    case crossbarTextureCap: return eCanCrossbarTexture;
    case dot3TextureCap: return eCanDot3Texture;
    case combine3TextureCap: return eCanCombine3Texture;
    case routeTextureCap: return eCanRouteTexture;
    case registerCombiner2Cap: return eCanRegisterCombiner2;
    case anisotropicCap: return eCanAnisotropic;
    case vertexProgramCap: return eCanVertexProgram;
    case clipPlane0Cap:
    case clipPlane1Cap:
    case clipPlane2Cap:
    case clipPlane3Cap:
    case clipPlane4Cap:
    case clipPlane5Cap: return eCanClipPlane;
    case pbufferCap: return eCanPbuffer;
    case textureShaderCap: return eCanTextureShader;
    case texture3DCap:
    case texture3D0Cap:
    case texture3D1Cap:
    case texture3D2Cap:
    case texture3D3Cap: return eCanTexture3D;
    case mipmapAutoGenCap: return eCanMipmapAutoGen;
    case shadowBufferCap: return eCanShadowBuffer;
    case renderToTextureCap: return eCanRenderToTexture;
    case renderToDepthTextureCap: return eCanRenderToDepthTexture;
    case multisampleCap: return eCanMultisample;
    case vertexBufferObjectCap: return eCanVertexBufferObject;
    case fragmentProgramCap: return eCanFragmentProgram;
    case fragmentShaderCap: return eCanFragmentShader;
    case clearStencilCap: return eCanClearStencil;
    // Values of other enumerations that double as feature keys.
    case rgba16: return eCanPackPixels;
    case addMode: return eCanAddTexture;
    case clampToEdgeWrap: return eCanClampToEdge;
    case reflectionMapGen:
    case normalMapGen: return eCanCubeMap;
    default: return kNoFeature;
  }
}

// The entry keeps the address of the flag, not its value, so a later rglSetCanUse takes effect
// without rebuilding the table.
void addEntry(unsigned int cap, GLenum target, bool* state, bool alwaysApply = false) {
  CapMapTable entry;
  entry.cap = cap;
  entry.glTarget = target;
  entry.state = state;
  // Query-only features gate nothing; a switch is gated by the feature it answers with,
  // except the stencil test, whose query answers a feature the switch does not need.
  int feature = cap == stencilCap ? kNoFeature : featureOf(cap);
  entry.usable = feature == kNoFeature ? &g_true : &rglCan[feature];
  entry.alwaysApply = alwaysApply;
  rglCapTable.push_back(entry);
}

// The switches in their fixed order.
void buildTable() {
  // Clearing both containers first lets the table be rebuilt at any time without doubled entries;
  // pointers from findEntry do not survive it.
  glCapState& c = rglState.cap;
  rglCapTable.clear();
  rglCapMap.clear();
  addEntry(depthbufferCap, GL_DEPTH_TEST, &c.depthbuffer);
  addEntry(ditherCap, GL_DITHER, &c.dither);
  addEntry(cullCap, GL_CULL_FACE, &c.cull);
  addEntry(lightingCap, GL_LIGHTING, &c.lighting);
  // Adding u to the first switch relies on the four unit switches having consecutive values; the
  // other loops below rely on the same.
  for (unsigned int u = 0; u < 4; ++u) addEntry(texture0Cap + u, GL_TEXTURE_2D, &c.texture[u]);
  addEntry(blendCap, GL_BLEND, &c.blend);
  addEntry(alphatestCap, GL_ALPHA_TEST, &c.alphatest);
  addEntry(linesmoothCap, GL_LINE_SMOOTH, &c.linesmooth);
  addEntry(stencilCap, GL_STENCIL_TEST, &c.stencil);
  addEntry(normalizeCap, GL_NORMALIZE, &c.normalize);
  addEntry(rescaleNormalCap, GL_RESCALE_NORMAL, &c.rescaleNormal);
  addEntry(colourMaterialCap, GL_COLOR_MATERIAL, &c.colourMaterial);
  addEntry(fogCap, GL_FOG, &c.fog);
  const GLenum texgen[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                            GL_TEXTURE_GEN_Q};
  // OpenGL keeps these enables per texture unit, but the record has one flag per coordinate. It
  // cannot tell whether the active unit already agrees, so these four are issued every time.
  for (unsigned int i = 0; i < 4; ++i) addEntry(texgenSCap + i, texgen[i], &c.texgen[i], true);
  addEntry(offsetFillCap, GL_POLYGON_OFFSET_FILL, &c.offsetFill);
  addEntry(offsetLineCap, GL_POLYGON_OFFSET_LINE, &c.offsetLine);
  addEntry(offsetPointCap, GL_POLYGON_OFFSET_POINT, &c.offsetPoint);
  for (unsigned int u = 0; u < 4; ++u)
    addEntry(cubeMap0Cap + u, GL_TEXTURE_CUBE_MAP, &c.cubeMap[u]);
  addEntry(pointsmoothCap, GL_POINT_SMOOTH, &c.pointsmooth);
  addEntry(polygonsmoothCap, GL_POLYGON_SMOOTH, &c.polygonsmooth);
  addEntry(registerCombinerCap, GL_REGISTER_COMBINERS_NV, &c.registerCombiner);
  // Separate specular is a light-model setting, not an enable target.
  addEntry(separateSpecularCap, 0, &c.separateSpecular);
  addEntry(registerCombiner2Cap, GL_PER_STAGE_CONSTANTS_NV, &c.registerCombiner2);
  addEntry(vertexProgramCap, GL_VERTEX_PROGRAM_ARB, &c.vertexProgram);
  for (unsigned int i = 0; i < 6; ++i)
    addEntry(clipPlane0Cap + i, GL_CLIP_PLANE0 + i, &c.clipPlane[i]);
  addEntry(scissorCap, GL_SCISSOR_TEST, &c.scissor);
  for (unsigned int u = 0; u < 4; ++u)
    addEntry(texture3D0Cap + u, GL_TEXTURE_3D, &c.texture3D[u]);
  addEntry(multisampleCap, GL_MULTISAMPLE, &c.multisample);
  addEntry(fragmentProgramCap, GL_FRAGMENT_PROGRAM_ARB, &c.fragmentProgram);
  // Filled last, when the positions are final.
  for (size_t i = 0; i < rglCapTable.size(); ++i) rglCapMap[rglCapTable[i].cap] = i;
}

CapMapTable* findEntry(unsigned int cap) {
  auto it = rglCapMap.find(cap);
  return it == rglCapMap.end() ? nullptr : &rglCapTable[it->second];
}

// These targets act on the active texture unit, so the unit must be selected before they are
// switched.
bool isUnitTarget(GLenum target) {
  return target == GL_TEXTURE_2D || target == GL_TEXTURE_3D || target == GL_TEXTURE_CUBE_MAP;
}

// Shade model and light-model colour control are switched by calls of their own.
bool setSpecial(bool& recorded, bool on, void (*issue)(bool)) {
  // Returning on is right here because it equals the previous value. While a display list is
  // compiled nothing is skipped: the list may later be played back under a different state.
  if (!rglState.inList && on == recorded) return on;
  bool previous = recorded;
  if (!rglState.inList) recorded = on;
  issue(on);
  return previous;
}

void issueShadeModel(bool on) { ogl::ShadeModel(on ? GL_SMOOTH : GL_FLAT); }
void issueColourControl(bool on) {
  ogl::LightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, on ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
}

}  // namespace

// Gives the previous value, so a false answer can mean that the switch was off, is refused or is
// unknown.
bool rglSetCap(unsigned int cap, bool on) {
  // Dither is not changed by a single request; the caller just gets the recorded value.
  if (cap == ditherCap) return rglState.cap.dither;
  if (cap == allCaps) {
    for (CapMapTable& entry : rglCapTable) {
      if (entry.state == nullptr) continue;
      *entry.state = on;
      if (entry.glTarget == 0 || isUnitTarget(entry.glTarget)) continue;
      if (on)
        ogl::Enable(entry.glTarget);
      else
        ogl::Disable(entry.glTarget);
    }
    // The whole table has no single previous value, so the answer is fixed.
    return false;
  }
  // Smooth shading has no table entry, so it has to be caught before the lookup below would report
  // it as unknown.
  if (cap == gouraudCap) return setSpecial(rglState.cap.gouraud, on, issueShadeModel);
  // Handled ahead of the table because its entry has target 0 and would issue nothing there.
  if (cap == separateSpecularCap) {
    if (!rglCan[eCanSeparateSpecular]) return false;
    return setSpecial(rglState.cap.separateSpecular, on, issueColourControl);
  }
  CapMapTable* entry = findEntry(cap);
  if (entry == nullptr) {
    rglSetError("setCap", "unknown cap");
    return false;
  }
  if (entry->state == nullptr) {
    rglSetError("setCap", "cap has no var");
    return false;
  }
  // Refused before the record is touched, so the record does not claim a switch the card lacks.
  if (!*entry->usable) return false;
  if (!rglState.inList && on == *entry->state && !entry->alwaysApply) return on;
  bool previous = *entry->state;
  // Commands compiled into a list do not change the current state, so the record stays as it was.
  if (!rglState.inList) *entry->state = on;
  // The record keeps what was asked for, while issueOn is what reaches OpenGL; the two differ for
  // texturing in wireframe.
  bool issueOn = on;
  if (isUnitTarget(entry->glTarget)) {
    // The distance from the first switch of the family is the unit: texture0Cap + 2 gives unit 2.
    // That unit is left selected afterwards.
    unsigned int unit = entry->glTarget == GL_TEXTURE_2D   ? cap - texture0Cap
                        : entry->glTarget == GL_TEXTURE_3D ? cap - texture3D0Cap
                                                           : cap - cubeMap0Cap;
    rglSetTextureUnit(unit);
    // Wireframe drawing is never textured.
    if (rglState.polyFill == lineFill) issueOn = false;
  }
  if (entry->glTarget != 0) {
    if (issueOn)
      ogl::Enable(entry->glTarget);
    else
      ogl::Disable(entry->glTarget);
  }
  return previous;
}

bool rglGetCap(BooleanCap cap) {
  if (cap == gouraudCap) return rglState.cap.gouraud;
  if (cap == separateSpecularCap) return rglState.cap.separateSpecular;
  CapMapTable* entry = findEntry(cap);
  if (entry == nullptr) {
    rglSetError("rglGetCap", "unknown cap");
    return false;
  }
  if (entry->state == nullptr) {
    rglSetError("rglGetCap", "cap has no var");
    return false;
  }
  // A recorded value is hidden while its feature flag is off.
  return *entry->usable ? *entry->state : false;
}

// Needs rglState.inList to be false, since rglSetCap leaves the record alone inside a list.
void rglSetDefaultCaps() {
  buildTable();
  for (CapMapTable& entry : rglCapTable) {
    // Recording true first makes the following switch-off look like a change, so the Disable is
    // really issued. For dither rglSetCap returns early and the record stays true, which is
    // OpenGL's initial state.
    if (entry.state == nullptr) continue;
    if (*entry.usable) {
      *entry.state = true;
      rglSetCap(entry.cap, false);
    } else {
      *entry.state = false;
    }
  }
  // Switching the per-unit targets off has moved the active unit, so unit 0 is selected again.
  rglSetTextureUnit(0);
  rglState.lineWidth = 1.0f;
  ogl::LineWidth(1.0f);
  rglState.pointSize = 1.0f;
  ogl::PointSize(1.0f);
  // Same forcing as in the loop, needed separately because gouraud is not in the table.
  rglState.cap.gouraud = true;
  rglSetCap(gouraudCap, false);
  ogl::ColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
}

// Works in two passes: the listed switches are turned on and marked, then each unmarked one that
// is on is turned off. The values they replace go to changes.
bool rglEnsureCaps(const BooleanCap* list, CapChanges* changes) {
  for (CapMapTable& entry : rglCapTable) entry.touched = false;
  bool result = true;
  int count = 0;
  bool overflowed = false;
  auto record = [&](unsigned int cap, bool value) {
    if (changes == nullptr) return;
    // The caller's array holds kMaxCapChanges pairs; what does not fit is not recorded.
    if (count >= kMaxCapChanges) {
      overflowed = true;
      return;
    }
    changes[count++] = CapChanges{cap, value};
  };
  bool gouraudRequested = false;
  for (const BooleanCap* p = list; p != nullptr && *p != allCaps; ++p) {
    // False covers both a switch that was off and one that was refused, so a missing feature also
    // makes the result false.
    if (!rglSetCap(*p, true)) {
      result = false;
      record(*p, false);
    }
    if (*p == gouraudCap) {
      gouraudRequested = true;
    } else if (CapMapTable* entry = findEntry(*p)) {
      entry->touched = true;
    }
  }
  for (CapMapTable& entry : rglCapTable) {
    if (entry.touched || entry.state == nullptr) continue;
    if (rglState.inList || *entry.state) {
      rglSetCap(entry.cap, false);
      result = false;
      record(entry.cap, true);
    }
  }
  // The loop above walks the table and so does not reach gouraud.
  if (!gouraudRequested && (rglState.inList || rglState.cap.gouraud)) {
    rglSetCap(gouraudCap, false);
    result = false;
  }
  // A full array gets no end mark; rglRestoreCaps stops at kMaxCapChanges as well, so it does not
  // read past the end.
  if (changes != nullptr && count < kMaxCapChanges) changes[count] = CapChanges{allCaps, false};
  // Reported once after the work is done, however many changes did not fit.
  if (overflowed) rglSetError("ensureCaps", "too many changes to record");
  return result;
}

bool rglRestoreCaps(CapChanges* changes) {
  if (changes == nullptr) return true;
  for (int i = 0; i < kMaxCapChanges && changes[i].cap != allCaps; ++i)
    rglSetCap(changes[i].cap, changes[i].value);
  return true;
}

bool rglCanUse(BooleanCap key, bool hardware) {
  int feature = featureOf(key);
  if (feature == kNoFeature) return true;
  return hardware ? rglNotEmulated[feature] : rglCan[feature];
}

bool rglIsEmulated(BooleanCap key) { return !rglCanUse(key, true); }

// Changes the flag for every key that shares it: clearing it through clipPlane3Cap refuses all six
// clip planes. The recorded switches and OpenGL itself are left as they are.
void rglSetCanUse(BooleanCap key, bool value) {
  int feature = featureOf(key);
  if (feature != kNoFeature) rglCan[feature] = value;
}

// False for gouraudCap, which rglSetCap handles without an entry, and for everything before the
// table is built.
bool rglIsSwitch(unsigned int cap) { return findEntry(cap) != nullptr; }
