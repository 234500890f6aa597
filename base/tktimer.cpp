/*
 * Serves one microsecond counter to the performance-counter calls, the millisecond tick count and
 * the Timer stopwatch, read from the monotonic clock or from an installed source. Counts taken
 * before and after a change of source are not comparable. During static initialization an empty
 * stopwatch run is timed and its cost kept in s_overheadTicks, which later readings subtract.
 */
#include "base/tktimer.h"

#include <atomic>
#include <ctime>

namespace {

constexpr int64_t FREQUENCY = 1000000;

int64_t systemMicroseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * FREQUENCY + now.tv_nsec / 1000;
}

std::atomic<TKTimeSource> s_timeSource{nullptr};

int64_t counterNow() {
  TKTimeSource source = s_timeSource.load(std::memory_order_relaxed);
  return source ? source() : systemMicroseconds();
}

}  // namespace

bool QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return false;
  count->QuadPart = counterNow();
  return true;
}

bool QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return false;
  frequency->QuadPart = FREQUENCY;
  return true;
}

// The cut to 32 bits makes the count wrap after 2^32 ms, about 49.7 days, so intervals need
// unsigned subtraction.
uint32_t GetTickCount() { return static_cast<uint32_t>(static_cast<uint64_t>(counterNow() / 1000)); }

TKTimeSource tkSetTimeSource(TKTimeSource source) { return s_timeSource.exchange(source); }

int64_t Timer::s_overheadTicks = 0;

Timer::Timer(int32_t resolution) : m_resolution(resolution) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  m_frequency = frequency.QuadPart;
}

void Timer::setResolution(int32_t resolution) {
  if (resolution == m_resolution) return;
  m_resolution = resolution;
  reset();
}

int64_t Timer::getCurrentTime() { return counterNow(); }

// A non-zero m_startTime adds the interval still running to the accumulated ticks. With no
// overhead, 2500 ticks read as 2.5 in milliseconds: 2500 * 1000 / 1000000.
float Timer::getElapsedTimeReal() const {
  int64_t ticks = m_accumulated;
  if (m_startTime != 0) ticks += getCurrentTime() - m_startTime;
  ticks -= s_overheadTicks;
  if (ticks <= 0) ticks = 0;
  switch (m_resolution) {
    case eMicroseconds: return static_cast<float>(ticks * 1000000) / static_cast<float>(m_frequency);
    case eMilliseconds: return static_cast<float>(ticks * 1000) / static_cast<float>(m_frequency);
    case eSeconds: return static_cast<float>(ticks) / static_cast<float>(m_frequency);
    default: return static_cast<float>(ticks);
  }
}

namespace {

// Measures what starting and stopping a stopwatch costs, so that short intervals are not
// inflated by it.
int64_t calibrateOverhead() {
  if (Timer::s_overheadTicks != 0) return Timer::s_overheadTicks;
  // The first run is thrown away and the next two are averaged in whole ticks, so 1 and 2 give 1.
  // s_overheadTicks is still 0 here, which leaves the readings uncorrected.
  Timer timer(Timer::eTicks);
  timer.start();
  timer.stop();
  (void)timer.getElapsedTimeReal();
  timer.reset();
  int64_t samples[2];
  for (int64_t& sample : samples) {
    timer.start();
    timer.stop();
    sample = static_cast<int64_t>(timer.getElapsedTimeReal());
    timer.reset();
  }
  return (samples[0] + samples[1]) / 2;
}

const bool s_calibrated = (Timer::s_overheadTicks = calibrateOverhead(), true);

}  // namespace
