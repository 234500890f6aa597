#pragma once
// StatMonitor: per-frame timings and values in named channels, each with a 300-frame history
// and a display range that is chosen automatically once per pass over the history. The
// statistics renderer reads the channels, the frame slot and the graph's place on screen.
//
// Channels named in calls are found by a case-insensitive linear search in creation order;
// unknown names and indices at or beyond the channel count are ignored. Nothing is reported.
// One thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/tktimer.h"

/// Number of frame slots of a channel's history.
inline constexpr uint32_t STATMONITOR_HISTORY = 300;

/// One channel of a monitor (owned by it).
struct StatMonitorChannel {
  float history[STATMONITOR_HISTORY] = {};
  std::string name;
  float colour[4] = {};  ///< red, green, blue, alpha
  bool active = true;
  float min = 0.0f;
  float max = 0.0f;
  Timer timer{Timer::eMicroseconds};
  bool hasParent = false;
  /// Another channel of the same monitor, or null; the renderer lists this one under it.
  StatMonitorChannel* parent = nullptr;
};

class StatMonitor {
 public:
  /// A monitor without channels drawn at (x, y, width, height), fractions of the screen; the
  /// name is not kept.
  StatMonitor(const char* name, float x, float y, float width, float height);

  /// Creates the channel on first use (range, parent and colour are used only then), then
  /// starts its timer.
  void startChannelTimer(const char* name, float min, float max, bool hasParent, const char* parentName);
  /// Adds the running time to the channel's timer and stops it.
  void stopChannelTimer(const char* name);
  /// Stores the timer's elapsed time in milliseconds in the current slot and clears the timer.
  void reportChannelTimer(const char* name);
  /// The timer's elapsed time in microseconds; 0 when no channel has that name.
  float getChannelTime(const char* name) const;
  /// Zeroes the current slot of every active channel.
  void clearThisFrameTimes();
  /// Moves to the next slot; after the last slot, sets every active channel's range from the
  /// whole history and starts again at slot 0.
  void nextFrame();
  /// Stores value in the current slot of the channel at index.
  void logValue(unsigned index, float value);
  void setChannelMin(unsigned long index, float min);
  void setChannelMax(unsigned long index, float max);
  void setChannelActive(unsigned long index, bool active);
  /// Renames the channel at index; a null name does nothing.
  void setChannelName(unsigned long index, const char* name);
  /// Makes every channel inactive.
  void disableAllChannels();
  /// Does nothing: the statistics renderer draws monitors.
  void display() {}

  /// Channels in creation order; a channel's index is its position.
  const std::vector<std::unique_ptr<StatMonitorChannel>>& channels() const { return m_channels; }
  /// The current history slot, 0 to STATMONITOR_HISTORY - 1.
  uint32_t frame() const { return m_frame; }
  float x() const { return m_x; }
  float y() const { return m_y; }
  float width() const { return m_width; }
  float height() const { return m_height; }

 private:
  StatMonitorChannel* find(const char* name) const;
  StatMonitorChannel* at(unsigned long index) const;

  std::vector<std::unique_ptr<StatMonitorChannel>> m_channels;
  uint32_t m_frame = 0;
  float m_x, m_y, m_width, m_height;
};
