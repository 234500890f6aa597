// The world's chunk "Universe" and the game modules "Universe" and
// "Interpolation".

#include <cmath>
#include <cstddef>

#include "app/gamesettings.h"
#include "app/savegame/savegamedata.h"
#include "game/world/interpolator.h"
#include "game/world/universe.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

constexpr uint32_t kSelection = sizeof(Selection);
constexpr uintptr_t kDetermListsOffset = kSelection * NUMBER_DetermSobTypes;

const SaveData kInterpolatorRows[] = {
    {"m_totalTime", 1, 4, reinterpret_cast<uintptr_t>(&Interpolator::m_totalTime), SK_Records, SDF_Absolute, nullptr,
     nullptr},
    {"m_deltaTime", 1, 4, reinterpret_cast<uintptr_t>(&Interpolator::m_deltaTime), SK_Records, SDF_Absolute, nullptr,
     nullptr},
    {"m_renderTime", 1, 4, reinterpret_cast<uintptr_t>(&Interpolator::m_renderTime), SK_Records, SDF_Absolute, nullptr,
     nullptr},
    {"m_oldTime", 1, 4, reinterpret_cast<uintptr_t>(&Interpolator::m_oldTime), SK_Records, SDF_Absolute, nullptr,
     nullptr},
    {"m_simulationFraction", 1, 4, reinterpret_cast<uintptr_t>(&Interpolator::m_simulationFraction), SK_Records,
     SDF_Absolute, nullptr, nullptr},
    {"m_timeDistortion", 1, 4, reinterpret_cast<uintptr_t>(&Interpolator::m_timeDistortion), SK_Records, SDF_Absolute,
     nullptr, nullptr},
    {"m_nRenderedFrames", 1, 4, reinterpret_cast<uintptr_t>(&Interpolator::m_nRenderedFrames), SK_Records, SDF_Absolute,
     nullptr, nullptr},
    {"m_realTimeDistortion", 1, 4, reinterpret_cast<uintptr_t>(&Interpolator::m_realTimeDistortion), SK_Records,
     SDF_Absolute, nullptr, nullptr},
    {"m_lastTime", 1, 4, reinterpret_cast<uintptr_t>(&Interpolator::m_lastTime), SK_Records, SDF_Absolute, nullptr,
     nullptr},
    {"m_realRenderTime", 1, 4, reinterpret_cast<uintptr_t>(&Interpolator::m_realRenderTime), SK_Records, SDF_Absolute,
     nullptr, nullptr},
};

bool InRange(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }
bool Positive(const vector3 &v) { return std::isfinite(v.x + v.y + v.z) && v.x > 0 && v.y > 0 && v.z > 0; }

}  // namespace

// The rows whose members this layer holds; the command, players' and sound
// layers keep theirs.
const SaveData Universe::m_saveData[] = {
    {"m_frameCount", 1, 4, offsetof(Universe, m_frameCount), SK_Records, SDF_Deterministic, nullptr, nullptr},
    {"m_totalTime", 1, 4, offsetof(Universe, m_totalTime), SK_Records, SDF_Deterministic, nullptr, nullptr},
    {"m_isPaused", 1, 1, offsetof(Universe, m_isPaused), SK_Records, SDF_Deterministic, nullptr, nullptr},
    {"m_isSkipping", 1, 1, offsetof(Universe, m_isSkipping), SK_Records, SDF_Deterministic, nullptr, nullptr},
    {"m_canSkip", 1, 1, offsetof(Universe, m_canSkip), SK_Records, SDF_Deterministic, nullptr, nullptr},
    {"m_worldBoundsOrigin", 3, 4, offsetof(Universe, m_worldBoundsOrigin), SK_Records, SDF_Deterministic, nullptr,
     nullptr},
    {"m_worldBoundsInner", 3, 4, offsetof(Universe, m_worldBoundsInner), SK_Records, SDF_Deterministic, nullptr,
     nullptr},
    {"m_worldBoundsOuter", 3, 4, offsetof(Universe, m_worldBoundsOuter), SK_Records, SDF_Deterministic, nullptr,
     nullptr},
    {"m_unitCaps", 1, sizeof(UnitCaps), offsetof(Universe, m_unitCaps), SK_Saveables, SDF_Deterministic, nullptr,
     nullptr},
    {"m_awakeTypeLists", NUMBER_DetermSobTypes, kSelection, offsetof(Universe, m_awakeTypeLists), SK_Saveables,
     SDF_Deterministic, nullptr, nullptr},
    {"m_awakeTypeLists[NUMBER_DetermSobTypes]", NUMBER_SobTypes - NUMBER_DetermSobTypes, kSelection,
     offsetof(Universe, m_awakeTypeLists) + kDetermListsOffset, SK_Saveables, 0, nullptr, nullptr},
    {"m_awakeSobList", 1, kSelection, offsetof(Universe, m_awakeSobList), SK_Saveables, SDF_Deterministic, nullptr,
     nullptr},
    {"m_sleepingTypeLists", NUMBER_DetermSobTypes, kSelection, offsetof(Universe, m_sleepingTypeLists), SK_Saveables,
     SDF_Deterministic, nullptr, nullptr},
    {"m_sleepingTypeLists[NUMBER_DetermSobTypes]", NUMBER_SobTypes - NUMBER_DetermSobTypes, kSelection,
     offsetof(Universe, m_sleepingTypeLists) + kDetermListsOffset, SK_Saveables, 0, nullptr, nullptr},
    {"m_sleepingSobList", 1, kSelection, offsetof(Universe, m_sleepingSobList), SK_Saveables, SDF_Deterministic,
     nullptr, nullptr},
    {"m_newbornList", 1, kSelection, offsetof(Universe, m_newbornList), SK_Saveables, SDF_Deterministic, nullptr,
     nullptr},
    {"m_zombieList", 1, kSelection, offsetof(Universe, m_zombieList), SK_Saveables, 0, nullptr, nullptr},
    {"m_curSquadronID", 1, 4, offsetof(Universe, m_curSquadronID), SK_Records, SDF_Deterministic, nullptr, nullptr},
    {"m_curStrikeGroupID", 1, 4, offsetof(Universe, m_curStrikeGroupID), SK_Records, SDF_Deterministic, nullptr,
     nullptr},
    {"m_speedMultiple", 1, 4, offsetof(Universe, m_speedMultiple), SK_Records, 0, nullptr, nullptr},
    {"m_speedTurboEnable", 1, 1, offsetof(Universe, m_speedTurboEnable), SK_Records, 0, nullptr, nullptr},
    {"m_speedCounter", 1, 4, offsetof(Universe, m_speedCounter), SK_Records, 0, nullptr, nullptr},
    {"m_pauseWithSpeedTimerStep", 1, 4, offsetof(Universe, m_pauseWithSpeedTimerStep), SK_Records, 0, nullptr, nullptr},
    {"m_pauseWithSpeedIncrement", 1, 4, offsetof(Universe, m_pauseWithSpeedIncrement), SK_Records, 0, nullptr, nullptr},
    {"m_pauseWithSpeedCounter", 1, 4, offsetof(Universe, m_pauseWithSpeedCounter), SK_Records, 0, nullptr, nullptr},
    {"m_pauseWithSpeedRatio", 1, 4, offsetof(Universe, m_pauseWithSpeedRatio), SK_Records, 0, nullptr, nullptr},
};
const unsigned Universe::m_saveRows = sizeof(m_saveData) / sizeof(m_saveData[0]);

bool Universe::save(SaveGameData *data, SaveType type) {
  return data->saveChunks("Universe", this, m_saveData, m_saveRows, type);
}

bool Universe::restore(SaveGameData *data) {
  if (!data->readChunks("Universe", this, m_saveData, m_saveRows)) return false;
  // A damaged chunk must not reach the step: every bounded value is checked.
  if (!Positive(m_worldBoundsInner) || !Positive(m_worldBoundsOuter)) return data->fail("Universe: bad world bounds");
  if (!InRange(m_totalTime, 0.0f, 1e9f)) return data->fail("Universe: bad m_totalTime");
  if (!InRange(m_speedMultiple, 0.0625f, 16.0f)) return data->fail("Universe: bad m_speedMultiple");
  if (!InRange(m_pauseWithSpeedRatio, 0.0f, 1.0f)) return data->fail("Universe: bad m_pauseWithSpeedRatio");
  if (!InRange(m_speedCounter, 0.0f, 1.0f) || !InRange(m_pauseWithSpeedTimerStep, 0.0f, 1e6f) ||
      !InRange(m_pauseWithSpeedIncrement, -1.0f, 1.0f) || m_pauseWithSpeedCounter > 1000u) {
    return data->fail("Universe: bad slow-down state");
  }
  return true;
}

void Universe::postRestore() {
  if (m_isPaused) pauseUniverse(false);
  setSpeedMultiple(m_speedMultiple);
  Interpolator::m_realTimeDistortion = m_pauseWithSpeedRatio;
}

bool Universe::Startup() {
  delete universe;
  universe = new Universe();
  installSobHooks();
  if (GameSettings::Started()) {
    GameSettings *settings = GameSettings::Instance();
    universe->LoadCorrectUnitCaps(settings->getSetting("unitcaps", nullptr));
    std::vector<SlotInfo> slots;
    for (unsigned long i = 0; i < settings->getMaxPlayers(); ++i) {
      const GamePlayerInfo *info = settings->GetGPInfoFromPlayerID(i);
      SlotInfo slot;
      if (info) {
        slot.playerType = info->slotType;
        slot.race = info->race;
        slot.team = info->team;
        for (int c = 0; c < GamePlayerInfo::NAME_SIZE && info->name[c]; ++c)
          slot.name += static_cast<char>(info->name[c]);
      }
      slots.push_back(slot);
    }
    return universe->allocateAndAddPlayers(slots);
  }
  return true;
}

bool Universe::Shutdown() {
  delete universe;
  universe = nullptr;
  return true;
}

bool Universe::Save(SaveGameData *data, SaveType type) { return universe && universe->save(data, type); }

bool Universe::Restore(SaveGameData *data) {
  delete universe;
  universe = new Universe();
  installSobHooks();
  if (!universe->restore(data)) return false;
  SaveGameData::saveablesPostRestore();
  universe->postRestore();
  return true;
}

bool Universe::intStartup() {
  Interpolator::reset();
  return true;
}
bool Universe::intShutdown() { return true; }

bool Universe::intSave(SaveGameData *data, SaveType type) {
  // The clocks are the drawing's, not the simulation's: a deterministic save
  // skips the rows.
  if (type == ST_Deterministic) return true;
  return data->saveChunks("Interpolator", nullptr, kInterpolatorRows, 10, type);
}

bool Universe::intRestore(SaveGameData *data) {
  Interpolator::reset();
  if (SaveGameData::isDeterministic(data)) return true;
  return data->readChunks("Interpolator", nullptr, kInterpolatorRows, 10);
}
