#pragma once
// Engine trails: the glowing ribbons mesh-carrying objects leave behind their engine nozzles.
//
// Per type, EngineTrailStatic (the model's engine-trail data) holds one Tweaks record per
// nozzle: the cross-section shape of the model's ETSH chunk and the values of the definition
// function setEngineTrail. Per object, EngineTrailSystem (the object's engine-trail companion)
// follows the object's thrust and owns one EngineTrail per nozzle while the engines run. A
// trail is a chain of frames dropped behind its nozzle, kept newest first in pooled blocks of
// 16; frames expire after the linger time, the oldest sliding toward its successor. Stopped
// trails go to the one EngineTrailManager as orphans that fade out and are freed.
//
// Nothing here is saved or feeds the simulation: the only random numbers come from the engine
// effects' stream (16), which no synchronisation check covers. Main thread only; warnings carry
// the code 0x45475453.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/world/itweak.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/sob/staticmodel.h"
#include "render/rgltypes.h"

class Camera;
class EngineBurnStatic;
class EngineGlowStatic;
class Selection;
class HierarchyStatic;
class IFF;
class IFFChunk;
class JointAnimStack;
class Texture;
struct lua_State;

inline constexpr uint32_t kEngineTrailWarning = 0x45475453;
/// Nozzle joints are "EngineNozzle1" to "EngineNozzle10".
inline constexpr uint32_t kMaxEngineNozzles = 10;

class EngineTrailStatic : public ModelEngineTrails {
 public:
  EngineTrailStatic();
  ~EngineTrailStatic() override;
  EngineTrailStatic(const EngineTrailStatic&) = delete;
  EngineTrailStatic& operator=(const EngineTrailStatic&) = delete;

  struct Shape {
    std::string name = "noname";
    uint32_t numPoints = 0;
    std::unique_ptr<vector2[]> points;
    float diameter = 0.0f;  ///< maxRadius + minRadius
    float minRadius = 0.0f;
    float maxRadius = 0.0f;
    float maxAbsX = 0.0f;
    float maxAbsY = 0.0f;
  };
  struct Tweaks {
    Tweaks() = default;
    Tweaks(const Tweaks&) = delete;
    Tweaks& operator=(const Tweaks&) = delete;
    /// Releases the texture.
    ~Tweaks();
    float lingerTime = 1.0f;
    float bulgeFrequency = 0.95f;
    float uscrollFactor = 0.5f;
    float ufactor = 0.025f;
    float diameterFactor = 2.0f;
    Texture* texture = nullptr;  ///< one reference held
    Shape shape;
  };

  uint32_t getNumNozzles() const { return m_numNozzles; }
  /// Nothing when n equals the count; 0 frees every record; otherwise n default records are
  /// added (the count is only ever raised from 0).
  void setNumNozzles(uint32_t n);
  /// The nozzle's shape, or null past the count.
  Shape* getShape(uint32_t index);
  /// The nozzle's record, texture and linger time; past the records a warning and null, null, 0.
  Tweaks* getTweaks(uint32_t index);
  Texture* getTexture(uint32_t index);
  float getLingerTime(uint32_t index);
  size_t getNumTweaks() const { return m_tweaks.size(); }

  float m_updateInterval = 0.1f;

  /// The type's engine burns (BURN chunks, setEngineBurn) and glows (GLOW forms, setEngineGlow).
  EngineBurnStatic& burns() { return *m_burns; }
  EngineGlowStatic& glows() { return *m_glows; }

 private:
  std::unique_ptr<EngineBurnStatic> m_burns;
  std::unique_ptr<EngineGlowStatic> m_glows;
  std::vector<std::unique_ptr<Tweaks>> m_tweaks;
  uint32_t m_numNozzles = 0;
};

/// How many of "EngineNozzle1" ... "EngineNozzle10" the hierarchy has before the first missing.
uint32_t countNumberOfEngineNozzles(const HierarchyStatic* hierarchy);
/// The model's engine-trail data, made when missing.
EngineTrailStatic& engineTrailStaticOf(SobStatic::Model& model);
/// The engine-trail data of a type's model, or null.
EngineTrailStatic* engineTrailStaticOf(const SobStatic* s);
/// Reads one ETSH chunk into the model's data: the nozzle from the shape name's last digit − 1;
/// a nozzle out of range or an empty name consumes the chunk without effect. False with a
/// reason when the chunk is cut short or its point count exceeds it.
bool handle_EngineTrailShape_Chunk(IFFChunk* chunk, SobStatic::Model& model, std::string* error);
/// Reads one BURN chunk into the model's burns; false with a reason as above.
bool handle_EngineBurn_Chunk(IFFChunk* chunk, SobStatic::Model& model, std::string* error);
/// Reads one GLOW form into the model's glows; the parse result.
int handle_EngineGlow_Chunk(IFF* iff, IFFChunk* chunk, SobStatic::Model& model, const std::string& path);
/// After the model loaded: the nozzle count into its data.
void engineTrailShapePrep(SobStatic::Model& model);

/// One dropped point of a trail.
struct EngineTrailFrame {
  float time;           ///< render time it was dropped
  vector3 position;     ///< the nozzle's world position then
  float widthFactor;    ///< 3 for a bulge, else 1
  vector3 toOlder;      ///< unit vector toward the next older frame (zero for the first)
  float distToOlder;    ///< distance to it (0 for the first)
};

/// 16 frames; slots fill from 15 downward, so a lower index is a newer frame.
struct EngineTrailFrameBlock {
  static constexpr int32_t kFrames = 16;
  int32_t first;
  int32_t last;
  EngineTrailFrame frames[kFrames];
  EngineTrailFrameBlock* newer;
  EngineTrailFrameBlock* older;
};

/// The frames of a trail, newest first, in blocks from one program-wide pool.
class EngineTrailFrameList {
 public:
  EngineTrailFrameList() = default;
  ~EngineTrailFrameList() { clear(); }
  EngineTrailFrameList(const EngineTrailFrameList&) = delete;
  EngineTrailFrameList& operator=(const EngineTrailFrameList&) = delete;

  /// A fresh newest frame; null (and counted as dropped) when no block can be had.
  EngineTrailFrame* newHead();
  /// Drops the oldest frame.
  void popTail();
  void clear();
  EngineTrailFrame* getHead() const { return m_head != nullptr ? &m_head->frames[m_head->first] : nullptr; }
  EngineTrailFrame* getTail() const { return m_tail != nullptr ? &m_tail->frames[m_tail->last] : nullptr; }
  uint32_t getCount() const { return m_count; }

  /// Newest to oldest; null at the end.
  EngineTrailFrame* iteratorBegin();
  EngineTrailFrame* iteratorNext();
  /// Oldest to newest; null at the end.
  EngineTrailFrame* riteratorBegin();
  EngineTrailFrame* riteratorNext() { return riteratorNextStep(1); }
  /// n frames toward the newest.
  EngineTrailFrame* riteratorNextStep(uint32_t n);

  /// Frames alive in every list, and frames not added since no block could be had.
  static uint32_t getTotalNumber() { return s_totalNumber; }
  static uint32_t getDroppedNumber() { return s_droppedNumber; }
  /// Blocks in use from the pool.
  static int32_t getBlocksInUse();

 private:
  uint32_t m_count = 0;
  EngineTrailFrameBlock* m_head = nullptr;
  EngineTrailFrameBlock* m_tail = nullptr;
  EngineTrailFrameBlock* m_iterBlock = nullptr;
  int32_t m_iterIndex = 0;
  EngineTrailFrameBlock* m_riterBlock = nullptr;
  int32_t m_riterIndex = 0;

  static uint32_t s_totalNumber;
  static uint32_t s_droppedNumber;
};

/// Where an owner is drawn this frame: its position, orientation (rows: x, y, z axes) and
/// scale offset.
struct EngineTrailTransform {
  vector3 position;
  matrix3 orientation;
  float scaleOffset = 0.0f;
};

class EngineTrail {
 public:
  EngineTrail(uint32_t index, EngineTrailStatic* s) : m_index(index), m_static(s) {}

  /// One trail step at render time now: M the owner's orientation, X its position, V its
  /// velocity, J the nozzle joint in the owner's frame.
  void update(float now, const matrix3& M, const vector3& X, const vector3& V, const vector3& J);
  /// Drops what is older than the linger time (the oldest sliding toward its successor);
  /// the number of frames left.
  uint32_t expireFrames(float now);
  /// Draws the trail (a ribbon, or a line when it is tiny on screen); owner null for orphans.
  void render(const Camera* camera, SobWithMesh* owner, const vector3& J, uint32_t k, float speed, float alphaScale,
              uint32_t passes);
  void drawRibbon(const Camera* camera, float scale, float speed, float alpha, const EngineTrailTransform* transform,
                  const vector3& J, uint32_t passes);
  void drawSimpleLine(float scale, const EngineTrailTransform* transform, const vector3& J, float alpha,
                      uint32_t passes);
  void setZero() { m_frames.clear(); }
  EngineTrailFrame* getHead() const { return m_frames.getHead(); }
  EngineTrailFrameList& frames() { return m_frames; }
  uint32_t getIndex() const { return m_index; }

  vector3 m_boundsMin;
  vector3 m_boundsMax;
  float m_boundsTime = -3.4028235e38f;

 private:
  uint32_t m_index;
  EngineTrailStatic* m_static;
  EngineTrailFrameList m_frames;
};

class EngineTrailSystem : public SobEngineTrails {
 public:
  /// For owner: one stack per nozzle of its type (null where the joint is missing), no trails,
  /// stopped.
  explicit EngineTrailSystem(SobWithMesh* owner);
  /// Without an owner, over given data and nozzle stacks (tests and tools).
  EngineTrailSystem(EngineTrailStatic* s, std::vector<const JointAnimStack*> stacks);
  /// Stops the trails (they fade as orphans).
  ~EngineTrailSystem() override;
  EngineTrailSystem(const EngineTrailSystem&) = delete;
  EngineTrailSystem& operator=(const EngineTrailSystem&) = delete;

  void setTrailState(int32_t state) override;
  void simUpdate() override;
  /// Once per frame: eases the thrust, runs the automatic state and steps the trails.
  void update(float now, float dt);
  void setThrustStrength(float t);
  void enableThrustUpdate(bool on) { m_thrustUpdate = on; }
  void setVelocity(const vector3& v) { m_velocity = v; }
  /// Draws the trails; true.
  bool draw(const Camera* camera, float f);
  /// The box of the first trail (grown by its nozzle); false without a trail.
  bool getBoundingAABB(vector3& min, vector3& max) const;
  void stopTrail();

  int32_t getTrailState() const { return m_trailState; }
  bool trailsActive() const { return m_trailsActive; }
  float getThrust() const { return m_thrust; }
  float getStopTime() const { return m_stopTime; }
  EngineTrail* getTrail(uint32_t j) const { return j < m_trails.size() ? m_trails[j] : nullptr; }
  EngineTrailStatic* getStatic() const { return m_static; }
  SobWithMesh* getOwner() const { return m_owner; }

 protected:
  /// Whether the owner's trails vanish at once when stopped: not seen by the local player,
  /// hidden, newborn or a latched ship.
  virtual bool ownerGone() const;
  /// The render time of now.
  virtual float renderTime() const;
  /// Whether the owner covers less than 3/1024 of the screen with nozzles extent apart.
  virtual bool ownerTiny(const Camera* camera, float extent) const;

 private:
  void startTrails();
  // The nozzle joint's position in the owner's frame.
  static vector3 jointPosition(const JointAnimStack* stack);

  std::vector<const JointAnimStack*> m_nozzleStacks;
  std::vector<EngineTrail*> m_trails;
  vector3 m_velocity;
  float m_lastUpdateTime = 0.0f;
  float m_thrust = 0.0f;
  float m_targetThrust = 0.0f;
  float m_thrustRate = 0.0f;
  float m_stopTime = 3.4028235e38f;
  bool m_thrustUpdate = true;
  bool m_trailsActive = false;
  int32_t m_trailState = 0;
  uint32_t m_teamColour = SobWithMesh::kNoTeamColour;  ///< the owner's, as of the last frame
  EngineTrailStatic* m_static = nullptr;
  SobWithMesh* m_owner = nullptr;
};

class EngineTrailManager {
 public:
  struct Orphan {
    uint32_t teamColour;  ///< the owner's team-colour handle
    EngineTrail* trail;   ///< owned
    float endTime;
  };

  /// False when already started.
  static bool startup();
  /// Frees every orphan and the manager; true.
  static bool shutdown();
  static EngineTrailManager* i() { return s_instance; }

  /// A new empty trail.
  EngineTrail* startTrail(uint32_t index, EngineTrailStatic* s);
  /// A trail with frames becomes an orphan; an empty one is freed; null is ignored.
  void endTrail(uint32_t teamColour, EngineTrail* trail, float now);
  /// Frees the orphans left with at most one frame.
  void updateAllOrphans(float now);
  void renderAllOrphans(const Camera* camera, float now);
  /// The shared ribbon vertices, grown to at least n.
  FatVertex* getFats(size_t n);
  void getPoolStats(uint32_t& used, uint32_t& free) const;
  const std::vector<Orphan>& orphans() const { return m_orphans; }

 private:
  EngineTrailManager() = default;
  ~EngineTrailManager();

  std::vector<Orphan> m_orphans;
  std::vector<FatVertex> m_fats;
  static EngineTrailManager* s_instance;
};

/// The game module row "Engine Trails".
bool engineTrailStartup();
bool engineTrailShutdown();
/// Registers setEngineTrail (and the burns' and glows' functions) in the definition state.
void engineTrailScriptingInit();
/// The definition function setEngineTrail (shipType, index, lingerTime, textureName,
/// bulgeFrequency, uscrollFactor, ufactor, diameterFactor).
int setEngineTrail(lua_State* L);
/// A registration point of the burns and glows: their script functions, and their drawing
/// after the trails (camera, the frame's elapsed time, the ship list, the list of visible
/// objects, the local player's index).
using EngineTrailExtraInit = void (*)();
void engineTrailSetExtraScriptingInit(EngineTrailExtraInit init);
using EngineTrailExtraDraw = void (*)(const Camera* camera, float dt, const Selection& ships, const Selection& visible,
                                      int32_t localPlayerIndex);
void engineTrailSetExtraDraw(EngineTrailExtraDraw draw);

/// The frame's drawing of every trail, then the glows and burns.
void drawAllEngineTrails(const Camera* camera, float f);
/// The trails of one render list.
void drawEngineTrails(const Camera* camera, const Selection& list);
/// The fade of a trail whose box is min to max, by its distance from the camera.
float CalculateFade(const Camera* camera, const vector3& min, const vector3& max);
/// The fade at distance d with the tuning's fade distances and far value (total fade start,
/// total fade end); equal distances take the nearer value.
float CalculateFadeAt(float d, float nearDistance, float farDistance, float farValue, float totalStart, float totalEnd);

namespace EngineTrailUtil {
/// Half the projected x extent of a length size at distance dist; the largest float at dist ≤ 0.
float SimpleScreenSpaceSize(float dist, float size, float, float, float, const matrix4& projection);
/// The squared distance from p to the box (0 inside); closest receives the nearest point.
float SqrDistance(const vector3& p, const vector3& min, const vector3& max, vector3* closest = nullptr);
}  // namespace EngineTrailUtil

/// The tuning table EngineTrailInfo, or its defaults without tuning values.
const ITweak::EngineTrailInfo& engineTrailTuning();
/// The render time of now.
float engineTrailRenderNow();

/// The engines' random numbers: the next draw of the engine effects' stream over 2^32.
float engineTrailRandom();
