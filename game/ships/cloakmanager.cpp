#include "game/ships/cloakmanager.h"

#include "app/savegame/savegamedata.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/ships/abilitybudget.h"
#include "game/ships/upcalls.h"
#include "game/world/sob/visibility.h"
#include "game/world/universe.h"

namespace {

void Publish(Ship& ship, int32_t kind) {
  if (GameEventSys* bus = GameEventSys::Instance())
    bus->PublishEvent(GameEvent_CloakingStatusChange(ship.getPlayerOwner(), kind, &ship));
}

// Own (1) and allied (2) awake ships (1) and awake subsystems (4).
constexpr uint32_t kOwnAndAllied = 0x3;
constexpr uint32_t kAwakeShipsAndSubSystems = 0x5;

}  // namespace

CloakManager::CloakManager(Ship& ship) : m_owner(ship.getSobID()) {}

CloakManager::~CloakManager() {
  if (cloakingActive()) switchOff();
}

ShipCompanion* CloakManager::makeFor(Ship& ship) {
  return ship.getStatic()->m_config.cloakStatic != nullptr ? new CloakManager(ship) : nullptr;
}

CloakManager* CloakManager::of(const Ship* ship) {
  return ship != nullptr ? dynamic_cast<CloakManager*>(ship->getCompanion(ShipCompanionKind::CloakManager)) : nullptr;
}

bool CloakManager::install() {
  return SaveObjectRegistryInstall("CloakManager", [](SaveGameData* data) -> SaveObject* { return new CloakManager(data); });
}

Ship* CloakManager::ship() const {
  Sob* sob = m_owner.getSobPtr();
  return sob != nullptr ? sob->getShipPtr() : nullptr;
}

const CloakStatic* CloakManager::staticData() const {
  const Ship* s = ship();
  return s != nullptr ? s->getStatic()->m_config.cloakStatic.get() : nullptr;
}

bool CloakManager::cloakingActive() const { return AbilityBudget::isOn(ship()); }

bool CloakManager::canActivateCloaking() const {
  const CloakStatic* data = staticData();
  return !cloakingActive() && data != nullptr && data->minToActivate <= data->maxUsage - m_usage;
}

void CloakManager::activateCloaking() {
  if (!canActivateCloaking()) return;
  m_usage += staticData()->activationCost;
  Ship* s = ship();
  if (s == nullptr) return;
  Publish(*s, 0);
  AbilityBudget::switchOn(*s);
  shipsUpCalls().effect(*s, Ship::Effect::CloakGenerator, true);
}

void CloakManager::shutDownCloaking() {
  if (cloakingActive()) switchOff();
}

void CloakManager::switchOff() {
  Ship* s = ship();
  const CloakStatic* data = staticData();
  if (s == nullptr) return;
  Publish(*s, data != nullptr && m_usage >= data->maxUsage ? 2 : 1);
  AbilityBudget::switchOff(*s);
  shipsUpCalls().effect(*s, Ship::Effect::CloakGenerator, false);
}

float CloakManager::getCloakingUsage() const {
  const CloakStatic* data = staticData();
  return data != nullptr ? AbilityBudget::share(m_usage, data->maxUsage) : 0.0f;
}

void CloakManager::update(float) {
  Ship* s = ship();
  const CloakStatic* data = staticData();
  if (s == nullptr || data == nullptr) return;
  const float time = s->getMultiplier(MT_CloakingTime);
  if (!cloakingActive()) {
    AbilityBudget::recover(m_usage, data->recoveryPerStep / time);
    return;
  }
  if (!s->isCurrentlyAble(AB_Cloak)) {
    switchOff();
    return;
  }
  bool warning = false;
  const bool spent = AbilityBudget::spend(m_usage, data->usagePerStep * time, data->maxUsage, &warning);
  if (warning) Publish(*s, 3);
  if (spent) switchOff();
}

void CloakManager::applyCloakEffect() {
  Ship* s = ship();
  const CloakStatic* data = staticData();
  const Player* owner = s != nullptr ? s->getPlayerOwner() : nullptr;
  if (owner == nullptr || data == nullptr || !cloakingActive()) return;
  const float strength = data->strength * s->getMultiplier(MT_CloakingStrength);
  const int player = owner->getPlayerIndex();
  if (data->radius <= 0.0f || universe == nullptr) {
    s->getVisibility()->cloakByPlayer(static_cast<unsigned>(player), strength);
    return;
  }
  Selection covered(UntrackedMask);
  universe->requestSobsWithinRadius(covered, kOwnAndAllied, kAwakeShipsAndSubSystems, s->getPosition(), data->radius,
                                    player, false);
  for (Sob* sob : covered) sob->getVisibility()->cloakByPlayer(static_cast<unsigned>(player), strength);
}

const SaveData CloakManager::kSaveRows[2] = {
    VR2_SAVE_ROW(CloakManager, m_owner, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(CloakManager, m_usage, 1, 4, SK_Records, SDF_Deterministic),
};

bool CloakManager::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "CloakManager", kSaveRows, 2);
}

bool CloakManager::restore(SaveGameData* data) { return restoreDescribed(data, "CloakManager", kSaveRows, 2); }
