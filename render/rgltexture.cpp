/*
 * Keeps a record of OpenGL's texture state beside the real one, so that a new setting can be
 * compared with the last. Order matters: select a unit, choose its target, bind a name, and only
 * then set filter, wrap or anisotropy, because those find their record through the name bound on
 * the active unit. Names enter the record when generated here and leave it when deleted; the same
 * map serves the walk over textures. Binding or colouring a given unit selects that unit first if
 * a change is needed. Startup resets records without deleting any OpenGL texture.
 */
#include "render/rgltexture.h"

#include <map>
#include <vector>

#include "render/gldispatch.h"
#include "render/rglcaps.h"
#include "render/rglerror.h"
#include "render/rglstate.h"
#include "render/rgltexdata.h"
#include "render/rndtable.h"

namespace {

constexpr unsigned int kUnits = 4;

// Mirrors the sampling state OpenGL holds per texture object. The two filters and the S and T
// wraps start at OpenGL's own initial values, so a fresh record matches a new texture before any
// call.
struct TextureParams {
  TextureFilter minFilter = nearestMipLinearFilter;
  TextureFilter magFilter = linearFilter;
  // Holds the exponent, not the amount: 0 stands for 2^0 = 1.0, OpenGL's initial value.
  unsigned int anisotropy = 0;
  TextureWrap wrapS = repeatWrap;
  TextureWrap wrapT = repeatWrap;
  TextureWrap wrapR = clampToEdgeWrap;
};

// Ordered by name, so a walk lists the textures the same way on every machine.
std::map<unsigned long, TextureParams> textures;
// Where textureWalk stands: the current name (0 before a start or past the end).
unsigned long walkAt = 0;
// Without this flag, a step after the end would look up the first name above 0 and start the walk
// again.
bool walkActive = false;

const GLenum glCoord[4] = {GL_S, GL_T, GL_R, GL_Q};

glTextureUnitState& activeUnit() { return rglState.unit[rglState.activeTextureUnit % kUnits]; }

// OpenGL reads four floats from this address, so the vector's components must lie one after
// another from x.
GLfloat* floats(vector4& v) { return &v.x; }

GLenum mapMinFilter(unsigned int filter) {
  switch (filter) {
    case linearFilter: return GL_LINEAR;
    case nearestMipNearestFilter: return GL_NEAREST_MIPMAP_NEAREST;
    case linearMipNearestFilter: return GL_LINEAR_MIPMAP_NEAREST;
    case nearestMipLinearFilter: return GL_NEAREST_MIPMAP_LINEAR;
    case linearMipLinearFilter: return GL_LINEAR_MIPMAP_LINEAR;
    default: return GL_NEAREST;
  }
}

// Magnification has no mipmap choice in OpenGL, so a mipmap filter is reduced to its filter within
// a level: linearMipNearestFilter gives GL_LINEAR, nearestMipLinearFilter gives GL_NEAREST.
GLenum mapMagFilter(unsigned int filter) {
  switch (filter) {
    case linearFilter:
    case linearMipNearestFilter:
    case linearMipLinearFilter: return GL_LINEAR;
    default: return GL_NEAREST;
  }
}

GLenum mapTexgen(unsigned int mode) {
  switch (mode) {
    case objectLinearGen: return GL_OBJECT_LINEAR;
    case eyeLinearGen: return GL_EYE_LINEAR;
    case sphereMapGen: return GL_SPHERE_MAP;
    case reflectionMapGen: return GL_REFLECTION_MAP;
    case normalMapGen: return GL_NORMAL_MAP;
    default: return 0;
  }
}

// The texture recorded on the active unit, when it was generated here.
TextureParams* boundParams() {
  auto it = textures.find(activeUnit().boundTexture);
  // Map entries do not move, so the pointer holds until this name is deleted or startup clears the
  // map. On null the sampling setters return without an OpenGL call.
  return it == textures.end() ? nullptr : &it->second;
}

bool unitInRange(unsigned int unit, const char* op) {
  if (unit < kUnits) return true;
  rglSetError(op, "texture unit too high");
  return false;
}

}  // namespace

GLenum mapTextureMode(unsigned int mode) {
  switch (mode) {
    case replaceMode: return GL_REPLACE;
    case modulateMode: return GL_MODULATE;
    case blendMode: return GL_BLEND;
    case decalMode: return GL_DECAL;
    case addMode: return rglCan[eCanAddTexture] ? GL_ADD : GL_MODULATE;
    case combineMode: return rglCan[eCanCombineTexture] ? GL_COMBINE : GL_MODULATE;
    default: rglSetError("mapTextureMode", "unsupported mode"); return GL_MODULATE;
  }
}

GLenum mapWrapToGL(unsigned int wrap) {
  switch (wrap) {
    case clampWrap: return GL_CLAMP;
    case clampToEdgeWrap: return rglCan[eCanClampToEdge] ? GL_CLAMP_TO_EDGE : GL_CLAMP;
    default: return GL_REPEAT;
  }
}

void rglSetTextureUnit(unsigned int unit) {
  if (!rglCan[eCanMultiTexture]) {
    rglState.activeTextureUnit = 0;
    return;
  }
  // Both limits count: the card may have fewer units than the record, or more. A refused index
  // leaves the earlier unit active, which is why callers compare activeTextureUnit afterwards.
  if (unit >= rglState.numTextureUnits || unit >= kUnits) {
    rglSetError("setTextureUnit", "texture unit too high");
    return;
  }
  rglCached(rglState.activeTextureUnit, unit, [&] { ogl::ActiveTexture(GL_TEXTURE0 + unit); });
}
unsigned int rglGetTextureUnit() { return rglState.activeTextureUnit; }
unsigned int rglGetNumTextureUnits() { return rglState.numTextureUnits; }

// OpenGL keeps this selection apart from the active unit; it decides which unit's coordinate array
// the vertex code enables and points.
void rglSetClientTextureUnit(int unit) {
  if (!rglCan[eCanMultiTexture]) {
    rglState.activeClientTextureUnit = 0;
    return;
  }
  rglCached(rglState.activeClientTextureUnit, static_cast<unsigned int>(unit),
         [&] { ogl::ClientActiveTexture(GL_TEXTURE0 + unit); });
}

// Makes no OpenGL call: it records which target later binds and parameter calls use. A cube face
// needs two values, since textures bind to the whole cube map but images go to one face. An
// unsupported target changes nothing.
TextureTarget rglSetTextureTarget(TextureTarget target) {
  glTextureUnitState& unit = activeUnit();
  const TextureTarget previous = unit.textureTarget;
  GLenum bind, image;
  switch (target) {
    case texture1DTarget: bind = image = GL_TEXTURE_1D; break;
    case texture2DTarget: bind = image = GL_TEXTURE_2D; break;
    case texture3DTarget: bind = image = GL_TEXTURE_3D; break;
    case textureCubeTarget: bind = image = GL_TEXTURE_CUBE_MAP; break;
    case textureCubePosX:
    case textureCubeNegX:
    case textureCubePosY:
    case textureCubeNegY:
    case textureCubePosZ:
    case textureCubeNegZ:
      bind = GL_TEXTURE_CUBE_MAP;
      // Both enumerations run +X, -X, +Y, -Y, +Z, -Z without gaps. For textureCubeNegY, 0xE07 -
      // 0xE04 = 3, and the third value after GL_TEXTURE_CUBE_MAP_POSITIVE_X is the negative Y
      // face.
      image = GL_TEXTURE_CUBE_MAP_POSITIVE_X + (target - textureCubePosX);
      break;
    default: rglSetError("setTextureTarget", "unsupported target"); return previous;
  }
  unit.textureTarget = target;
  unit.glTextureTarget = bind;
  unit.glSpecificTextureTarget = image;
  return previous;
}

TextureTarget rglGetTextureTarget() { return activeUnit().textureTarget; }

void rglGenTextures(int count, unsigned long* names) {
  if (count <= 0 || names == nullptr) return;
  // OpenGL writes GLuint values, while the caller's array holds unsigned long, which can be wider;
  // the names are therefore copied one by one.
  std::vector<GLuint> made(static_cast<size_t>(count), 0);
  ogl::GenTextures(count, made.data());
  for (int i = 0; i < count; ++i) {
    names[i] = made[i];
    textures[made[i]] = TextureParams{};
  }
}

void rglDelTextures(int count, unsigned long* names) {
  if (count <= 0 || names == nullptr) return;
  std::vector<GLuint> gone(names, names + count);
  ogl::DeleteTextures(count, gone.data());
  for (int i = 0; i < count; ++i) {
    auto it = textures.find(names[i]);
    if (it == textures.end()) {
      rglSetError("delTextures", "couldn't find texture");
      continue;
    }
    // OpenGL itself unbinds a deleted texture in the current context, and may hand its name out
    // again. A stale record would make binding the new texture look already done.
    for (glTextureUnitState& unit : rglState.unit)
      if (unit.boundTexture == names[i]) unit.boundTexture = 0;
    textures.erase(it);
  }
}

void rglBindTexture(unsigned long name) {
  glTextureUnitState& unit = activeUnit();
  rglCached(unit.boundTexture, name,
         [&] { ogl::BindTexture(unit.glTextureTarget, static_cast<GLuint>(name)); });
}

void rglBindTextureToTextureUnit(int unit, unsigned long name) {
  if (unit < 0 || !unitInRange(static_cast<unsigned int>(unit), "bindTextureToTextureUnit"))
    return;
  // Returns without selecting the unit, so callers can't count on it being active afterwards.
  // While a display list is recorded the calls must go out regardless, or the list would lack the
  // bind.
  if (!rglState.inList && rglState.unit[unit].boundTexture == name) return;
  rglSetTextureUnit(static_cast<unsigned int>(unit));
  // A unit the card cannot select is left alone rather than binding to another one.
  if (rglState.activeTextureUnit != static_cast<unsigned int>(unit)) return;
  rglBindTexture(name);
}

// Operation 0 starts the walk and 1 steps on; each answers a name, or 0 at the end.
unsigned long rglTextureWalk(unsigned int op) {
  std::map<unsigned long, TextureParams>::iterator it;
  if (op == 0) {
    it = textures.begin();
  } else if (op == 1) {
    if (!walkActive) return 0;
    // Searching by name rather than keeping an iterator lets the current texture be deleted
    // mid-walk: with 3, 5 and 9, deleting 5 while standing on it still leads to 9.
    it = textures.upper_bound(walkAt);
  } else {
    return 0;
  }
  walkActive = it != textures.end();
  walkAt = walkActive ? it->first : 0;
  return walkAt;
}

void rglSetTextureFilter(TextureFilter minFilter, TextureFilter magFilter) {
  TextureParams* params = boundParams();
  if (params == nullptr) return;
  const GLenum target = activeUnit().glTextureTarget;
  rglCached(params->minFilter, minFilter,
         [&] { ogl::TexParameteri(target, GL_TEXTURE_MIN_FILTER, mapMinFilter(minFilter)); });
  rglCached(params->magFilter, magFilter,
         [&] { ogl::TexParameteri(target, GL_TEXTURE_MAG_FILTER, mapMagFilter(magFilter)); });
}

void rglSetTextureWrap(TextureWrap s, TextureWrap t, TextureWrap r) {
  TextureParams* params = boundParams();
  if (params == nullptr) return;
  const GLenum target = activeUnit().glTextureTarget;
  rglCached(params->wrapS, s, [&] { ogl::TexParameteri(target, GL_TEXTURE_WRAP_S, mapWrapToGL(s)); });
  rglCached(params->wrapT, t, [&] { ogl::TexParameteri(target, GL_TEXTURE_WRAP_T, mapWrapToGL(t)); });
  // The R coordinate exists only for 3D textures, so its parameter isn't sent to a card without
  // them.
  if (rglCan[eCanTexture3D])
    rglCached(params->wrapR, r,
           [&] { ogl::TexParameteri(target, GL_TEXTURE_WRAP_R, mapWrapToGL(r)); });
}

void rglSetTextureAnisotropy(unsigned int exponent) {
  if (!rglCan[eCanAnisotropic]) return;
  TextureParams* params = boundParams();
  if (params == nullptr) return;
  const GLenum target = activeUnit().glTextureTarget;
  rglCached(params->anisotropy, exponent, [&] {
    // Exponent 3 gives 8.0 and 4 gives 16.0. Shifting a 32-bit value by 32 or more is undefined in
    // C++, hence the separate case.
    const float amount = exponent >= 32 ? 0.0f : static_cast<float>(1u << exponent);
    ogl::TexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, amount);
  });
}

void rglSetTextureMaxLevel(unsigned int level) {
  ogl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(level));
}

void rglSetTextureBaseLevel(unsigned int level) {
  ogl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(level));
}

// Works by name, so the texture needn't be bound and the active unit plays no part.
void rglSetTexturePriority(unsigned long name, float priority) {
  const GLuint texture = static_cast<GLuint>(name);
  ogl::PrioritizeTextures(1, &texture, &priority);
}

float rglSetTextureBias(float bias) {
  if (!rglCan[eCanTextureBias]) return 0.0f;
  // Limited before recording, so the record holds the value sent: with a maximum of 2.0, a request
  // for 3.5 is recorded as 2.0.
  if (bias > rglState.maxTextureBias) bias = rglState.maxTextureBias;
  glTextureUnitState& unit = activeUnit();
  const float previous = unit.textureBias;
  rglCached(unit.textureBias, bias,
         [&] { ogl::TexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, bias); });
  return previous;
}

float rglGetTextureBias(int unit) {
  // The sign is tested before the cast, which would turn -1 into a huge index. A negative unit
  // answers 0.0 silently; one of 4 or above also reports an error.
  if (unit < 0 || !unitInRange(static_cast<unsigned int>(unit), "getTextureBias")) return 0.0f;
  return rglState.unit[unit].textureBias;
}

float rglGetMaxTextureBias() { return rglState.maxTextureBias; }

// Only stores the value, for later uploads to use; textures already loaded stay as they are. The
// old value is returned so that a caller can restore it.
float rglSetTextureQuality(float quality) {
  const float previous = rglState.textureQuality;
  rglState.textureQuality = quality;
  return previous;
}

float rglGetTextureQuality() { return rglState.textureQuality; }

void rglSetTexgenMode(unsigned int coord, TexgenMode mode) {
  const GLenum glMode = mapTexgen(mode);
  // noneGen maps to 0 and stops here, so it neither turns generation off nor clears the recorded
  // mode.
  if (coord > 3 || glMode == 0) return;
  rglCached(activeUnit().texgenMode[coord], mode,
         [&] { ogl::TexGeni(glCoord[coord], GL_TEXTURE_GEN_MODE, static_cast<GLint>(glMode)); });
}

TexgenMode rglGetTexgenMode(unsigned int coord) {
  return coord > 3 ? noneGen : activeUnit().texgenMode[coord];
}

// Sent on every call, without a record: OpenGL transforms an eye plane by the inverse of the
// modelview matrix current at that moment, so equal numbers can mean different planes.
void rglSetTexgenPlane(unsigned int coord, bool eyePlane, const vector4& plane) {
  if (coord > 3) return;
  vector4 v = plane;
  ogl::TexGenfv(glCoord[coord], eyePlane ? GL_EYE_PLANE : GL_OBJECT_PLANE, floats(v));
}

// The record takes the mode asked for, not its fallback: addMode on a card without it sends
// GL_MODULATE, yet reads back as addMode.
void rglSetTextureUnitMode(unsigned int mode) {
  glTextureUnitState& unit = activeUnit();
  rglCached(unit.textureMode, static_cast<TextureMode>(mode), [&] {
    ogl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLint>(mapTextureMode(mode)));
  });
}

TextureMode rglGetTextureUnitMode() { return activeUnit().textureMode; }

// Channel, function, source and operand are raw OpenGL constants, unlike the modes above. Any
// channel but GL_ALPHA addresses the RGB half.
void rglSetCombineFunction(unsigned int channel, unsigned int function, float scale) {
  if (!rglCan[eCanCombineTexture]) return;
  const bool alphaChannel = channel == GL_ALPHA;
  ogl::TexEnvi(GL_TEXTURE_ENV, alphaChannel ? GL_COMBINE_ALPHA : GL_COMBINE_RGB,
               static_cast<GLint>(function));
  ogl::TexEnvf(GL_TEXTURE_ENV, alphaChannel ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
}

void rglSetCombineSource(unsigned int channel, unsigned int index, unsigned int source,
                         unsigned int operand) {
  if (!rglCan[eCanCombineTexture]) return;
  const bool alphaChannel = channel == GL_ALPHA;
  // The constants for successive arguments are consecutive, so index 2 on the RGB half reaches
  // GL_SOURCE2_RGB and, below, GL_OPERAND2_RGB.
  ogl::TexEnvi(GL_TEXTURE_ENV, (alphaChannel ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB) + index,
               static_cast<GLint>(source));
  ogl::TexEnvi(GL_TEXTURE_ENV, (alphaChannel ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB) + index,
               static_cast<GLint>(operand));
}

void rglSetCombineColour(const vector4& colour) {
  if (!rglCan[eCanCombineTexture]) return;
  vector4& recorded = rglState.combineColour[rglState.activeTextureUnit % kUnits];
  if (!rglState.inList && recorded == colour) return;
  // Stored first because floats needs a modifiable vector, which the const argument is not.
  recorded = colour;
  ogl::TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, floats(recorded));
}

void rglSetCombineColourForTextureUnit(unsigned int unit, const vector4& colour) {
  if (!unitInRange(unit, "setCombineColourForTextureUnit")) return;
  if (!rglState.inList && rglState.combineColour[unit] == colour) return;
  rglSetTextureUnit(unit);
  if (rglState.activeTextureUnit != unit) return;
  rglSetCombineColour(colour);
}

vector4 rglGetCombineColour() {
  return rglState.combineColour[rglState.activeTextureUnit % kUnits];
}

bool rglAreStatsEnabled() { return false; }
int rglGetStat(int) { return 0; }
void rglClearStat(int) {}
void rglClearAllStats() {}

void rglStartupTexture() {
  textures.clear();
  walkAt = 0;
  walkActive = false;
  for (glTextureUnitState& unit : rglState.unit) {
    unit.textureTarget = texture2DTarget;
    unit.glTextureTarget = GL_TEXTURE_2D;
    unit.glSpecificTextureTarget = GL_TEXTURE_2D;
    for (TexgenMode& mode : unit.texgenMode) mode = noneGen;
    unit.textureBias = 0.0f;
  }
  // Zeroed before the query, so the limit stays 0 on a card without bias support.
  rglState.maxTextureBias = 0.0f;
  if (rglCan[eCanTextureBias]) ogl::GetFloatv(GL_MAX_TEXTURE_LOD_BIAS_EXT, &rglState.maxTextureBias);
  rglState.textureQuality = 1.0f;
  rglStartupTextureData();
}
