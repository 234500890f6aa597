#pragma once
// The lens flares of the game scene: chains of textured sprites (hot spots) strung along the
// line from a bright source on the screen through the screen's centre, fading in as the source
// comes into view and out as it leaves or is hidden, plus a washout that tints the whole view
// while bright sources stand near its centre.
//
// A flare is described by a flare file, a Lua script "data:effect/lensflare/<name>.flare":
//   fadetimes = { in of the largest offsets, in of the smallest, out of the largest, out of the
//                 smallest }  (seconds, 0 each by default; 0.001 or less jumps at once)
//   washoutColour = { r, g, b, a }  (1, 1, 1, 1)      washoutStrength = 0.1 (0 or less: none)
//   hotspots = { { texture = "...", offset = 1, scale = 1, rotation = 0, colour = {r,g,b,a} }, ... }
// An offset of 1 puts a spot on the source, 0 on the centre, -1 mirrored through the centre.
// Definitions are loaded once per name and shared; a file that fails to load is traced once
// and its name gives no flare for the rest of the game.
//
// Instances are points in the world or directions at infinite distance (suns on the
// background); only the latter are tested for occlusion. Identifiers are handles with a serial
// from the manager's table, 0 for none; an identifier whose instance is gone names nothing, and
// every operation on it does nothing.
//
// The manager exists while a game's renderer runs. Main thread only; nothing here touches the
// simulation.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"

class Camera;
class Texture;
struct rndTable;

/// One loaded flare file.
class LensFlare {
 public:
  /// One sprite of the flare.
  struct HotSpot {
    Texture* texture = nullptr;  ///< one reference held; null only for spots made in code
    float offset = 0.0f;         ///< along the flare axis: 1 at the source, 0 at the centre
    float scale = 1.0f;          ///< sprite size factor
    float rotation = 0.0f;       ///< factor of the flare axis' angle turning the sprite
    vector4 colour{1.0f, 1.0f, 1.0f, 1.0f};
  };

  LensFlare() = default;
  /// Releases the spots' textures.
  ~LensFlare();
  LensFlare(const LensFlare&) = delete;
  LensFlare& operator=(const LensFlare&) = delete;

  /// Adds a spot with the texture of that name from the registry's set "def" (loaded when
  /// absent); false, nothing added, when there is no such texture.
  bool addSpot(const char* texture, float offset, float scale, float rotation, const vector4& colour);
  /// Appends spot (taking its texture reference) and widens the offset range: the offsets are
  /// compared as given and stored clamped to 0..1.
  void appendSpot(const HotSpot& spot);

  /// Draws the spots for a source at (px, py) (0..1 of the view, origin bottom left) through
  /// gl: each spot's alpha is scaled by alpha, by its place between minOffsetFade (smallest
  /// offset) and maxOffsetFade (largest) and by 1 - the source's distance from the centre;
  /// its half size is size × scale × 0.125, its corners scaled by aspect on y.
  void render(rndTable& gl, float px, float py, float maxOffsetFade, float minOffsetFade, float alpha, float size,
              float aspect) const;

  const std::vector<HotSpot>& spots() const { return m_spots; }

  std::array<float, 4> fadeTimes{0.0f, 0.0f, 0.0f, 0.0f};
  float minOffset = 3.402823466e+38f;
  float maxOffset = -3.402823466e+38f;
  vector4 washoutColour{1.0f, 1.0f, 1.0f, 1.0f};
  float washoutStrength = 0.1f;

 private:
  std::vector<HotSpot> m_spots;
};

/// Loads the flare file of name; null, traced, when it cannot be read or its "hotspots" is no
/// table.
std::unique_ptr<LensFlare> loadLensFlare(const char* name);

/// One flare instance.
struct FlarePos {
  bool infinite = false;
  bool inView = false;         ///< on screen (and not occluded) at the last render
  vector3 position;            ///< world position, or direction (length 10 at creation)
  const LensFlare* flare = nullptr;
  float lastTime = 0.0f;       ///< render time of the last render
  float maxOffsetFade = 0.0f;  ///< weights the spots of the largest offset, and the washout
  float minOffsetFade = 0.0f;  ///< weights the spots of the smallest offset
  float size = 1.0f;           ///< world size the flare's projected size is taken from
  float fade = 1.0f;
  float scale = 1.0f;
  bool visible = true;
};

class LensFlareManager {
 public:
  /// The scene's test of whether something hides a point of the view.
  class CollisionInterface {
   public:
    virtual ~CollisionInterface() = default;
    /// True when something in the scene hides point (0..1 of the view, origin bottom left).
    virtual bool CheckOcclusion(const Camera* camera, const vector2& point) const = 0;
  };

  /// Creates the manager as the instance (its infinite projection from the window's aspect);
  /// true.
  static bool Startup();
  /// Deletes every definition and instance and the manager; true.
  static bool Shutdown();
  /// The manager, or null.
  static LensFlareManager* Instance();

  ~LensFlareManager();
  LensFlareManager(const LensFlareManager&) = delete;
  LensFlareManager& operator=(const LensFlareManager&) = delete;

  void SetGL(rndTable* gl) { m_gl = gl; }
  void SetCollisionInterface(const CollisionInterface* collision) { m_collision = collision; }
  void SetColourMultiplier(float multiplier) { m_colourMultiplier = multiplier; }

  /// A new instance of the flare name at position (a direction when infinite); 0 when the
  /// flare has no definition. A name is loaded once, whether that succeeded or not.
  uint32_t ObjectCreate(const char* name, const vector3& position, bool infinite);
  /// False for 0; otherwise the instance (if it still lives) goes, and true.
  bool ObjectDelete(uint32_t id);
  /// Store the value in the instance; nothing for an identifier naming none. The position is
  /// stored as given.
  void ObjectSetPosition(uint32_t id, const vector3& position);
  void ObjectSetFade(uint32_t id, float fade);
  void ObjectSetScale(uint32_t id, float scale);
  void ObjectSetVisible(uint32_t id, bool visible);

  /// Moves every instance's fades to time and draws them in the 2-D phase, whose projection
  /// maps (0, 0)-(1, 1) onto the view: point flares through view and projection, infinite ones
  /// through the camera's orientation and the infinite projection.
  void Render(const Camera* camera, const matrix4& view, const matrix4& projection, float time);

  /// Enters flare under name in place of any definition of that name (flares made in code);
  /// instances of a replaced definition must be gone.
  void DefinitionSet(const std::string& name, std::unique_ptr<LensFlare> flare) { m_definitions[name] = std::move(flare); }
  /// The instance the identifier names, or null.
  const FlarePos* Find(uint32_t id) const;
  /// The definition loaded for name, or null (not loaded, or failed).
  const LensFlare* Definition(const std::string& name) const;
  std::size_t InstanceCount() const { return m_order.size(); }
  const matrix4& InfiniteProjection() const { return m_infiniteProjection; }

 private:
  struct Slot {
    std::unique_ptr<FlarePos> instance;
    uint16_t serial = 0;
  };

  explicit LensFlareManager(float aspect);
  FlarePos* Resolve(uint32_t id) const;
  void RenderInstance(FlarePos& flare, const Camera* camera, const matrix4& view, const matrix4& projection, float time,
                      float aspect);

  const CollisionInterface* m_collision = nullptr;
  std::vector<Slot> m_slots;
  std::vector<uint32_t> m_freeSlots;
  std::vector<uint32_t> m_order;  ///< live identifiers in creation order
  std::unordered_map<std::string, std::unique_ptr<LensFlare>> m_definitions;
  matrix4 m_infiniteProjection = matrix4::ident;
  float m_colourMultiplier = 1.0f;
  rndTable* m_gl = nullptr;

  // The washout gathered by one render.
  int m_washoutCount = 0;
  vector4 m_washoutSum;
  float m_washoutWeight = 0.0f;

  static LensFlareManager* s_instance;
};
