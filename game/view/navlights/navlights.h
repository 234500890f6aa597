#pragma once
// Navigation lights: small blinking lights fixed to joints of a model. A model file lists them
// in NAVL chunks (NavLightStatic, one list per model); each light has a colour, a size, a blink
// style and a phase, and may also be a point light that lights the scene around it. Blink
// styles (NavLightStyle) come from the style files "data:scripts\NavLightStyles\<name>.navs",
// loaded on first use by the nav-light manager's style manager. NavLights binds one object's
// lights to its joints, keeps its blink clock and drives its point lights.
//
// Nothing here is simulation state: the blink clocks start from random stream 17, outside the
// simulation's checksum. A model's chunk that cannot be read fails that model's load with a
// message; a missing style file leaves its lights dark and is reported once per name. Main
// thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/math/vector.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/sob/staticmodel.h"
class LightHandle;

class IFF;
class IFFChunk;
class JointAnimStack;
class LuaConfig;

/// One blink style: the ends of its four phases as fractions of one cycle (non-decreasing).
struct NavLightStyle {
  std::string name;
  float climbEnd = 0.0f;
  float topEnd = 0.0f;
  float decayEnd = 0.0f;
  float cycleEnd = 0.0f;
};

/// The styles by name, loaded on demand through one shared Lua state: a key a style file does
/// not set keeps the value the last file gave it (0 when none did).
class NavLightStyleManager {
 public:
  explicit NavLightStyleManager(LuaConfig* config) : m_config(config) {}
  /// The cached style, else loadStyle.
  NavLightStyle* findStyle(const std::string& name);
  /// Reads "data:scripts\NavLightStyles\<name>.navs"; null (nothing cached, reported once per
  /// name) when it cannot be run.
  NavLightStyle* loadStyle(const std::string& name);

 private:
  LuaConfig* m_config;
  std::map<std::string, std::unique_ptr<NavLightStyle>> m_styles;
  std::vector<std::string> m_reported;
};

/// The lights of one model, in file order.
class NavLightStatic : public ModelNavLights {
 public:
  struct NavLight {
    std::string name;  ///< the joint that carries the light
    vector4 colour;
    std::string styleName;
    NavLightStyle* style = nullptr;  ///< null when no style file exists
    bool visible = true;             ///< drawn as a sprite
    bool extraLight = false;         ///< its point light is an optional extra
    float firstValue = 0.0f;         ///< stored only
    float phase = 0.0f;
    float frequency = 0.0f;
    float size = 0.0f;
    float attenuation = 0.0f;  ///< the point light's constant attenuation; 0: no point light
  };

  NavLightStatic() = default;
  ~NavLightStatic() override = default;

  std::vector<NavLight> lights;
};

/// The NAVL handlers (data 1: the model's SobStatic::Model): the old plain chunk and the NRML
/// chunk dispatching on its version (1 to 3; another version returns 1, which ends the reading
/// of the form). They append the chunk's lights and return 0, or IFF_PARSE_ERROR when the chunk
/// is cut short or its count cannot fit (the reason in navLightChunkError()).
int handle_NavLight_Chunk_Old(IFF* iff, IFFChunk* chunk, void* model, void*);
int handle_NavLight_Chunk_New(IFF* iff, IFFChunk* chunk, void* model, void*);
int handle_NavLight_Chunk_ver1(IFF* iff, IFFChunk* chunk, void* model, void*);
int handle_NavLight_Chunk_ver2(IFF* iff, IFFChunk* chunk, void* model, void*);
int handle_NavLight_Chunk_ver3(IFF* iff, IFFChunk* chunk, void* model, void*);
/// Why the last handler failed.
const std::string& navLightChunkError();
/// The model's light list, or null.
const NavLightStatic* navLightStaticOf(const SobWithMesh& sob);

/// The lights of one object: its joint stacks, its point lights, its power and blink clock.
class NavLights : public SobNavLights {
 public:
  /// Binds owner's lights: the clock from stream 17, a joint stack per light (null without the
  /// joint), a point light per light with attenuation while point lights are enabled.
  explicit NavLights(SobWithMesh* owner);
  /// Removes its point lights from the light manager.
  ~NavLights() override;
  NavLights(const NavLights&) = delete;
  NavLights& operator=(const NavLights&) = delete;

  /// The current brightness in [0, 1] of a light with that style, phase and frequency; 0
  /// without a style, for a style whose cycle is empty or at power 0.
  float getLightStatus(const NavLightStyle* style, float phase, float frequency) const;
  /// Advances the clock and moves the point lights; only when fromDrawing equals "has no point
  /// lights" (objects with point lights advance once a frame through the manager, others when
  /// drawn).
  void update(float elapsed, bool fromDrawing);
  /// Power clamped to [0, 1].
  void setPower(float power);
  /// The global switch of point lights (the lighting options set it by level of detail).
  static void EnablePointLight(bool on);
  static bool PointLightsEnabled();

  SobWithMesh* owner() const { return m_owner; }
  const std::vector<const JointAnimStack*>& jointStacks() const { return m_stacks; }
  const std::vector<LightHandle>& pointLights() const { return m_pointLights; }
  float power() const { return m_power; }
  float clock() const { return m_clock; }
  void setClock(float clock) { m_clock = clock; }
  bool hasNoPointLights() const { return m_noPointLights; }

 private:
  SobWithMesh* m_owner;
  std::vector<const JointAnimStack*> m_stacks;
  std::vector<LightHandle> m_pointLights;
  float m_power = 1.0f;
  float m_clock = 0.0f;
  bool m_noPointLights = true;
};
