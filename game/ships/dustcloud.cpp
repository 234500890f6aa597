/*
 * Simulates and draws dust clouds that store charge, pass it on as lightning and affect the ships
 * touching them. Each update drains a cloud, lets it jump charge to a neighbour and then clamps
 * the charge; the struck neighbour carries a flag that continues the chain in its own update.
 * Collisions read the resulting charge to choose between damage and entry events, and record the
 * ship's squadron in the cloud's group. Rendering reads the same charge for colour but fades its
 * own glow value. Groups belong to a single manager made on first use, while clouds hold plain
 * pointers to them, so the groups must outlive any cloud still colliding.
 */
#include "game/ships/dustcloud.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "app/task.h"
#include "game/ships/environment.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/ships/upcalls.h"
#include "game/world/interpolator.h"
#include "game/world/itweak.h"
#include "game/world/sob/staticmodel.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

using namespace environment;

namespace {

// The override is one setting for all dust clouds, not one per cloud.
bool s_dustAmbientOverride = false;
vector4 s_dustAmbientColour{1.0f, 1.0f, 1.0f, 1.0f};

DustCloudGroupManager* s_dustCloudGroups = nullptr;

// The dust-cloud category of the world's collision proxies.
constexpr uint32_t kDustCloudCategory = 0x10;

// Looks up the tuning on each call, so values follow the ITweak instance once one exists. The
// fallback is built once and starts zeroed, so fields not set here are 0.
const ITweak::DustCloudInfo& DustTuning() {
  static const ITweak::DustCloudInfo kDefaults = [] {
    ITweak::DustCloudInfo d{};
    d.damageToChargeFactor = 1.0f;
    d.jumpRadiusMultiplier = 1.5f;
    d.dissipationRate = 0.2f;
    d.maxCharge = 1.0f;
    d.chargedPercentage = 0.1f;
    d.progressLightningChargeDifference = 100.0f;
    d.timeBetweenLightningMin = d.timeBetweenLightningMax = 2.0f;
    d.timeBetweenChargedLightningMin = d.timeBetweenChargedLightningMax = 2.0f;
    d.chargedColour = d.chargedEmissiveColour = d.sensorsOutlineColour = vector4(1.0f, 1.0f, 1.0f, 1.0f);
    d.chargedEmissiveFalloffTime = 1.0f;
    d.maxSpinSpeed = 0.1f;
    d.wobbleFrequency = 3.0f;
    d.wobbleAmplitude = 20.0f;
    d.radiusScale = 0.8f;
    return d;
  }();
  return ITweak::i() != nullptr ? ITweak::i()->dustCloud : kDefaults;
}

// The charge above which a cloud counts as charged; the fallback tuning gives 1.0 × 0.1 = 0.1.
float ChargedThreshold() { return DustTuning().maxCharge * DustTuning().chargedPercentage; }

// A unit direction from three draws of the render stream ((0, 0, 1) for a zero vector).
vector3 RandomDustDirection() {
  // Separate statements fix the order of the draws; as constructor arguments they could be
  // evaluated in any order.
  const float x = 2.0f * (RenderDraw() - 0.5f);
  const float y = 2.0f * (RenderDraw() - 0.5f);
  const float z = 2.0f * (RenderDraw() - 0.5f);
  vector3 d(x, y, z);
  const float length = d.length();
  return length > 0.0f ? d * (1.0f / length) : vector3(0.0f, 0.0f, 1.0f);
}

}  // namespace

// ---- the cloud ----------------------------------------------------------------------------------

const SaveData DustCloud::kSaveRows[12] = {
    VR2_SAVE_ROW(DustCloud, m_currentCharge, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DustCloud, m_radius, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DustCloud, m_hitByLightning, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DustCloud, m_lastTimeLightning, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DustCloud, m_dustCloudGroup, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(DustCloud, m_position, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DustCloud, m_colour, 1, 16, SK_Records, 0),
    VR2_SAVE_ROW(DustCloud, m_lightningPoint, 1, 12, SK_Records, 0),
    VR2_SAVE_ROW(DustCloud, m_lastChargedLightning, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(DustCloud, m_emissiveFactor, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(DustCloud, m_billboardRender, 1, sizeof(BillboardRender), SK_Saveables, 0),
    VR2_SAVE_ROW(DustCloud, m_chargedInLastFrame, 1, 1, SK_Records, 0),
};

DustCloud::DustCloud(const char* group, const char* type)
    : Sob(SobType::DustCloud, type, true), m_billboardRender(DustTuning().wobbleFrequency, DustTuning().wobbleAmplitude) {
  setRadius(1000.0f);
  // A null group name becomes the empty name, so all such clouds share one group. The group
  // receives this pointer while the cloud is still being constructed and may only store it here.
  m_dustCloudGroup = DustCloudGroupManager::instance()->findOrCreateGroup(group != nullptr ? group : "", this);
  SpotForEveryPlayer(*this);
}

// Leaves the group and the bounding sphere unset: restore reads the group, and postRestore derives
// the sphere from the saved radius.
DustCloud::DustCloud(SaveGameData* data)
    : Sob(SobType::DustCloud, data), m_billboardRender(DustTuning().wobbleFrequency, DustTuning().wobbleAmplitude) {}

DustCloud::~DustCloud() = default;

DustCloud* DustCloud::Spawn(const char* group, const char* type, const vector3& position, const vector3& velocity,
                            const vector4& colour, float rotation, float radius) {
  // Checked before construction because isChargeable and the effect lookups use the type's static
  // without testing it for null.
  if (Sob::staticFor(SobType::DustCloud, type) == nullptr) return nullptr;
  auto* cloud = new DustCloud(group, type);
  cloud->setPosition(position);
  cloud->setVelocity(velocity);
  cloud->setRadius(radius);
  cloud->m_colour = colour;
  StartBillboard(cloud->m_billboardRender, rotation);
  // Without a universe the cloud is still returned, but nothing has been told to update it.
  if (universe != nullptr) universe->addAwakeSob(cloud);
  return cloud;
}

// Two sizes result: m_radius keeps the full value for drawing, jumps and bolt points, while the
// bounding sphere used for collisions and picking is scaled. With the fallback scale, 1000 gives a
// sphere of 800.
void DustCloud::setRadius(float radius) {
  m_radius = radius;
  Collision::Sphere sphere = GetBoundingSphere();
  sphere.radius = radius * DustTuning().radiusScale;
  SetBoundingSphere(sphere);
  UpdateCollisionProxies();
}

bool DustCloud::isCharged() const {
  // A threshold of 0 would count every cloud as charged: such clouds are never charged.
  const float threshold = ChargedThreshold();
  return isChargeable() && threshold > 0.0f && m_currentCharge > threshold;
}

// The charge may pass maxCharge here on purpose of the next update: jumpCharge looks for that
// excess before update clamps it. The flag also allows a flash in that update when the cloud is
// still below the charged threshold.
void DustCloud::charge(float amount) {
  if (!isChargeable()) return;
  m_currentCharge += amount;
  m_chargedInLastFrame = true;
}

int DustCloud::update(float dt) {
  const ITweak::DustCloudInfo& t = DustTuning();
  if (isChargeable()) {
    // A fixed amount per update, not scaled by dt: at the fallback rate of 0.2, a full charge of
    // 1.0 is gone after about five updates.
    m_currentCharge -= t.dissipationRate;
    jumpCharge(dt);
    // The clamp has to follow jumpCharge. A cloud hit up to 1.5 drains to 1.3 and can jump because
    // that exceeds 1.0; clamped first, it would never pass the test.
    m_currentCharge = std::clamp(m_currentCharge, 0.0f, t.maxCharge);
  }
  if (isCharged() || m_chargedInLastFrame) chargedFlash(dt);
  // Cleared after the flash test, so one call to charge counts for one update.
  m_chargedInLastFrame = false;
  return Sob::update(dt);
}

// The timer runs only in updates where the cloud is charged or was just hit, and rests otherwise.
// It starts at 0, so a new cloud flashes the first time it gets here.
void DustCloud::chargedFlash(float dt) {
  m_lastChargedLightning -= dt;
  if (m_lastChargedLightning > 0.0f) return;
  const ITweak::DustCloudInfo& t = DustTuning();
  m_lastChargedLightning = t.timeBetweenChargedLightningMin +
                           (t.timeBetweenChargedLightningMax - t.timeBetweenChargedLightningMin) * RenderDraw();
  const vector3 end = getPosition() + RandomDustDirection() * (0.5f * m_radius);
  const vector3 start = getPosition() + RandomDustDirection() * (0.5f * m_radius);
  shipsUpCalls().lightningEffect(start, end, getDustCloudStatic()->m_chargedLightningEffectName.c_str());
}

// Draws on the object stream, unlike the flashes, because this timer decides when charge moves and
// is saved as deterministic state.
float DustCloud::randomLightningTime() const {
  const ITweak::DustCloudInfo& t = DustTuning();
  return t.timeBetweenLightningMin + (t.timeBetweenLightningMax - t.timeBetweenLightningMin) * SobDraw();
}

void DustCloud::jumpCharge(float dt) {
  m_lastTimeLightning = std::max(0.0f, m_lastTimeLightning - dt);
  // A struck cloud passes the bolt on without waiting for its timer, but needs a larger difference
  // than a spontaneous jump. With the fallback 100 and charges between 0 and 1, no neighbour
  // qualifies and the chain ends here.
  if (m_hitByLightning) {
    jumpChargeToNeighbours(DustTuning().progressLightningChargeDifference, false);
    m_hitByLightning = false;
    // Set after the jump, since jumpChargeToNeighbours zeroes the timer.
    m_lastTimeLightning = randomLightningTime();
    return;
  }
  if (m_lastTimeLightning > 0.0f) return;
  // The draw happens even when the charge is too low to jump, so the stream advances the same way
  // in both cases.
  m_lastTimeLightning = randomLightningTime();
  if (m_currentCharge > DustTuning().maxCharge) jumpChargeToNeighbours(0.0f, true);
}

bool DustCloud::jumpChargeToNeighbours(float minimumDifference, bool newStartPoint) {
  const ITweak::DustCloudInfo& t = DustTuning();
  // Set before any return, so a cloud that finds no partner still lights up.
  m_emissiveFactor = 1.0f;
  m_lastTimeLightning = 0.0f;
  if (universe == nullptr) return false;
  std::vector<Sob*> found;
  universe->Query(Collision::Sphere(getPosition(), m_radius * t.jumpRadiusMultiplier), kDustCloudCategory, found);
  // The result can include this cloud itself, so a single hit is taken as having no neighbour.
  if (found.size() <= 1) return false;
  DustCloud* best = nullptr;
  float bestScore = 0.0f;
  for (Sob* sob : found) {
    auto* other = sob != this && sob->getSobType() == SobType::DustCloud ? static_cast<DustCloud*>(sob) : nullptr;
    if (other == nullptr || !other->isChargeable()) continue;
    const float difference = m_currentCharge - other->m_currentCharge;
    // With a minimum of 0, charge still flows only from the higher cloud to the lower.
    if (difference <= minimumDifference) continue;
    const float distance = (other->getPosition() - getPosition()).length();
    // Steepness decides, not the difference alone. From a charge of 1.3, a neighbour at 0.3 and
    // distance 500 scores 0.002, while one at 0.9 and distance 100 scores 0.004 and wins. Clouds
    // at the same spot use the plain difference, which avoids dividing by zero.
    const float score = distance > 0.0f ? difference / distance : difference;
    if (score > bestScore) {
      bestScore = score;
      best = other;
    }
  }
  if (best == nullptr) return false;
  // Both clouds end at the mean: 1.3 and 0.3 become 0.8 each. A mean above maxCharge is cut on
  // both sides and the excess is lost, so 3.0 and 0.2 give 1.0 each under the fallback tuning.
  const float average = (best->m_currentCharge + m_currentCharge) * 0.5f;
  best->m_currentCharge = std::clamp(average, 0.0f, t.maxCharge);
  // Makes the neighbour take the struck branch of jumpCharge in its own update.
  best->m_hitByLightning = true;
  if (isChargeable()) m_currentCharge = std::clamp(average, 0.0f, t.maxCharge);
  m_currentCharge = std::min(m_currentCharge, t.maxCharge);
  // In a chain the old point is kept. It is where the incoming bolt ended, so the next bolt starts
  // from there.
  if (newStartPoint) m_lightningPoint = generateRandomPointInside();
  best->m_lightningPoint = best->generateRandomPointInside();
  shipsUpCalls().lightningEffect(m_lightningPoint, best->m_lightningPoint,
                                 getDustCloudStatic()->m_lightningEffectName.c_str());
  return true;
}

vector3 DustCloud::generateRandomPointInside() const { return getPosition() + RandomDustDirection() * (0.5f * m_radius); }

// Runs for each contact; the marks on the ship, tested before they are set, keep damage and entry
// events from repeating while they last.
void DustCloud::doCollision(Sob* sob) {
  Ship* ship = sob != nullptr && sob->getSobType() == SobType::Ship ? sob->getShipPtr() : nullptr;
  if (ship == nullptr) return;
  if (isCharged()) {
    if (!ship->isInChargedDustCloud()) {
      ship->setInChargedDustCloud();
      const float step = universe != nullptr ? universe->getTimeDelta() : 0.0f;
      // Damage covers one time step: a multiplier of 2, sensitivity 1, rate 50 and step 0.1 give
      // 10. Without a universe the step is 0, and so is the damage.
      const float damage = getDustCloudStatic()->m_damageMultiplier * ship->getMultiplier(MT_DustCloudSensitivity) *
                           ship->getStatic()->m_dustCloudDamageRate * step;
      // The cast gives the null a type so that the WeaponFire overload is chosen; no weapon is
      // behind this damage.
      ship->takeDamage(damage, static_cast<WeaponFire*>(nullptr));
      PublishCloudEvent(ship, 4);
    }
  } else if (!ship->isSensorsHidden()) {
    if (OwnerIndex(ship) == environment::LocalPlayerIndex()) {
      PublishCloudEvent(ship, 2);
    } else {
      NotifyLocalAttacker(ship, 3);
    }
  }
  // Has to come after the branch above, which reads this mark to tell a ship that is entering from
  // one already hidden.
  ship->setSensorsHidden();
  if (m_dustCloudGroup != nullptr) m_dustCloudGroup->addCollidingSquadron(ship->getSquadron());
}

void DustCloud::render(const Camera* camera, MeshRenderProxy& proxy) {
  if (isLocalFlagSet(LocalOutsideView)) return;
  const bool sensors = SensorsViewOn();
  const float limit = getStatic()->m_meshRenderLimit;
  const float d = m_distanceToCamera;
  // The sensors view ignores the distance limit. Returning here also skips the falloff below, so
  // the glow of a cloud that is not drawn stays as it was until it is drawn again.
  if (!sensors && d > limit) return;
  const ITweak::DustCloudInfo& t = DustTuning();
  // Follows game speed, so the glow freezes during a pause.
  const float speed = Interpolator::m_bPaused ? 0.0f : Interpolator::m_timeDistortion;
  // With a falloff time of 1.0 the glow drops from 1 to 0 over one unit of task time at normal
  // speed. A time of 0 is skipped to avoid the division, and the glow then does not fade.
  if (t.chargedEmissiveFalloffTime > 0.0f)
    m_emissiveFactor = std::max(0.0f, m_emissiveFactor - taskDeltaTimeElapsed() * speed / t.chargedEmissiveFalloffTime);
  float fade = 1.0f;
  // For a limit of 1000 the fade starts at 800; at 900 it is 100 / 200 = 0.5. The sensors view
  // draws without fading.
  if (!sensors && limit - 0.2f * limit < d && d < limit) fade = (limit - d) / (0.2f * limit);
  float a = 0.0f;
  const float threshold = ChargedThreshold();
  // The blend is complete at the charged threshold, not at maxCharge: with a threshold of 0.1, a
  // charge of 0.05 is already half way to the charged colour.
  if (isChargeable() && threshold > 0.0f) a = std::min(1.0f, m_currentCharge / threshold);
  vector4 colour = t.chargedColour * a + m_colour * (1.0f - a);
  // Charge shifts only the colour channels; opacity comes from the cloud's own colour and the
  // distance fade.
  colour.w = m_colour.w * fade;
  vector4 emissive = t.chargedEmissiveColour * m_emissiveFactor;
  emissive.w *= fade;
  m_billboardRender.Render(camera, proxy, colour, emissive, ModelHierarchy(*this),
                           getInterpolData().getInterpolPosition(), m_radius, m_currentNlips, getMeshInstance());
}

void DustCloud::computeSelTarg(const Camera* camera) {
  SelTarg* target = madeSelTarg();
  if (target == nullptr) return;
  const InterpolSobData& drawn = getInterpolData();
  // Uses the interpolated position and orientation, so the picking sphere matches what is on
  // screen rather than the last simulated step.
  vector3 centre = drawn.getInterpolPosition();
  const SobStatic* type = getStatic();
  if (type != nullptr && type->m_model != nullptr) centre += type->m_model->bounds.center * drawn.getInterpolCoordSys();
  worldUpCalls().computeSelTargSphere(this, target, centre, GetBoundingSphere().radius, camera);
}

void DustCloud::setPosition(const vector3& position) {
  m_position = position;
  changedPosition();
}

// The world boxes are refreshed even when there is no collision proxy yet; a proxy, if present,
// then takes the new box.
void DustCloud::UpdateCollisionProxies() {
  CoverBoundingSphere(GetBoundingSphere(), m_worldOBB, m_worldAABB);
  if (Collision::Internal::Span::Proxy* proxy = getCollisionProxy()) proxy->Update(m_worldAABB);
}

// The colour is written even when the override is off, so callers must go by the return value.
bool DustCloud::GetAmbientOverride(vector4& colour) {
  colour = s_dustAmbientColour;
  return s_dustAmbientOverride;
}

void DustCloud::SetAmbientOverride(bool on, const vector4& colour) {
  s_dustAmbientOverride = on;
  s_dustAmbientColour = colour;
}

bool DustCloud::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "DustCloud", kSaveRows, 12) && Sob::save(data, type);
}

bool DustCloud::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "DustCloud", kSaveRows, 12)) return false;
  // The flags come back as raw bytes, and a bool holding anything but 0 or 1 is undefined in C++,
  // so they are normalised before update tests them.
  SaveNormaliseBool(m_hitByLightning);
  SaveNormaliseBool(m_chargedInLastFrame);
  // The cloud reports the squadrons it charges to its group.
  if (m_dustCloudGroup != nullptr && SaveObjectAs<DustCloudGroup>(static_cast<void*>(m_dustCloudGroup)) == nullptr) {
    // The kind is read before the pointer is cleared, because the message needs it. Clearing
    // matters as well: doCollision would otherwise call into an object of another type.
    const char* kind = SaveObjectKind(m_dustCloudGroup);
    m_dustCloudGroup = nullptr;
    return data->failValue("DustCloud", "m_dustCloudGroup", "a dust cloud names a %s as its group", kind);
  }
  return Sob::restore(data);
}

void DustCloud::postRestore() {
  Sob::postRestore();
  // The scaled sphere is derived again from the saved radius, so a loaded cloud follows the
  // current radiusScale.
  setRadius(m_radius);
}

// ---- the group ----------------------------------------------------------------------------------

const SaveData DustCloudGroup::kSaveRows[4] = {
    VR2_SAVE_ROW(DustCloudGroup, m_name, 1, 0, SK_Strings, SDF_Deterministic),
    VR2_SAVE_ROW(DustCloudGroup, m_DustClouds, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(DustCloudGroup, m_position, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DustCloudGroup, m_radius, 1, 4, SK_Records, SDF_Deterministic),
};

// Measures the clouds' centres, not their extents: two clouds at x = 0 and x = 1000 give centre
// 500 and radius 500 whatever their sizes, and a single cloud gives radius 0. An empty group keeps
// its previous values.
void DustCloudGroup::recomputePositionRadius() {
  if (m_DustClouds.empty()) return;
  vector3 low = m_DustClouds[0]->GetBoundingSphere().center;
  vector3 high = low;
  for (Sob* cloud : m_DustClouds) {
    const vector3& c = cloud->GetBoundingSphere().center;
    low = vector3(std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z));
    high = vector3(std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z));
  }
  m_position = (low + high) * 0.5f;
  m_radius = (m_position - low).length();
}

bool DustCloudGroup::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "DustCloudGroup", kSaveRows, 4) && NebulaGroupBase::save(data, type);
}

bool DustCloudGroup::restore(SaveGameData* data) {
  // Chunks are read in the order save writes them, the group's own before the base's.
  return restoreDescribed(data, "DustCloudGroup", kSaveRows, 4) && NebulaGroupBase::restore(data);
}

// ---- the manager --------------------------------------------------------------------------------

DustCloudGroupManager::~DustCloudGroupManager() {
  for (auto& [name, group] : m_groups) delete group;
}

DustCloudGroupManager* DustCloudGroupManager::instance() {
  if (s_dustCloudGroups == nullptr) s_dustCloudGroups = new DustCloudGroupManager;
  return s_dustCloudGroups;
}

// Unlike instance, does not create the manager, so the result is null before first use and after
// shutdown.
DustCloudGroupManager* DustCloudGroupManager::current() { return s_dustCloudGroups; }

bool DustCloudGroupManager::startup() {
  instance();
  return true;
}

// Deletes the groups with the manager, leaving the group pointers of surviving clouds dangling. A
// later instance call starts again with an empty manager.
bool DustCloudGroupManager::shutdown() {
  delete s_dustCloudGroups;
  s_dustCloudGroups = nullptr;
  return true;
}

bool DustCloudGroupManager::saveStatics(SaveGameData* data, SaveType type) { return instance()->save(data, type); }

bool DustCloudGroupManager::restoreStatics(SaveGameData* data) { return instance()->restore(data); }

bool DustCloudGroupManager::recomputeDustCloudGroups() {
  for (auto& [name, group] : instance()->m_groups) group->recomputePositionRadius();
  return true;
}

DustCloudGroup* DustCloudGroupManager::findGroup(const std::string& name) const {
  // find is used because indexing the map would insert a null group for an unknown name.
  const auto it = m_groups.find(name);
  return it != m_groups.end() ? it->second : nullptr;
}

DustCloudGroup* DustCloudGroupManager::findOrCreateGroup(const std::string& name, DustCloud* cloud) {
  // A reference to the map's own slot, null when the name is new, so assigning the group below
  // also stores it. A null cloud just makes sure the group exists.
  DustCloudGroup*& group = m_groups[name];
  if (group == nullptr) group = new DustCloudGroup(name);
  if (cloud != nullptr) group->addDustCloud(cloud);
  return group;
}

void DustCloudGroupManager::update(float dt) {
  for (auto& [name, group] : m_groups) group->update(dt);
}

namespace {

using DustCloudGroups = std::map<std::string, DustCloudGroup*>;

// The callbacks cast field straight to the map, so save and restore have to pass &m_groups, not
// the manager, as the object.
const SaveData kDustGroupRows[1] = {
    {"m_DustCloudGroup", 1, 0, 0, SK_Callback, SDF_Deterministic,
     [](void* field, SaveGameData* data, SaveType) {
       return SaveGroupMap(*static_cast<DustCloudGroups*>(field), "m_DustCloudGroup", data);
     },
     [](void* field, SaveGameData* data) {
       return RestoreGroupMap(*static_cast<DustCloudGroups*>(field), "m_DustCloudGroup", "DustCloudGroup", data);
     }},
};

}  // namespace

bool DustCloudGroupManager::save(SaveGameData* data, SaveType type) {
  return data->saveChunks("DustCloudGroupManager", &m_groups, kDustGroupRows, 1, type);
}

bool DustCloudGroupManager::restore(SaveGameData* data) {
  return data->readChunks("DustCloudGroupManager", &m_groups, kDustGroupRows, 1);
}
