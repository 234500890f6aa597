#include "game/ships/capturemanager.h"

#include <algorithm>

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/ships/shipsteering.h"
#include "game/ships/shipstatic.h"
#include "game/ships/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/universe.h"

namespace {

const auto& Tuning() { return ITweak::i()->capture; }

void Speech(const Player* player, Ship* ship, int32_t kind) {
  if (GameEventSys* bus = GameEventSys::Instance()) bus->PublishEvent(GameEvent_SpecialSpeech(player, ship, nullptr, kind));
}

void Restrict(Ship& ship, std::initializer_list<AbilityType> abilities) {
  for (AbilityType a : abilities) ship.setTemporaryAbility(a, false);
}

}  // namespace

CaptureManager::CaptureManager(Ship& ship) : LatchPointManager(ship, *ship.getStatic()->m_config.captureStatic) {}

ShipCompanion* CaptureManager::makeFor(Ship& ship) {
  return ship.getStatic()->m_config.captureStatic != nullptr ? new CaptureManager(ship) : nullptr;
}

CaptureManager* CaptureManager::of(const Ship* ship) {
  return ship != nullptr ? dynamic_cast<CaptureManager*>(ship->getCompanion(ShipCompanionKind::CaptureManager)) : nullptr;
}

bool CaptureManager::capturedByAlly(const Ship& ship, const Player* owner) {
  const CaptureManager* manager = of(&ship);
  if (manager == nullptr) return false;
  for (Sob* sob : manager->getRegisteredShips()) {
    const auto* capturer = dynamic_cast<const SobWithMesh*>(sob);
    if (capturer != nullptr && Ship::playersAllied(capturer->getPlayerOwner(), owner)) return true;
  }
  return false;
}

const LatchPointManagerStatic* CaptureManager::getStaticData() const {
  const Ship* ship = getManagedShip();
  return ship != nullptr ? ship->getStatic()->m_config.captureStatic.get() : nullptr;
}

float CaptureManager::speedFactor(const Ship& ship, uint32_t n) {
  const auto& t = Tuning();
  const float max = ship.getMaxHealth();
  // A ship without health to lose counts as at full health.
  const float health = max > 0.0f ? ((max - ship.getCurrentHealth()) / max) * (t.zeroHealthMultiplier - 1.0f) + 1.0f : 1.0f;
  float ships = 0.0f;
  if (n <= t.highShips)
    ships = 1.0f + t.lowShipsPerShipMultiplier * static_cast<float>(static_cast<int32_t>(n) - 1);
  else
    ships = 1.0f + t.lowShipsPerShipMultiplier * static_cast<float>(t.highShips - 1) +
            t.highShipsPerShipMultiplier * static_cast<float>(n - t.highShips);
  const float u = ships * health * ship.getMultiplier(MT_Capture);
  return std::clamp(u, t.minModifier, t.maxModifier);
}

void CaptureManager::update(float dt) {
  if (m_disabledTime > 0.0f) m_disabledTime -= dt;
  LatchPointManager::update(dt);
  Ship* ship = getManagedShip();
  const auto* data = static_cast<const CaptureStatic*>(getStaticData());
  if (ship == nullptr || data == nullptr) return;
  const auto& t = Tuning();
  if (!m_registeredShips.empty() && m_captureProgess > t.immobilisedCaptureProgress)
    ShipSteering::enableControllerSteering(*ship, false);
  uint32_t latched = 0;
  for (Sob* sob : m_registeredShips)
    if (const Ship* capturer = sob->getShipPtr(); capturer != nullptr && capturer->getWhatWeAreLatchedTo() != nullptr)
      ++latched;
  if (latched == 0) {
    if (m_captureProgess > 0.0f && ship->getShipController() != nullptr && ship->isCurrentlyAble(AB_Steering))
      ShipSteering::enableControllerSteering(*ship, true);
    m_captureProgess = 0.0f;
    return;
  }
  const float step = data->captureRate * speedFactor(*ship, latched);
  m_captureProgess += step;
  Ship* capturer = m_registeredShips[0]->getShipPtr();
  if (m_captureProgess >= 1.0f) {
    complete(*ship);
  } else if (m_captureProgess >= 0.5f && m_captureProgess - step < 0.5f) {
    Speech(capturer != nullptr ? capturer->getPlayerOwner() : nullptr, capturer, 4);
  } else if (m_captureProgess - step == 0.0f && universe != nullptr && capturer != nullptr) {
    const Player* local = universe->getCurrentPlayer();
    if (local != nullptr && capturer->getPlayerOwner() == local)
      Speech(capturer->getPlayerOwner(), capturer, 2);
    else if (local != nullptr && ship->getPlayerOwner() == local)
      Speech(ship->getPlayerOwner(), ship, 3);
  }
}

void CaptureManager::complete(Ship& ship) {
  Ship* capturer = m_registeredShips[0]->getShipPtr();
  Player* newOwner = capturer != nullptr ? capturer->getPlayerOwner() : nullptr;
  const SobStatic* type = ship.getStatic();
  const int32_t left =
      newOwner != nullptr ? newOwner->getUnitCapsLeftForShip(type->GetUCFamilyIndex(), type->GetUCShipTypeIndex()) : 0;
  Player* oldOwner = ship.getPlayerOwner();
  if (!m_captureAlwaysDisables && left > 0 && newOwner != nullptr && oldOwner != nullptr) {
    if (Squadron* squadron = ship.getSquadron()) {
      oldOwner->transferOneOfOurSquadronsTo(squadron, newOwner);
      shipsUpCalls().orderIdle(squadron, newOwner->getPlayerIndex());
    }
  }
  if (left == 0) Speech(newOwner, capturer, 5);
  if (newOwner != nullptr && ship.getPlayerOwner() == newOwner) {
    if (GameEventSys* bus = GameEventSys::Instance()) bus->PublishEvent(GameEvent_ShipCaptured(newOwner, capturer, &ship));
  } else {
    m_disabledTime = Tuning().disableTime;
    Restrict(ship, {AB_Builder, AB_Steering, AB_Targeting, AB_Lights});
  }
  detatchAll();
  m_activationState = 1;
}

void CaptureManager::applyCaptureSlowDown(Ship& ship) {
  const auto* data = static_cast<const CaptureStatic*>(getStaticData());
  if (!m_registeredShips.empty() && data != nullptr) {
    ship.getMultipliers().addTemporaryMultiplier(MT_MaxSpeed, data->speedFactor);
    Restrict(ship, {AB_Retire, AB_Dock});
    if (m_captureProgess > Tuning().immobilisedCaptureProgress)
      Restrict(ship, {AB_Hyperspace, AB_HyperspaceViaGate, AB_Scuttle, AB_Targeting, AB_Lights});
  }
  if (m_disabledTime > 0.0f) Restrict(ship, {AB_Builder, AB_Steering, AB_Targeting, AB_Lights});
}

const SaveData CaptureManager::kSaveRows[4] = {
    VR2_SAVE_ROW(CaptureManager, m_captureProgess, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(CaptureManager, m_activationState, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(CaptureManager, m_disabledTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(CaptureManager, m_captureAlwaysDisables, 1, 1, SK_Records, SDF_Deterministic),
};

bool CaptureManager::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "CaptureManager", kSaveRows, 4) && saveBase(data, type);
}

bool CaptureManager::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "CaptureManager", kSaveRows, 4)) return false;
  SaveNormaliseBool(m_captureAlwaysDisables);
  // Not capturable, capturable, or being captured.
  if (!SaveCheckRange(data, "CaptureManager", "m_activationState", "a capture's state", m_activationState, 0, 2))
    return false;
  return restoreBase(data);
}
