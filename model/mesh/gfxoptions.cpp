/*
 * Keeps three single-instance objects for the renderer: capability-dependent graphics settings, a
 * small set of generated textures and a shadow colour holder. The settings object reads its
 * choices once, at construction, from the rendering table and the command line. The texture
 * manager is created empty by startup; initialize then builds its textures through the texture
 * registry, and shutdown gives them back before deleting the instance. A second startup of any of
 * the three changes nothing and answers false.
 */
#include "model/mesh/gfxoptions.h"

#include <cmath>
#include <vector>

#include "base/cmdline.h"
#include "render/rndtable.h"
#include "render/stateblock.h"
#include "render/texregistry.h"
#include "render/texture.h"

gfxOptionsManager* gfxOptionsManager::s_instance = nullptr;
MiscTextureManager* MiscTextureManager::s_instance = nullptr;
ShadowManager* ShadowManager::m_instance = nullptr;

// ---------------------------------------------------------------------------------------------
// gfxOptionsManager

gfxOptionsManager::gfxOptionsManager(rndTable* table) : m_gl(table) {
  // Without a table m_useVBO is false, and the noVBO switch turns it off even on capable hardware.
  m_useVBO = table != nullptr && table->canUse(vertexBufferObjectCap, false) && !CmdLine::Exist("noVBO");
  // The values set before each Get are the defaults. One number serves as both width and height,
  // so the targets are square.
  int hyperspace = 512;
  CmdLine::Get("hyperspaceResolution", hyperspace);
  int shadow = 2048;
  CmdLine::Get("shadowResolution", shadow);
  m_hyperspaceRes[0] = m_hyperspaceRes[1] = static_cast<float>(hyperspace);
  m_shadowRes[0] = m_shadowRes[1] = static_cast<float>(shadow);
}

bool gfxOptionsManager::startup(rndTable* table) {
  if (s_instance != nullptr) return false;
  s_instance = new gfxOptionsManager(table);
  return true;
}

void gfxOptionsManager::shutdown() {
  delete s_instance;
  s_instance = nullptr;
}

// A request of 0 succeeds even without a table, because the capabilities are checked only for
// counts above 0. On capable hardware a request of 3 is stored as 1 and still answers true, so
// callers that need the real number must read getNumShadows.
bool gfxOptionsManager::setNumShadows(unsigned int count) {
  if (count > 0) {
    const bool capable = m_gl != nullptr && m_gl->canUse(pbufferCap, false) && m_gl->canUse(shadowBufferCap, false) &&
                         m_gl->getNumTextureUnits() >= 3;
    if (!capable) {
      // The failed request also drops a count that was set earlier, so shadows are off after a
      // false answer.
      m_numShadows = 0;
      return false;
    }
  }
  m_numShadows = count > 1 ? 1 : count;
  return true;
}

void gfxOptionsManager::enableVSync(bool on) {
  if (m_gl != nullptr) m_gl->setVSync(on);
}

// ---------------------------------------------------------------------------------------------
// MiscTextureManager

namespace {

// Packs a component from -1..1 into a byte: -1 gives 1, 0 gives 128 and 1 gives 255, so the range
// cannot overflow the byte.
uint8_t cubeByte(float v) {
  // Converting a NaN to int is undefined in C++, so it is caught first.
  if (std::isnan(v)) return 0;
  return static_cast<uint8_t>(static_cast<int>(v * 127.0f + 128.0f));
}

// Gives the unit direction through point (s, t) of a cube face, with s and t in -1..1. Faces
// follow the OpenGL order +X, -X, +Y, -Y, +Z, -Z, which has to match the upload order in
// initialize. One component is 1 or -1 before scaling, so the length is at least 1 and the
// division cannot fail. Face 0 at (0, 0) gives (1, 0, 0), stored as bytes 255, 128, 128.
vector3 getCubeVector(int face, float s, float t) {
  vector3 v;
  switch (face) {
    case 0: v = {1.0f, -t, -s}; break;
    case 1: v = {-1.0f, -t, s}; break;
    case 2: v = {s, 1.0f, t}; break;
    case 3: v = {s, -1.0f, -t}; break;
    case 4: v = {s, -t, 1.0f}; break;
    default: v = {-s, -t, -1.0f}; break;
  }
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

bool MiscTextureManager::startup() {
  if (s_instance != nullptr) return false;
  s_instance = new MiscTextureManager();
  return true;
}

bool MiscTextureManager::shutdown() {
  if (s_instance == nullptr) return false;
  // If existing() gives null there is nowhere to return the textures, and only the instance is
  // deleted.
  if (TextureRegistry* registry = TextureRegistry::existing()) {
    for (Texture*& texture : s_instance->m_textures) {
      if (texture != nullptr) registry->releaseTexture(texture);
      texture = nullptr;
    }
  }
  delete s_instance;
  s_instance = nullptr;
  return true;
}

Texture* MiscTextureManager::getGeneratedTexture(int kind) const {
  return kind >= 0 && kind < 3 ? m_textures[kind] : nullptr;
}

// A null table leaves all slots null. A texture whose capability is missing also leaves its slot
// null, so users of getGeneratedTexture have to check the result.
void MiscTextureManager::initialize(rndTable* table) {
  m_gl = table;
  if (table == nullptr) return;
  TextureRegistry* registry = TextureRegistry::instance();

  if (table->canUse(cubeMapCap, false)) {
    // The current target is remembered and put back after each texture, so that generating them
    // does not change the state the caller had set.
    const TextureTarget target = table->getTextureTarget();
    table->setCap(cubeMap0Cap, true);
    int largest = 0;
    table->getInteger(maxCubeMapTextureSize, largest);
    // The edge is 32 texels, or less where the hardware limit is lower. A limit of 0 skips the
    // upload.
    const int n = largest < 32 ? largest : 32;
    Texture* texture = registry->createBlank(registry->genTextureName().c_str(), textureCubeTarget, true, "def");
    if (texture != nullptr && n > 0) {
      std::vector<uint8_t> pixels(static_cast<std::size_t>(n) * n * 3);
      for (int face = 0; face < 6; ++face) {
        // The one buffer is refilled from its start for each face, so a face must be uploaded
        // before the next is computed.
        uint8_t* out = pixels.data();
        for (int r = 0; r < n; ++r) {
          for (int c = 0; c < n; ++c) {
            // Samples at texel centres: with n = 32, column 0 gives -0.96875 and column 31 gives
            // 0.96875.
            const float s = 2.0f * (static_cast<float>(c) + 0.5f) / static_cast<float>(n) - 1.0f;
            const float t = 2.0f * (static_cast<float>(r) + 0.5f) / static_cast<float>(n) - 1.0f;
            const vector3 v = getCubeVector(face, s, t);
            *out++ = cubeByte(v.x);
            *out++ = cubeByte(v.y);
            *out++ = cubeByte(v.z);
          }
        }
        // Relies on the six face targets having consecutive values from textureCubePosX.
        texture->setTarget(static_cast<TextureTarget>(textureCubePosX + face));
        texture->setTexture(rgb24, 0, n, n, 0, pixels.data(), linearFilter, 0, clampToEdgeWrap);
      }
      // The loop leaves the texture aimed at its last face; this makes it a whole cube map again.
      texture->setTarget(textureCubeTarget);
    }
    m_textures[NormalizationCubeMap] = texture;
    table->setCap(cubeMap0Cap, false);
    table->setTextureTarget(target);
  }

  if (table->canUse(texture3DCap, false)) {
    const TextureTarget target = table->getTextureTarget();
    int largest = 0;
    table->getInteger(max3DTextureSize, largest);
    const int n = largest < 32 ? largest : 32;
    Texture* texture = registry->createBlank(registry->genTextureName().c_str(), texture3DTarget, true, "def");
    if (texture != nullptr && n > 0) {
      // Each texel stores the middle of the colour interval it covers, with x in red, y in green
      // and z in blue. For n = 32 the step is 8, so the coordinates 0 and 31 store 4 and 252. The
      // division is reached only with n above 0.
      const int step = 256 / n;
      std::vector<uint8_t> pixels(static_cast<std::size_t>(n) * n * n * 3);
      uint8_t* out = pixels.data();
      for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
          for (int x = 0; x < n; ++x) {
            *out++ = static_cast<uint8_t>(x * step + step / 2);
            *out++ = static_cast<uint8_t>(y * step + step / 2);
            *out++ = static_cast<uint8_t>(z * step + step / 2);
          }
      texture->setTexture(rgb24, 0, n, n, n, pixels.data(), linearFilter, 0, clampToEdgeWrap);
    }
    m_textures[PassThrough3D] = texture;
    table->setTextureTarget(target);
  }

  // The white texture needs no capability, so it is attempted with any non-null table. Multiplying
  // by its texel leaves a colour unchanged.
  const TextureTarget target = table->getTextureTarget();
  Texture* white = registry->createBlank(registry->genTextureName().c_str(), texture2DTarget, true, "def");
  if (white != nullptr) {
    const uint8_t texel[4] = {255, 255, 255, 255};
    white->setTexture(rgba32, 0, 1, 1, 0, texel, nearestFilter, 0, clampToEdgeWrap);
  }
  m_textures[White] = white;
  table->setTextureTarget(target);
}

// ---------------------------------------------------------------------------------------------
// ShadowManager

bool ShadowManager::startup() {
  if (m_instance != nullptr) return false;
  m_instance = new ShadowManager();
  return true;
}

bool ShadowManager::shutdown() {
  if (m_instance == nullptr) return false;
  delete m_instance;
  m_instance = nullptr;
  return true;
}
