/*
 * Carries a space object through its life: construction with static data, health and damage,
 * death, and saving and loading. Damage goes through writeHealth; when health runs out, makeDead
 * flags the object and queues it, and makeZombie later takes it out of selections, proxies and the
 * id table. Loading takes three steps in order: the loading constructor, restore for the saved
 * fields, then postRestore for what is derived from static data. Most methods read m_static
 * without a check, so it must be set before they run.
 */
#include "game/world/sob/sob.h"

#include <cmath>
#include <cstddef>
#include <unordered_set>

#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "game/world/sob/boundschanges.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/staticmodel.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "model/mesh/mesh.h"
#include "model/mesh/parentmesh.h"
#include "model/mesh/shaderbinding.h"
#include "render/statevarinstance.h"

namespace {

Collision::Span<Sob>* s_collisionSpanForTests = nullptr;
Collision::Span<Sob>* s_avoidanceSpanForTests = nullptr;
void (*s_zombieListForTests)(Sob* sob) = nullptr;
// The largest finite float. takeDamage compares against it exactly, so a kill-outright amount must
// be passed as this very value, not computed.
constexpr float kLargestFloat = 3.4028235e38f;

}  // namespace

void Sob::setSpansForTests(Collision::Span<Sob>* collision, Collision::Span<Sob>* avoidance) {
  s_collisionSpanForTests = collision;
  s_avoidanceSpanForTests = avoidance;
}
void Sob::setZombieListForTests(void (*add)(Sob* sob)) { s_zombieListForTests = add; }
// The test hook wins over the world. With neither present the object is queued nowhere and merely
// stays flagged dead.
void Sob::addToZombieList() {
  if (s_zombieListForTests != nullptr) {
    s_zombieListForTests(this);
  } else if (universe != nullptr) {
    universe->addToZombieList(this);
  }
}
// Null when there is neither a test span nor a running world.
Collision::Span<Sob>* Sob::collisionSpan() {
  if (s_collisionSpanForTests != nullptr) return s_collisionSpanForTests;
  return universe != nullptr ? universe->getCollisionSpan() : nullptr;
}
Collision::Span<Sob>* Sob::avoidanceSpan() {
  if (s_avoidanceSpanForTests != nullptr) return s_avoidanceSpanForTests;
  return universe != nullptr ? universe->getAvoidanceSpan() : nullptr;
}

SobStatic* Sob::staticFor(SobType type, const char* name) {
  SobStatic* s = staticGet(type, name ? name : "", false);
  if (!s) dbTracefAux("No static data for %s '%s': the object is not built", SobTypeName(type), name ? name : "");
  return s;
}

Sob::Sob(SobType type, const char* name, bool listForSave)
    : SaveObject(listForSave), m_sobName(name ? name : ""), m_sobType(type) {
  markSpaceObject();
  placeSphere();
  m_static = staticGet(type, m_sobName, false);
  NoteSobTypeDataChange(m_sobType);
  // Creators build objects only of types that have static data (staticFor).
  if (!m_static) dbFatalf("A %s '%s' built without static data", SobTypeName(type), m_sobName.c_str());
  // Reads the model from m_static, so it has to follow the lookup and the check above.
  CreateMeshInstance();
  m_interpolData.setParent(this);
  m_boundingSphere.radius = m_static->m_bounds.radius;
  m_bAlwaysInRenderList = m_static->m_alwaysInRenderList;
  if (universe != nullptr) universe->addToNewbornList(this);
  m_sobID.AssignID(this);
  // The visibility record is given the id only after AssignID has set it.
  m_visibility.setManagedSobID(m_sobID);
  m_sobVis.reset(worldUpCalls().createSobVis(this, nullptr));
  // Virtual calls here reach this class's own operations, as the layers are not built yet.
  const float h = getMaxHealth();
  writeHealth(h);
  enforceHealthBounds();
  // m_currentHealth starts at 100, so the report is the difference from that: a type with 2500
  // health reports 2400.
  onHealthChange(h - 100.0f);
  CreateCollisionProxies();
  if (m_static->m_selectionPriority == 0.0f) setLocalFlag(LocalNotSelectable, true);
}

// Leaves m_static, the id binding, the mesh and the proxies unset. The companion must be made
// here, because restoreSobVis only fills one that already exists.
Sob::Sob(SobType type, SaveGameData* data) : SaveObject(true), m_sobType(type) {
  markSpaceObject();
  placeSphere();
  m_interpolData.setParent(this);
  m_sobVis.reset(worldUpCalls().createSobVis(this, data));
}

// Selections and proxies let go first, while the object's members are still alive. The selection
// target goes last, through the deleter stored with it.
Sob::~Sob() {
  unplaceSphere();
  leaveSelections();
  m_avoidanceProxy.reset();
  m_collisionProxy.reset();
  m_sobID.IDSobDied();
  ReleaseMeshInstance();
  m_sobVis.reset();
}

void Sob::leaveSelections() {
  Selection::leaveAll(this);
}

// Releasing first lets this be called again without leaking the earlier instance. A type without a
// model or mesh leaves the pointer null, which render and createFogColourCache accept.
void Sob::CreateMeshInstance() {
  ReleaseMeshInstance();
  const ParentMesh* mesh = (m_static && m_static->m_model) ? m_static->m_model->mesh : nullptr;
  if (!mesh) return;
  m_meshInstance = MeshInstance::create();
  m_meshInstance->attachMesh(mesh);
}

void Sob::createFogColourCache() {
  if (m_meshInstance) m_meshInstance->initCacheVariable(0, shaderVariableKey("$fogColour"));
}

void Sob::ReleaseMeshInstance() {
  if (m_meshInstance) m_meshInstance->release();
  m_meshInstance = nullptr;
}

void Sob::sobVisInit() {
  if (m_sobVis) m_sobVis->init();
}

// For a type without fog only the alpha is cleared; the colour in out stays as the world gave it.
bool Sob::computeFogColour(vector4& out) const {
  out = vector4(0.0f, 0.0f, 0.0f, 0.0f);
  worldUpCalls().fogColour(m_distanceToCamera, &out);
  if (m_static && !m_static->m_canHaveFog) out.w = 0.0f;
  return out.w != 0.0f;
}

void Sob::render(matrix4& world) {
  if (!m_meshInstance) return;
  // The previous level is an input to the new one, so m_currentLOD must persist from frame to
  // frame.
  m_currentLOD = m_static->computeLOD(m_distanceToCamera, m_currentLOD);
  const float alpha = m_static->computeGoblinAlpha(m_distanceToCamera);
  vector4 fog;
  computeFogColour(fog);
  const std::size_t count = m_meshInstance->getList(static_cast<StateBlock_Type>(m_meshInstance->currentList)).size();
  // An entry of the current list may have no variable instance, and is then skipped.
  for (uint32_t i = 0; i < count; ++i) {
    if (StateVariableInstance* vars = m_meshInstance->getVariable(i)) vars->setVariable("$fogColour", &fog);
  }
  m_meshInstance->render(world, m_currentLOD, alpha, fog);
}

// The minimum is radius × zoom factor / sin(half the field of view). With radius 100, factor 1 and
// a 60 degree field it is 100 / 0.5 = 200, so d = 150 becomes 200 and d = 300 stays.
void Sob::validateZoomDistance(float& d) const {
  float fov = 0.0f;
  float aspect = 1.0f;
  worldUpCalls().viewField(&fov, &aspect);
  // A view narrower than it is high is limited by its width, so the angle shrinks and the minimum
  // distance grows.
  if (aspect < 1.0f) fov *= aspect;
  const float half = std::sin(0.5f * fov * 3.14159265358979f / 180.0f);
  // A zero or negative sine would give an infinite or negative minimum, so d is left alone.
  if (half <= 0.0f) return;
  const float minimum = m_boundingSphere.radius * m_static->m_minimumZoomFactor / half;
  if (d < minimum) d = minimum;
}

void Sob::resetTransform(const vector3& pos, const matrix3& m) {
  setTransform(pos, m);
  m_interpolData.resetTransform(pos, m);
}

void Sob::getTargetOnSob(const vector3& /*from*/, vector3& point, vector3& direction, float /*spread*/) const {
  point = vector3(0.0f, 0.0f, 0.0f);
  direction = vector3(0.0f, 1.0f, 0.0f);
}

// Full health takes m_regenTime seconds at multiplier 1, and never less than m_minRegenTime. With
// maximum 1000, times 100 and 50 and dt 0.1, the rate is 1 per step and the cap 2, so a multiplier
// of 3 yields 2.
int Sob::update(float dt) {
  // An object without health does not recover, and a regeneration time of 0 or less means none,
  // which also keeps the division below valid.
  if (m_currentHealth <= 0.0f || m_static->m_regenTime <= 0.0f) return 0;
  const float maxHealth = m_static->m_maxHealth;
  float rate = dt * maxHealth / m_static->m_regenTime * getHealthRegenMultiplier();
  const float cap = dt * maxHealth / m_static->m_minRegenTime;  // infinite for 0: no cap
  if (rate > cap) rate = cap;
  if (m_currentHealth >= getMaxHealth()) return 0;
  writeHealth(m_currentHealth + rate);
  enforceHealthBounds();
  onHealthChange(rate);
  return 0;
}

// An object without static data yet, as during a load, counts as attackable here, so its change is
// noted rather than lost.
void Sob::noteAttackabilityChange() const {
  if (m_static == nullptr || m_static->m_attackFamily != -1) AttackabilityChanges::note(m_sobID.getID());
}

void Sob::reloadStats() {
  // If the refill finds nothing, the old static data stays in use, so m_static never becomes null
  // here.
  if (SobStatic* s = staticGet(m_sobType, m_sobName, true)) m_static = s;
  AttackabilityChanges::note();
  NoteSobTypeDataChange(m_sobType);
}

void Sob::RemoveFromSimulation() {
  Selection::leaveAll(this);
  m_avoidanceProxy.reset();
  m_collisionProxy.reset();
}

float Sob::getMaxHealth() const { return m_static->m_maxHealth; }

// Health may go below 0 here: 50 less 80 leaves -30 and reports -80. A further hit on a dead
// object still lowers and reports health, but does not repeat the death.
void Sob::takeDamage(float amount, const char* source, unsigned player, ReasonDied reason) {
  if (m_sobType == SobType::Asteroid || m_sobType == SobType::Salvage) return;
  const float old = m_currentHealth;
  // Tested before the invincible flag, so that this amount gets past it.
  if (amount == kLargestFloat) {
    writeHealth(0.0f);
  } else if (m_deterministicFlags & FlagInvincible) {
    return;
  } else {
    writeHealth(old - amount);
  }
  if (m_currentHealth <= 0.0f && !isDead()) {
    // A subsystem hands the excess to its ship from its own override.
    if (m_sobType == SobType::SubSystem) return;
    doDeathEffects(source);
    makeDead(reason, player);
  }
  onHealthChange(m_currentHealth - old);
}

// The flag is set before queuing, so a second call returns early and the object is not listed
// twice.
void Sob::makeDead(ReasonDied /*reason*/, unsigned /*player*/) {
  if (isDead()) return;
  setDead(true);
  addToZombieList();
}

float Sob::getSobDieTime() { return m_static->m_sobDieTime; }

void Sob::doDeathEffects(const char* effect) {
  worldUpCalls().deathEffect(this, effect);
}

void Sob::onHealthChange(float delta) {
  if (m_sobVis) m_sobVis->onHealthChange(delta);
}

void Sob::enforceHealthBounds() {
  const float maxHealth = getMaxHealth();
  if (m_currentHealth >= maxHealth) {
    writeHealth(maxHealth);
  } else if (m_currentHealth < 0.0f) {
    writeHealth(0.0f);
  }
}

// At or above the maximum nothing is written or reported. At 90 of 100, adding 25 gives 100 but
// reports 25.
float Sob::increaseHealth(float a) {
  if (m_currentHealth >= getMaxHealth()) return m_currentHealth;
  writeHealth(m_currentHealth + a);
  enforceHealthBounds();
  onHealthChange(a);
  return m_currentHealth;
}

// Setting health to 0 does not make the object dead; that takes makeDead, reached through
// takeDamage or kill.
void Sob::setCurrentHealth(float h) {
  const float previous = m_currentHealth;
  writeHealth(h);
  enforceHealthBounds();
  onHealthChange(h - previous);
}

void Sob::forceCurrentHealthTo(float h) {
  writeHealth(h);
  enforceHealthBounds();
}

// Ignores the invincible flag and the kinds takeDamage refuses, so asteroids and salvage can be
// killed this way.
void Sob::kill() {
  if (isDead()) return;
  writeHealth(0.0f);
  doDeathEffects(nullptr);
  makeDead(Ordinary, 0);
}

// Resolves the owner, then passes to the four-argument virtual, so an override of that one sees
// missile damage too.
void Sob::takeDamage(float amount, Missile* missile) {
  const unsigned player = missile ? worldUpCalls().missilePlayer(missile) : 0;
  takeDamage(amount, nullptr, player, missile ? ByWeapon : Ordinary);
}

void Sob::takeDamage(float amount, WeaponFire* fire) {
  const char* effect = fire ? worldUpCalls().weaponFireDeathEffect(fire) : nullptr;
  const unsigned player = fire ? worldUpCalls().weaponFirePlayer(fire) : 0;
  takeDamage(amount, effect, player, fire ? ByWeapon : Ordinary);
}

// The object still exists afterwards. Its destructor repeats the selection, proxy and id steps, so
// each of them must tolerate a second call.
void Sob::makeZombie() {
  m_interpolData.update(isMoving() || isRotating(), 10.0f);
  RemoveFromSimulation();
  SetFlag(FlagZombie, true);
  m_sobID.IDSobDied();
}

SelTarg* Sob::madeSelTarg() {
  if (m_selTarg == nullptr) {
    const OwnedSelTarg made = worldUpCalls().makeSelTarg(this);
    // Pointer and deleter are replaced together, as the deleter starts out null. If no target is
    // made, the next call asks again.
    m_selTarg = {made.target, made.destroy};
  }
  return m_selTarg.get();
}

void Sob::computeSelTarg(const Camera* camera) {
  if (SelTarg* target = madeSelTarg()) worldUpCalls().computeSelTarg(this, target, camera);
}

// Group 1 is bit 0x8 and group 20 is 0x8 << 19 = 0x400000. Group 21 would land on
// LocalNotSelectable, hence the limit.
void Sob::setInGroup(int group, bool on) {
  if (group < 1 || group > 20) return;
  setLocalFlag(LocalGroup1 << (group - 1), on);
}

bool Sob::isInGroup(int group) const {
  return group >= 1 && group <= 20 && isLocalFlagSet(LocalGroup1 << (group - 1));
}

// Rows marked SDF_Deterministic hold simulation state, the others local view state. The length 13
// is repeated in the header, save and restore, so a new row means changing all of them. Static
// data, mesh and proxies have no row, as postRestore rebuilds them.
const SaveData Sob::m_saveData[13] = {
    VR2_SAVE_ROW(Sob, m_sobID, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(Sob, m_sobType, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Sob, m_sobName, 1, 0, SK_Strings, SDF_Deterministic),
    VR2_SAVE_ROW(Sob, m_deterministicFlags, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Sob, m_currentHealth, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Sob, m_visibility, 1, sizeof(Visibility), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(Sob, m_localFlags, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(Sob, m_distanceToCamera, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(Sob, m_currentNlips, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(Sob, m_bIsInRenderList, 1, 1, SK_Records, 0),
    VR2_SAVE_ROW(Sob, m_interpolData, 1, sizeof(InterpolSobData), SK_Saveables, 0),
    VR2_SAVE_ROW(Sob, m_bAlwaysInRenderList, 1, 1, SK_Records, 0),
    VR2_SAVE_ROW(Sob, m_sobVis, 1, 0, SK_Callback, 0, &Sob::saveSobVis, &Sob::restoreSobVis),
};

static_assert(sizeof(SobType) == 4, "the kind is saved as one 32-bit record");

// field is the address of the m_sobVis pointer itself, not of the companion. An object without one
// writes nothing and still succeeds.
bool Sob::saveSobVis(void* field, SaveGameData* data, SaveType type) {
  auto& vis = *static_cast<std::unique_ptr<SobVis>*>(field);
  return !vis || vis->save(data, type);
}

bool Sob::restoreSobVis(void* field, SaveGameData* data) {
  auto& vis = *static_cast<std::unique_ptr<SobVis>*>(field);
  return !vis || vis->restore(data);
}

namespace {

// Parts that restored objects took over, until their owners drop them; looked up, never walked.
std::unordered_set<const void*>& ClaimedParts() {
  static std::unordered_set<const void*> s_claimed;
  return s_claimed;
}

}  // namespace

// The cast only fits the writer's parameter type; the part is not modified here.
bool Sob::saveOwnedPart(SaveGameData* data, const char* field, const void* part) {
  void* ref = const_cast<void*>(part);
  return data->writeSaveObjPtr(field, &ref);
}

bool Sob::readOwnedPartRef(SaveGameData* data, const char* field, const char* kind, bool nullAllowed, void** ref) {
  if (!data->readSaveObjPtr(field, ref)) return false;
  if (*ref == nullptr && !nullAllowed) return data->fail("the field %s names no %s", field, kind);
  return true;
}

// A null ref passes, since readOwnedPartRef has already ruled on it. A ref with a null part is an
// object of the wrong kind.
bool Sob::claimOwnedPart(SaveGameData* data, const char* field, const char* kind, void* ref, const void* part) {
  if (ref == nullptr) return true;
  if (part == nullptr) return data->fail("the field %s names a %s, not a %s", field, SaveObjectKind(ref), kind);
  // The insert both tests and claims: it reports false when the address is already in the set.
  if (!ClaimedParts().insert(part).second) return data->fail("the field %s names a %s another object took already", field, kind);
  return true;
}

void Sob::releaseOwnedPart(const void* part) {
  if (part != nullptr) ClaimedParts().erase(part);
}

bool Sob::save(SaveGameData* data, SaveType type) { return saveDescribed(data, type, "Sob", m_saveData, 13); }

bool Sob::restore(SaveGameData* data) {
  // A skipped object counts as success, so it does not fail the load.
  if (SaveGameData::isDeterministic(data) && !isDeterministic()) return true;
  // Loading replaces flags and health through table rows, not through SetFlag and writeHealth, so
  // the change is noted here.
  AttackabilityChanges::note();
  if (!data->readChunks("Sob", this, m_saveData, 13)) return false;
  const int kind = static_cast<int>(m_sobType);
  // The kind comes from the image, so its range is checked before it is used to look anything up.
  if (kind < 0 || kind >= NUMBER_SobTypes) return data->fail("A saved space object of unknown kind %d", kind);
  // Completing an object without its type's data would leave it unusable.
  m_static = staticGet(m_sobType, m_sobName, false);
  NoteSobTypeDataChange(m_sobType);
  if (!m_static) return data->fail("No static data for %s '%s'", SobTypeName(m_sobType), m_sobName.c_str());
  return true;
}

// Order matters: static data comes first, as the mesh and the radius are read from it. restore has
// already failed the load for a type without any, so m_static is used unchecked.
void Sob::postRestore() {
  m_static = staticGet(m_sobType, m_sobName, false);
  AttackabilityChanges::note();
  NoteSobTypeDataChange(m_sobType);
  CreateMeshInstance();
  if (m_sobVis) m_sobVis->postRestore();
  // Ties the saved id number to this object's new address.
  m_sobID.explicitlySetID(m_sobID.getID(), this);
  // A sleeping object or one in hyperspace stays out of the spans, as it was when saved.
  if ((getDeterministicFlags() & (FlagSleeping | FlagInHyperspace)) == 0) CreateCollisionProxies();
  UpdateBoundingVolumes();
  m_boundingSphere.radius = m_static->m_bounds.radius;
  // Proxies are made before the volumes are current, so they are moved to the fresh boxes last.
  UpdateCollisionProxies();
}
