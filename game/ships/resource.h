#pragma once
// Resources: the objects collectors take resource units (RUs) from. Asteroids are mined in
// place at their resourcing points; salvage is latched onto a collector, hauled home and paid
// out to the collector's player, whole, once the collector has docked. This is the resource's
// side of the harvest: collectors register, take a point, latch, and are released when full,
// when the resource is empty or gone, or when their resource command changed.
//
// Main thread only, inside the world step (asteroids, then salvage) and the resource pass of
// the scene. RUs are Fixed<10>: integer arithmetic only, so every copy of a game harvests the
// same amounts. The collectors' commands live in higher layers and are reached through
// the layer's up-calls (game/ships/upcalls.h); unfilled, a collector counts as having no
// resource command (and is dropped). A type that cannot be loaded fails its spawn (null, with a trace); nothing here
// is fatal.

#include <cstdint>
#include <vector>

#include "game/defs/defstatics.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobwithmesh.h"
#include "base/tkfixed.h"

class Camera;
class MeshRenderProxy;
class Ship;
struct WorldUpCalls;

/// Brakes a resource that moves or spins faster than its type's limits.
class ResourceController : public RigidBodyController {
 public:
  ResourceController() = default;
  explicit ResourceController(SaveGameData* data) : RigidBodyController(data) {}

  /// Above a limit, a force (torque) of minus the velocity (angular velocity) times the
  /// friction; nothing below it.
  void applyForcesAndTorques(float dt) override;

  /// The chunk "ResourceController" (the four values), then the controller's own.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "ResourceController"; }
  bool isDeterministic() override { return true; }

  float m_maxVelocity = 0.0f;
  float m_maxAngularVelocity = 0.0f;
  float m_linearFriction = 0.2f;
  float m_angularFriction = 0.2f;

 private:
  static const SaveData kSaveRows[4];
};

class Resource : public SobWithMesh, public Selection::Observer {
 public:
  using RU = FixedNameSpace::Fixed<10>;
  using ResourcingPoint = ResourceStatic::ResourcingPoint;

  /// The dock command's state of a squadron inside its carrier.
  static constexpr int32_t kDockedState = 13;


  /// A new resource of a loaded type (Sob::staticFor first): its type's value, one free slot
  /// per resourcing point, and a controller with the type's limits on its body.
  Resource(SobType type, const char* name, bool canBeToppedUp);
  /// A resource being loaded: restore fills slots, selections, value and controller.
  Resource(SobType type, SaveGameData* data);
  ~Resource() override;
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;

  const ResourceStatic* getStatic() const { return static_cast<const ResourceStatic*>(Sob::getStatic()); }

  virtual void setResourceValue(const RU& value) { m_resourceValue = value; }
  virtual const RU& getResourceValue() const { return m_resourceValue; }
  /// Adds delta (negative takes).
  virtual void adjustResourceValue(const RU& delta) { m_resourceValue += delta; }
  virtual bool isEmpty() const { return m_resourceValue.raw == 0; }
  /// Latches the registered ship (asteroid) or itself onto the ship (salvage); false when
  /// refused.
  virtual bool latchShip(Ship* ship) = 0;
  virtual bool isLatchingResource() const = 0;
  virtual bool isHaulingResource() const = 0;

  /// m_shipsResourcingMe lost sob: its slots become free.
  void Notify_Insertion(Sob* sob) override;
  void Notify_Removal(Sob* sob) override;

  /// The chunk "Resource", then the mesh layer's.
  bool save(SaveGameData* data, SaveType type) override;
  /// Fails the load when a slot names no ship or the controller reference is no resource
  /// controller of its own.
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "Resource"; }
  bool isDeterministic() const override { return true; }
  using Sob::isDeterministic;
  /// An empty resource releases every collector (each told resourcingDone); then the mesh
  /// layer's update.
  int update(float dt) override;
  /// Stops observing its collectors and drops its controller; then the mesh layer's.
  void RemoveFromSimulation() override;
  /// The mesh with its shader and lights, or a dot fading to the depleted colour.
  void render(const Camera* camera, MeshRenderProxy& proxy) override;

  // ---- the collectors --------------------------------------------------------------------
  void registerInterest(Ship* ship);
  /// Null is ignored.
  void unRegisterInterest(Ship* ship);
  /// Gives the ship the free point nearest to it (the lowest on a tie); false when none is
  /// free. A ship that holds a point already keeps that one.
  bool registerShip(Ship* ship);
  /// Frees the ship's points, drops it and undoes a latch between the two.
  void unRegisterShip(Ship* ship);
  /// The point the ship holds, or null.
  const ResourcingPoint* getResourcingSpaceFor(const Ship* ship) const;
  uint32_t getTotalNumberOfResourcingSpaces() const { return static_cast<uint32_t>(m_shipSlots.size()); }
  uint32_t getNumberOfFreeResourcingSpaces() const;
  float getBlobRadius() const { return getStatic()->m_blobRadius; }
  /// Resources are in no group.
  const Selection* getGroup() const { return nullptr; }
  const Selection& getShipsResourcingMe() const { return m_shipsResourcingMe; }
  const Selection& getShipsInterestedInMe() const { return m_shipsInterestedInMe; }
  bool canBeToppedUpByReactiveFleet() const { return m_canBeToppedUpByReactiveFleet; }
  ResourceController* getResourceController() const { return m_resourceController; }

  /// The dot's and the shader's fullness: whole RUs over the tuning's "StartFadeResources",
  /// clamped to [0, 1].
  float fadeWeight() const;

 protected:
  /// Removes the ship at it from m_shipsResourcingMe and unregisters it; the position of the
  /// next ship to visit.
  Selection::iterator dropCollector(Selection::iterator it);
  /// The collector at it when its resource command aims at this resource; otherwise it is
  /// dropped, it moves on to the next one and the result is null.
  Ship* collectorAt(Selection::iterator& it);
  void unlatchBothWays(Ship* ship);

  std::vector<Ship*> m_shipSlots;
  Selection m_shipsResourcingMe;
  Selection m_shipsInterestedInMe;
  RU m_resourceValue;
  ResourceController* m_resourceController = nullptr;
  bool m_canBeToppedUpByReactiveFleet = false;

 private:
  void dropController();

  static const SaveData kSaveRows[6];
};

/// A new asteroid of the type in the world: placed, still, percentage of the type's value
/// (whole RUs, 32-bit integer arithmetic, truncated), then a random spin up to the type's
/// "maxAngularVelocity". Null, with a trace, when the type does not load.
Resource* SpawnAsteroidRandomRotationSpeed(const char* typeName, const vector3& position, const vector3& velocity,
                                           const matrix3& orientation, int32_t percentage, bool canBeToppedUp);
/// The same for salvage.
Resource* SpawnSalvageRandomRotationSpeed(const char* typeName, const vector3& position, const vector3& velocity,
                                          const matrix3& orientation, int32_t percentage, bool canBeToppedUp);
/// Salvage with a given spin: value is a percentage of the type's value when valueIsPercentage,
/// else whole RUs.
Resource* SpawnSalvage(const char* typeName, const vector3& position, const vector3& velocity,
                       const matrix3& orientation, const vector3& angularVelocity, int32_t value,
                       bool valueIsPercentage, bool canBeToppedUp);

/// The creators of asteroid and salvage statics: the model, the definition script, then the
/// resourcing points from the model's "Latch" joints. Null, with the trace "ASTEROID ERROR:
/// Could not load asteroid %s" (or the salvage one), when the definition does not load.
SobStatic* AsteroidStaticCreate(const std::string& name, SobStatic* existing);
SobStatic* SalvageStaticCreate(const std::string& name, SobStatic* existing);

/// Installs the load's factories of "Asteroid", "Salvage" and "ResourceController";
/// resourceUninstall removes them.
bool resourceInstall();
void resourceUninstall();
/// The two creators as the world's creators of asteroid and salvage statics.
void resourceFillUpCalls(WorldUpCalls& world);
