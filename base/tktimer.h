#pragma once
// Clock services: a microsecond counter with its frequency, a millisecond tick count, and the
// stopwatch Timer, which reports elapsed time in a chosen unit less its own measured overhead.
//
// The counter is monotonic (time since system start-up). Tests may replace its source.

#include <cstdint>

/// A 64-bit signed count.
struct LARGE_INTEGER {
  int64_t QuadPart;
};

/// Stores the microsecond counter in count; false only for a null count.
bool QueryPerformanceCounter(LARGE_INTEGER* count);
/// Stores the counter's frequency, always 1,000,000 per second; false only for a null frequency.
bool QueryPerformanceFrequency(LARGE_INTEGER* frequency);
/// The low 32 bits of the counter in milliseconds (wraps after about 49.7 days).
uint32_t GetTickCount();

/// A source of the microsecond counter.
using TKTimeSource = int64_t (*)();
/// Replaces the counter's source (null restores the system clock); returns the previous one.
TKTimeSource tkSetTimeSource(TKTimeSource source);

/// A stopwatch over the microsecond counter. Callers may set and clear m_startTime and
/// m_accumulated themselves; a start time of 0 means stopped.
class Timer {
 public:
  /// Units of getElapsedTimeReal; any other value gives raw counter ticks.
  enum timerResolution : int32_t {
    eMicroseconds = 0,
    eMilliseconds = 1,
    eSeconds = 2,
    eTicks = 3,
  };

  /// A stopped stopwatch with nothing accumulated, reporting in resolution.
  explicit Timer(int32_t resolution);

  /// Starts (or restarts) the running interval at the current counter.
  void start() { m_startTime = getCurrentTime(); }
  /// When running, adds the running interval to the accumulated ticks and stops.
  void stop() {
    if (m_startTime == 0) return;
    int64_t interval = getCurrentTime() - m_startTime;
    if (interval > 0) m_accumulated += interval;
    m_startTime = 0;
  }
  /// Stops and clears the accumulated ticks.
  void reset() {
    m_accumulated = 0;
    m_startTime = 0;
  }
  /// Changes the unit; a change stops and clears the stopwatch, the same unit changes nothing.
  void setResolution(int32_t resolution);
  /// The current counter.
  static int64_t getCurrentTime();
  /// Accumulated ticks plus the running interval, less s_overheadTicks (never below 0), in the
  /// stopwatch's unit. The stopwatch keeps running.
  float getElapsedTimeReal() const;

  /// Counter ticks that a start and stop cost, measured once at start-up.
  static int64_t s_overheadTicks;

  int32_t m_resolution;
  int64_t m_startTime = 0;
  int64_t m_frequency;
  int64_t m_accumulated = 0;
};

/// A source of frame time: GetDelta gives the seconds since the last update.
class TimerProxy {
 public:
  virtual ~TimerProxy() = default;
  virtual float GetDelta() const = 0;
};
