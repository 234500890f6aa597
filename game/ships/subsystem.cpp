#include "game/ships/subsystem.h"

#include <cstring>

#include "app/savegame/savegamedata.h"
#include "base/tkfixed.h"
#include "game/defs/defstatics.h"
#include "game/defs/vr2identify.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"
#include "game/ships/hardpoint.h"
#include "game/ships/ship.h"
#include "game/ships/shipconfigfuncs.h"
#include "game/ships/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/sob/madstate.h"
#include "game/world/universe.h"
#include "model/anim/animators.h"

namespace {

size_t SubsystemEffectCount(const SobStatic* s) {
  if (s == nullptr || s->getType() != SobType::SubSystem) return 0;
  const ModifierConfig* config = modifierConfigOf(const_cast<SobStatic&>(*s), false);
  return config != nullptr ? config->applier.size() : 0;
}

}  // namespace

const SaveData SubSystem::kSaveRows[] = {
    VR2_SAVE_ROW(SubSystem, m_hardPoint, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(SubSystem, m_state, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(SubSystem, m_currentInactiveTime, 1, 4, SK_Records, SDF_Deterministic),
    {"m_weaponInfo.m_weapons", 1, 0, VR2_SAVE_OFFSET(SubSystem, m_weapons), SK_PtrVector, SDF_Deterministic},
    VR2_SAVE_ROW(SubSystem, m_modifierTargets, 1, sizeof(ModifierTargetCache), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(SubSystem, m_staticInfoId, 1, 4, SK_Records, SDF_Deterministic),
};

// ---- creation -------------------------------------------------------------------------------------

SubSystem* SubSystem::create(const char* typeName, Player* owner) {
  if (owner == nullptr || Sob::staticFor(SobType::SubSystem, typeName) == nullptr) return nullptr;
  auto* sub = new SubSystem(typeName, true, owner);
  sub->sobVisInit();
  sub->Deploy();
  if (universe != nullptr) universe->addAwakeSob(sub);
  return sub;
}

SubSystem::SubSystem(const char* typeName, bool listed, Player* owner)
    : SobWithMesh(SobType::SubSystem, typeName, owner, listed), m_modifierTargets(SubsystemEffectCount(Sob::getStatic())) {
  createFogColourCache();
  m_staticInfoId = Vr2Identify::GetSobStaticId(typeName);
  setupWeapons();
  if (owner != nullptr) owner->SubSystemActivated(this);
  setInvincible(true);
}

SubSystem::SubSystem(SaveGameData* data) : SobWithMesh(SobType::SubSystem, data) {}

SubSystem::~SubSystem() { deleteWeapons(); }

SaveObject* SubSystem::saveGameConstruct(SaveGameData* data) { return new SubSystem(data); }

const SubSystemStatic* SubSystem::getSubSystemStatic() const {
  return dynamic_cast<const SubSystemStatic*>(Sob::getStatic());
}

uint32_t SubSystem::getGenericType() const {
  const SubSystemStatic* s = getSubSystemStatic();
  return s != nullptr ? s->m_typeStringId : 0;
}

Ship* SubSystem::getShip() const { return m_hardPoint != nullptr ? m_hardPoint->getShip() : nullptr; }

// ---- weapons ----------------------------------------------------------------------------------------

void SubSystem::setupWeapons() { shipsUpCalls().setupSubSystemWeapons(*this); }

void SubSystem::deleteWeapons() {
  if (!m_weapons.empty()) shipsUpCalls().removeSubSystemWeapons(*this);
  m_weapons.clear();
}

float SubSystem::getHealthFraction() const {
  if (m_hardPoint == nullptr || m_hardPoint->getStatic() == nullptr ||
      m_hardPoint->getStatic()->healthType == HPH_Indestructible)
    return 1.0f;
  const float max = getMaxHealth();
  return max > 0.0f ? getCurrentHealth() / max : 0.0f;
}

bool SubSystem::weaponUpdate(float dt) {
  if (!(getHealthFraction() > 0.0f)) return false;
  return shipsUpCalls().subSystemWeaponUpdate(*this, dt);
}

float SubSystem::getPerSecondDamageRating() const { return shipsUpCalls().subSystemDamageRating(*this); }

// ---- state ------------------------------------------------------------------------------------------

void SubSystem::SetState(SubSystemState state) {
  if (state == m_state) return;
  Player* owner = getPlayerOwner();
  switch (state) {
    case Deploying:
      if (madsStartAnimation(this, "Deploy", false) != nullptr) {
        m_state = Deploying;
      } else {
        m_state = NotDeployed;
        SetState(Active);
      }
      break;
    case Recycling:
      if (madsStartAnimation(this, "Recycle", false) != nullptr) {
        m_state = Recycling;
      } else {
        m_state = Recycling;
        SetState(Removed);
      }
      break;
    case Active:
      if (owner != nullptr) owner->SubSystemActivated(this);
      m_state = Active;
      break;
    case Inactive:
    case Removed:
      if (owner != nullptr && (m_state == Active || m_state == Recycling)) owner->SubSystemDeactivated(this);
      m_state = state;
      break;
    default:
      break;
  }
}

void SubSystem::animationFinished(const char* animationName) {
  if (std::strcmp(animationName, "Deploy") == 0)
    SetState(Active);
  else if (std::strcmp(animationName, "Recycle") == 0)
    SetState(Removed);
}

void SubSystem::Retire(bool immediately) {
  if (m_state == Recycling || m_state == Removed) return;
  Player* owner = getPlayerOwner();
  const SubSystemStatic* type = getSubSystemStatic();
  if (owner != nullptr && type != nullptr) {
    // The product of two fixed-point numbers: truncate(1024 × ratio) × cost, in 32 bits.
    const auto ratio = static_cast<int32_t>(1024.0f * ITweak::i()->buildData.retireRefundRatio);
    const auto raw = static_cast<int32_t>(static_cast<uint32_t>(ratio) * static_cast<uint32_t>(type->m_costToBuild));
    if (raw != 0) owner->increaseResourceUnits(FixedNameSpace::Fixed<10>::fromRaw(raw), PRT_Refund);
  }
  if (!immediately) {
    SetState(Recycling);
    return;
  }
  SetState(Removed);
  // The hardpoint deletes this object.
  if (m_hardPoint != nullptr) m_hardPoint->destroySubSystem(false);
}

void SubSystem::setHardPoint(HardPoint* hardPoint) {
  m_hardPoint = hardPoint;
  // The ship whose visibility the subsystem has.
  noteAttackabilityChange();
  forceCurrentHealthTo(getMaxHealth());
  placeAtHardPoint();
  setInvincible(hardPoint != nullptr && hardPoint->getStatic() != nullptr &&
                hardPoint->getStatic()->healthType == HPH_Indestructible);
}

void SubSystem::placeAtHardPoint() {
  if (m_hardPoint == nullptr) return;
  vector3 position;
  matrix3 orientation;
  m_hardPoint->getWorldCoords(position, orientation);
  setTransform(position, orientation);
}

void SubSystem::publishEvent(int32_t kind) {
  if (GameEventSys* bus = GameEventSys::Instance())
    bus->PublishEvent(GameEvent_SubSystemEvent(getPlayerOwner(), this, getShip(), kind));
}

// ---- per step ---------------------------------------------------------------------------------------

int SubSystem::update(float dt) {
  const int32_t healthType = m_hardPoint != nullptr && m_hardPoint->getStatic() != nullptr
                                 ? m_hardPoint->getStatic()->healthType
                                 : HPH_Indestructible;
  const SubSystemStatic* type = getSubSystemStatic();
  // An animation that ended since the last step completes its state change (the end is read
  // from the animation states, which a saved game keeps).
  MadState* mad = getMadState();
  if (m_state == Deploying && (mad == nullptr || mad->findAnimator("Deploy") == nullptr)) animationFinished("Deploy");
  if (m_state == Recycling && (mad == nullptr || mad->findAnimator("Recycle") == nullptr)) animationFinished("Recycle");

  if (m_state == Active && getCurrentHealth() <= 0.0f) {
    if (healthType == HPH_Damageable) {
      SetState(Inactive);
      m_currentInactiveTime = 0.0f;
    } else if (healthType == HPH_Destroyable) {
      if (Ship* ship = getShip(); ship != nullptr && type != nullptr)
        ship->takeDamage(type->m_collateralDamage, static_cast<WeaponFire*>(nullptr));
      SetState(Removed);
    }
  }
  if (m_state == Inactive) {
    m_currentInactiveTime += dt;
    const float inactiveTime = type != nullptr ? type->m_inactiveTimeAfterDamage : 1.0f;
    if (m_currentInactiveTime > inactiveTime) {
      SetState(Active);
      setCurrentHealth((type != nullptr ? type->m_activateHealthPercentage : 0.2f) * getMaxHealth());
      publishEvent(3);
    }
  }
  if (m_state == Removed) return 1;
  placeAtHardPoint();
  SobWithMesh::update(dt);
  return 0;
}

void SubSystem::applyMultipliersAndAbilities() {
  const SubSystemStatic* type = getSubSystemStatic();
  Ship* ship = getShip();
  if (type == nullptr || ship == nullptr) return;
  const ModifierConfig* config = modifierConfigOf(const_cast<SubSystemStatic&>(*type), false);
  if (config == nullptr || config->applier.empty()) return;
  vector3 position;
  matrix3 orientation;
  m_hardPoint->getWorldCoords(position, orientation);
  const Player* owner = getPlayerOwner();
  config->applier.applyModifierEffects(ship, owner != nullptr ? owner->getPlayerIndex() : -1, position,
                                       getHealthFraction(), &m_modifierTargets);
}

// ---- damage -----------------------------------------------------------------------------------------

float SubSystem::getMaxHealth() const {
  const SobStatic* s = Sob::getStatic();
  const float base = s != nullptr ? s->m_maxHealth : 0.0f;
  const Ship* ship = getShip();
  return ship != nullptr ? base * ship->getMultiplier(MT_MaxHealth) : base;
}

void SubSystem::takeDamage(float amount, const char* source, unsigned player, ReasonDied reason) {
  const float before = getCurrentHealth();
  Sob::takeDamage(amount, source, player, reason);
  // An invincible subsystem took nothing and reports nothing.
  if (getCurrentHealth() == before) return;
  if (getCurrentHealth() <= 0.0f) {
    if (Ship* ship = getShip()) ship->takeDamage(-getCurrentHealth(), source, player, reason);
    forceCurrentHealthTo(0.0f);
    publishEvent(2);
  }
  const float health = getCurrentHealth();
  const float max = getMaxHealth();
  if (!(max > 0.0f)) return;
  const float damaged = ITweak::i()->combatInfo.damagedFractionSubsystem;
  if (amount + health == max)
    publishEvent(0);
  else if ((amount + health) / max > damaged && health / max < damaged)
    publishEvent(1);
}

// ---- what follows the ship --------------------------------------------------------------------------

void SubSystem::setPlayerOwner(Player* owner) {
  Player* previous = getPlayerOwner();
  const bool wasActive = previous != nullptr && previous->getActiveSubSystems().contains(this);
  if (previous != nullptr) previous->SubSystemDeactivated(this);
  SobWithMesh::setPlayerOwner(owner);
  if (owner != nullptr && wasActive) owner->SubSystemActivated(this);
}

Visibility* SubSystem::getVisibility() {
  Ship* ship = getShip();
  return ship != nullptr ? ship->getVisibility() : nullptr;
}

bool SubSystem::isMoving() const {
  const Ship* ship = getShip();
  return ship != nullptr && !ship->isZombie() && ship->isMoving();
}

bool SubSystem::isRotating() const {
  const Ship* ship = getShip();
  return ship != nullptr && !ship->isZombie() && ship->isRotating();
}

void SubSystem::reloadStats() { SobWithMesh::reloadStats(); }

void SubSystem::RemoveFromSimulation() {
  deleteWeapons();
  shipsUpCalls().clearSubSystemScars(*this);
  SobWithMesh::RemoveFromSimulation();
}

void SubSystem::getTargetOnSob(const vector3&, vector3& point, vector3& direction, float) const {
  const SobStatic* s = Sob::getStatic();
  point = getPositionOfBSPosition(s != nullptr ? s->m_localBox.center : vector3::zero);
  direction = getUp();
}

// ---- saving -----------------------------------------------------------------------------------------

bool SubSystem::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "SubSystem", kSaveRows, std::size(kSaveRows)) && SobWithMesh::save(data, type);
}

bool SubSystem::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "SubSystem", kSaveRows, std::size(kSaveRows))) return false;
  if (m_hardPoint != nullptr && SaveObjectAs<HardPoint>(static_cast<void*>(m_hardPoint)) == nullptr) {
    const char* kind = SaveObjectKind(m_hardPoint);
    m_hardPoint = nullptr;
    return data->fail("the chunk SubSystem names a %s as its hardpoint", kind);
  }
  if (m_state < NotDeployed || m_state > Removed)
    return data->failValue("SubSystem", "m_state", "the chunk SubSystem has the state %d", m_state);
  // The weapons live above this layer; each is the gun its animators aim, and none other is.
  for (Weapon* weapon : m_weapons) {
    void* object = static_cast<void*>(weapon);
    if (object == nullptr || dynamic_cast<GunSource*>(static_cast<SaveObject*>(object)) == nullptr) {
      const char* kind = SaveObjectKind(object);
      m_weapons.clear();
      return data->failValue("SubSystem", "m_weaponInfo.m_weapons", "the chunk SubSystem lists a %s as a weapon", kind);
    }
  }
  return SobWithMesh::restore(data);
}

void SubSystem::postRestore() {
  SobWithMesh::postRestore();
  createFogColourCache();
  shipsUpCalls().rebindSubSystemWeapons(*this);
}

// ---- drawing and the interface ------------------------------------------------------------------

void SubSystem::render(const Camera* camera, const matrix4& shipMatrix, MeshRenderProxy& proxy, unsigned lod,
                       float alpha, float fadeAlpha, const vector4& colour, int pass) {
  shipsUpCalls().renderSubSystem(*this, camera, shipMatrix, proxy, lod, alpha, fadeAlpha, colour, pass);
}

matrix4 SubSystem::renderMatrix(const matrix4& shipMatrix) const {
  const HardPointStatic* s = m_hardPoint != nullptr ? m_hardPoint->getStatic() : nullptr;
  if (s == nullptr) return shipMatrix;
  // The hardpoint's frame applies first, then the ship's.
  return shipMatrix * matrix4(s->orientation, s->position);
}

SubSystem::OverlayRelation SubSystem::overlayRelation() const {
  const Ship* ship = getShip();
  const Player* owner = ship != nullptr ? ship->getPlayerOwner() : nullptr;
  const Player* local = universe != nullptr ? universe->getCurrentPlayer() : nullptr;
  if (owner == nullptr || local == nullptr) return OverlayEnemy;
  if (owner == local) return OverlayFriendly;
  return Ship::playersAllied(owner, local) ? OverlayAllied : OverlayEnemy;
}

void SubSystem::displaySelecting() { shipsUpCalls().subSystemDisplaySelecting(*this, overlayRelation()); }

void SubSystem::displayATI(const OrderFeedbackValue* value, uint32_t flags) {
  if (isLocalFlagSet(LocalOutsideView)) return;
  shipsUpCalls().subSystemDisplayATI(*this, overlayRelation(), value, flags);
}

void SubSystem::onMouseEnter() {
  const ITweak* tweak = ITweak::i();
  shipsUpCalls().playInterfaceSound(tweak != nullptr ? tweak->ship.subSystemMouseEnterSound : "SFX_ButtonEnter");
}
