#pragma once
// Engine glows: small glow meshes at named joints of a ship, one set per level of detail,
// from the model's GLOW forms. They are drawn additively with a cube-map texture in eye
// space, pulled back along their joint's axis as the thrust falls, flicker at full thrust and
// are blurred (drawn four times, jittered) near the camera. The settings come from the
// definition function setEngineGlow and live in the type's engine-trail data.
//
// Nothing here is saved or feeds the simulation. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"

class BasicMesh;
class Camera;
class IFF;
class IFFChunk;
class Selection;
class SobWithMesh;
class Texture;
struct lua_State;

/// Levels of detail that carry glows.
inline constexpr int32_t kEngineGlowLods = 4;

/// One glow mesh at a joint.
struct EngineGlowBinding {
  EngineGlowBinding() = default;
  EngineGlowBinding(const EngineGlowBinding&) = delete;
  EngineGlowBinding& operator=(const EngineGlowBinding&) = delete;
  /// Releases the mesh.
  ~EngineGlowBinding();
  BasicMesh* mesh = nullptr;
  std::string jointName;
  int32_t lod = 0;
};

class EngineGlowStatic {
 public:
  std::vector<std::unique_ptr<EngineGlowBinding>> bindings[kEngineGlowLods];
  float maxTranslation = 5.0f;
  float flickerMin = 1.0f;
  float flickerMax = 1.01f;
  float flickerFrequency = 20.0f;
  float blurStartDistance = 300.0f;
  float blurFullOnDistance = 200.0f;
  float maxBlur = 3.0f;
  vector4 glowColour{0.55f, 0.8f, 1.0f, 0.4f};
};

/// How one glow is drawn: its transform (rotation scaled, retracted along its axis), the
/// number of passes (1, or 2 × 2 jittered copies), the blur displacement, the flicker and the
/// vertex colour.
struct EngineGlowLook {
  matrix4 transform;
  int32_t passes = 1;
  float blur = 0.0f;
  float flicker = 1.0f;
  vector4 colour;
};

/// The look of a glow of s at the joint's owner-frame position P (already scaled) taken to the
/// world by the owner's orientation M and position X, with R the joint's world orientation, at
/// clock t, thrust and scale 1 + scaleOffset, seen from cameraPosition.
EngineGlowLook engineGlowLook(const EngineGlowStatic& s, const vector3& P, const matrix3& R, float t, float thrust,
                              float scaleOffset, const vector3& cameraPosition);

class EngineGlowManager {
 public:
  /// False when already started. Without all six cube-map faces glows are not drawn.
  static bool startup();
  /// Releases the cube map; true.
  static bool shutdown();
  static EngineGlowManager* i() { return s_instance; }

  /// Reads one GLOW form (INFO and BMSH) into s; a glow of level of detail 4 or more or whose
  /// mesh fails to load is dropped with a trace. The parse result.
  static int handle_EngineGlow_Chunk(IFF* iff, IFFChunk* chunk, EngineGlowStatic& s, const std::string& model);
  static int handle_GLOW_INFO_Chunk(IFF* iff, IFFChunk* chunk, void* binding, void*);
  static int handle_GLOW_BMSH_Chunk(IFF* iff, IFFChunk* chunk, void* binding, void*);

  /// The glow clock advances by dt; then the glows of the listed ships are drawn.
  void drawEngineGlows(const Camera* camera, float dt, const Selection& shipList, int32_t localPlayerIndex);
  void doDrawEngineGlows(const vector3& up, const vector3& right, const vector3& cameraPosition, float dt,
                         SobWithMesh* owner, uint32_t lod, float thrust);
  /// Draws mesh with look (jittered by up and right when blurred).
  static void drawGlow(BasicMesh* mesh, const EngineGlowLook& look, const vector3& up, const vector3& right);

  Texture* cubeMap = nullptr;
  float time = 0.0f;

 private:
  EngineGlowManager() = default;
  static EngineGlowManager* s_instance;
};

/// The definition function setEngineGlow (shipType, maxTranslation, flickerMin, flickerMax,
/// flickerFrequency, blurStartDistance, blurFullOnDistance, maxBlur, glowColour).
int setEngineGlow(lua_State* L);
/// Stores the settings, the flicker range and the blur distances put in order.
void engineGlowSet(EngineGlowStatic& s, float maxTranslation, float flickerMin, float flickerMax, float flickerFrequency,
                   float blurStartDistance, float blurFullOnDistance, float maxBlur, const vector4& glowColour);
