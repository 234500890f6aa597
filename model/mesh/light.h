#pragma once
// Lights of the scene: the lights model files carry, the point lights effects create, the
// lights scripts create. Before an object is drawn the light manager chooses the lights that
// reach it, orders them by kind and brightness and puts at most eight on the renderer's lights.
// Lights are named by LightHandle, an id that resolves to its light or to nothing once the
// light is gone; ids are never reused.
//
// Nothing here fails loudly: unknown handles resolve to null and removals answer false.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/vector.h"

struct rndTable;
class Light;

/// The id of a light; 0 names none.
class LightHandle {
 public:
  LightHandle() = default;
  /// Takes the next id and maps it to light.
  void assignNewHandle(Light* light);
  /// Names light (its id, 0 for null).
  LightHandle& operator=(const Light* light);
  /// The light of the id, or null when the id is 0, was never issued or its light is gone.
  const Light* getLightPtr() const;
  Light* getLightPtrForModification() const;
  uint32_t id() const { return m_id; }
  bool operator==(const LightHandle&) const = default;

  uint32_t m_id = 0;
};

class Light {
 public:
  enum Type : int32_t { Ambient = 0, Point = 1, Directional = 2, Other = 3 };

  /// Attenuated with that range: attenuation (1, 0, 100 / range²).
  void setAttenConst(float range);
  /// Puts the light on renderer light index (an ambient light sets the scene ambient colour).
  void execute(rndTable* gl, int index) const;
  /// Luminance of the diffuse colour.
  float brightness() const;

  uint32_t handle = 0;
  std::string name;
  int32_t type = Point;
  vector3 position;
  vector4 ambient;
  vector4 diffuse;
  vector4 specular;
  bool attenuated = false;
  float range = 0.0f;
  float constant = 1.0f;
  float linear = 0.0f;
  float quadratic = 0.0f;
};

class LightManager {
 public:
  /// Selection flags of executeLights and getLights.
  enum light_bit : uint32_t { KEY = 0x1, FILL = 0x2, AMBIENT = 0x4, POINTS = 0x8 };
  /// The handle that names no light.
  static constexpr LightHandle InvalidHandle{};

  /// False when the manager exists already.
  static bool startup();
  static void shutdown();
  /// The manager, or null.
  static LightManager* i();

  ~LightManager();

  /// Appends a light that already has a handle; the manager owns it from now.
  void addLight(std::unique_ptr<Light> light);
  /// A new unattenuated point light named name, diffuse (0.5, 0.5, 0.5, 0).
  LightHandle createPointLight(const char* name);
  /// False when no light has that handle; otherwise the light goes and the last light takes
  /// its place in the list.
  bool removeLight(LightHandle handle);
  /// Removes every light.
  void resetLights();
  /// The first light whose name is a prefix of name.
  bool findNamedLight(const char* name, LightHandle& out) const;
  bool findIndexedLight(unsigned int index, LightHandle& out) const;
  void setMaxActiveLights(unsigned int count) { m_maxActive = count; }
  unsigned int getMaxActiveLights() const { return m_maxActive; }
  unsigned int getNumLights() const { return static_cast<unsigned int>(m_lights.size()); }

  /// The lights reaching position, ordered by kind and brightness; valid until the next call.
  const std::vector<LightHandle>& findActiveLights(const vector3& position, float radius);
  /// Puts the chosen lights on the renderer's lights; the number applied (the ambient colour
  /// counts one).
  unsigned int executeLights(rndTable* gl, uint32_t flags, unsigned int maxLights, unsigned int maxPointLights,
                             const vector3& position);
  /// Writes the chosen lights' handles (size entries, unused ones 0); the number written.
  unsigned int getLights(uint32_t flags, LightHandle* handles, unsigned int size, const vector3& position);

  unsigned int getCurrentCount() const { return m_currentCount; }
  const LightHandle* getCurrentLights() const { return m_current; }

 private:
  LightManager() = default;

  std::vector<std::unique_ptr<Light>> m_lights;
  unsigned int m_currentCount = 0;
  LightHandle m_current[8];
  unsigned int m_maxActive = 8;
  std::vector<LightHandle> m_active;
};
