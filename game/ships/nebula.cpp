/*
 * Drives nebulae and the named groups that hold them. A touching ship refreshes a one-second entry
 * for its squadron in the nebula's group, and the group later walks those entries to deal damage
 * and apply effects, so contact and consequence are separate passes. Groups are owned by a single
 * manager, which updates them in name order and deletes a group once no nebula is left in it.
 * Saving writes each class's own fields before its base's, and restoring reads them in the same
 * order. The last part hooks all this, and the dust clouds, into the world's stages, the
 * saved-object registry and the application calls.
 */
#include "game/ships/nebula.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "game/ships/cloud.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/dustcloud.h"
#include "game/ships/environment.h"
#include "game/ships/ship.h"
#include "game/ships/shipconfigfuncs.h"
#include "game/ships/shipstatic.h"
#include "game/ships/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/sob/staticmodel.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

using namespace environment;

namespace {

// One override shared by all nebulae, not a setting of each; it is not saved with them.
bool s_nebulaAmbientOverride = false;
vector4 s_nebulaAmbientColour{1.0f, 1.0f, 1.0f, 1.0f};

// Made by the first instance() call and deleted by shutdown(); null outside that span.
NebulaGroupManager* s_nebulaGroups = nullptr;

}  // namespace

// ---- the group record ---------------------------------------------------------------------------

namespace {

// Writes the count, then a 4-byte id and a 4-byte float per entry; RestoreInside's size check
// counts on these 8 bytes. Stream errors are looked at once, after the last write.
bool SaveInside(void* field, SaveGameData* data, SaveType) {
  const auto& map = *static_cast<std::map<uint32_t, float>*>(field);
  SaveStream& s = *data->stream();
  s.Write(static_cast<unsigned>(map.size()));
  for (const auto& [id, seconds] : map) {
    s.Write(static_cast<unsigned>(id));
    s.Write(seconds);
  }
  return !data->failed();
}

bool RestoreInside(void* field, SaveGameData* data) {
  auto& map = *static_cast<std::map<uint32_t, float>*>(field);
  SaveStream& s = *data->stream();
  map.clear();
  unsigned count = 0;
  if (!s.Read(count)) return false;
  // The count comes from the image, so it is held against the data at 8 bytes an entry before the
  // loop trusts it. A count of 100, for example, needs 800 bytes.
  if (!s.canHold(count, 8)) return data->fail("NebulaGroupBase: m_squadronsInside holds %u entries", count);
  for (unsigned i = 0; i < count; ++i) {
    unsigned id = 0;
    float seconds = 0.0f;
    if (!s.Read(id) || !s.Read(seconds)) return false;
    map[id] = seconds;
  }
  return true;
}

}  // namespace

const SaveData NebulaGroupBase::kSaveRows[1] = {
    VR2_SAVE_ROW(NebulaGroupBase, m_squadronsInside, 1, 0, SK_Callback, SDF_Deterministic, &SaveInside, &RestoreInside),
};

// Sets the time instead of adding to it, so five ships of one squadron touching two nebulae of the
// group still leave exactly 1 second. A ship without a squadron leaves no entry.
void NebulaGroupBase::addCollidingSquadron(const Squadron* squadron) {
  if (squadron == nullptr) return;
  m_squadronsInside[shipsUpCalls().squadronId(squadron)] = 1.0f;
}

// Null squadrons count as outside, and an empty list gives false.
bool NebulaGroupBase::areAnySquadronsInside(const std::vector<Squadron*>& squadrons) const {
  return std::any_of(squadrons.begin(), squadrons.end(), [&](const Squadron* squadron) {
    return squadron != nullptr && isSquadronInside(shipsUpCalls().squadronId(squadron));
  });
}

// Null pointers are dropped as well, so the caller can use what remains without testing it. The
// order of the rest is kept.
void NebulaGroupBase::removeSquadronsInside(std::vector<Squadron*>& squadrons) const {
  std::erase_if(squadrons, [&](const Squadron* squadron) {
    return squadron == nullptr || shipsUpCalls().squadronHasCommand(squadron, COMMAND_Launch) ||
           isSquadronInside(shipsUpCalls().squadronId(squadron));
  });
}

void NebulaGroupBase::getSquadronsInside(std::vector<Squadron*>& out, int playerIndex) const {
  for (const auto& [id, seconds] : m_squadronsInside) {
    // Entries hold ids, not pointers: a squadron that is gone while its second still runs is found
    // as null here and skipped.
    Squadron* squadron = shipsUpCalls().findSquadron(id);
    // The owner is read from the squadron's first ship, so a squadron without ships has to be
    // passed over first.
    if (squadron == nullptr || shipsUpCalls().squadronShipCount(squadron) == 0) continue;
    if (OwnerIndex(shipsUpCalls().squadronShip(squadron, 0)) == playerIndex) out.push_back(squadron);
  }
}

// With dt 0.25 a fresh entry goes 0.75, 0.5, 0.25, 0 and is erased in the fourth update unless a
// new contact sets it back to 1. Erasing hands back the next iterator, as the erased one can't be
// advanced.
bool NebulaGroupBase::update(float dt) {
  for (auto it = m_squadronsInside.begin(); it != m_squadronsInside.end();) {
    it->second -= dt;
    it = it->second <= 0.0f ? m_squadronsInside.erase(it) : std::next(it);
  }
  return false;
}

bool NebulaGroupBase::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "NebulaGroupBase", kSaveRows, 1);
}

bool NebulaGroupBase::restore(SaveGameData* data) { return restoreDescribed(data, "NebulaGroupBase", kSaveRows, 1); }

// Every ship of the squadron of each entry, in id order.
template <class Visit>
void ForEachShipInside(const std::map<uint32_t, float>& inside, Visit visit) {
  // The visitor must not erase entries from this map, since the loop is standing on one of them.
  for (const auto& [id, seconds] : inside) {
    const Squadron* squadron = shipsUpCalls().findSquadron(id);
    if (squadron == nullptr) continue;
    const uint32_t count = shipsUpCalls().squadronShipCount(squadron);
    for (uint32_t i = 0; i < count; ++i)
      if (Ship* ship = shipsUpCalls().squadronShip(squadron, i)) visit(ship);
  }
}

// ---- the nebula ---------------------------------------------------------------------------------

const SaveData Nebula::kSaveRows[6] = {
    VR2_SAVE_ROW(Nebula, m_radius, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Nebula, m_nebulaGroup, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(Nebula, m_fading, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(Nebula, m_billboardRender, 1, sizeof(BillboardRender), SK_Saveables, 0),
    VR2_SAVE_ROW(Nebula, m_colour, 1, 16, SK_Records, 0),
    VR2_SAVE_ROW(Nebula, m_modifierTargets, 1, sizeof(ModifierTargetCache), SK_Saveables, SDF_Deterministic),
};

namespace {

// Sizes a nebula's target cache: the number of effects of its type, 0 when the static or its
// modifier configuration is missing. The cast is there because the lookup takes a non-const
// static.
size_t NebulaEffectCount(const SobStatic* s) {
  const ModifierConfig* config = s != nullptr ? modifierConfigOf(const_cast<SobStatic&>(*s), false) : nullptr;
  return config != nullptr ? config->applier.size() : 0;
}

// 0.8 serves while no tuning is loaded.
float NebulaRadiusScale() { return ITweak::i() != nullptr ? ITweak::i()->nebula.radiusScale : 0.8f; }

}  // namespace

// The base is built first, so the static is already set when the cache is sized from it. The
// nebula joins its group here but not the world's awake objects; Spawn does that.
Nebula::Nebula(const char* group, const char* type)
    : SobWithMesh(SobType::Nebula, type, nullptr), m_modifierTargets(NebulaEffectCount(Sob::getStatic())) {
  setRadius(1000.0f);
  setLocalFlag(LocalNotSelectable, true);
  if (RigidBody* body = getRigidBody()) body->m_simulationEnabled = false;
  m_nebulaGroup = NebulaGroupManager::instance()->findOrCreateGroup(group != nullptr ? group : "", this);
  SpotForEveryPlayer(*this);
}

// The group stays null and the fields keep their defaults until restore fills them; the collision
// sphere follows in postRestore.
Nebula::Nebula(SaveGameData* data) : SobWithMesh(SobType::Nebula, data) {}

Nebula::~Nebula() = default;

// Keeps the full radius for drawing and gives collisions the scaled one: 1000 at a scale of 0.8 is
// drawn at 1000 but touched at 800. The proxies come last because their box is computed from the
// new sphere.
void Nebula::setRadius(float radius) {
  m_radius = radius;
  Collision::Sphere sphere = GetBoundingSphere();
  sphere.radius = radius * NebulaRadiusScale();
  SetBoundingSphere(sphere);
  UpdateCollisionProxies();
}

Nebula* Nebula::Spawn(const char* group, const char* type, const vector3& position, const vector4& colour,
                      float rotation, float radius) {
  // Tested before construction, because applier() and the collision code use the static without a
  // null check.
  if (Sob::staticFor(SobType::Nebula, type) == nullptr) return nullptr;
  auto* nebula = new Nebula(group, type);
  // The angle is negated and turned into radians, 90 degrees becoming about -1.571. The transform
  // below uses the same value, so billboard and body agree; StartBillboard takes the plain
  // degrees.
  nebula->m_billboardRender.m_rotation = -rotation * environment::kDegreesToRadians;
  matrix3 turn;
  turn.MakeRotateXYZ(0.0f, 0.0f, -rotation * environment::kDegreesToRadians);
  nebula->setTransform(position, turn);
  nebula->setRadius(radius);
  nebula->m_colour = colour;
  StartBillboard(nebula->m_billboardRender, rotation);
  if (universe != nullptr) universe->addAwakeSob(nebula);
  return nebula;
}

// A configuration with an empty effect list counts as none, so callers need only test for null.
const ModifierApplier* Nebula::applier() const {
  const ModifierConfig* config = modifierConfigOf(const_cast<SobStatic&>(*Sob::getStatic()), false);
  return config != nullptr && !config->applier.empty() ? &config->applier : nullptr;
}

void Nebula::doCollision(Sob* sob) {
  Ship* ship = sob != nullptr && sob->getSobType() == SobType::Ship ? sob->getShipPtr() : nullptr;
  if (ship == nullptr) return;
  // This only marks the ship and reports it. The damage is dealt by NebulaGroup::updateDamaging,
  // once per update and group, so overlapping nebulae of one group don't add up.
  if (getNebulaStatic()->m_damageMultiplier != 0.0f) {
    ship->setInRadiation();
    PublishCloudEvent(ship, 1);
  }
  // Must come before setSensorsHidden: the event is for a ship not yet hidden, and hiding it first
  // would suppress the event.
  if (OwnerIndex(ship) != environment::LocalPlayerIndex() && !ship->isSensorsHidden()) NotifyLocalAttacker(ship, 5);
  ship->setSensorsHidden();
  if (m_nebulaGroup != nullptr) m_nebulaGroup->addCollidingSquadron(ship->getSquadron());
}

void Nebula::applyMultipliersAndAbilities(Ship* ship) {
  const ModifierApplier* effects = applier();
  if (effects == nullptr || ship == nullptr) return;
  // No shared target cache: every ship handed over is the one affected.
  effects->applyModifierEffects(ship, OwnerIndex(ship), vector3::zero, 1.0f, nullptr);
}

// The world boxes are refreshed even when there is no proxy to pass them to.
void Nebula::UpdateCollisionProxies() {
  CoverBoundingSphere(GetBoundingSphere(), m_worldOBB, m_worldAABB);
  if (Collision::Internal::Span::Proxy* proxy = getCollisionProxy()) proxy->Update(m_worldAABB);
}

void Nebula::customRender(const Camera* camera, MeshRenderProxy& proxy) {
  // The distance limit does not apply in the sensors view, where far nebulae are still drawn.
  if (!SensorsViewOn() && m_distanceToCamera > getStatic()->m_meshRenderLimit) return;
  m_billboardRender.Render(camera, proxy, m_colour * m_fading, vector4(0.0f, 0.0f, 0.0f, 1.0f), ModelHierarchy(*this),
                           getInterpolData().getInterpolPosition(), m_radius, m_currentNlips, getMeshInstance());
}

// The colour is written even when the override is off; only the returned flag tells whether to use
// it.
bool Nebula::GetAmbientOverride(vector4& colour) {
  colour = s_nebulaAmbientColour;
  return s_nebulaAmbientOverride;
}

void Nebula::SetAmbientOverride(bool on, const vector4& colour) {
  s_nebulaAmbientOverride = on;
  s_nebulaAmbientColour = colour;
}

bool Nebula::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "Nebula", kSaveRows, 6) && SobWithMesh::save(data, type);
}

bool Nebula::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "Nebula", kSaveRows, 6)) return false;
  // The nebula reports the squadrons inside it to its group.
  if (m_nebulaGroup != nullptr && SaveObjectAs<NebulaGroup>(static_cast<void*>(m_nebulaGroup)) == nullptr) {
    // The saved pointer may lead to an object of another class. Its kind is read for the message
    // first, then the pointer is cleared so that nothing calls through it as a group.
    const char* kind = SaveObjectKind(m_nebulaGroup);
    m_nebulaGroup = nullptr;
    return data->failValue("Nebula", "m_nebulaGroup", "a nebula names a %s as its group", kind);
  }
  return SobWithMesh::restore(data);
}

void Nebula::postRestore() {
  SobWithMesh::postRestore();
  // The scaled sphere is not among the nebula's saved rows, so it is derived again from the saved
  // radius, with the tuning loaded now.
  setRadius(m_radius);
}

// ---- the group ----------------------------------------------------------------------------------

const SaveData NebulaGroup::kSaveRows[5] = {
    VR2_SAVE_ROW(NebulaGroup, m_name, 1, 0, SK_Strings, SDF_Deterministic),
    VR2_SAVE_ROW(NebulaGroup, m_nebulas, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(NebulaGroup, m_fading, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(NebulaGroup, m_currentTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(NebulaGroup, m_deathTime, 1, 4, SK_Records, SDF_Deterministic),
};

// The elapsed time is not touched, so a call during a fade only changes its length: 4 seconds into
// a fade of 10, a new length of 5 puts the strength at 1 - 4/5 = 0.2.
void NebulaGroup::fadeNebula(float seconds) {
  m_fading = true;
  m_deathTime = seconds;
}

// This one nebula speaks for the group: its type alone decides the damage and the effects, even if
// later members are of other types.
Nebula* NebulaGroup::firstNebula() const {
  return m_nebulas.empty() ? nullptr : dynamic_cast<Nebula*>(m_nebulas[0]);
}

void NebulaGroup::applyMultipliersAndAbilities() {
  Nebula* first = firstNebula();
  if (first == nullptr) return;
  // One contact is enough for the whole squadron, and a squadron inside several nebulae of the
  // group gets the effects once.
  ForEachShipInside(m_squadronsInside, [&](Ship* ship) { first->applyMultipliersAndAbilities(ship); });
}

// The order matters: expired squadrons leave before damage is dealt, damage uses the fade reached
// in the previous update, and fading may empty the list that the result is read from.
bool NebulaGroup::update(float dt) {
  NebulaGroupBase::update(dt);
  updateDamaging(dt);
  updateFading(dt);
  return m_nebulas.empty();
}

void NebulaGroup::updateDamaging(float dt) {
  const Nebula* first = firstNebula();
  if (first == nullptr) return;
  const float multiplier = first->getNebulaStatic()->m_damageMultiplier;
  if (multiplier == 0.0f) return;
  float f = 1.0f;
  // Damage weakens along with the fade. A length of 0 or less gives 0, which also avoids dividing
  // by it.
  if (m_fading) f = std::clamp(m_deathTime > 0.0f ? 1.0f - m_currentTime / m_deathTime : 0.0f, 0.0f, 1.0f);
  ForEachShipInside(m_squadronsInside, [&](Ship* ship) {
    const float rate = ship->getStatic()->m_nebulaDamageRate;
    // With multiplier 2, half faded, dt 0.1, rate 5 and sensitivity 1 this is 2 * (0.5 * 0.5) * 1
    // = 0.5. Keep the grouping: float products round differently in another order, and this is
    // deterministic simulation.
    const float damage = multiplier * (f * (dt * rate)) * ship->getMultiplier(MT_NebulaSensitivity);
    ship->takeDamage(damage, static_cast<WeaponFire*>(nullptr));
  });
}

void NebulaGroup::updateFading(float dt) {
  if (!m_fading) return;
  m_currentTime += dt;
  // Strictly greater: a group whose time lands exactly on the end spends that update at strength 0
  // and dies in the next.
  if (m_currentTime > m_deathTime) {
    // The loop walks an untracked copy, so whatever makeDead changes in m_nebulas can't disturb
    // it.
    const Selection dying(KeepOrderMask | UntrackedMask, m_nebulas);
    for (Sob* nebula : dying) nebula->makeDead(Sob::Ordinary, 0);
    // The empty list makes update return true, and the manager deletes the group in this same
    // pass.
    m_nebulas.clear();
    return;
  }
  // 2.5 seconds into a fade of 10 gives 0.75, by which customRender scales the colour.
  const float f = std::clamp(m_deathTime > 0.0f ? 1.0f - m_currentTime / m_deathTime : 0.0f, 0.0f, 1.0f);
  for (Sob* sob : m_nebulas)
    if (auto* nebula = dynamic_cast<Nebula*>(sob)) nebula->m_fading = f;
}

bool NebulaGroup::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "NebulaGroup", kSaveRows, 5) && NebulaGroupBase::save(data, type);
}

bool NebulaGroup::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "NebulaGroup", kSaveRows, 5)) return false;
  // The flag was read as a raw byte, and a bool holding anything but 0 or 1 is undefined to use.
  SaveNormaliseBool(m_fading);
  return NebulaGroupBase::restore(data);
}

// ---- the manager --------------------------------------------------------------------------------

NebulaGroupManager::~NebulaGroupManager() {
  for (auto& [name, group] : m_groups) delete group;
}

NebulaGroupManager* NebulaGroupManager::instance() {
  if (s_nebulaGroups == nullptr) s_nebulaGroups = new NebulaGroupManager;
  return s_nebulaGroups;
}

// Unlike instance(), this never creates the manager.
NebulaGroupManager* NebulaGroupManager::current() { return s_nebulaGroups; }

bool NebulaGroupManager::startup() {
  instance();
  return true;
}

bool NebulaGroupManager::shutdown() {
  delete s_nebulaGroups;
  // Clearing the pointer lets a later instance() begin with an empty manager.
  s_nebulaGroups = nullptr;
  return true;
}

bool NebulaGroupManager::saveStatics(SaveGameData* data, SaveType type) { return instance()->save(data, type); }

bool NebulaGroupManager::restoreStatics(SaveGameData* data) { return instance()->restore(data); }

NebulaGroup* NebulaGroupManager::findGroup(const std::string& name) const {
  const auto it = m_groups.find(name);
  return it != m_groups.end() ? it->second : nullptr;
}

NebulaGroup* NebulaGroupManager::findOrCreateGroup(const std::string& name, Nebula* nebula) {
  // The reference is to the map's own slot: an unknown name inserts a null there, and the
  // assignment below fills it. A null nebula is allowed and just gives the group.
  NebulaGroup*& group = m_groups[name];
  if (group == nullptr) group = new NebulaGroup(name);
  if (nebula != nullptr) group->addNebula(nebula);
  return group;
}

void NebulaGroupManager::update(float dt) {
  for (auto it = m_groups.begin(); it != m_groups.end();) {
    if (!it->second->update(dt)) {
      ++it;
      continue;
    }
    // The group goes before its entry, since the entry holds the only pointer used to delete it;
    // erase then yields the next group.
    delete it->second;
    it = m_groups.erase(it);
  }
}

void NebulaGroupManager::applyMultipliersAndAbilities() {
  for (auto& [name, group] : m_groups) group->applyMultipliersAndAbilities();
}

namespace {

using NebulaGroups = std::map<std::string, NebulaGroup*>;

// The row describes the map itself at offset 0, which is why save and restore pass &m_groups and
// not the manager.
const SaveData kNebulaGroupRows[1] = {
    {"m_nebulaGroup", 1, 0, 0, SK_Callback, SDF_Deterministic,
     [](void* field, SaveGameData* data, SaveType) {
       return SaveGroupMap(*static_cast<NebulaGroups*>(field), "m_nebulaGroup", data);
     },
     [](void* field, SaveGameData* data) {
       return RestoreGroupMap(*static_cast<NebulaGroups*>(field), "m_nebulaGroup", "NebulaGroup", data);
     }},
};

}  // namespace

bool NebulaGroupManager::save(SaveGameData* data, SaveType type) {
  return data->saveChunks("NebulaGroupManager", &m_groups, kNebulaGroupRows, 1, type);
}

bool NebulaGroupManager::restore(SaveGameData* data) {
  return data->readChunks("NebulaGroupManager", &m_groups, kNebulaGroupRows, 1);
}

// ---- the environment's installation -------------------------------------------------------------

SobStatic* NebulaStaticCreate(const std::string& name, SobStatic* existing) {
  return CreateStatic<NebulaStatic>(name, existing, &solLoadNebula, "NEBULA ERROR: could not load data for %s");
}

SobStatic* DustCloudStaticCreate(const std::string& name, SobStatic* existing) {
  return CreateStatic<DustCloudStatic>(name, existing, &solLoadDustCloud,
                                       "DUST CLOUD ERROR: Could not load dust cloud %s");
}

void environmentFillUpCalls(WorldUpCalls& world, ShipsUpCalls& ships) {
  world.createNebulaStatic = &NebulaStaticCreate;
  world.createDustCloudStatic = &DustCloudStaticCreate;
  world.createCloudStatic = &CloudStaticCreate;
  world.createPebbleStatic = &PebbleStaticCreate;
  // The stages look the manager up on each call, so no pointer outlives a shutdown and restart.
  world.stageNebulaGroups = [](Universe& u) { NebulaGroupManager::instance()->update(u.getTimeDelta()); };
  world.stageDustCloudGroups = [](Universe& u) { DustCloudGroupManager::instance()->update(u.getTimeDelta()); };
  ships.applyNebulaModifiers = [](Universe&) {
    // Uses current(), so a modifier phase without a manager does nothing instead of creating one.
    if (NebulaGroupManager* groups = NebulaGroupManager::current()) groups->applyMultipliersAndAbilities();
  };
  ships.spawnDustCloud = [](const char* name, const char* type, const vector3& position, const vector3& velocity,
                            const vector4& colour, float rotation, float size) {
    DustCloud::Spawn(name, type, position, velocity, colour, rotation, size);
  };
}

bool environmentRenderPreLevel() {
  // Both overrides belong to one level: the next level starts without them.
  DustCloud::SetAmbientOverride(false, vector4(0.0f, 0.0f, 0.0f, 0.0f));
  Nebula::SetAmbientOverride(false, vector4(0.0f, 0.0f, 0.0f, 0.0f));
  return true;
}

bool environmentInstall() {
  // Results are gathered with &=, which doesn't short-circuit: every entry is installed even after
  // one fails, and a single failure makes the result false.
  bool ok = true;
  ok &= SaveObjectRegistryInstall("Nebula", [](SaveGameData* data) -> SaveObject* { return new Nebula(data); });
  ok &= SaveObjectRegistryInstall("NebulaGroup", [](SaveGameData* data) -> SaveObject* { return new NebulaGroup(data); });
  ok &= SaveObjectRegistryInstall("DustCloud", [](SaveGameData* data) -> SaveObject* { return new DustCloud(data); });
  ok &= SaveObjectRegistryInstall("DustCloudGroup",
                                  [](SaveGameData* data) -> SaveObject* { return new DustCloudGroup(data); });
  ok &= AppSystemInstall<bool()>(CallName::NebulaGroupManager_startup, NebulaGroupManager::startup);
  ok &= AppSystemInstall<bool()>(CallName::NebulaGroupManager_shutdown, NebulaGroupManager::shutdown);
  ok &= AppSystemInstall<bool(SaveGameData*, SaveType)>(CallName::NebulaGroupManager_saveStatics,
                                                        NebulaGroupManager::saveStatics);
  ok &= AppSystemInstall<bool(SaveGameData*)>(CallName::NebulaGroupManager_restoreStatics,
                                              NebulaGroupManager::restoreStatics);
  ok &= AppSystemInstall<bool()>(CallName::DustCloudGroupManager_startup, DustCloudGroupManager::startup);
  ok &= AppSystemInstall<bool()>(CallName::DustCloudGroupManager_shutdown, DustCloudGroupManager::shutdown);
  ok &= AppSystemInstall<bool(SaveGameData*, SaveType)>(CallName::DustCloudGroupManager_saveStatics,
                                                        DustCloudGroupManager::saveStatics);
  ok &= AppSystemInstall<bool(SaveGameData*)>(CallName::DustCloudGroupManager_restoreStatics,
                                              DustCloudGroupManager::restoreStatics);
  ok &= AppSystemInstall<bool()>(CallName::DustCloudGroupManager_recomputeDustCloudGroups,
                                 DustCloudGroupManager::recomputeDustCloudGroups);
  ok &= AppSystemInstall<bool()>(CallName::GameInit_RenderPreLevel, environmentRenderPreLevel);
  return ok;
}

void environmentUninstall() {
  // Replaces the creators with null under the same four names environmentInstall registers, so the
  // two lists must be kept in step. The application calls are left as they are.
  for (const char* name : {"Nebula", "NebulaGroup", "DustCloud", "DustCloudGroup"}) SaveObjectRegistryInstall(name, nullptr);
}
