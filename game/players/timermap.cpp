/*
 * Keeps count-down timers as remaining milliseconds by id. Starting a timer adds an entry, Update
 * takes the stopwatch's advance since the last reading off each entry, and queries treat a missing
 * entry as ended, so expired timers can simply be erased. Pausing, resuming and loading realign
 * the stored reading with the stopwatch, because the next step is the difference of the two.
 */
#include "game/players/timermap.h"

#include <cstddef>
#include <memory>

#include "app/savegame/savegamedata.h"
#include "game/world/universe.h"

namespace {

std::unique_ptr<TimerMap> s_timerMap;

bool WorldSkipping() { return universe != nullptr && universe->isSkipping(); }

}  // namespace

bool TimerMap::Initialize() {
  s_timerMap = std::make_unique<TimerMap>();
  return true;
}

bool TimerMap::Shutdown() {
  s_timerMap.reset();
  return true;
}

TimerMap* TimerMap::Instance() { return s_timerMap.get(); }

TimerMap::TimerMap() { m_clock.start(); }

uint32_t TimerMap::StartTimer(float seconds) {
  if (WorldSkipping()) return 0;
  // Raising the counter first keeps 0 free as the answer for nothing started; 1.5 seconds are
  // stored as 1500.
  m_timerMap[++m_timeruid] = seconds * 1000.0f;
  return m_timeruid;
}

bool TimerMap::droppedBySkipping(uint32_t id) {
  if (!WorldSkipping()) return false;
  m_timerMap.erase(id);
  return true;
}

bool TimerMap::CheckTimer(uint32_t id) {
  auto it = m_timerMap.find(id);
  // The lookup comes first because dropping erases the entry, after which the iterator must not be
  // read.
  if (it == m_timerMap.end() || droppedBySkipping(id)) return true;
  return !(it->second > 0.0f);
}

float TimerMap::GetRemainingTime(uint32_t id) {
  auto it = m_timerMap.find(id);
  if (it == m_timerMap.end() || droppedBySkipping(id)) return 0.0f;
  return it->second;
}

void TimerMap::Update() {
  const float reading = m_clock.getElapsedTimeReal();
  m_lastStep = reading - m_lastReading;
  m_currentTime += m_lastStep;
  m_lastReading = reading;
  if (!(m_lastStep > 0.0f)) return;
  for (auto it = m_timerMap.begin(); it != m_timerMap.end();) {
    it->second -= m_lastStep;
    // With a step of 16, a timer at 10 falls to -6 and is erased, while one at 16 stays at 0 and
    // CheckTimer reports it ended.
    it = it->second < 0.0f ? m_timerMap.erase(it) : std::next(it);
  }
}

void TimerMap::Pause(bool pause) {
  if (pause == m_isPause) return;
  m_isPause = pause;
  if (pause) {
    m_clock.stop();
    // Moving the reading forward here means the time since the last Update is never taken off the
    // timers.
    m_lastReading = m_clock.getElapsedTimeReal();
    m_lastStep = 0.0f;
  } else {
    m_clock.reset();
    m_clock.start();
    m_lastReading = 0.0f;
  }
}

void TimerMap::postRestore() {
  m_clock.reset();
  m_clock.start();
  m_lastStep = 0.0f;
  m_lastReading = 0.0f;
}

namespace {
// More timers than a save can sensibly hold mark a damaged image.
constexpr uint32_t kMaxTimers = 1u << 20;
}  // namespace

bool TimerMap::saveTimers(void* field, SaveGameData* data, SaveType) {
  const auto& timers = *static_cast<const std::map<uint32_t, float>*>(field);
  SaveStream& s = *data->stream();
  s.Write(static_cast<unsigned>(timers.size()));
  for (const auto& [id, remaining] : timers) {
    s.Write(static_cast<unsigned>(id));
    s.Write(remaining);
  }
  return !data->failed();
}

bool TimerMap::restoreTimers(void* field, SaveGameData* data) {
  auto& timers = *static_cast<std::map<uint32_t, float>*>(field);
  timers.clear();
  SaveStream& s = *data->stream();
  unsigned count = 0;
  if (!s.Read(count)) return false;
  // A timer takes 8 bytes, a 4-byte id and a 4-byte float; a damaged count fails before the loop
  // runs.
  if (count > kMaxTimers || !s.canHold(count, 8)) return data->fail("TimerMap: m_timerMap holds %u timers", count);
  for (unsigned i = 0; i < count; ++i) {
    unsigned id = 0;
    float remaining = 0.0f;
    if (!s.Read(id) || !s.Read(remaining)) return false;
    timers[id] = remaining;
  }
  return true;
}

const SaveData TimerMap::m_saveData[4] = {
    VR2_SAVE_ROW(TimerMap, m_timerMap, 1, 0, SK_Callback, 0, &TimerMap::saveTimers, &TimerMap::restoreTimers),
    VR2_SAVE_ROW(TimerMap, m_timeruid, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(TimerMap, m_isPause, 1, 1, SK_Records, 0),
    VR2_SAVE_ROW(TimerMap, m_currentTime, 1, 4, SK_Records, 0),
};

bool TimerMap::save(SaveGameData* data, SaveType type) { return saveDescribed(data, type, "TimerMap", m_saveData, 4); }

bool TimerMap::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "TimerMap", m_saveData, 4)) return false;
  SaveNormaliseBool(m_isPause);
  // Ids must stay unique: a restored counter below a restored id would hand it out again.
  if (!m_timerMap.empty() && m_timerMap.rbegin()->first > m_timeruid) {
    // With a counter of 3 and a restored id 5, the second new timer would overwrite that entry.
    m_timerMap.clear();
    return data->fail("TimerMap: a timer id is above m_timeruid");
  }
  return true;
}

uint32_t Wait_Start(float seconds) { return TimerMap::Instance() ? TimerMap::Instance()->StartTimer(seconds) : 0; }

// Without a map the wait counts as over, so a script is not held up by a timer nothing counts
// down.
bool Wait_End(uint32_t id) { return TimerMap::Instance() == nullptr || TimerMap::Instance()->CheckTimer(id); }
