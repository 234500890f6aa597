#include "game/ships/ship.h"

#include "game/ships/subsystem.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "core/prefetch.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/ships/advrigidbodycontroller.h"
#include "game/ships/capturemanager.h"
#include "game/ships/cloakmanager.h"
#include "game/ships/defensefieldmanager.h"
#include "game/ships/repairmanager.h"
#include "game/ships/salvagemanager.h"
#include "game/ships/sensorpingmanager.h"
#include "game/ships/hyperspaceinhibitor.h"
#include "game/ships/shipbuildqueue.h"
#include "game/ships/shiphold.h"
#include "game/ships/shipsteering.h"
#include "game/ships/subsystem.h"
#include "game/ships/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/sob/madstate.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

namespace {

const Ship::ControllerForTests kShipsOwnSteering{&ShipSteering::createController, &ShipSteering::updateController,
                                                 &ShipSteering::updateShipControllerState};
const Ship::ControllerForTests* s_steering = &kShipsOwnSteering;
std::array<Ship::CompanionMaker, NUMBER_ShipCompanions> s_makersForTests{};

constexpr int32_t Slot(ShipCompanionKind kind) { return static_cast<int32_t>(kind); }

// The command whose data gives each command ability, Ship::kNoCommand for the others.
int32_t CommandOfAbility(AbilityType ability) {
  switch (ability) {
    case AB_Move: return COMMAND_Move;
    case AB_Attack: return COMMAND_Attack;
    case AB_Guard: return COMMAND_Guard;
    case AB_Repair: return COMMAND_Repair;
    case AB_Harvest: return COMMAND_Resource;
    case AB_Mine: return COMMAND_LayMines;
    case AB_Capture: return COMMAND_Capture;
    case AB_Dock: return COMMAND_Dock;
    case AB_Hyperspace: return COMMAND_Hyperspace;
    case AB_Parade: return COMMAND_Parade;
    case AB_FormHyperspaceGate: return COMMAND_FormHyperspaceGate;
    case AB_HyperspaceViaGate: return COMMAND_HyperspaceViaGate;
    case AB_Retire: return COMMAND_Retire;
    case AB_Salvage: return COMMAND_Salvage;
    default: return Ship::kNoCommand;
  }
}

// A time counted down by dt and kept from falling below zero. One at +0 stays +0 for any dt
// that is not negative (nor not a number), so its store is left out: most of a ship's times
// have run out, and storing the zero already there would still dirty the line.
void RunDown(float& time, float dt) {
  if (std::bit_cast<uint32_t>(time) == 0u && dt >= 0.0f) return;
  time -= dt;
  if (time < 0.0f) time = 0.0f;
}

// One target cache per effect of the type.
size_t EffectCount(const SobStatic* s) {
  const auto* type = dynamic_cast<const ShipStatic*>(s);
  return type != nullptr ? type->m_config.modifierApplier.size() : 0;
}

// The weapon activation of a special attack.
constexpr int32_t kActivationSpecial = 2;

// A ship that attacks gives its cloak away when the fog of war finalises its record.
bool BreaksCloak(Sob* managed) {
  const Ship* ship = managed->getShipPtr();
  return ship != nullptr && ship->isAttacking();
}

// The ability managers this layer makes, null for the kinds a higher layer makes.
Ship::CompanionMaker OwnMaker(ShipCompanionKind kind) {
  switch (kind) {
    case ShipCompanionKind::CaptureManager: return &CaptureManager::makeFor;
    case ShipCompanionKind::SalvageManager: return &SalvageManager::makeFor;
    case ShipCompanionKind::RepairManager: return &RepairManager::makeFor;
    case ShipCompanionKind::CloakManager: return &CloakManager::makeFor;
    case ShipCompanionKind::DefenseFieldManager: return &DefenseFieldManager::makeFor;
    case ShipCompanionKind::SensorPingManager: return &SensorPingManager::makeFor;
    case ShipCompanionKind::HyperspaceInhibitorManager: return &HyperspaceInhibitorManager::makeFor;
    default: return nullptr;
  }
}

// Hears every change of every ship's attackers list from the ship's making to its destruction
// and counts the members of all of them. Never destroyed: a ship may outlive the statics.
class AttackerCount final : public Selection::Observer {
 public:
  void Notify_Insertion(Sob*) override { ++members; }
  void Notify_Removal(Sob*) override { --members; }
  uint64_t members = 0;
};

AttackerCount& Attackers() {
  static auto* count = new AttackerCount;
  return *count;
}

}  // namespace

bool Ship::anyShipBeingAttacked() { return Attackers().members != 0; }

void Ship::setControllerForTests(const ControllerForTests* fakes) {
  s_steering = fakes != nullptr ? fakes : &kShipsOwnSteering;
}

void Ship::setCompanionMakerForTests(ShipCompanionKind kind, CompanionMaker maker) {
  const int32_t slot = Slot(kind);
  if (slot >= 0 && slot < NUMBER_ShipCompanions) s_makersForTests[slot] = maker;
}

// ---- creation ---------------------------------------------------------------------------------

Ship::Ship(const char* typeName, Player* player)
    : SobWithMesh(SobType::Ship, typeName, player), m_modifierTargets(EffectCount(Sob::getStatic())) {
  m_shipsAttacking.Register_Observer(&Attackers());
  bindStatic();
  defaultSettings();
  createFogColourCache();
  m_abilityActive = m_shipStatic->m_config.initialAbilities;
  if (RigidBody* body = getRigidBody()) body->setDamping(true, true);
  ControllerKind kind = ControllerKind::Ship;
  if (controllerKindOf(m_shipStatic->m_controllerType, &kind)) {
    m_shipController = s_steering->create(*this, kind);
    if (m_shipController != nullptr && getRigidBody() != nullptr) getRigidBody()->addController(m_shipController);
  }
  shipsUpCalls().setupWeapons(*this);
  m_hardPointManager.init();
  createCompanions();
  for (int32_t t = 0; t < NUMBER_ShieldTypes; ++t) {
    m_shields[t] = getMaxShield(static_cast<ShieldType>(t));
    m_shieldDamageTimers[t] = 0.0f;
  }
  m_disabledTime = 0.0f;
  m_nbRestrictedHardpoints = m_shipStatic->m_nbRestrictedHardpoints;
  shipsUpCalls().resetShaderVars(*this);
}

Ship::Ship(SaveGameData* data) : SobWithMesh(SobType::Ship, data) {
  m_shipsAttacking.Register_Observer(&Attackers());
  defaultSettings();
}

Ship::~Ship() {
  // The list's last members go unheard, as they did before it was watched: a teardown's
  // destruction then leaves them at once.
  Attackers().members -= m_shipsAttacking.size();
  m_shipsAttacking.Remove_Observer(&Attackers());
  RemoveAllSimData();
}

SaveObject* Ship::saveGameConstructShip(SaveGameData* data) { return new Ship(data); }

namespace {

// The animation parameters of a ship's turning thrusters, 0.5 at rest; 0.5 for other objects.
float HorizontalRotation(MadOwner* owner, AnimatorParam*) {
  const Ship* ship = static_cast<SobWithMesh*>(owner)->getShipPtr();
  return ship != nullptr ? 0.5f + 0.5f * ShipSteering::getHorizontalRotationalThrusterUsage(*ship) : 0.5f;
}
float VerticalRotation(MadOwner* owner, AnimatorParam*) {
  const Ship* ship = static_cast<SobWithMesh*>(owner)->getShipPtr();
  return ship != nullptr ? 0.5f + 0.5f * ShipSteering::getVerticalRotationalThrusterUsage(*ship) : 0.5f;
}

}  // namespace

void Ship::fillUpCalls(WorldUpCalls& world) {
  world.horizontalRotation = &HorizontalRotation;
  world.verticalRotation = &VerticalRotation;
  world.breaksCloak = &BreaksCloak;
}

bool Ship::install() {
  return SaveObjectRegistryInstall("Ship", &Ship::saveGameConstructShip) && HyperspaceInhibitorManager::install();
}

bool Ship::controllerKindOf(const std::string& text, ControllerKind* kind) {
  static const struct {
    const char* text;
    ControllerKind kind;
  } kKinds[] = {{"Ship", ControllerKind::Ship}, {"Missile", ControllerKind::Missile}, {"Mine", ControllerKind::Mine}};
  for (const auto& k : kKinds) {
    if (text != k.text) continue;
    *kind = k.kind;
    return true;
  }
  return false;
}

void Ship::bindStatic() {
  m_shipStatic = dynamic_cast<const ShipStatic*>(Sob::getStatic());
  if (m_shipStatic == nullptr) dbFatalf("Ship '%s' built on static data that is no ship type", getSobName().c_str());
}

void Ship::reloadStats() {
  SobWithMesh::reloadStats();
  bindStatic();
}

void Ship::createCompanions() {
  for (int32_t k = 0; k < NUMBER_ShipCompanions; ++k) {
    const auto kind = static_cast<ShipCompanionKind>(k);
    if (s_makersForTests[k] != nullptr)
      m_companions[k] = s_makersForTests[k](*this);
    else if (kind == ShipCompanionKind::BuildQueue)
      m_companions[k] = ShipBuildQueue::makeFor(*this);
    else if (kind == ShipCompanionKind::ShipHold)
      m_companions[k] = ShipHold::makeFor(*this);
    else if (CompanionMaker own = OwnMaker(kind))
      m_companions[k] = own(*this);
    else
      m_companions[k] = shipsUpCalls().makeCompanion(*this, kind);
  }
}

void Ship::defaultSettings() {
  m_weaponsFiredLastTurn = false;
  m_damageDone = m_recentHealthChanges = 0.0f;
  m_displayedHotkeyGroup = 0;
  m_companions.fill(nullptr);
  m_resources = RU();
  m_doingSpecialDeath = false;
  m_pSquadron = nullptr;
  m_pFormation = nullptr;
  m_disabledSteeringTime = m_attackingTime = m_sensorsHiddenTime = m_radiationTime = 0.0f;
  m_inChargedDustCloudTime = m_shipsAttackingUpdateTime = m_harvestIdleTime = 0.0f;
  m_latchPathID = 0;
  m_fowVisible = m_frozen = false;
  m_lastResourceTypeCollected = PRT_Refund;
  m_numberOfBlockedShots = 0;
  m_abilityActive.fill(false);
  m_tempAbilityActive.fill(false);
  m_tempAbilityDisabled.fill(false);
  m_temporaryMarks = false;
  m_overrideDock = false;
}

// ---- removal ------------------------------------------------------------------------------------

void Ship::dropShipController() {
  if (m_shipController == nullptr) return;
  if (RigidBody* body = getRigidBody()) body->removeController(m_shipController);
  releaseOwnedPart(m_shipController);
  delete m_shipController;
  m_shipController = nullptr;
}

void Ship::RemoveAllSimData() {
  dropShipController();
  // The removal order: build queue, both parade formations, the hold, then the managers.
  static constexpr ShipCompanionKind kOrder[] = {
      ShipCompanionKind::BuildQueue,          ShipCompanionKind::ParadeFormation,
      ShipCompanionKind::RallyPointParadeFormation, ShipCompanionKind::ShipHold,
      ShipCompanionKind::CaptureManager,      ShipCompanionKind::SalvageManager,
      ShipCompanionKind::RepairManager,       ShipCompanionKind::CloakManager,
      ShipCompanionKind::DefenseFieldManager, ShipCompanionKind::HyperspaceInhibitorManager,
      ShipCompanionKind::SensorPingManager};
  for (ShipCompanionKind kind : kOrder) {
    releaseOwnedPart(m_companions[Slot(kind)]);
    delete m_companions[Slot(kind)];
    m_companions[Slot(kind)] = nullptr;
  }
  removeSounds();
  shipsUpCalls().removeVisuals(*this);
  shipsUpCalls().removeWeapons(*this);
  m_hardPointManager.RemoveAllSimData();
}

void Ship::RemoveFromSimulation() {
  RemoveAllSimData();
  SobWithMesh::RemoveFromSimulation();
}

// ---- the modifier phase -------------------------------------------------------------------------

void Ship::removeTemporaryAbilities() {
  // Most ships carry no mark from the last step: the flag, beside what the applying pass reads,
  // answers that without the marks' lines, which storing the zeros already there would dirty.
  if (!m_temporaryMarks) return;
  m_tempAbilityActive.fill(false);
  m_tempAbilityDisabled.fill(false);
  m_temporaryMarks = false;
}

int Ship::ownerIndex() const {
  const Player* owner = getPlayerOwner();
  return owner != nullptr ? owner->getPlayerIndex() : -1;
}

void Ship::applyMultipliersAndAbilities() {
  const ShipConfig& config = m_shipStatic->m_config;
  // The owner is read only for effects to apply (most types have none): its pointer lies on a
  // line the phase reads for nothing else. Nothing the phase does changes it.
  if (!config.modifierApplier.empty())
    config.modifierApplier.applyModifierEffects(this, ownerIndex(), getPosition(), 1.0f, &m_modifierTargets);
  for (ShipCompanionKind kind : {ShipCompanionKind::CaptureManager, ShipCompanionKind::RepairManager,
                                 ShipCompanionKind::HyperspaceInhibitorManager})
    if (ShipCompanion* c = getCompanion(kind)) c->applyMultipliers(*this);
  const ShipCompanion* field = getCompanion(ShipCompanionKind::DefenseFieldManager);
  if (field != nullptr && config.defenseFieldManagerStatic && config.defenseFieldShieldStatic && field->isActive() &&
      isCurrentlyAble(AB_DefenseFieldShield))
    config.defenseFieldShieldStatic->applier.applyModifierEffects(this, ownerIndex(), getPosition(), 1.0f, nullptr);
  if (m_disabledTime > 0.0f) {
    for (AbilityType a : {AB_Steering, AB_Targeting, AB_Sensors, AB_Lights}) m_tempAbilityDisabled[a] = true;
    m_temporaryMarks = true;
  }
  if (m_disabledSteeringTime > 0.0f) {
    m_tempAbilityDisabled[AB_Steering] = true;
    m_temporaryMarks = true;
  }
}

namespace {

// The place of a member of a ship whose address is at; a Ship's Sob lies at its start.
const char* ShipMember(const Sob* at, uintptr_t offset) { return reinterpret_cast<const char*>(at) + offset; }

}  // namespace

void Ship::prefetchTemporaryAbilities(const Sob* sob) {
  __builtin_prefetch(sob);
  __builtin_prefetch(ShipMember(sob, VR2_SAVE_OFFSET(Ship, m_temporaryMarks)));
}

void Ship::prefetchModifierSource(const Sob* sob) {
  static_assert(VR2_SAVE_OFFSET(Ship, m_temporaryMarks) < VR2_SAVE_OFFSET(Ship, m_shipStatic) &&
                    VR2_SAVE_OFFSET(Ship, m_shipStatic) < VR2_SAVE_OFFSET(Ship, m_companions) &&
                    VR2_SAVE_OFFSET(Ship, m_companions) < VR2_SAVE_OFFSET(Ship, m_disabledTime) &&
                    VR2_SAVE_OFFSET(Ship, m_disabledTime) < VR2_SAVE_OFFSET(Ship, m_disabledSteeringTime),
                "the applying pass's members lie in one run");
  __builtin_prefetch(sob);
  const char* first = ShipMember(sob, VR2_SAVE_OFFSET(Ship, m_temporaryMarks));
  const char* last = ShipMember(sob, VR2_SAVE_OFFSET(Ship, m_disabledSteeringTime)) + sizeof(float);
  PrefetchBytes(first, static_cast<std::size_t>(last - first));
}

void Ship::setTemporaryAbility(AbilityType ability, bool enable) {
  if (!Valid(ability)) return;
  (enable ? m_tempAbilityActive : m_tempAbilityDisabled)[ability] = true;
  m_temporaryMarks = true;
}

// ---- the step -----------------------------------------------------------------------------------

int Ship::update(float dt) {
  updateTimers(dt);
  for (int32_t t = 0; t < NUMBER_ShieldTypes; ++t) {
    const auto type = static_cast<ShieldType>(t);
    const float max = m_shipStatic->getShieldMax(type);
    const float rechargeTime = m_shipStatic->getShieldRechargeTime(type);
    const float maxFactor = getMultiplier(MT_MaxShield);
    if (rechargeTime > 0.0f && max > 0.0f) {
      const float regen = getMultiplier(MT_ShieldRegenerationRate);
      m_shields[t] += regen * (dt * max * maxFactor) / rechargeTime;
      const float limit = max * maxFactor;
      if (m_shields[t] > limit) m_shields[t] = limit;
      if (m_shields[t] < 0.0f) m_shields[t] = 0.0f;
    }
    // The "recently damaged" time runs only while the shield is full.
    if (m_shields[t] >= max * maxFactor) RunDown(m_shieldDamageTimers[t], dt);
  }
  s_steering->updateState(*this, dt);
  shipsUpCalls().updateSounds(*this, dt);
  assessDamage();
  // +0 times a factor of +0 or more, finite, is +0 again: that store is left out as well.
  const float fraction = ITweak::i()->combatInfo.battleTrackerReductionFraction;
  if (std::bit_cast<uint32_t>(m_damageDone) != 0u || std::bit_cast<uint32_t>(fraction) >= 0x7f800000u)
    m_damageDone *= fraction;

  s_steering->update(*this);
  for (ShipCompanionKind kind :
       {ShipCompanionKind::BuildQueue, ShipCompanionKind::ShipHold, ShipCompanionKind::RepairManager,
        ShipCompanionKind::CaptureManager, ShipCompanionKind::SalvageManager, ShipCompanionKind::CloakManager,
        ShipCompanionKind::DefenseFieldManager, ShipCompanionKind::SensorPingManager})
    if (ShipCompanion* c = getCompanion(kind)) c->update(dt);
  shipsUpCalls().updateHardPoints(*this, dt);

  SobWithMesh::update(dt);
  return updateTimeOfDeath(dt) ? 1 : 0;
}

void Ship::weaponUpdate(float dt) {
  shipsUpCalls().weaponUpdate(*this, dt);
}

namespace {

// The weapon pass waits on memory: a ship, its weapon list, its weapons and its hardpoints are
// fetched some ships ahead, each stage once the stage before has brought its pointers in.
// A list's header comes first, then the array it points at, then the weapons: each read of a
// pointer hits a line fetched a stage before. Only the members of the lists as they stand are
// read, and nothing depends on what is fetched.
constexpr uint32_t kShipAhead = 16;
constexpr uint32_t kListsAhead = 12;
constexpr uint32_t kListDataAhead = 8;
constexpr uint32_t kWeaponsAhead = 4;

void PrefetchWeaponPass(const Selection& ships, uint32_t i) {
  const uint32_t count = ships.size();
  if (i + kShipAhead < count) __builtin_prefetch(ships[i + kShipAhead]);
  if (i + kListsAhead < count) {
    if (const Ship* ship = ships[i + kListsAhead]->getShipPtr()) {
      __builtin_prefetch(&ship->m_weapons);
      __builtin_prefetch(&ship->getHardPointManager().getHardPoints());
    }
  }
  if (i + kListDataAhead < count) {
    if (const Ship* ship = ships[i + kListDataAhead]->getShipPtr()) {
      // The lists' pointers are here: what they point at, the weapons' own addresses.
      if (!ship->m_weapons.empty()) PrefetchBytes(ship->m_weapons.data(), ship->m_weapons.size() * sizeof(Weapon*));
      // Read: it is written only in a step that changes it.
      __builtin_prefetch(&ship->m_weaponsFiredLastTurn);
    }
  }
  if (i + kWeaponsAhead < count) {
    if (const Ship* ship = ships[i + kWeaponsAhead]->getShipPtr()) {
      // What a weapon's step reads (timers, flags, target, type) lies in its first three lines.
      for (const Weapon* weapon : ship->m_weapons) {
        const char* at = reinterpret_cast<const char*>(weapon);
        __builtin_prefetch(at, 1);
        __builtin_prefetch(at + 64, 1);
        __builtin_prefetch(at + 128, 1);
      }
      if (!ship->getHardPointManager().getHardPoints().empty())
        __builtin_prefetch(ship->getHardPointManager().getHardPoints().data());
    }
  }
}

}  // namespace

void Ship::weaponStage(Universe& world) {
  const Selection& ships = world.getAwakeSobsOfType(SobType::Ship);
  const float dt = world.getTimeDelta();
  for (uint32_t i = 0; i < ships.size(); ++i) {
    PrefetchWeaponPass(ships, i);
    if (Ship* ship = ships[i]->getShipPtr()) ship->weaponUpdate(dt);
  }
}

void Ship::prefetchUpdate() const {
  // The lines of the members that the step, the weapon pass and the modifier phase read: a
  // ship starts on a line, so these hold for every ship.
  constexpr auto line = [](std::size_t offset) { return offset / 64; };
  static_assert(alignof(Ship) == 64, "a ship starts on a line");
  static_assert(line(VR2_SAVE_OFFSET(Ship, m_weaponsFiredLastTurn)) ==
                    line(VR2_SAVE_OFFSET(Ship, m_weapons) + sizeof(std::vector<Weapon*>) - 1),
                "the weapon pass's flag and list share a line");
  static_assert(line(VR2_SAVE_OFFSET(Ship, m_sensorsHiddenTime)) == line(VR2_SAVE_OFFSET(Ship, m_temporaryMarks)),
                "the timers and the marks' flag share a line");
  static_assert(line(VR2_SAVE_OFFSET(Ship, m_disabledTime)) == line(VR2_SAVE_OFFSET(Ship, m_pFormation)),
                "the disabled times and the steering's pointers share a line");
  static_assert(line(VR2_SAVE_OFFSET(Ship, m_shields)) == line(VR2_SAVE_OFFSET(Ship, m_multiplierContainer) + 16 - 1),
                "the shields, the ability marks and the factors' head share a line");
  // What the mesh-carrying part reads at the step's end, and the times per player, in memory of
  // their own, read last by the timers (the object itself stands in for an empty list).
  prefetchStep();
  __builtin_prefetch(m_firedAtPlayerTime.empty() ? static_cast<const void*>(this) : m_firedAtPlayerTime.data(), 1);
  // The controller's fields the steering reads and writes. The ship's own lines up to the
  // factors' head lie within what a walk asks for of the ship itself.
  ShipSteering::prefetchStepFields(*this);
}

void Ship::updateTimers(float dt) {
  // The timers open the ship's step: for a ship reached by a walk that asked one ship ahead,
  // the fetches hit what is already here; otherwise they start now.
  prefetchUpdate();
  if (m_attackingTime > 0.0f) {
    m_attackingTime -= dt;
    if (m_attackingTime <= 0.0f) {
      m_attackingTime = 0.0f;
      // Out of battle: the calm pose again.
      if (madPoseOn(PoseCodeRed)) getMadState()->setState(MADS_CodeGreen);
    }
  }
  RunDown(m_sensorsHiddenTime, dt);
  if (m_radiationTime > 0.0f) {
    m_radiationTime -= dt;
    if (m_radiationTime <= 0.0f) {
      shipsUpCalls().effect(*this, Effect::Radiation, false);
      m_radiationTime = 0.0f;
    }
  }
  if (m_inChargedDustCloudTime > 0.0f) {
    m_inChargedDustCloudTime -= dt;
    if (m_inChargedDustCloudTime <= 0.0f) {
      shipsUpCalls().effect(*this, Effect::ChargedDustCloud, false);
      m_inChargedDustCloudTime = 0.0f;
    }
  }
  RunDown(m_disabledSteeringTime, dt);
  if (m_disabledTime > 0.0f) {
    m_disabledTime -= dt;
    if (m_disabledTime <= 0.0f) {
      m_disabledTime = 0.0f;
      shipsUpCalls().disabledEnded(*this);
    }
  }
  if (m_shipsAttackingUpdateTime > 0.0f) {
    m_shipsAttackingUpdateTime -= dt;
    if (m_shipsAttackingUpdateTime <= 0.0f) {
      while (m_shipsAttacking.size() > 0) m_shipsAttacking.remove(m_shipsAttacking[m_shipsAttacking.size() - 1]);
      m_shipsAttackingUpdateTime = 0.0f;
    }
  }
  if (isCurrentlyAble(AB_Harvest)) {
    const int32_t command = activeCommand();
    if (command == COMMAND_Idle || command == COMMAND_Parade) {
      m_harvestIdleTime += dt;
      if (m_harvestIdleTime > ITweak::i()->resource.speechIdleWaitTime) {
        if (GameEventSys* bus = GameEventSys::Instance())
          bus->PublishEvent(GameEvent_ResourceCollection(getPlayerOwner(), this, 6));
        m_harvestIdleTime = 0.0f;
      }
    } else if (command != Ship::kNoCommand) {
      m_harvestIdleTime = 0.0f;
    }
  }
  for (float& time : m_firedAtPlayerTime)
    if (time > 0.0f) time -= dt;
}

// ---- abilities ----------------------------------------------------------------------------------

int32_t Ship::activeCommand() const {
  return shipsUpCalls().activeCommandType(*this);
}

bool Ship::hasCommand(int32_t command) const {
  return command >= 0 && command < NUMBER_CommandTypes &&
         m_shipStatic->m_config.getCommandStaticInfo(static_cast<CommandType>(command)) != nullptr;
}

bool Ship::isCurrentlyAble(AbilityType ability) const {
  if (!Valid(ability)) return false;
  // Without a temporary mark set (most ships, most steps) both arrays of marks are all false,
  // and their line is left unread.
  if (m_temporaryMarks) {
    if (m_tempAbilityDisabled[ability]) return false;
    if (!m_abilityActive[ability] && !m_tempAbilityActive[ability]) return false;
  } else if (!m_abilityActive[ability]) {
    return false;
  }
  switch (ability) {
    case AB_Cloak: return getCompanion(ShipCompanionKind::CloakManager) != nullptr;
    case AB_AcceptDocking:
      return getCompanion(ShipCompanionKind::ShipHold) != nullptr && !isDead() && m_pSquadron != nullptr &&
             shipsUpCalls().squadronAllowsPassiveActions(*this);
    case AB_Builder: return getCompanion(ShipCompanionKind::BuildQueue) != nullptr;
    case AB_SensorPing: {
      const ShipCompanion* ping = getCompanion(ShipCompanionKind::SensorPingManager);
      return ping != nullptr && !ping->isActive();
    }
    case AB_SpecialAttack: return shipsUpCalls().hasSpecialWeapon(*this);
    case AB_DefenseField:
    case AB_DefenseFieldShield: return getCompanion(ShipCompanionKind::DefenseFieldManager) != nullptr;
    case AB_HyperspaceInhibitor: return getCompanion(ShipCompanionKind::HyperspaceInhibitorManager) != nullptr;
    case AB_Stop:
    case AB_Scuttle:
    case AB_UseSpecialWeaponsInNormalAttack:
    case AB_Steering:
    case AB_Targeting:
    case AB_Sensors:
    case AB_Lights: return true;
    default: return hasCommand(CommandOfAbility(ability));
  }
}

bool Ship::isCurrentAbility(AbilityType ability) const {
  if (m_pSquadron == nullptr) return false;
  const int32_t type = activeCommand();
  if (type == Ship::kNoCommand) return false;
  switch (ability) {
    case AB_Move: return type == COMMAND_Move || type == COMMAND_WaypointMove || type == COMMAND_MoveToSob;
    case AB_Stop: return type == COMMAND_Idle;
    case AB_Cloak: {
      const ShipCompanion* cloak = getCompanion(ShipCompanionKind::CloakManager);
      return cloak != nullptr && cloak->isActive();
    }
    case AB_SpecialAttack:
      return type == COMMAND_Attack && shipsUpCalls().activeCommandWeaponActivation(*this) == kActivationSpecial;
    case AB_DefenseField:
    case AB_DefenseFieldShield: {
      const ShipCompanion* field = getCompanion(ShipCompanionKind::DefenseFieldManager);
      return isCurrentlyAble(ability) && field != nullptr && field->isActive();
    }
    case AB_HyperspaceInhibitor: return isCurrentlyAble(ability);
    case AB_Steering:
    case AB_Targeting:
    case AB_Sensors:
    case AB_Lights: return true;
    default: {
      const int32_t command = CommandOfAbility(ability);
      return command != Ship::kNoCommand && type == command;
    }
  }
}

bool Ship::canExecuteOrder(int32_t order) const {
  const OrderRule rule = shipsUpCalls().orderRule(order);
  switch (rule.kind) {
    case OrderRule::Always: return true;
    case OrderRule::ByAbility: return isCurrentlyAble(static_cast<AbilityType>(rule.value));
    case OrderRule::ByPrimaryCommand: return hasCommand(rule.value);
    default: return false;
  }
}

bool Ship::allowPassiveActions() const {
  if (isDead() || m_pSquadron == nullptr) return false;
  return shipsUpCalls().squadronAllowsPassiveActions(*this);
}

// ---- owner --------------------------------------------------------------------------------------

void Ship::noteVisibilityCrossing() {
  SobWithMesh::noteVisibilityCrossing();
  for (const HardPoint* point : m_hardPointManager.getHardPoints()) {
    if (const SubSystem* sub = point != nullptr ? point->getSubSystem() : nullptr) sub->noteAttackabilityChange();
  }
}

void Ship::setPlayerOwner(Player* owner) {
  Player* previous = getPlayerOwner();
  const auto* retire = commandData<RetireCommandStaticInfo>(COMMAND_Retire);
  if (previous != nullptr && owner != nullptr && previous->getRaceID() != owner->getRaceID() && retire != nullptr &&
      retire->m_flag)
    m_abilityActive[AB_Retire] = false;
  if (owner != nullptr) shipsUpCalls().applyUpgrades(*this, owner);
  shipsUpCalls().leaveLocalSelection(*this);
  SobWithMesh::setPlayerOwner(owner);
  std::vector<SubSystem*> subSystems;
  m_hardPointManager.getSubSystems(subSystems);
  for (SubSystem* sub : subSystems) sub->setPlayerOwner(owner);
  if (ShipCompanion* queue = getCompanion(ShipCompanionKind::BuildQueue)) queue->changeOwner(previous, owner);
  if (ShipCompanion* hold = getCompanion(ShipCompanionKind::ShipHold)) hold->changeOwner(previous, owner);
  shipsUpCalls().resetShaderVars(*this);
}

// ---- the chunk "Ship" ---------------------------------------------------------------------------

namespace {

// A companion's slot in m_companions (which lies at `companions`), saved under the key of
// the member that held it once.
constexpr SaveData CompanionRow(const char* key, uintptr_t companions, ShipCompanionKind kind) {
  return {key, 1, sizeof(void*), companions + sizeof(void*) * static_cast<size_t>(kind), SK_Ptrs, SDF_Deterministic};
}

}  // namespace

const SaveData Ship::kSaveRows[] = {
    VR2_SAVE_ROW(Ship, m_shipsAttacking, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_shipsAttackingUpdateTime, 1, 4, SK_Records, SDF_Deterministic),
    CompanionRow("m_buildQueue", VR2_SAVE_OFFSET(Ship, m_companions), ShipCompanionKind::BuildQueue),
    CompanionRow("m_shipHold", VR2_SAVE_OFFSET(Ship, m_companions), ShipCompanionKind::ShipHold),
    VR2_SAVE_ROW(Ship, m_latchPathID, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_resources, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_lastResourceTypeCollected, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_shipController, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_pFormation, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_pSquadron, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    CompanionRow("m_paradeFormation", VR2_SAVE_OFFSET(Ship, m_companions), ShipCompanionKind::ParadeFormation),
    CompanionRow("m_rallyPointParadeFormation", VR2_SAVE_OFFSET(Ship, m_companions), ShipCompanionKind::RallyPointParadeFormation),
    VR2_SAVE_ROW(Ship, m_hardPointManager, 1, sizeof(HardPointManager), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_disabledSteeringTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_shields, 2, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_shieldDamageTimers, 2, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_fowVisible, 1, 1, SK_Records, SDF_Deterministic),
    CompanionRow("m_captureManager", VR2_SAVE_OFFSET(Ship, m_companions), ShipCompanionKind::CaptureManager),
    CompanionRow("m_repairManager", VR2_SAVE_OFFSET(Ship, m_companions), ShipCompanionKind::RepairManager),
    CompanionRow("m_cloakManager", VR2_SAVE_OFFSET(Ship, m_companions), ShipCompanionKind::CloakManager),
    CompanionRow("m_defenseFieldManager", VR2_SAVE_OFFSET(Ship, m_companions), ShipCompanionKind::DefenseFieldManager),
    CompanionRow("m_hyperspaceInhibitorManager", VR2_SAVE_OFFSET(Ship, m_companions), ShipCompanionKind::HyperspaceInhibitorManager),
    CompanionRow("m_sensorPingManager", VR2_SAVE_OFFSET(Ship, m_companions), ShipCompanionKind::SensorPingManager),
    VR2_SAVE_ROW(Ship, m_frozen, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_doingSpecialDeath, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_abilityActive, NUMBER_AbilityTypes, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_tempAbilityActive, NUMBER_AbilityTypes, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_tempAbilityDisabled, NUMBER_AbilityTypes, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_recentHealthChanges, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_damageDone, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_modifierTargets, 1, sizeof(ModifierTargetCache), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_weaponsFiredLastTurn, 1, 1, SK_Records, SDF_Deterministic),
    CompanionRow("m_salvageManager", VR2_SAVE_OFFSET(Ship, m_companions), ShipCompanionKind::SalvageManager),
    VR2_SAVE_ROW(Ship, m_sensorsHiddenTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_radiationTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_inChargedDustCloudTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_multiplierContainer, 1, sizeof(MultiplierContainer), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_firedAtPlayerTime, 1, 4, SK_WordVectors, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_attackingTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_disabledTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_displayedHotkeyGroup, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(Ship, m_nbRestrictedHardpoints, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(Ship, m_numberOfBlockedShots, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Ship, m_overrideDock, 1, 1, SK_Records, SDF_Deterministic),
};
const unsigned Ship::kSaveRowCount = sizeof(kSaveRows) / sizeof(kSaveRows[0]);

bool Ship::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "Ship", kSaveRows, kSaveRowCount) && SobWithMesh::save(data, type);
}

bool Ship::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "Ship", kSaveRows, kSaveRowCount)) {
    // The marks may hold what the failed read left: the flag says they may be set.
    m_temporaryMarks = true;
    return false;
  }
  for (bool* flag : {&m_fowVisible, &m_frozen, &m_doingSpecialDeath, &m_weaponsFiredLastTurn, &m_overrideDock})
    SaveNormaliseBool(*flag);
  for (auto* array : {&m_abilityActive, &m_tempAbilityActive, &m_tempAbilityDisabled})
    for (bool& flag : *array) SaveNormaliseBool(flag);
  const auto any = [](const std::array<bool, NUMBER_AbilityTypes>& marks) {
    return std::find(marks.begin(), marks.end(), true) != marks.end();
  };
  m_temporaryMarks = any(m_tempAbilityActive) || any(m_tempAbilityDisabled);
  const PlayerResourceType resource = m_lastResourceTypeCollected;
  if (resource != PRT_Refund && resource != PRT_Transfer && resource != PRT_Harvest && resource != PRT_Salvage) {
    m_lastResourceTypeCollected = PRT_Refund;
    return data->failValue("Ship", "m_lastResourceTypeCollected", "a ship's last resource kind %d is not one",
                           static_cast<int>(resource));
  }
  // The squadron and formation classes live above this layer: their saved kinds name them.
  const auto named = [data](auto*& member, const char* kind, const char* key) {
    if (member == nullptr || std::strcmp(SaveObjectKind(member), kind) == 0) return true;
    const char* saved = SaveObjectKind(member);
    member = nullptr;
    return data->failValue("Ship", key, "a ship names a %s as its %s", saved, kind);
  };
  if (!named(m_pSquadron, "Squadron", "m_pSquadron") || !named(m_pFormation, "Formation", "m_pFormation")) return false;
  // One time a player, of at most 16; each step counts them all down.
  if (!SaveCheckRange(data, "Ship", "m_firedAtPlayerTime", "a ship's count of players fired at",
                      static_cast<int64_t>(m_firedAtPlayerTime.size()), 0, 16)) {
    m_firedAtPlayerTime.clear();
    return false;
  }
  // References a damaged image may point anywhere: each must name an object of its class, and
  // belong to this ship alone (a part named twice would be deleted by two ships).
  static const char* const kCompanionFields[NUMBER_ShipCompanions] = {
      "m_buildQueue",     "m_shipHold",      "m_paradeFormation",    "m_rallyPointParadeFormation",
      "m_captureManager", "m_salvageManager", "m_repairManager",     "m_cloakManager",
      "m_defenseFieldManager", "m_hyperspaceInhibitorManager", "m_sensorPingManager"};
  for (int32_t i = 0; i < NUMBER_ShipCompanions; ++i) {
    ShipCompanion*& companion = m_companions[static_cast<std::size_t>(i)];
    if (companion == nullptr) continue;
    if (SaveObjectAs<ShipCompanion>(static_cast<void*>(companion)) == nullptr) {
      const char* kind = SaveObjectKind(companion);
      companion = nullptr;
      return data->fail("the chunk Ship lists a %s as a companion", kind);
    }
    if (!claimOwnedPart(data, kCompanionFields[i], "companion", companion, companion)) {
      companion = nullptr;
      return false;
    }
  }
  if (m_shipController != nullptr) {
    if (SaveObjectAs<AdvRigidBodyController>(static_cast<void*>(m_shipController)) == nullptr) {
      const char* kind = SaveObjectKind(m_shipController);
      m_shipController = nullptr;
      return data->fail("the chunk Ship lists a %s as its controller", kind);
    }
    if (!claimOwnedPart(data, "m_shipController", "AdvRigidBodyController", m_shipController, m_shipController)) {
      m_shipController = nullptr;
      return false;
    }
  }
  if (!SobWithMesh::restore(data)) return false;
  // A type changed since the save may declare fewer hardpoints than the ship kept.
  const auto* type = dynamic_cast<const ShipStatic*>(Sob::getStatic());
  if (type != nullptr && m_hardPointManager.getHardPoints().size() > type->m_hardPointStaticInfo.hardPoints.size())
    return data->fail("the ship %s keeps %zu hardpoints, its type declares %zu", getSobName().c_str(),
                      m_hardPointManager.getHardPoints().size(), type->m_hardPointStaticInfo.hardPoints.size());
  return true;
}

void Ship::postRestore() {
  SobWithMesh::postRestore();
  createFogColourCache();
  bindStatic();
  m_hardPointManager.postRestore();
}

// ---- drawing ----------------------------------------------------------------------------------

void Ship::renderSection(const Camera* camera, RenderStyle style, MeshRenderProxy& proxy, bool hyperspace, int pass) {
  if (DefenseFieldManager* field = DefenseFieldManager::of(this)) field->displayField();
  shipsUpCalls().renderSection(*this, camera, style, proxy, hyperspace, pass);
}
int Ship::shouldDrawShadow(const Camera* camera) { return shipsUpCalls().shouldDrawShadow(*this, camera); }
bool Ship::needsDirectRendering() { return shipsUpCalls().needsDirectRendering(*this); }
bool Ship::isPartiallyTransparent() { return shipsUpCalls().isPartiallyTransparent(*this); }
bool Ship::isVisHyperspacing() { return shipsUpCalls().isVisHyperspacing(*this); }

void Ship::setFOWVisible(bool on) {
  m_fowVisible = on;
  if (on) shipsUpCalls().skipFadeIn(*this);
}
