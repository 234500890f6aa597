#pragma once
// NavLightManager: draws the navigation lights of every drawn ship and subsystem and advances
// the blink clocks of the objects whose lights are point lights. Its look comes from
// "data:scripts/navlights.lua" (lightTextureName, lightPointSize, lightNormalSnapSize,
// lightUFOSnapSize); it owns the blink styles. Far lights become single dots of the dot
// manager; near ones are two additive sprites, a coloured one and a white core of half its
// size, batched into camera-facing quads in eye space (768 vertices, at most 191 quads a draw).
//
// One instance from the application start-up row "NavLight" to its shut-down. A missing
// configuration keeps the defaults; without a texture nothing is drawn. Main thread only.

#include <memory>
#include <string>

#include "core/math/vector.h"
#include "game/world/sob/selection.h"
#include "render/rgltypes.h"

class Camera;
class LuaConfig;
class NavLights;
class NavLightStyleManager;
class SobWithMesh;
class Texture;
struct SceneFrameUpCalls;
struct ViewUpCalls;
struct WorldUpCalls;

class NavLightManager {
 public:
  static constexpr unsigned kBatchVertices = 768;
  /// A batch this full is drawn before the next sprite (191 quads a draw).
  static constexpr unsigned kFlushAt = 763;

  /// The instance, made on first use.
  static NavLightManager* i();
  /// Whether the instance exists (without making it).
  static bool exists();

  NavLightManager();
  ~NavLightManager();
  NavLightManager(const NavLightManager&) = delete;
  NavLightManager& operator=(const NavLightManager&) = delete;

  /// Empties the selection, releases the texture and frees the batch.
  void shutdown();
  /// Runs the configuration file and reads its keys; false (defaults kept) when it cannot run.
  bool scriptLoad();
  NavLightStyleManager* getStyleManager() { return m_styles.get(); }
  /// Registers an object with point lights (once).
  void addSobWithMesh(SobWithMesh* sob);
  /// Advances the clocks of the registered objects.
  void updateNavLights(float elapsed);
  /// Draws the lights of the objects of the list drawn this frame.
  void drawAll(const Camera* camera, float elapsed, const Selection& objects);
  /// Batches one object's lights.
  void renderNavLights(const Camera* camera, const NavLights* lights, float elapsed);
  /// Appends one sprite quad at an eye-space position.
  void batchLight(const vector4& eye, const vector4& colour, float size);
  /// Sets enabled; the previous value.
  bool enable(bool on);
  bool isEnabled() const { return m_enabled; }
  float getSpeedMultiplier() const { return m_speedMultiplier; }
  void setSpeedMultiplier(float multiplier) { m_speedMultiplier = multiplier; }

  const std::string& textureName() const { return m_textureName; }
  const Texture* texture() const { return m_texture; }
  float lightPointSize() const { return m_pointSize; }
  float normalSnapSize() const { return m_normalSnap; }
  float ufoSnapSize() const { return m_ufoSnap; }
  unsigned pending() const { return m_pending; }
  const Selection& registered() const { return m_objects; }
  /// Draws the pending vertices as quads and empties the batch.
  void flush();

 private:

  Selection m_objects{KeepOrderMask};
  std::unique_ptr<LuaConfig> m_config;
  std::unique_ptr<NavLightStyleManager> m_styles;
  bool m_enabled = true;
  std::string m_textureName;
  Texture* m_texture = nullptr;
  float m_pointSize = 1.0f;
  float m_ufoSnap = 1.0f;
  unsigned m_pending = 0;
  std::unique_ptr<FatVertex[]> m_batch;
  float m_normalSnap = 2.0f;
  float m_speedMultiplier = 1.0f;
};

/// The application start-up row "NavLight": makes the instance; true when it exists.
bool navLightStartup();
/// Shuts the instance down and deletes it (with its styles and configuration); true.
bool navLightShutdown();

/// The rows "NavLight", the world's NAVL reader and nav-light maker, the ships' drawing calls and
/// the scene frame's update and drawing of the lights.
void navLightsInstall();
void navLightsFillWorldUpCalls(WorldUpCalls& world);
void navLightsFillViewUpCalls(ViewUpCalls& view);
void navLightsFillSceneUpCalls(SceneFrameUpCalls& scene);
