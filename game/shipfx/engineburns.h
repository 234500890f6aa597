#pragma once
// Engine burns: at a named joint of a ship, small bright sprites (sparks) run along polylines
// (paths) of the type's model while the engines burn, and a flare sprite sits on the first
// path. The paths come from the model's BURN chunks, the spark and flare settings from the
// definition function setEngineBurn; both live in the type's engine-trail data. The spark
// animation belongs to the type, so every ship of a type shows the same spark phase.
//
// Drawn after the engine trails, scaled by the owner's eased thrust and coloured by its team's
// burn colour. Nothing here is saved or feeds the simulation: the random numbers come from
// the engine effects' stream (16). Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "render/rgltypes.h"

class Camera;
class IFFChunk;
class Selection;
class SobWithMesh;
class Texture;
struct lua_State;

/// Bounds on what a BURN chunk and setEngineBurn may ask for.
inline constexpr uint32_t kMaxBurnPathPoints = 256;
inline constexpr uint32_t kMaxBurnPaths = 64;
inline constexpr uint32_t kMaxBurnSparks = 256;

/// One polyline of a burn, in its joint's frame.
class EngineBurnPath {
 public:
  /// The point at t: t ≤ 0 the first, t ≥ 1 the last, else the blend of the two points around
  /// t with the points evenly spaced in t. A path of one point answers it at every t; a path
  /// without points leaves out as it is.
  void getPosition(float t, vector3& out) const;

  uint32_t count = 0;
  std::unique_ptr<vector3[]> points;
};

struct EngineBurnSpark {
  int32_t path = 0;
  float t = 0.0f;      ///< 0 to 1 along the path
  float speed = 0.0f;  ///< t per second
  float size = 0.0f;
  vector3 position;    ///< the point at t, in the joint's frame
};

/// One burn of a type.
struct EngineBurnInfo {
  /// Moves every spark by speed × dt, wrapping past 1, and places it on its path.
  void animate(float dt);

  uint32_t numSparks = 0;
  std::vector<EngineBurnSpark> sparks;
  float lastSparkUpdate = 0.0f;
  std::string jointName;
  std::vector<std::unique_ptr<EngineBurnPath>> paths;
  float sparkDistance = 700.0f;
  float flareBaseAlpha = 0.0f;
  float flareSize = 0.0f;
  float flarePathPosition = 0.0f;
  float flareFlickerMin = 0.9f;
  float flareFlickerMax = 1.0f;
  float flareDistance = 3200.0f;
};

/// The burns of a type, in the model's BURN order.
class EngineBurnStatic {
 public:
  std::vector<std::unique_ptr<EngineBurnInfo>> infos;
};

/// Camera-facing quads in eye space, drawn with one call.
class SpriteBatch {
 public:
  explicit SpriteBatch(uint32_t capacity);
  /// Adds a quad of side size at p; nothing once count reaches capacity − 1.
  void batchSprite(const vector3& p, const vector4& colour, float size);
  void clear() { count = 0; }
  /// Draws the batched quads.
  void draw() const;

  std::unique_ptr<FatVertex[]> vertices;
  uint32_t capacity;
  uint32_t count = 0;
};

/// The per-ship burn: the sparks' drawing (their state is the type's).
class EngineBurn {
 public:
  /// Draws every spark of info with T carrying the joint frame to world space.
  void renderSparks(const Camera* camera, const EngineBurnInfo& info, SpriteBatch& batch, const matrix4& T, float scale,
                    float thrust, const vector4& colour);
};

/// One quad of side size at the eye-space point p, drawn at once.
void renderSprite(const Camera* camera, const vector3& p, const vector4& colour, float size);

/// The flare's opacity: flareBaseAlpha seen from the side (facing 1), full from behind
/// (facing −1), times thrust.
float engineBurnFlareAlpha(float flareBaseAlpha, float facing, float thrust);
/// The burn colour with its saturation clamped to 0..limit; alpha 1.
vector4 engineBurnColour(const vector4& burnColour, float limit);

class EngineBurnManager {
 public:
  /// False when already started.
  static bool startup();
  /// Releases the textures and the batch; true.
  static bool shutdown();
  static EngineBurnManager* i() { return s_instance; }

  /// Registers setEngineBurn under its own Lua tag in the definition state.
  static void scriptingInit();
  /// Reads one BURN chunk into infos; false with the reason when the chunk is cut short or its
  /// counts exceed it or the bounds above.
  static bool handle_EngineBurn_Chunk(IFFChunk* chunk, EngineBurnStatic& burns, std::string* error);

  /// The frame's burns of the visible objects.
  void drawAllEngineBurns(const Camera* camera, float dt, const Selection& visibleObjects);
  void drawShipEngineBurns(const Camera* camera, float dt, SobWithMesh* owner);
  /// One burn with T its joint's transform and R the joint's world orientation, for an owner
  /// at distance from the camera; now is the render time.
  void drawBurn(const Camera* camera, float dt, float now, EngineBurnInfo& info, const matrix4& T, const matrix3& R,
                float scaleOffset, float distance, float thrust, const vector4& colour);

  bool drawEnabled = true;
  Texture* sparkTexture = nullptr;
  Texture* flareTexture = nullptr;
  SpriteBatch batch{20};

 private:
  EngineBurnManager() = default;
  static EngineBurnManager* s_instance;
};

/// Switches every burn on or off; the previous setting.
bool engineBurnDrawToggle(bool on);

/// The definition function setEngineBurn (shipType, numSparks, speedMin, speedMax, sparkSize,
/// leadSizeFactor, flareBaseAlpha, flarePathPosition, flareSize).
int setEngineBurn(lua_State* L);
/// Rebuilds the sparks of every burn: per path, numSparks sparks at t = l / numSparks, the
/// first with a random speed in speedMin..speedMax and size sparkSize × leadSizeFactor, the
/// others still and of size sparkSize.
void engineBurnSetSparks(EngineBurnStatic& burns, uint32_t numSparks, float speedMin, float speedMax, float sparkSize,
                         float leadSizeFactor, float flareBaseAlpha, float flarePathPosition, float flareSize);
