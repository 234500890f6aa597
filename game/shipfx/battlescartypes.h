#pragma once
// The inside of the battle scars: the scar type interface with its admission test, the scar
// objects built in the manager's handle records with their decals and effects, the loader of
// type files, and the two kinds of type, point and trail, with their files and renderers.
//
// Point scars cut a round mark per target around each hit. Trail scars grow a chain of decals
// along successive hits of one source: a start dot, then a dash and an end dot per later hit
// (or the last dash stretched when the hit lies on its line); each change is kept as a pending
// command on the trail, committed when the hit completes. With either kind, every mark of a hit
// is kept or undone together.
//
// Files are outside input: a type file that lacks a required key, or the textures its kind
// needs, fails its load with a message naming the type and the key; missing textures are
// skipped. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/collision.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "fx/fxmanager.h"
#include "game/shipfx/battlescarmanager.h"
#include "game/shipfx/battlescarutil.h"
#include "game/shipfx/decalmanager.h"

class BattleScarStats;
class LuaConfig;
class Texture;

class BattleScarManager::Type {
 public:
  explicit Type(std::string name) : m_name(std::move(name)) {}
  virtual ~Type() = default;
  Type(const Type&) = delete;
  Type& operator=(const Type&) = delete;

  /// Reads the type file; false with why set when it lacks what the kind needs.
  virtual bool load(LuaConfig& config, std::string* why) = 0;
  /// The admission test, then damageBegin, onDamage per target in order, damageEnd.
  virtual void onWeaponHit(const DamageInfo& hit, float time, uint64_t sourceId, int triangleCap, float maxHealth,
                           float currentHealth, BattleScarStats& stats, std::vector<DamageTarget>& targets,
                           DamageResult& result);
  /// Prepare and finish this frame's drawing (renderEnd draws what was batched).
  virtual void renderBegin() const = 0;
  virtual void renderEnd() const = 0;
  /// Builds the kind's object in storage (kObjectStorage bytes).
  virtual Object* createObject(void* storage, const Handle& self) = 0;
  virtual int objectSize() const = 0;
  virtual void reloadTextures() = 0;
  /// Whether the health cap applies to this hit.
  virtual bool healthLimitDamage(float time, const BattleScarStats& stats) const = 0;
  /// Whether this hit is dropped by chance (draws on the manager's stream).
  virtual bool randIgnore() const = 0;
  /// Whether one joint (its list and world transform) refuses the hit.
  virtual bool ignoreDamage(const DamageInfo& hit, float time, const HandleList* list, const matrix4& joint) const = 0;
  virtual void damageBegin(const DamageInfo& hit, float time, int triangleCap, uint64_t sourceId,
                           BattleScarStats& stats) = 0;
  virtual void damageEnd() = 0;
  /// Scars one target; whether it made a scar there.
  virtual bool onDamage(DamageTarget& target) = 0;

  /// The rules in order: chance (1), triangle cap (3), health cap (2), a joint refusing (4);
  /// else 0 and true.
  bool isScaringDamage(const DamageInfo& hit, float time, int triangleCap, float maxHealth, float currentHealth,
                       const BattleScarStats& stats, const std::vector<DamageTarget>& targets, DamageResult& result) const;

  /// The name as first asked for.
  const std::string& getName() const { return m_name; }
  /// The textures, in the order decals' texture indices count them (null where a file was
  /// missing at a reload).
  const std::vector<Texture*>& getTextures() const { return m_textures; }

 protected:
  std::string m_name;
  std::vector<Texture*> m_textures;
};

class BattleScarManager::Object {
 public:
  /// An effect burning on a decal; placement is relative to the object's transform.
  struct FXInstance {
    std::string name;
    FXManager::Handle handle;
    float scale = 1.0f;
    matrix4 placement;
  };

  /// The projection frame (columns u, v, normal) and centre of the object's first decal.
  struct History {
    matrix3 frame;
    vector3 centre = vector3::zero;
  };

  /// Trail kinds.
  enum DecalKind : int { NoKind = -1, StartDot = 1, EndDot = 4, Dash = 8 };

  class Decal {
   public:
    /// A new decal from the pool (grows 32 at a time): no mesh, no kind, nothing attached.
    static Decal* create();
    /// Destroys its mesh and effects and returns it to the pool.
    void destroy();
    /// Shows or hides every attached effect.
    void setVisible(bool visible) const;
    /// The smallest squared distance from point to a sphere centre (FLT_MAX without spheres).
    float distanceSqr(const vector3& point) const;
    bool save(SaveGameData* data) const;
    /// Reads a record written by save into this decal; its effects are made anew.
    bool restore(SaveGameData* data, Object& owner);

    DecalManager::Object* mesh = nullptr;
    int kind = NoKind;
    std::vector<Collision::Sphere> spheres;
    std::vector<FXInstance> effects;
  };

  Object(const Type* type, const Handle& self);
  /// Destroys every decal.
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  /// Hands the object to its type's renderer.
  virtual void display() = 0;
  /// Whether the object lies within distanceSqr of point (joint space).
  virtual bool inProximity(const vector3& point, float distanceSqr) const = 0;
  virtual bool save(SaveGameData* data) const;
  virtual bool restore(SaveGameData* data);

  Decal* createDecal();
  void pushbackDecal(Decal* decal) { m_decals.push_back(decal); }
  /// Takes the last decal off without destroying it; null when there is none.
  Decal* popbackDecal();
  std::vector<Decal*>& getDecalList() { return m_decals; }
  const std::vector<Decal*>& getDecalList() const { return m_decals; }
  /// Destroys the last decal; nothing without decals.
  void deleteLastDecal();
  /// A new last decal with other's kind, spheres and effect records and a copy of its mesh.
  Decal* duplicateDecal(const Decal& other);
  /// Triangle count = the sum of the decals' triangles.
  void countDecalTriangles();
  /// Stores the transform and moves the live effects with it; records of dead effects go.
  void setTransform(const matrix4& transform);
  /// Destroys every effect and forgets their records.
  void removeFX();
  /// Shows or hides every effect and remembers it.
  void setEffectsVisible(bool visible);

  const Type* m_type;
  Handle m_self;
  bool m_valid = true;
  uint64_t m_sourceId = 0;
  float m_birthTime = 0.0f;
  float m_damage = 0.0f;
  matrix4 m_transform;
  float m_alpha = 1.0f;
  bool m_effectsVisible = true;
  int m_triangleCount = 0;
  Collision::Sphere m_bound;
  bool m_queued = true;
  std::vector<Decal*> m_decals;
  History m_history;
};

namespace BattleScarUtil {
/// Starts an effect on the object's first decal, placed along the history's frame at its centre
/// (joint space); nothing without decals.
void createFX(BattleScarManager::Object& object, const char* name, float scale);
/// Starts an effect on a given decal with a given placement (restores use it).
void createFX(BattleScarManager::Object& object, BattleScarManager::Object::Decal& decal, const char* name, float scale,
              const matrix4& placement);
/// The repair rule on one list: removes, in order, objects at least 5 seconds old while each
/// one's triangle-equivalent damage fits in excess; the equivalent removed.
float repairScars(float excess, float time, BattleScarManager::HandleList& list, BattleScarStats& stats);
}  // namespace BattleScarUtil

namespace BattleScarLoad {
/// Reads folder + "/" + name + ".lua" and builds the kind its global "type" names (without
/// regard to case: "POINT", "TRAIL"); null with why set when the file is missing, fails, names
/// no kind or the kind's load fails.
std::unique_ptr<BattleScarManager::Type> load(const std::string& folder, const std::string& name, std::string* why);
}  // namespace BattleScarLoad

/// Draws decals: batched by texture (add, then end draws them in ascending texture index and
/// empties the batch) or one at once (draw). Decals whose texture is marked a dash draw with
/// their second coordinates through the mask on unit 1; the others with the first only.
class BattleScarRenderer {
 public:
  /// The frame's textures; dashes (parallel to textures) and mask only for trails.
  void begin(const std::vector<Texture*>* textures, const std::vector<bool>* dashes = nullptr,
             Texture* mask = nullptr);
  void add(const DecalManager::Object* mesh, const matrix4& transform, float alpha);
  void end();
  /// Draws one decal now.
  void draw(const DecalManager::Object* mesh, const matrix4& transform, float alpha) const;
  /// Whether texture index names a dash texture.
  bool isDash(int index) const;

 private:
  struct Item {
    const DecalManager::Object* mesh;
    matrix4 transform;
    float alpha;
  };
  /// Draws the items of one texture, the decal manager's drawing already begun in its format.
  void drawRun(int index, const Item* items, std::size_t count) const;

  const std::vector<Texture*>* m_textures = nullptr;
  const std::vector<bool>* m_dashes = nullptr;
  Texture* m_mask = nullptr;
  std::vector<std::pair<int, Item>> m_items;
};

namespace BattleScarPoint {

/// An effect that may accompany a hit: its name, size and texture class (0 light, 1 heavy).
struct FXEntry {
  std::string name;
  float size = 0.0f;
  int textureClass = 0;
};

class Type final : public BattleScarManager::Type {
 public:
  static std::unique_ptr<BattleScarManager::Type> creator(const std::string& name);
  explicit Type(const std::string& name);
  ~Type() override;

  bool load(LuaConfig& config, std::string* why) override;
  void renderBegin() const override;
  void renderEnd() const override;
  BattleScarManager::Object* createObject(void* storage, const BattleScarManager::Handle& self) override;
  int objectSize() const override;
  void reloadTextures() override;
  /// Point scars always apply the health cap.
  bool healthLimitDamage(float, const BattleScarStats&) const override { return true; }
  /// Dropped when a draw ÷ 2^32 is not below the scar probability.
  bool randIgnore() const override;
  /// Refused when an object of the list lies within the minimum scar distance of the hit.
  bool ignoreDamage(const BattleScarManager::DamageInfo& hit, float time, const BattleScarManager::HandleList* list,
                    const matrix4& joint) const override;
  void damageBegin(const BattleScarManager::DamageInfo& hit, float time, int triangleCap, uint64_t sourceId,
                   BattleScarStats& stats) override;
  void damageEnd() override;
  bool onDamage(BattleScarManager::DamageTarget& target) override;

  BattleScarRenderer& renderer() const { return *m_renderer; }

  /// The hit's choices, valid from damageBegin to damageEnd.
  int triangleBudget() const { return m_triangleBudget; }
  float scarRadius() const { return m_scarRadius; }
  int textureIndex() const { return m_textureIndex; }
  float textureScale() const { return m_textureScale; }

  int m_version = 1;
  float m_radius = 0.0f;
  float m_scarProbability = 1.0f;
  float m_shallowAngleCos = 0.0f;
  float m_minScarDistSqr = 0.0f;
  int m_textureOrient = 0;
  std::vector<std::string> m_textureNames;
  std::vector<float> m_textureSizes;
  int m_lightStart = 0, m_lightCount = 0, m_heavyStart = 0, m_heavyCount = 0;
  float m_fxProbability = 1.0f;
  std::vector<FXEntry> m_fxs;

 private:
  /// One mark on one target at the local position; whether it made one.
  bool onDamagePoint(BattleScarManager::DamageTarget& target, const vector3& local);
  /// Weighs, orients (on the hit's first mark) and projects the cut; false when the texture
  /// would stretch too far.
  bool assignUVs(const vector3& local, BattleScarUtil::TempMesh& cut, BattleScarManager::Object::History& history);
  /// Destroys what the hit made and drops their handles from the lists it touched.
  void eventAbortCleanup();

  std::unique_ptr<BattleScarRenderer> m_renderer;
  BattleScarManager::DamageInfo m_hit;
  float m_time = 0.0f;
  int m_triangleBudget = 0;
  uint64_t m_sourceId = 0;
  float m_scarRadius = 0.0f;
  int m_marksMade = 0;
  int m_textureIndex = 0;
  vector3 m_normal = vector3(0.0f, 0.0f, 1.0f);
  vector3 m_uAxis = vector3(1.0f, 0.0f, 0.0f);
  vector3 m_vAxis = vector3(0.0f, 1.0f, 0.0f);
  float m_textureScale = 1.0f;
  int m_effect = -1;
  float m_effectSize = 0.0f;
  bool m_abort = false;
  int m_trianglesUsed = 0;
  BattleScarStats* m_stats = nullptr;
  std::vector<BattleScarManager::HandleList*> m_touched;
  std::vector<BattleScarManager::Handle> m_new;
};

class Obj final : public BattleScarManager::Object {
 public:
  using BattleScarManager::Object::Object;
  void display() override;
  bool inProximity(const vector3& point, float distanceSqr) const override;
};

}  // namespace BattleScarPoint

namespace BattleScarTrail {

/// The projection of a trail's decals, in the trail's joint space.
struct TextureTransform {
  vector3 origin = vector3::zero;
  vector3 normal = vector3(0.0f, 0.0f, 1.0f);
  vector3 u = vector3(1.0f, 0.0f, 0.0f);
  vector3 v = vector3(0.0f, 1.0f, 0.0f);
  float uScale = 1.0f;
  float vScale = 1.0f;
};

/// What the hit in progress changed on a trail, undone or committed at its end.
enum PendingCommand : int { NoCommand = 0, NewTrail = 1, NewDashDot = 2, StretchedDash = 3 };

class Obj;

class Type final : public BattleScarManager::Type {
 public:
  /// A hit this far sideways of a trail's line, in radii, adds a dash instead of stretching.
  static constexpr float kLineTolerance = 0.25f;
  /// Trails this young (seconds) may still be extended.
  static constexpr float kExtendAge = 1.0f;

  static std::unique_ptr<BattleScarManager::Type> creator(const std::string& name);
  explicit Type(const std::string& name);
  ~Type() override;

  bool load(LuaConfig& config, std::string* why) override;
  void renderBegin() const override;
  void renderEnd() const override;
  BattleScarManager::Object* createObject(void* storage, const BattleScarManager::Handle& self) override;
  int objectSize() const override;
  void reloadTextures() override;
  /// Only when this type's last completed hit on the object is more than 1 second old.
  bool healthLimitDamage(float time, const BattleScarStats& stats) const override;
  /// Trail hits are never dropped.
  bool randIgnore() const override { return false; }
  /// Refused near the end of a young trail of this type (minimum extend distance) or near any
  /// other scar (minimum scar distance).
  bool ignoreDamage(const BattleScarManager::DamageInfo& hit, float time, const BattleScarManager::HandleList* list,
                    const matrix4& joint) const override;
  void damageBegin(const BattleScarManager::DamageInfo& hit, float time, int triangleCap, uint64_t sourceId,
                   BattleScarStats& stats) override;
  void damageEnd() override;
  /// Extends the first young trail of the same source ending near the hit, else starts one.
  bool onDamage(BattleScarManager::DamageTarget& target) override;

  BattleScarRenderer& renderer() const { return *m_renderer; }

  /// The hit's choices, valid from damageBegin to damageEnd.
  int dotTextureIndex() const { return m_dotTextureIndex; }
  int dashTextureIndex() const { return m_dashTextureIndex; }

  float m_radius = 0.0f;
  float m_shallowAngleCos = 0.0f;
  float m_minScarDistSqr = 0.0f;
  float m_minExtendDistSqr = 0.0f;
  float m_maxExtendDistSqr = 0.0f;
  int m_batchRender = 0;
  int m_dashOverDot = 0;
  std::vector<std::string> m_textureNames;
  std::vector<bool> m_isDash;
  int m_dotCount = 0;
  int m_dashCount = 0;
  float m_dashAspect = 0.0f;
  float m_fxProbability = 1.0f;
  std::vector<std::string> m_fxs;
  std::vector<std::string> m_transitionFXs;
  Texture* m_dashMask = nullptr;

 private:
  bool newTrail(BattleScarManager::DamageTarget& target, const vector3& point);
  bool extendTrail(Obj& trail, BattleScarManager::DamageTarget& target, const vector3& point);
  /// Whether the surface at point turns or stretches too far from the trail's projection.
  bool needNewTexTransform(const Obj& trail, const BattleScarManager::DamageTarget& target, const vector3& point);
  /// A dot of kind (start or end) at point; the projection frame and centre go to history when
  /// given. Null when nothing is cut or the hit fails (abort set).
  BattleScarManager::Object::Decal* newDotDecal(Obj& trail, const vector3& point, int kind,
                                                const BattleScarManager::DamageTarget& target,
                                                BattleScarManager::Object::History* history);
  /// A dash from the trail's end to point; null as newDotDecal.
  BattleScarManager::Object::Decal* newDashDecal(Obj& trail, const vector3& point,
                                                 const BattleScarManager::DamageTarget& target);
  /// The decal of the shared cut, pruned, at point with the texture and kind; null with the hit
  /// aborted when no triangle is left or the pool is full.
  BattleScarManager::Object::Decal* keepCut(Obj& trail, const DecalRefMesh* mesh, const vector3& point, int textureIndex,
                                            int kind);
  bool newDashDot(Obj& trail, const vector3& point, const BattleScarManager::DamageTarget& target);
  bool extendDashDot(Obj& trail, const vector3& point, const BattleScarManager::DamageTarget& target);
  /// Adds the new end dot's triangles to the dash and recomputes its mask up to end.
  bool extendDashDecal(Obj& trail, BattleScarManager::Object::Decal& dash, const BattleScarManager::Object::Decal& dot,
                       const vector3& end, const vector3& previousEnd, const BattleScarManager::DamageTarget& target);
  /// Undoes every pending command of the hit.
  void eventAbortCleanup();

  std::unique_ptr<BattleScarRenderer> m_renderer;
  BattleScarManager::DamageInfo m_hit;
  float m_time = 0.0f;
  uint64_t m_sourceId = 0;
  int m_marksMade = 0;
  int m_dotTextureIndex = 0;
  int m_dashTextureIndex = 0;
  TextureTransform m_dotTransform;
  TextureTransform m_dashTransform;
  bool m_abort = false;
  BattleScarStats* m_stats = nullptr;
  std::vector<BattleScarManager::HandleList*> m_touched;
  std::vector<BattleScarManager::Handle> m_changed;
};

class Obj final : public BattleScarManager::Object {
 public:
  using BattleScarManager::Object::Object;
  void display() override;
  /// Within distanceSqr of its bound's centre and of some decal's sphere centre.
  bool inProximity(const vector3& point, float distanceSqr) const override;
  /// The base record; the trail's own fields are not saved, so its projection is rebuilt from
  /// the chain: along its last dash, or the start dot's frame (scales 1).
  bool restore(SaveGameData* data) override;

  int m_pending = NoCommand;
  /// The end dot and dash a stretch replaced (StretchedDash).
  Decal* m_savedDot = nullptr;
  Decal* m_savedDash = nullptr;
  /// The bound to adopt on commit (NewDashDot, StretchedDash). The projection adopted on
  /// commit is the hit's dot or dash projection, fixed by its first mark: the type keeps it.
  Collision::Sphere m_pendingBound;
  /// The trail's current projection.
  TextureTransform m_texTransform;
};

}  // namespace BattleScarTrail
