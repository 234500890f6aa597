#include "game/ships/shipsound.h"

#include <cmath>

#include "app/gamesettings.h"
#include "game/ships/ship.h"
#include "game/ships/shipsteering.h"
#include "game/ships/upcalls.h"
#include "game/world/sob/visibility.h"

namespace {

constexpr uint32_t kEngineSlots[] = {0, 2, 4};
constexpr uint32_t kContinuousSlots[] = {1, 3, 5};
// Engines work above the upper band and are quiet below the lower; between them nothing
// changes, so a usage hovering at one edge does not start and stop the sounds every step.
constexpr float kEngineWorking = 0.1f;
constexpr float kEngineQuiet = 0.05f;
// How long the engines must work, or stay quiet, before their sounds start or stop.
constexpr float kEngineDelay = 0.25f;
// The level of an object seen visually or by primary sensors.
constexpr int32_t kFullySeen = 2;

// Hidden for sound: the local player does not see the ship fully.
bool HiddenFromLocalPlayer(Ship& ship) {
  const GameSettings* settings = GameSettings::Instance();
  const int local = settings != nullptr ? settings->GetLocalPlayerIndex() : -1;
  const Visibility* seen = ship.getVisibility();
  if (local < 0 || seen == nullptr || static_cast<unsigned>(local) >= seen->getPlayerCount()) return true;
  return seen->getLevel(static_cast<unsigned>(local)) != kFullySeen;
}

}  // namespace

void Ship::sobVisInit() {
  SobWithMesh::sobVisInit();
  SobVis* vis = getSobVis();
  if (vis == nullptr) return;
  ShipSoundVisual* visual = shipsUpCalls().soundVisual();
  if (visual == nullptr) return;
  for (const auto& [slot, entry] : m_shipStatic->m_patchMarkers) entry.markerID = visual->getMarkerID(*vis, entry.marker.c_str());
}

int Ship::internalShipPlaySound(uint32_t slot) {
  SobVis* vis = getSobVis();
  if (vis == nullptr) return -1;
  ShipSoundVisual* visual = shipsUpCalls().soundVisual();
  ShipSoundEmitters* sound = shipsUpCalls().soundEmitters();
  if (visual == nullptr || sound == nullptr) return -1;
  EmitterContainer* container = visual->getEmitterContainer(*vis);
  if (container == nullptr) return -1;
  const auto found = m_shipStatic->m_patchMarkers.find(slot);
  if (found == m_shipStatic->m_patchMarkers.end() || found->second.patchID < 0) return -1;
  vector3 position;
  if (!visual->getMarkerPosition(*vis, found->second.markerID, position)) position = getPosition();
  const int emitter = sound->AddEmmiter(found->second.patchID, position);
  if (emitter >= 0) container->AddEmitter(slot, emitter);
  return emitter;
}

void Ship::updateSounds(float dt) {
  // The sound system first: without one (a match run without sound) the ship's visual
  // pointer, apart from the lines the step reads of the ship, is left unread.
  ShipSoundVisual* visual = shipsUpCalls().soundVisual();
  ShipSoundEmitters* emitters = shipsUpCalls().soundEmitters();
  if (visual == nullptr || emitters == nullptr) return;
  SobVis* vis = getSobVis();
  if (vis == nullptr) return;
  EmitterContainer* container = visual->getEmitterContainer(*vis);
  if (container == nullptr) return;
  ShipSoundEmitters& sound = *emitters;
  const bool hidden = HiddenFromLocalPlayer(*this);
  const vector3 heading = getCoordSys().GetRow(2);
  // An existing emitter follows the ship, or goes while the ship is hidden.
  auto keep = [&](uint32_t slot, int emitter) {
    if (hidden) {
      sound.RemoveEmmiter(emitter, false);
      container->RemoveEmitter(slot);
    } else {
      sound.EmmiterSetPosition(emitter, getPosition());
      sound.EmmiterSetVelocity(emitter, getVelocity());
      sound.EmmiterSetHeading(emitter, heading);
    }
  };
  auto start = [&](uint32_t slot) {
    const int emitter = internalShipPlaySound(slot);
    if (emitter < 0) return;
    sound.EmmiterSetVelocity(emitter, getVelocity());
    sound.EmmiterSetHeading(emitter, heading);
  };

  if (getShipController() != nullptr) {
    const float m = ShipSteering::getMainEngineUsage(*this);
    const float h = std::fabs(ShipSteering::getHorizontalRotationalThrusterUsage(*this));
    const float v = std::fabs(ShipSteering::getVerticalRotationalThrusterUsage(*this));
    if (m > kEngineWorking || h >= kEngineWorking || v >= kEngineWorking) {
      container->m_engineOffTime = 0.0f;
      const float t = container->m_engineOnTime + dt;
      for (uint32_t slot : kEngineSlots) {
        const int emitter = container->FindEmitter(slot);
        if (emitter >= 0) {
          keep(slot, emitter);
        } else if (t > kEngineDelay) {
          if (!hidden) start(slot);
          container->m_engineOnTime = 0.0f;
        } else if (slot == 4) {
          container->m_engineOnTime = t;
        }
      }
    } else if (m < kEngineQuiet && h < kEngineQuiet && v < kEngineQuiet) {
      container->m_engineOnTime = 0.0f;
      container->m_engineOffTime += dt;
      if (container->m_engineOffTime > kEngineDelay) {
        for (uint32_t slot : kEngineSlots) {
          const int emitter = container->FindEmitter(slot);
          if (emitter < 0) continue;
          sound.RemoveEmmiter(emitter, false);
          container->RemoveEmitter(slot);
        }
        container->m_engineOffTime = 0.0f;
      }
    }
  }

  for (uint32_t slot : kContinuousSlots) {
    const int emitter = container->FindEmitter(slot);
    if (emitter >= 0) {
      keep(slot, emitter);
    } else if (!hidden) {
      start(slot);
    }
  }
}

void Ship::removeSounds() {
  SobVis* vis = getSobVis();
  if (vis == nullptr) return;
  ShipSoundVisual* visual = shipsUpCalls().soundVisual();
  ShipSoundEmitters* emitters = shipsUpCalls().soundEmitters();
  if (visual == nullptr || emitters == nullptr) return;
  EmitterContainer* container = visual->getEmitterContainer(*vis);
  if (container == nullptr) return;
  for (uint32_t slot = 0; slot < EmitterContainer::kSlots; ++slot) {
    const int emitter = container->FindEmitter(slot);
    if (emitter < 0) continue;
    emitters->RemoveEmmiter(emitter, false);
    container->RemoveEmitter(slot);
  }
  container->m_engineOnTime = 0.0f;
  container->m_engineOffTime = 0.0f;
}
