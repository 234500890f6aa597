/*
 * Raises a ship's defense field, keeps it on the ship, charges its budget and drops it. The ship
 * and the field object are held by id and looked up again on each use, so one that is gone shows
 * up as null and not as a dangling pointer. Each step, update either recovers m_usage or spends
 * from the budget, and a spent budget leads to switchOff. Whether the field is on is read from the
 * ship's state and not from m_field; displayField follows that same state when it shows or ends
 * the effect.
 */
#include "game/ships/defensefieldmanager.h"

#include "app/savegame/savegamedata.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/ships/abilitybudget.h"
#include "game/ships/defensefield.h"
#include "game/ships/upcalls.h"

namespace {

void PublishDefenseField(Ship& ship, int32_t kind) {
  if (GameEventSys* bus = GameEventSys::Instance())
    bus->PublishEvent(GameEvent_DefenseFieldStatusChange(ship.getPlayerOwner(), kind, &ship));
}

}  // namespace

DefenseFieldManager::DefenseFieldManager(Ship& ship) : m_owner(ship.getSobID()) {
  const DefenseFieldManagerStatic* data = ship.getStatic()->m_config.defenseFieldManagerStatic.get();
  // activateField finds the ship through m_owner, so the id has to be set before this call.
  // m_usage is still 0 here, which passes canActivate for a limit of 0 or more.
  if (data != nullptr && data->startActive) activateField();
}

DefenseFieldManager::~DefenseFieldManager() {
  killField();
  if (!m_effect.empty()) shipsUpCalls().fieldEffectDestroy(m_effect);
}

ShipCompanion* DefenseFieldManager::makeFor(Ship& ship) {
  return ship.getStatic()->m_config.defenseFieldManagerStatic != nullptr ? new DefenseFieldManager(ship) : nullptr;
}

DefenseFieldManager* DefenseFieldManager::of(const Ship* ship) {
  return ship != nullptr ? dynamic_cast<DefenseFieldManager*>(ship->getCompanion(ShipCompanionKind::DefenseFieldManager))
                         : nullptr;
}

bool DefenseFieldManager::install() {
  return SaveObjectRegistryInstall("DefenseFieldManager",
                                   [](SaveGameData* data) -> SaveObject* { return new DefenseFieldManager(data); }) &&
         DefenseField::install();
}

Ship* DefenseFieldManager::ship() const {
  Sob* sob = m_owner.getSobPtr();
  return sob != nullptr ? sob->getShipPtr() : nullptr;
}

const DefenseFieldManagerStatic* DefenseFieldManager::staticData() const {
  const Ship* s = ship();
  return s != nullptr ? s->getStatic()->m_config.defenseFieldManagerStatic.get() : nullptr;
}

DefenseField* DefenseFieldManager::getField() const {
  // An id says nothing about the kind of object it resolves to, so the type is checked before the
  // static_cast.
  Sob* sob = m_field.getSobPtr();
  return sob != nullptr && sob->getSobType() == SobType::DefenseField ? static_cast<DefenseField*>(sob) : nullptr;
}

bool DefenseFieldManager::fieldActive() const { return AbilityBudget::isOn(ship()); }

bool DefenseFieldManager::canActivate() const {
  const DefenseFieldManagerStatic* data = staticData();
  return data != nullptr && !fieldActive() && m_usage <= data->maxUsageToActivate;
}

// A field must have used a minimum before it can go down: with minUsageToShutDown 10, an order at
// usage 9 does nothing and is not remembered.
bool DefenseFieldManager::canShutDown() const {
  const DefenseFieldManagerStatic* data = staticData();
  return data != nullptr && fieldActive() && m_usage >= data->minUsageToShutDown;
}

void DefenseFieldManager::killField() {
  if (DefenseField* field = getField()) field->makeDead(Sob::Ordinary, 0);
  m_field = SobID();
}

void DefenseFieldManager::activateField() {
  Ship* s = ship();
  if (s == nullptr || s->isDead() || !canActivate()) return;
  // Drops a field object that m_field may still name, so that overwriting the id below does not
  // leave it behind.
  killField();
  DefenseField* field = shipsUpCalls().createDefenseField(s->getPosition(), staticData()->radius, s->getSobID());
  if (field != nullptr) {
    if (const Player* owner = s->getPlayerOwner()) field->setPlayerIndex(owner->getPlayerIndex());
    m_field = field->getSobID();
  }
  AbilityBudget::switchOn(*s);
  PublishDefenseField(*s, 0);
}

void DefenseFieldManager::switchOff() {
  Ship* s = ship();
  const DefenseFieldManagerStatic* data = staticData();
  if (s == nullptr || data == nullptr) return;
  // The reason comes from the usage at this moment: 100 of a maxUsage of 100 publishes 2, 60
  // publishes 1. The event goes out before the field is killed and the state is switched off.
  PublishDefenseField(*s, m_usage >= data->maxUsage ? 2 : 1);
  killField();
  AbilityBudget::switchOff(*s);
}

void DefenseFieldManager::shutDownField() {
  if (canShutDown()) switchOff();
}

float DefenseFieldManager::getCurrentUsage() const {
  const DefenseFieldManagerStatic* data = staticData();
  return data != nullptr ? 1.0f - AbilityBudget::share(m_usage, data->maxUsage) : 1.0f;
}

void DefenseFieldManager::update(float) {
  Ship* s = ship();
  const DefenseFieldManagerStatic* data = staticData();
  if (s == nullptr || data == nullptr || s->isDead()) return;
  if (DefenseField* field = getField()) field->Set(s->getPosition(), data->radius);
  const float time = s->getMultiplier(MT_DefenseFieldTime);
  if (!fieldActive()) {
    // The multiplier works in opposite directions: at 2, a recoveryPerStep of 1 gives back 0.5,
    // while a usagePerStep of 1 costs 2 further down. Both are amounts per step, which is why the
    // time argument is not used.
    AbilityBudget::recover(m_usage, data->recoveryPerStep / time);
    return;
  }
  if (!s->isCurrentlyAble(AB_DefenseField) && canShutDown()) switchOff();
  bool warning = false;
  const bool spent = AbilityBudget::spend(m_usage, data->usagePerStep * time, data->maxUsage, &warning);
  if (warning) PublishDefenseField(*s, 3);
  // The switch-off for a ship that is not able may already have run in this step, so fieldActive
  // is asked again; otherwise the off event would be published twice.
  if (spent && fieldActive() && canShutDown()) switchOff();
}

void DefenseFieldManager::displayField() {
  const Ship* s = ship();
  const DefenseFieldManagerStatic* data = staticData();
  if (s != nullptr && data != nullptr && fieldActive()) {
    // The effect is made on the first drawn frame with the field on, which also covers a loaded
    // game. A creation that returns an empty token is tried again on the next frame.
    if (m_effect.empty()) m_effect = shipsUpCalls().fieldEffectCreate(data->effectName.c_str(), data->radius);
    // An identity orientation at the ship's drawn centre.
    const matrix4 place(matrix3(), s->getInterpolatedGeometricCenter());
    if (!m_effect.empty()) shipsUpCalls().fieldEffectPlace(m_effect, place);
  } else if (!m_effect.empty()) {
    shipsUpCalls().fieldEffectDestroy(m_effect);
    m_effect = EffectToken{};
  }
}

// save and restore share these rows and each passes the count 3, so a new row changes the array
// size and both calls.
const SaveData DefenseFieldManager::kSaveRows[3] = {
    VR2_SAVE_ROW(DefenseFieldManager, m_owner, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(DefenseFieldManager, m_field, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(DefenseFieldManager, m_usage, 1, 4, SK_Records, SDF_Deterministic),
};

bool DefenseFieldManager::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "DefenseFieldManager", kSaveRows, 3);
}

bool DefenseFieldManager::restore(SaveGameData* data) {
  return restoreDescribed(data, "DefenseFieldManager", kSaveRows, 3);
}
