#pragma once
// The root of every simulated space object: its kind, name, id, static data, health, flags,
// visibility, bounding volumes and proxies, the selections that hold it, its mesh instance,
// its render-interpolation record and its visual companion. It saves as the chunk "Sob".
//
// Main thread only. The layers above (moving bodies, meshes, ships, weapon fire, ...) derive
// from it and override the virtual operations. No object is built without static data: its
// creator asks Sob::staticFor first.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/savegame/saveobject.h"
#include "core/math/matrix.h"
#include "core/math/quat.h"
#include "core/math/vector.h"
#include "core/math/collision.h"
#include "game/world/collision/span.h"
#include "game/world/pointgrid.h"
#include "game/world/sob/attackability.h"
#include "game/world/sob/interpolsobdata.h"
#include "game/world/sob/sobid.h"
#include "game/world/sob/sobtype.h"
#include "game/world/sob/sobvis.h"
#include "game/world/sob/visibility.h"

class Camera;
class MeshInstance;
class MetaSelTarg;
class Missile;
class Selection;
class SelTarg;
class Ship;
class SubSystem;
class SobRigidBody;
class SobStatic;
class SobWithMesh;
class WeaponFire;
struct SaveData;

/// A selection target handed to its object, with the function that deletes it (the target's
/// class lives in a higher layer).
struct OwnedSelTarg {
  SelTarg* target = nullptr;
  void (*destroy)(SelTarg* target) = nullptr;
};

class Sob : public SaveObject {
 public:
  /// Deterministic flag bits.
  static constexpr uint32_t FlagDead = 0x1;
  static constexpr uint32_t FlagInHyperspace = 0x4;
  static constexpr uint32_t FlagNewborn = 0x8;
  static constexpr uint32_t FlagZombie = 0x10;
  static constexpr uint32_t FlagInvincible = 0x20;
  static constexpr uint32_t FlagNISShip = 0x80;
  static constexpr uint32_t FlagSleeping = 0x100;

  /// Local flag bits (outside the deterministic simulation).
  static constexpr uint32_t LocalSelected = 0x1;
  static constexpr uint32_t LocalSelecting = 0x2;
  static constexpr uint32_t LocalMouseOver = 0x4;
  static constexpr uint32_t LocalGroup1 = 0x8;  ///< hot-key group g is this bit shifted by g - 1
  static constexpr uint32_t LocalNotSelectable = 0x800000;
  static constexpr uint32_t LocalHidden = 0x1000000;
  static constexpr uint32_t LocalLODLocked = 0x2000000;
  static constexpr uint32_t LocalOutsideView = 0x4000000;

  /// Why an object died.
  enum ReasonDied : int32_t { Ordinary = 0, ByWeapon = 1, Retired = 2, LostInHold = 3, Removed = 4 };

  /// Test seams: the spans an object's proxies join and what takes a dying object, in place
  /// of the running world's; null gives the world's back.
  static void setSpansForTests(Collision::Span<Sob>* collision, Collision::Span<Sob>* avoidance);
  static void setZombieListForTests(void (*add)(Sob* sob));

  /// The static data of type and name, or null with a report naming the kind and the name:
  /// every creator asks this first and builds no object without it.
  static SobStatic* staticFor(SobType type, const char* name);
  /// A new object of a kind and type name, whose static data exists (staticFor); it takes the
  /// next id of its kind, its static data and its full health. listForSave joins the save list.
  Sob(SobType type, const char* name, bool listForSave = false);
  /// An object being loaded from data: restore and postRestore complete it.
  Sob(SobType type, SaveGameData* data);

  /// Leaves every selection that holds it, then clears its id record.
  ~Sob() override;
  Sob(const Sob&) = delete;
  Sob& operator=(const Sob&) = delete;

  /// A deterministic save or load skips a non-deterministic object; else the chunk "Sob".
  bool save(SaveGameData* data, SaveType type) override;
  /// Reads the chunk "Sob"; fails the image when the saved type has no static data.
  bool restore(SaveGameData* data) override;
  /// Rebuilds what is not saved: static, mesh instance, id binding, proxies and volumes.
  void postRestore() override;
  const char* saveToken() override { return "Sob"; }
  /// Whether the object is part of the synchronised simulation (and of deterministic saves).
  virtual bool isDeterministic() const { return true; }
  bool isDeterministic() override { return static_cast<const Sob*>(this)->isDeterministic(); }
  /// The object's per-player visibility record.
  virtual Visibility* getVisibility() { return &m_visibility; }
  const Visibility* getVisibility() const { return const_cast<Sob*>(this)->getVisibility(); }
  /// Clears the cloak levels of getVisibility()'s record.
  virtual void clearCloaking() { getVisibility()->clearCloaking(); }
  /// Notes that a level of the object's own visibility record crossed zero: a change of whether
  /// the object may be attacked, and of every object that reads the record as its own.
  virtual void noteVisibilityCrossing() { noteAttackabilityChange(); }
  /// Notes a change of the object's own state that may turn whether it may be attacked, by its
  /// id: none for an object whose type has no attack family, which is never attacked.
  void noteAttackabilityChange() const;
  /// Sets the visual companion up, when there is one.
  virtual void sobVisInit();
  /// The mesh-carrying layer of the object, null in this base.
  virtual SobWithMesh* getSobMeshPtr() { return nullptr; }
  virtual SobRigidBody* getSobRigidBodyPtr() { return nullptr; }
  /// Sleeping and hyperspace objects have no proxies: switching on destroys them, switching
  /// off creates them again.
  virtual void setInHyperspace(bool on);
  /// The object's picking shape on the screen: null until the view first computes it.
  virtual SelTarg* getSelTarg() const { return m_selTarg.get(); }
  /// Makes the target on first use (WorldUpCalls::makeSelTarg) and recomputes it for the
  /// frame drawn from camera; nothing when the selection layer makes none.
  virtual void computeSelTarg(const Camera* camera);
  /// The group target that stands for the object this frame; none in this base.
  virtual MetaSelTarg* getMetaSelTarg() const { return nullptr; }
  /// Draws the mesh instance with the level of detail, goblin alpha and fog of its distance.
  virtual void render(matrix4& world);
  /// Health regeneration for one step of dt seconds; returns 0.
  virtual int update(float dt);
  /// Refills the type's static data from its definition.
  virtual void reloadStats();
  /// The world position; the zero vector in this base.
  virtual const vector3& getPosition() const { return vector3::zero; }
  virtual vector3 getUp() const { return vector3::zero; }
  /// The orientation (rows are the axes); all zero in this base.
  virtual const matrix3& getCoordSys() const;
  virtual const quat& getCoordSysQuat() const { return quat::identity; }
  virtual const vector3& getVelocity() const { return vector3::zero; }
  /// The world velocity of the body-space point p: angular velocity × p in world axes + velocity.
  virtual vector3 getVelocityOfBSPosition(const vector3& p) const;
  virtual const vector3& getAngularVelocity() const { return vector3::zero; }
  /// setTransform, then the interpolation record at rest there (no motion is blended).
  virtual void resetTransform(const vector3& pos, const matrix3& m);
  // Motion setters: the moving layers keep the state, this base has none.
  virtual void setPosition(const vector3& /*pos*/) {}
  virtual void setCoordSys(const quat& /*q*/) {}
  virtual void setCoordSys(const matrix3& /*m*/) {}
  virtual void setTransform(const vector3& /*pos*/, const matrix3& /*m*/) {}
  virtual void setVelocity(const vector3& /*v*/) {}
  virtual void setAngularVelocity(const vector3& /*w*/) {}
  virtual void setRandomAngularVelocity(float /*magnitude*/) {}
  /// Brings the bounding volumes and proxies up to the current position.
  virtual void changedPosition();
  /// The state at the previous step; the current one in this base.
  virtual const vector3& getOldPosition() const { return getPosition(); }
  virtual const quat& getOldCoordSysQuat() const { return getCoordSysQuat(); }
  virtual const vector3& getOldVelocity() const { return getVelocity(); }
  virtual const vector3& getOldAngularVelocity() const { return getAngularVelocity(); }
  /// The object as a ship: null unless a ship class answers.
  virtual Ship* getShipPtr() { return nullptr; }
  /// The object as a subsystem: null unless the subsystem class answers.
  virtual SubSystem* getSubSystemPtr() { return nullptr; }

  SobType getSobType() const { return m_sobType; }
  const std::string& getSobName() const { return m_sobName; }
  const SobID& getSobID() const { return m_sobID; }
  SobID& getSobID() { return m_sobID; }

  virtual bool isMoving() const { return false; }
  virtual bool isRotating() const { return false; }
  /// Sleeping objects have no proxies, as hyperspace objects.
  virtual void setSleepingFlag(bool on);
  /// Leaves every selection and drops both proxies.
  virtual void RemoveFromSimulation();
  virtual bool HasRigidBody() { return false; }
  /// The static's "maxhealth".
  virtual float getMaxHealth() const;
  virtual float getHealthRegenMultiplier() const { return 1.0f; }
  /// Lowers health by amount (no clamping); the largest finite float kills even an invincible
  /// object. Asteroids and salvage take no damage; a subsystem at 0 health does not die here.
  virtual void takeDamage(float amount, const char* source, unsigned player, ReasonDied reason);
  /// Marks the object dead and hands it to the world's dying list, once.
  virtual void makeDead(ReasonDied reason, unsigned player);
  /// The static's "sobDieTime".
  virtual float getSobDieTime();
  virtual void doDeathEffects(const char* effect);
  /// Tells the visual companion, when there is one.
  virtual void onHealthChange(float delta);
  /// A point on the object to aim at from from, and the direction there; (0, 0, 0) and
  /// (0, 1, 0) in this base.
  virtual void getTargetOnSob(const vector3& from, vector3& point, vector3& direction, float spread) const;
  /// Moves the proxies to the current boxes, the collision box swept back over the last step.
  virtual void UpdateCollisionProxies();

  const SobStatic* getStatic() const { return m_static; }

  float getCurrentHealth() const { return m_currentHealth; }
  /// Asks ahead for the line of the health (a walk over many objects reads it).
  void prefetchHealth() const { __builtin_prefetch(&m_currentHealth); }
  /// Health to getMaxHealth() when at or above it, to 0 when below 0.
  void enforceHealthBounds();
  /// Adds a below the maximum, bounded, reporting a; returns the new health.
  float increaseHealth(float a);
  void setCurrentHealth(float h);
  /// As setCurrentHealth, without a report.
  void forceCurrentHealthTo(float h);
  void kill();
  /// Damage by a missile or weapon fire (null: no owner, ordinary death); the weapon fire's
  /// static names the death effect.
  void takeDamage(float amount, Missile* missile);
  void takeDamage(float amount, WeaponFire* fire);
  /// Called by the world at the end of the step the object died in.
  void makeZombie();

  bool isDead() const { return (m_deterministicFlags & FlagDead) != 0; }
  /// Sets or clears the dead bit only.
  void setDead(bool on) { SetFlag(FlagDead, on); }
  void setNewborn(bool on) { SetFlag(FlagNewborn, on); }
  void setInvincible(bool on) { SetFlag(FlagInvincible, on); }
  void setNISShip(bool on) { SetFlag(FlagNISShip, on); }
  bool isZombie() const { return (m_deterministicFlags & FlagZombie) != 0; }
  uint32_t getDeterministicFlags() const { return m_deterministicFlags; }

  void setLocalFlag(uint32_t mask, bool on) { m_localFlags = on ? (m_localFlags | mask) : (m_localFlags & ~mask); }
  /// True when any bit of mask is set.
  bool isLocalFlagSet(uint32_t mask) const { return (m_localFlags & mask) != 0; }
  uint32_t getLocalFlags() const { return m_localFlags; }
  void setSelected(bool on) { setLocalFlag(LocalSelected, on); }
  bool isSelected() const { return isLocalFlagSet(LocalSelected); }
  void setSelecting(bool on) { setLocalFlag(LocalSelecting, on); }
  bool isSelecting() const { return isLocalFlagSet(LocalSelecting); }
  void setMouseOver(bool on) { setLocalFlag(LocalMouseOver, on); }
  void setHidden(bool on) { setLocalFlag(LocalHidden, on); }
  /// Hot-key groups 1 to 20; other groups are ignored.
  void setInGroup(int group, bool on);
  bool isInGroup(int group) const;

  /// The world position of the body-space point p.
  vector3 getPositionOfBSPosition(const vector3& p) const;
  /// Creates the proxies of the object's kind in the world's spans.
  void CreateCollisionProxies();
  void UpdateBoundingVolumes();
  /// The capsule around the object and its motion over the look-ahead time.
  void UpdateAvoidanceCapsule();
  void jumpedPosition() { changedPosition(); }
  /// Raises d to the closest zoom distance at which the whole object fits the view.
  void validateZoomDistance(float& d) const;
  /// The fog colour at the camera distance (alpha 0 for a type drawn without fog); whether its
  /// alpha is non-zero.
  bool computeFogColour(vector4& out) const;
  /// The point to aim at so that a shot at speed (0: the target's own motion only) meets the
  /// target; the target's position when either is close or the relative speed small.
  static vector3 predictIntersectionPointWithTarget(const vector3& shooterPos, const vector3& shooterVel, float speed,
                                                    const vector3& targetPos, const vector3& targetVel);
  vector3 predictIntersectionPointWithTarget(const Sob* target) const;
  const Collision::AABB& getWorldAABB() const { return m_worldAABB; }
  const Collision::OBB& getWorldOBB() const { return m_worldOBB; }
  const Collision::Capsule& getAvoidanceCapsule() const { return m_avoidanceCapsule; }
  /// A mark a pass over objects may leave on each it meets, beside the box most passes read:
  /// the pass's own number and a value of its choosing. Never saved and never part of the
  /// object's state: a pass reads back only the marks its own number is in.
  struct PassMark {
    uint32_t pass = 0;
    uint32_t value = 0;
  };
  PassMark& passMark() const { return m_passMark; }
  /// A place a pass that runs while another marks the same objects may note on each object it
  /// meets (the avoidance answers, while the obstacles they register mark theirs). Never saved,
  /// and never trusted alone: the pass checks that what it noted there is the object's.
  uint16_t& innerPlace() const { return m_innerPlace; }
  Collision::Internal::Span::Proxy* getCollisionProxy() const { return m_collisionProxy.get(); }
  Collision::Internal::Span::Proxy* getAvoidanceProxy() const { return m_avoidanceProxy.get(); }

  /// The world bounding sphere.
  const Collision::Sphere& GetBoundingSphere() const { return m_boundingSphere; }
  void SetBoundingSphere(const Collision::Sphere& sphere);
  /// The geometric centre drawn for the frame between two simulation steps.
  const vector3& getInterpolatedGeometricCenter() const { return m_interpolData.getInterpolGeometricPosition(); }
  InterpolSobData& getInterpolData() { return m_interpolData; }
  MeshInstance* getMeshInstance() const { return m_meshInstance; }
  /// Builds the mesh instance's cache slot 0 over its "$fogColour" variables, which the ship
  /// drawing writes each frame; nothing without a mesh instance.
  void createFogColourCache();
  SobVis* getSobVis() const { return m_sobVis.get(); }
  unsigned getCurrentLOD() const { return m_currentLOD; }
  bool isAlwaysInRenderList() const { return m_bAlwaysInRenderList; }
  // Written by the game view every frame.
  float getDistanceToCamera() const { return m_distanceToCamera; }
  void setDistanceToCamera(float d) { m_distanceToCamera = d; }
  float getCurrentNlips() const { return m_currentNlips; }
  void setCurrentNlips(float nlips) { m_currentNlips = nlips; }
  bool isInRenderList() const { return m_bIsInRenderList; }
  void setInRenderList(bool on) { m_bIsInRenderList = on; }
  uint32_t getLastRenderFrame() const { return m_lastRenderFrame; }
  void setLastRenderFrame(uint32_t frame) { m_lastRenderFrame = frame; }

  /// Writes the reference to an owned part (a body, a latch manager) as the field's row.
  static bool saveOwnedPart(SaveGameData* data, const char* field, const void* part);
  /// Reads it back into owned: the reference must name a Part (kind in messages) that no other
  /// object took in this load, else the load fails naming the field (a damaged image would
  /// make two objects delete one part); null only when nullAllowed.
  template <class Part>
  static bool restoreOwnedPart(SaveGameData* data, const char* field, const char* kind, bool nullAllowed,
                               std::unique_ptr<Part>& owned) {
    void* ref = nullptr;
    if (!readOwnedPartRef(data, field, kind, nullAllowed, &ref)) return false;
    Part* part = SaveObjectAs<Part>(ref);
    if (!claimOwnedPart(data, field, kind, ref, part)) return false;
    releaseOwnedPart(owned.get());
    owned.reset(part);
    return true;
  }
  /// Called whenever an owned part is deleted or dropped, so that its address may be taken
  /// again by a later load.
  static void releaseOwnedPart(const void* part);

  /// The save table's callbacks of the visual companion.
  static bool saveSobVis(void* field, SaveGameData* data, SaveType type);
  static bool restoreSobVis(void* field, SaveGameData* data);

  /// The tracking selections that hold the object, kept by the selections themselves (one
  /// entry per membership; a forgotten entry's place takes the last entry).
  std::vector<Selection*> getObservers() const {
    std::vector<Selection*> sets;
    sets.reserve(m_observers.size());
    for (const ObserverEntry& entry : m_observers) {
      if (entry.set != nullptr) sets.push_back(entry.set);
    }
    return sets;
  }
  /// Calls visit(index) with each index at which the tracking selection set holds the object.
  template <typename Visit>
  void forEachIndexIn(const Selection* set, Visit visit) const {
    for (const ObserverEntry& entry : m_observers) {
      if (entry.set == set) visit(entry.index);
    }
  }

 protected:
  // The world's dying list (or the test seam's) takes the object.
  void addToZombieList();
  // The spans the object's proxies join: the test seam's, else the running world's.
  static Collision::Span<Sob>* collisionSpan();
  static Collision::Span<Sob>* avoidanceSpan();
  // Leaves every tracking selection that holds the object, telling their observers. A kind
  // whose observers read its own members calls it in its destructor, while those still live.
  void leaveSelections();
  // Puts the bounding sphere's centre, as it is now, into its type's grid, or takes it out.
  void placeSphere();
  void unplaceSphere();
  // Sets or clears a state without proxies (sleep, hyperspace): dropping or remaking them.
  void SetProxyless(uint32_t bit, bool on);
  void SetFlag(uint32_t bit, bool on) {
    const uint32_t before = m_deterministicFlags;
    m_deterministicFlags = on ? (m_deterministicFlags | bit) : (m_deterministicFlags & ~bit);
    constexpr uint32_t kAttackability = FlagDead | FlagInHyperspace | FlagSleeping;
    if (((before ^ m_deterministicFlags) & kAttackability) != 0) noteAttackabilityChange();
  }
  // Every write of the current health: a crossing between alive (> 0) and not is counted.
  void writeHealth(float h) {
    const bool wasAlive = m_currentHealth > 0.0f;
    m_currentHealth = h;
    if (wasAlive != (m_currentHealth > 0.0f)) noteAttackabilityChange();
  }

  // The mesh instance of the static's model mesh, or null.
  void CreateMeshInstance();
  void ReleaseMeshInstance();

  static const SaveData m_saveData[13];

  // Deletes the selection target; the next computeSelTarg makes a new one (a target keeps
  // pointers into the model it was made for).
  void dropSelTarg() { m_selTarg.reset(); }
  // The selection target, made on first use (WorldUpCalls::makeSelTarg); null when the
  // selection layer makes none.
  SelTarg* madeSelTarg();

 private:
  static bool readOwnedPartRef(SaveGameData* data, const char* field, const char* kind, bool nullAllowed, void** ref);

 protected:
  /// Marks a restored part as taken by this object: ref as read, part the same as the wanted
  /// kind (null when it is not one). Fails the load naming the field when ref is of another
  /// kind or another object took it already.
  static bool claimOwnedPart(SaveGameData* data, const char* field, const char* kind, void* ref, const void* part);

  // A tracking selection that holds the object and the object's index in its list, so that
  // either side finds the other without a search; kept by Selection. One array of both, as
  // every removal reads both halves of two entries.
  struct ObserverEntry {
    Selection* set;
    uint32_t index;
  };
  std::vector<ObserverEntry> m_observers;
  // Entries of m_observers whose selection a teardown destroyed (their set is null).
  uint32_t m_deadEntries = 0;
  friend class Selection;
  bool m_bAlwaysInRenderList = false;
  // In the bytes before the next pointer, which the object had spare.
  mutable uint16_t m_innerPlace = 0;
  MeshInstance* m_meshInstance = nullptr;
  // Not set before the game view's first write; 0 until then.
  float m_distanceToCamera = 0.0f;
  float m_currentNlips = 0.0f;
  bool m_bIsInRenderList = false;
  uint32_t m_lastRenderFrame = 0;
  std::unique_ptr<SobVis> m_sobVis;
  unsigned m_currentLOD = 0;
  InterpolSobData m_interpolData;
  Visibility m_visibility;
  std::string m_sobName;
  SobID m_sobID;
  uint32_t m_localFlags = 0;
  SobStatic* m_static = nullptr;
  uint32_t m_deterministicFlags = 0;
  SobType m_sobType;
  float m_currentHealth = 100.0f;
  std::unique_ptr<Collision::Internal::Span::Proxy> m_collisionProxy;
  Collision::AABB m_worldAABB;
  Collision::OBB m_worldOBB;
  mutable PassMark m_passMark;
  Collision::Sphere m_boundingSphere;
  // The bounding sphere's centre in the grid of the type it had when placed (a load may give
  // the object another type), null when in none (SobSphereGrid).
  MovingPointGrid<Sob>* m_sphereGrid = nullptr;
  GridPlace m_spherePlace;
  Collision::Capsule m_avoidanceCapsule;
  std::unique_ptr<Collision::Internal::Span::Proxy> m_avoidanceProxy;
  std::unique_ptr<SelTarg, void (*)(SelTarg*)> m_selTarg{nullptr, nullptr};
};

/// A saved reference as a space object: the class marks its own first base, so a flag stands in
/// for the type system's search (a large load asks this hundreds of thousands of times).
template <>
inline Sob* SaveObjectAs<Sob>(void* object) {
  SaveObject* saved = static_cast<SaveObject*>(object);
  return saved != nullptr && saved->isSpaceObject() ? static_cast<Sob*>(saved) : nullptr;
}
