/*
 * Shares out the points of a resource among its collectors, brakes it when it moves too fast,
 * draws it, saves it and spawns new ones. A collector that registers gets a slot in m_shipSlots
 * and an entry in m_shipsResourcingMe; the two must agree, so the resource observes the selection
 * and frees the slot when an entry goes. update releases the collectors once the value reaches
 * zero. Spawning needs the type's static first, then sets the value and adds the object to the
 * universe. resourceInstall registers the factories by which a load recreates the objects.
 */
#include "game/ships/resource.h"

#include <algorithm>
#include <cfloat>
#include <memory>

#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "game/defs/sctobjectload.h"
#include "game/ships/asteroid.h"
#include "game/ships/salvage.h"
#include "game/ships/ship.h"
#include "game/ships/staticcreate.h"
#include "game/ships/upcalls.h"
#include "game/world/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/sob/latchmanager.h"
#include "game/world/universe.h"

namespace {


}  // namespace

// ---- ResourceController -------------------------------------------------------------------------

void ResourceController::applyForcesAndTorques(float) {
  // Without a body there is nothing to brake.
  if (m_rigidBody == nullptr) return;
  const vector3 velocity = m_rigidBody->getCurrentState().velocity;
  // The force follows the whole velocity, not the excess over the limit. With a limit of 10, a
  // speed of 20 and a friction of 0.2 it is 4 against the motion; at exactly 10 there is none.
  if (velocity.length() > m_maxVelocity) m_rigidBody->addForce(velocity * -m_linearFriction);
  const vector3 spin = m_rigidBody->getCurrentState().angularVelocity;
  if (spin.length() > m_maxAngularVelocity) m_rigidBody->addTorque(spin * -m_angularFriction);
}

const SaveData ResourceController::kSaveRows[4] = {
    VR2_SAVE_ROW(ResourceController, m_maxVelocity, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ResourceController, m_maxAngularVelocity, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ResourceController, m_linearFriction, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ResourceController, m_angularFriction, 1, 4, SK_Records, SDF_Deterministic),
};

bool ResourceController::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "ResourceController", kSaveRows, 4) && RigidBodyController::save(data, type);
}

bool ResourceController::restore(SaveGameData* data) {
  return restoreDescribed(data, "ResourceController", kSaveRows, 4) && RigidBodyController::restore(data);
}

// ---- Resource -----------------------------------------------------------------------------------


Resource::Resource(SobType type, const char* name, bool canBeToppedUp)
    : SobWithMesh(type, name, nullptr, true), m_canBeToppedUpByReactiveFleet(canBeToppedUp) {
  m_resourceValue = RU::fromInt(1);
  const ResourceStatic* s = getStatic();
  // The unique_ptr owns the controller until release below, so an exception before that does not
  // leak it.
  auto controller = std::make_unique<ResourceController>();
  controller->m_maxVelocity = s->m_maxVelocity;
  controller->m_maxAngularVelocity = s->m_maxAngularVelocity;
  controller->m_linearFriction = s->m_linearFriction;
  controller->m_angularFriction = s->m_angularFriction;
  if (RigidBody* body = getRigidBody()) {
    body->addController(controller.get());
    // The controller brakes above the limits; below them the resource drifts freely.
    body->setDamping(false, false);
  }
  // From here the resource owns the controller, and dropController deletes it. That holds without
  // a body too, when the controller is attached to nothing.
  m_resourceController = controller.release();
  // Inside a constructor this virtual call cannot reach an override in Asteroid or Salvage; it
  // sets the value as Resource defines it.
  setResourceValue(RU::fromFloat(static_cast<float>(s->m_resourceValue)));
  m_shipsResourcingMe.Register_Observer(this);
  m_shipSlots.assign(s->m_resourcingPoints.size(), nullptr);
}

// Only the observer is set up here. The slots stay empty and the controller null until restore
// fills them.
Resource::Resource(SobType type, SaveGameData* data) : SobWithMesh(type, data) {
  m_shipsResourcingMe.Register_Observer(this);
}

Resource::~Resource() {
  m_shipsResourcingMe.Remove_Observer(this);
  dropController();
}

// Runs from both RemoveFromSimulation and the destructor. The pointer is nulled at the end, so the
// second call returns at once. The body must let go of the controller before the delete, or it
// would keep a dangling pointer.
void Resource::dropController() {
  if (m_resourceController == nullptr) return;
  if (RigidBody* body = getRigidBody()) body->removeController(m_resourceController);
  // A controller a loaded match claimed is free again: the next load may get its address.
  releaseOwnedPart(m_resourceController);
  delete m_resourceController;
  m_resourceController = nullptr;
}

void Resource::RemoveFromSimulation() {
  m_shipsResourcingMe.Remove_Observer(this);
  dropController();
  SobWithMesh::RemoveFromSimulation();
}

void Resource::Notify_Insertion(Sob*) {}

// Slots are plain pointers and do not follow the selection by themselves. Without this, a ship
// that left the selection would keep its point occupied.
void Resource::Notify_Removal(Sob* sob) {
  for (Ship*& slot : m_shipSlots)
    if (slot != nullptr && static_cast<Sob*>(slot) == sob) slot = nullptr;
}

void Resource::registerInterest(Ship* ship) { m_shipsInterestedInMe.push_back(ship); }

void Resource::unRegisterInterest(Ship* ship) {
  if (ship != nullptr) m_shipsInterestedInMe.remove(ship);
}

bool Resource::registerShip(Ship* ship) {
  // A second registration would leave the ship holding two points, one of them for good.
  if (getResourcingSpaceFor(ship) != nullptr) return true;
  const auto& points = getStatic()->m_resourcingPoints;
  const vector3& from = ship->getPosition();
  float best = FLT_MAX;
  int32_t chosen = -1;
  // Both sizes bound the loop because a loaded game restores the slots while the points come from
  // the type, so the lengths need not match.
  for (size_t j = 0; j < m_shipSlots.size() && j < points.size(); ++j) {
    if (m_shipSlots[j] != nullptr) continue;
    const vector3 d = getPositionOfBSPosition(points[j]->first) - from;
    // Squared distances order the points just as distances do, without a square root. For free
    // points at 25, 9 and 9 the second is chosen: the strict comparison keeps the first of equals.
    const float distanceSqr = dot(d, d);
    if (distanceSqr < best) {
      best = distanceSqr;
      chosen = static_cast<int32_t>(j);
    }
  }
  // Every point is taken, or the type has none; nothing has been changed yet.
  if (chosen < 0) return false;
  // Selection and slot are filled together, as getNumberOfFreeResourcingSpaces counts the one and
  // getResourcingSpaceFor searches the other.
  m_shipsResourcingMe.push_back(ship);
  m_shipSlots[static_cast<size_t>(chosen)] = ship;
  return true;
}

// The latch can run either way: the ship held by this resource's latch manager, or this resource
// held by the ship's. Each test also checks the partner, so a latch to some third object is left
// alone.
void Resource::unlatchBothWays(Ship* ship) {
  if (ship->isLatched() && ship->getWhatWeAreLatchedTo() == this) {
    if (LatchManager* latches = getLatchManager()) latches->unLatchObject(ship);
  }
  if (isLatched() && getWhatWeAreLatchedTo() == ship) {
    if (LatchManager* latches = ship->getLatchManager()) latches->unLatchObject(this);
  }
}

void Resource::unRegisterShip(Ship* ship) {
  // A collector's squadron cleaned up after its last ship died names no ship.
  if (ship == nullptr) return;
  for (Ship*& slot : m_shipSlots)
    if (slot == ship) slot = nullptr;
  m_shipsResourcingMe.remove(ship);
  unlatchBothWays(ship);
}

const Resource::ResourcingPoint* Resource::getResourcingSpaceFor(const Ship* ship) const {
  const auto& points = getStatic()->m_resourcingPoints;
  for (size_t j = 0; j < m_shipSlots.size() && j < points.size(); ++j)
    if (ship != nullptr && m_shipSlots[j] == ship) return points[j].get();
  return nullptr;
}

// Relies on one registered ship per occupied point: 4 points and 1 ship leave 3. The subtraction
// is unsigned, so the ships must not outnumber the points.
uint32_t Resource::getNumberOfFreeResourcingSpaces() const {
  return static_cast<uint32_t>(getStatic()->m_resourcingPoints.size()) - m_shipsResourcingMe.size();
}

// On a null result the iterator already stands on the next ship, so the caller must continue
// without advancing it, or it would skip one.
Ship* Resource::collectorAt(Selection::iterator& it) {
  Ship* ship = static_cast<Ship*>(*it);
  Sob* target = nullptr;
  if (shipsUpCalls().resourceCommand(*ship, &target) && target == this)
    return ship;
  it = dropCollector(it);
  return nullptr;
}

// The ship is read before its entry goes. Erasing comes before unRegisterShip, whose own remove
// would otherwise take the entry from under the iterator; afterwards it finds that entry gone and
// only slots and latches remain to be undone.
Selection::iterator Resource::dropCollector(Selection::iterator it) {
  Ship* ship = static_cast<Ship*>(*it);
  it = m_shipsResourcingMe.erase(it);
  unRegisterShip(ship);
  return it;
}

int Resource::update(float dt) {
  // The raw value is tested, so a remaining fraction of an RU still counts as not empty.
  if (m_resourceValue.raw == 0) {
    for (auto it = m_shipsResourcingMe.begin(); it != m_shipsResourcingMe.end();) {
      Ship* ship = static_cast<Ship*>(*it);
      Sob* target = nullptr;
      // The command is asked for before the drop and the notice sent after it, so resourcingDone
      // runs when the ship has already been unregistered and unlatched. A ship without a resource
      // command is dropped without notice.
      const bool hasCommand = shipsUpCalls().resourceCommand(*ship, &target);
      it = dropCollector(it);
      if (hasCommand) shipsUpCalls().resourcingDone(*ship);
    }
    m_shipsResourcingMe.clear();
  }
  return SobWithMesh::update(dt);
}

// With a start of 100, a value of 25 gives 0.25 and 250 gives 2.5, clamped to 1. Fractions of an
// RU are ignored. The 100 also stands in while no tuning is loaded.
float Resource::fadeWeight() const {
  const float start = ITweak::i() != nullptr ? ITweak::i()->resource.startFadeResources : 100.0f;
  const float weight = static_cast<float>(m_resourceValue.whole()) * (1.0f / start);
  return std::clamp(weight, 0.0f, 1.0f);
}

void Resource::render(const Camera* camera, MeshRenderProxy& proxy) {
  switch (checkMeshInView(nullptr)) {
    case DrawMesh: {
      vector4 fog;
      computeFogColour(fog);
      // Shader values and lights are set before customRender, which draws with them.
      shipsUpCalls().adjustResourceShader(*this, fadeWeight(), fog);
      shipsUpCalls().executeLights(15, 9, 6, getPosition());
      customRender(camera, proxy);
      break;
    }
    case DrawDot: {
      const float f = fadeWeight();
      const ResourceStatic* s = getStatic();
      // Linear blend: a weight of 0.25 takes three quarters of the depleted colour and one quarter
      // of the full one.
      const vector4 colour = s->m_pixelColourDepleted * (1.0f - f) + s->m_pixelColour * f;
      shipsUpCalls().renderResourceDot(*this, camera, colour, s->m_pixelSize);
      break;
    }
    default:
      break;
  }
}

const SaveData Resource::kSaveRows[6] = {
    VR2_SAVE_ROW(Resource, m_shipsResourcingMe, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(Resource, m_shipsInterestedInMe, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(Resource, m_resourceValue, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Resource, m_shipSlots, 1, 0, SK_PtrVector, SDF_Deterministic),
    VR2_SAVE_ROW(Resource, m_resourceController, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(Resource, m_canBeToppedUpByReactiveFleet, 1, 1, SK_Records, SDF_Deterministic),
};

// The resource's own chunk comes before the base's; restore must read them in the same order.
bool Resource::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "Resource", kSaveRows, 6) && SobWithMesh::save(data, type);
}

bool Resource::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "Resource", kSaveRows, 6)) {
    // After a failed read the pointer cannot be relied on. Nulling it keeps dropController from
    // deleting through it when this object is destroyed.
    m_resourceController = nullptr;
    m_shipSlots.clear();
    return false;
  }
  // The flag is read as a raw byte, which may hold something other than 0 or 1.
  SaveNormaliseBool(m_canBeToppedUpByReactiveFleet);
  // A damaged image may name anything in a slot; a null slot is a free point.
  for (Ship*& slot : m_shipSlots) {
    if (slot != nullptr && SaveObjectAs<Ship>(static_cast<void*>(slot)) == nullptr) {
      // The kind is taken before the clear, since slot refers to an element of the vector and ends
      // with it.
      const char* kind = SaveObjectKind(slot);
      m_shipSlots.clear();
      return data->fail("the chunk Resource lists a %s as a collector", kind);
    }
  }
  if (m_resourceController != nullptr) {
    // The type is checked before the pointer is used as a controller. A null reference skips the
    // block and is accepted.
    if (SaveObjectAs<ResourceController>(static_cast<void*>(m_resourceController)) == nullptr) {
      const char* kind = SaveObjectKind(m_resourceController);
      m_resourceController = nullptr;
      return data->fail("the chunk Resource lists a %s as its controller", kind);
    }
    // This resource will delete the controller, so it must be the one to claim it. If the claim is
    // refused, the pointer is nulled so that it is not deleted from here.
    if (!claimOwnedPart(data, "m_resourceController", "ResourceController", m_resourceController,
                        m_resourceController)) {
      m_resourceController = nullptr;
      return false;
    }
  }
  return SobWithMesh::restore(data);
}

// ---- spawning -------------------------------------------------------------------------------------

namespace {

// percentage % of whole, in wrapping 32-bit integer arithmetic, truncated toward zero.
int32_t PercentOf(int32_t percentage, uint32_t whole) {
  // 50 percent of 25 is 1250 / 100 = 12, and -50 percent gives -12. The product is formed unsigned
  // because signed overflow is undefined. It must fit 32 signed bits to be meaningful: at 100
  // percent, whole may be at most 21474836.
  const auto product = static_cast<int32_t>(static_cast<uint32_t>(percentage) * whole);
  return product / 100;
}

template <class T>
T* Place(const char* typeName, const vector3& position, const vector3& velocity, const matrix3& orientation,
         bool canBeToppedUp) {
  constexpr SobType kind = std::is_same_v<T, Asteroid> ? SobType::Asteroid : SobType::Salvage;
  // The constructor reads the type's static without a test, so a type that does not load has to be
  // turned away before new.
  if (Sob::staticFor(kind, typeName) == nullptr) return nullptr;
  // The object is not in the world yet; the callers set its value and then pass it to addAwakeSob.
  auto* resource = new T(typeName, canBeToppedUp);
  resource->setTransform(position, orientation);
  resource->setVelocity(velocity);
  return resource;
}

template <class T>
Resource* SpawnSpinning(const char* typeName, const vector3& position, const vector3& velocity,
                        const matrix3& orientation, int32_t percentage, bool canBeToppedUp) {
  T* resource = Place<T>(typeName, position, velocity, orientation, canBeToppedUp);
  if (resource == nullptr) return nullptr;
  resource->setAngularVelocity(vector3(0.0f, 0.0f, 0.0f));
  // Replaces the full value that the constructor set: 50 percent of a type worth 300 gives 150
  // RUs.
  resource->setResourceValue(Resource::RU::fromInt(PercentOf(percentage, resource->getStatic()->m_resourceValue)));
  universe->addAwakeSob(resource);
  resource->setRandomAngularVelocity(resource->getStatic()->m_maxAngularVelocity);
  return resource;
}

}  // namespace

Resource* SpawnAsteroidRandomRotationSpeed(const char* typeName, const vector3& position, const vector3& velocity,
                                           const matrix3& orientation, int32_t percentage, bool canBeToppedUp) {
  return SpawnSpinning<Asteroid>(typeName, position, velocity, orientation, percentage, canBeToppedUp);
}

Resource* SpawnSalvageRandomRotationSpeed(const char* typeName, const vector3& position, const vector3& velocity,
                                          const matrix3& orientation, int32_t percentage, bool canBeToppedUp) {
  return SpawnSpinning<Salvage>(typeName, position, velocity, orientation, percentage, canBeToppedUp);
}

Resource* SpawnSalvage(const char* typeName, const vector3& position, const vector3& velocity,
                       const matrix3& orientation, const vector3& angularVelocity, int32_t value,
                       bool valueIsPercentage, bool canBeToppedUp) {
  Salvage* salvage = Place<Salvage>(typeName, position, velocity, orientation, canBeToppedUp);
  if (salvage == nullptr) return nullptr;
  salvage->setAngularVelocity(angularVelocity);
  // For a type worth 300, a value of 50 means 150 RUs as a percentage and 50 RUs otherwise.
  const int32_t whole = valueIsPercentage ? PercentOf(value, salvage->getStatic()->m_resourceValue) : value;
  salvage->setResourceValue(Resource::RU::fromInt(whole));
  universe->addAwakeSob(salvage);
  return salvage;
}

// The resourcing points must exist before the first asteroid is built, because the constructor
// sizes m_shipSlots by them.
SobStatic* AsteroidStaticCreate(const std::string& name, SobStatic* existing) {
  return CreateStatic<AsteroidStatic>(name, existing, &solLoadAsteroid, "ASTEROID ERROR: Could not load asteroid %s",
                                      [](AsteroidStatic& type) { type.initialiseResourcingPoints(); });
}

SobStatic* SalvageStaticCreate(const std::string& name, SobStatic* existing) {
  return CreateStatic<SalvageStatic>(name, existing, &solLoadSalvage, "SALVAGE ERROR: Could not load salvage %s",
                                     [](SalvageStatic& type) { type.initialiseResourcingPoints(); });
}

void resourceFillUpCalls(WorldUpCalls& world) {
  world.createAsteroidStatic = &AsteroidStaticCreate;
  world.createSalvageStatic = &SalvageStaticCreate;
}

bool resourceInstall() {
  // The chain stops at the first factory that fails to install, leaving the later ones out.
  return SaveObjectRegistryInstall("Asteroid", [](SaveGameData* data) -> SaveObject* { return new Asteroid(data); }) &&
         SaveObjectRegistryInstall("Salvage", [](SaveGameData* data) -> SaveObject* { return new Salvage(data); }) &&
         SaveObjectRegistryInstall("ResourceController",
                                   [](SaveGameData* data) -> SaveObject* { return new ResourceController(data); });
}

void resourceUninstall() {
  // Installing null takes a name out; the list must match the names in resourceInstall.
  for (const char* name : {"Asteroid", "Salvage", "ResourceController"}) SaveObjectRegistryInstall(name, nullptr);
}
