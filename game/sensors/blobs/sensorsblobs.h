#pragma once
// Sensors blobs: in the sensors view space objects show as clusters of nearby objects, drawn as
// a sphere with a foot to the world plane, an equator circle and a label. SensorsBlobArray
// builds the blobs from lists of objects (each object a blob of its own, then merged into the
// blobs near it), decides their look from what they hold, draws them in a background and a
// foreground pass and offers them as click targets. Templates come from
// "data:UI\SensorsManager\Blobs.lua" at the game module row "Blobs" (sensorsBlobsStartup /
// sensorsBlobsShutdown). Main thread only, on the render clock.

#include <cstdint>
#include <vector>

#include "core/fixedalloc.h"
#include "core/math/vector.h"
#include "game/sensors/overlay/ati.h"
#include "game/sensors/upcalls.h"
#include "game/world/sob/selection.h"

class Camera;
class LuaConfig;
class Player;
class Selector;
class Ship;
class Sob;

/// The overlay flags of blobs.
enum SensorsBlobVisibilityFlag : uint32_t {
  BVF_ResourceTO = 1,
  BVF_FriendlyTO = 2,
  BVF_EnemyTO = 4,
  BVF_BlobName = 8,
  BVF_MouseOver = 16,
  BVF_MouseOverFoot = 32,
  BVF_MovementMode = 64,
  BVF_Foreground = 128,
  BVF_Inside = 256,
  BVF_RUCount = 512,
};
extern const ATIVisFlag sbVisibilityFlags[];

/// How a build merges: how far a merged object may stick out of its blob (a fraction of its
/// radius), the padding of the drawn radius, the target flags (8 clickable, 16 bandboxable)
/// and the selection priority.
struct SensorsBlobCreationParams {
  float protrude = 1.0f;
  float borderPadding = 0.0f;
  uint32_t flags = 0;
  float priority = 10.0f;
};

class ATITemplateBlob : public ATITemplate {
 public:
  ATITemplateBlob() = default;
  /// The template of the table name of the current table.
  ATITemplateBlob(LuaConfig& config, const char* name);

  SensorsBlobCreationParams params() const { return {protrude, borderPadding, (clickable ? 8u : 0u) | (bandboxable ? 16u : 0u), metaSelPriority}; }

  float protrude = 1.0f, borderPadding = 0.0f;
  bool clickable = false, bandboxable = false;
  float metaSelPriority = 10.0f;
  vector4 colourNear, colourFar, colourMouseOverNear, colourMouseOverFar, colourFootNear, colourFootFar,
      colourMouseOverFootNear, colourMouseOverFootFar, colourEquatorNear, colourEquatorFar;
  float equatorScale = 1.0f, blobColourCurve = 1.0f, blobInsideRadius = 1.0f;
  std::string ruFormatString;
};

/// The templates of the blobs file, null outside a game.
struct SensorsBlobTemplates {
  ATITemplateBlob friendlies, allies, enemies, resources, objective, unknownEnemy, battle;
};
const SensorsBlobTemplates* sbTemplates();
extern float sbNearestBlob, sbFarthestBlob, sbBattlePingSweepTime;

/// The entries of the game module row "Blobs": read the file (the game's, or the one given);
/// false when it does not load.
bool sensorsBlobsStartup(const char* file);
bool sensorsBlobsStartup();
bool sensorsBlobsShutdown();

/// One blob, from the blocks of 1000 of the blobs' allocator.
struct SensorsBlob {
  enum Flag : uint32_t { Selected = 1, BeingAttacked = 64, Attacking = 128, SharedVision = 256, ResourceSeen = 512 };

  vector3 position;
  float radius = 0.0f;
  vector3 centre;
  float drawnRadius = 0.0f;
  float key = 0.0f;
  float originDistance = 0.0f;
  float screenX = -1.0f, screenY = -1.0f, screenRadius = 0.0f, screenDepth = -1.0f;
  bool onScreen = false;
  Selection objects;
  uint32_t flags = 0;
  int32_t shipCount = 0, RUs = 0, resourceCount = 0, friendlyCount = 0, alliedCount = 0, enemyCount = 0;
  Ship* namedShip = nullptr;
  int32_t bestVisibility = 0;
  const ATITemplateBlob* blobTemplate = nullptr;

  /// Fills the counters and flags for the player (the local one for visibility).
  void itemize(const Player* player);
  static bool sortCB(const SensorsBlob* a, const SensorsBlob* b) { return a->key < b->key; }

  static void* operator new(std::size_t size);
  static void operator delete(void* slot);
};

class SensorsBlobArray {
 public:
  /// The radius of an object's blob; 0 or less: the object makes none.
  using RadiusFunction = float (*)(Sob* object);

  SensorsBlobArray() = default;
  ~SensorsBlobArray() { Clear(); }
  SensorsBlobArray(const SensorsBlobArray&) = delete;
  SensorsBlobArray& operator=(const SensorsBlobArray&) = delete;

  /// Adds the objects of count selections as blobs merged by params, keeping those the
  /// camera's frustum holds (a null camera keeps every one).
  void AddObjects(const Camera* camera, const Player* player, RadiusFunction radius, int count,
                  const Selection* const* selections, const SensorsBlobCreationParams& params);
  /// Blobs by key, ascending.
  void sort();
  /// Returns every blob to the allocator.
  void Clear();
  /// Chooses the templates and sizes of the frame, finds the blob under the mouse and, as the
  /// battle sweep's front passes a fighting blob, announces its battles.
  void renderPrepare(float dt, const Camera* camera);
  void renderBackground(float alpha, const Camera* camera);
  /// The foreground pass; the equators it finds go to the scene's arc set.
  void render(float alpha, const Camera* camera);
  /// Registers every blob on screen whose template has a priority above 0 with the selector.
  void addMetaSelTargs(const Camera* camera, Selector& selector);
  /// The blob whose foot the command interface marks (null: none).
  void setMouseOverFoot(const SensorsBlob* blob) { m_mouseOverFoot = blob; }
  const SensorsBlob* mouseOver() const { return m_mouseOver; }
  /// The equators of the last foreground pass.
  const std::vector<SensorsEquator>& equators() const { return m_equators; }

  // What the command interface's stand-in offered.
  void clear() { Clear(); }
  uint32_t size() const { return static_cast<uint32_t>(m_blobs.size()); }
  bool empty() const { return m_blobs.empty(); }
  const std::vector<SensorsBlob*>& blobs() const { return m_blobs; }
  float extent() const { return m_extent; }

 private:
  /// Selection targets, template, centre and drawn radius of one blob; false when off screen.
  bool prepare(SensorsBlob& blob, const Camera* camera, const SensorsInterfaceState& ui);
  /// The battle sub-blobs of a fighting blob, with their status events and pings.
  void addBattlePings(const SensorsBlob& blob, const Camera* camera);

  std::vector<SensorsBlob*> m_blobs;
  const Player* m_player = nullptr;
  const SensorsBlob* m_mouseOver = nullptr;
  const SensorsBlob* m_mouseOverFoot = nullptr;
  std::vector<SensorsEquator> m_equators;
  float m_near = 0.0f, m_extent = 0.0f, m_range = 1.0f;
};

/// The same merge, written as the plain loop of its rules (the benchmark's yardstick and the
/// tests' check): the blobs' radii after merging, in key order.
void sbMergeBlobs(std::vector<SensorsBlob*>& blobs, float protrude);
/// The same merge over blobs sorted by key, each scan stopping where the keys differ by more
/// than any merge could bridge: the builds' merge, with the plain loop's result.
void sbMergeBlobsByKey(std::vector<SensorsBlob*>& blobs, float protrude);

/// Whether the battle sweep's front passes an origin distance in the frame from previous to
/// clock: R x previous / sweep ≤ distance < R x clock / sweep.
bool sbSweepPasses(float extent, float previous, float clock, float sweepTime, float originDistance);
