#pragma once
// Three small singletons of the game renderer, each created on the rendering table at its
// start-up and destroyed at its shut-down:
// - gfxOptionsManager: graphics options that depend on the hardware (shadow count, vertical
//   sync, vertex-buffer objects, extra lights, hyperspace and shadow target resolutions);
// - MiscTextureManager: lookup textures generated for the shaders (a normalisation cube map,
//   a pass-through 3-D colour map, a 1 × 1 white texture);
// - ShadowManager: the level's shadow colour.
// Nothing here fails but a second start-up (false). Main thread only.

#include "core/math/vector.h"

struct rndTable;
class Texture;

class gfxOptionsManager {
 public:
  /// Creates the instance on table; false when it exists already.
  static bool startup(rndTable* table);
  static void shutdown();
  /// The instance, or null.
  static gfxOptionsManager* instance() { return s_instance; }

  /// A count above 0 needs pbuffers, shadow maps and three texture units: without them the
  /// count becomes 0 and the answer is false; otherwise the count is clamped to 0..1, true.
  bool setNumShadows(unsigned int count);
  unsigned int getNumShadows() const { return m_numShadows; }
  void enableVSync(bool on);
  bool canHandleExtraLights() const { return m_extraLights; }
  bool useVBO() const { return m_useVBO; }
  float getHyperspaceWidth() const { return m_hyperspaceRes[0]; }
  float getHyperspaceHeight() const { return m_hyperspaceRes[1]; }
  float getShadowWidth() const { return m_shadowRes[0]; }
  float getShadowHeight() const { return m_shadowRes[1]; }
  /// Tiles per side of the hyperspace texture.
  unsigned int getHyperspaceTiles() const { return m_count; }
  /// The player's reduced hyperspace effect: windows drawn without the hyperspace texture.
  void setReducedHyperspace(bool on) { m_reducedHyperspace = on; }
  bool isReducedHyperspace() const { return m_reducedHyperspace; }

 private:
  explicit gfxOptionsManager(rndTable* table);
  static gfxOptionsManager* s_instance;

  unsigned int m_numShadows = 0;
  bool m_useVBO = false;
  bool m_extraLights = true;
  unsigned int m_count = 4;
  float m_hyperspaceRes[2] = {512.0f, 512.0f};
  float m_shadowRes[2] = {2048.0f, 2048.0f};
  bool m_flag = false;
  bool m_reducedHyperspace = false;
  rndTable* m_gl = nullptr;
};

class MiscTextureManager {
 public:
  enum GeneratedTextures { NormalizationCubeMap = 0, PassThrough3D = 1, White = 2 };

  /// False when the instance exists already.
  static bool startup();
  /// Releases the three textures and the instance; false without one.
  static bool shutdown();
  static MiscTextureManager* instance() { return s_instance; }

  /// Generates the textures the table supports.
  void initialize(rndTable* table);
  /// The texture of that kind, or null (not generated, or another value).
  Texture* getGeneratedTexture(int kind) const;

 private:
  static MiscTextureManager* s_instance;
  rndTable* m_gl = nullptr;
  Texture* m_textures[3] = {};
};

class ShadowManager {
 public:
  static bool startup();
  static bool shutdown();
  static ShadowManager* m_instance;

  vector4 shadowColour{0.0f, 0.0f, 0.0f, 1.0f};
};
