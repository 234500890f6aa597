#pragma once
// TimerMap: the numbered count-down timers of mission scripts and the camera. Timers run on
// real time, stand still while the game is paused and end at once while the world skips a
// scripted sequence. The task scheduler advances them once per frame; ids start at 1 and are
// never reused. An id the map does not hold reads as an ended timer.
//
// One map lives for the whole run of the application (its start-up row "TimerMap"). Main thread
// only; not part of the simulation.

#include <cstdint>
#include <map>

#include "app/savegame/saveobject.h"
#include "base/tktimer.h"

struct SaveData;

class TimerMap : public Saveable {
 public:
  static bool Initialize();
  static bool Shutdown();
  /// The map, or null before Initialize.
  static TimerMap* Instance();
  static bool IsInitialized() { return Instance() != nullptr; }

  /// A paused map with its stopwatch started.
  TimerMap();

  /// A timer of seconds; 0 (nothing started) while the world skips.
  uint32_t StartTimer(float seconds);
  /// Whether the timer has ended; while the world skips, an existing timer is dropped and
  /// counts as ended.
  bool CheckTimer(uint32_t id);
  /// The remaining milliseconds; 0 for an id the map does not hold and, dropping the timer,
  /// while the world skips.
  float GetRemainingTime(uint32_t id);
  /// Counts the real time since the last call off every timer; timers that fall below 0 go.
  void Update();
  /// Stops (true) or resumes counting; a call that changes nothing does nothing.
  void Pause(bool pause);
  /// The milliseconds the last Update counted.
  float getLastStep() const { return m_lastStep; }
  bool isPaused() const { return m_isPause; }
  float getCurrentTime() const { return m_currentTime; }

  /// The chunk "TimerMap"; the load clears the map before reading its timers.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  /// Counting starts afresh from the load.
  void postRestore() override;
  const char* saveToken() override { return "TimerMap"; }
  bool isDeterministic() override { return false; }

 private:
  // Drops the timer when the world skips; true when it did.
  bool droppedBySkipping(uint32_t id);
  static bool saveTimers(void* field, SaveGameData* data, SaveType type);
  static bool restoreTimers(void* field, SaveGameData* data);

  std::map<uint32_t, float> m_timerMap;
  uint32_t m_timeruid = 0;
  bool m_isPause = true;
  Timer m_clock{Timer::eMilliseconds};
  float m_currentTime = 0.0f;
  float m_lastStep = 0.0f;
  float m_lastReading = 0.0f;

  static const SaveData m_saveData[4];
};

/// Wait_Start and Wait_End of the mission scripts: a timer of seconds, and whether it ended.
uint32_t Wait_Start(float seconds);
bool Wait_End(uint32_t id);
