/*
 * Keeps one history of frame slots per named channel and picks the display range from it. The slot
 * number m_frame is shared by the channels, so a frame's calls belong in one order: start and stop
 * the timers, report them, then nextFrame. Lookup by name or index gives null for a channel that
 * does not exist, which the callers turn into no action; startChannelTimer creates the channel
 * instead.
 */
#include "core/framestats.h"

#include "base/tkstring.h"

namespace {

// Default colours, chosen by how many channels the monitor had before (modulo 10).
constexpr float DEFAULT_COLOURS[10][3] = {
    {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f},
    {0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 0.5f, 0.5f}, {0.5f, 1.0f, 0.5f}, {0.5f, 0.5f, 1.0f},
};

// Upper bounds of the automatic range, a 1-2-5 series closed by 0.
constexpr float AUTO_RANGES[] = {
    0.00001f, 0.00002f, 0.00005f, 0.0001f, 0.0002f, 0.0005f, 0.001f, 0.002f, 0.005f, 0.01f,
    0.02f,    0.05f,    0.1f,     0.2f,    0.5f,    1.0f,    2.0f,   5.0f,   10.0f,  20.0f,
    50.0f,    100.0f,   200.0f,   500.0f,  1000.0f, 2000.0f, 5000.0f, 0.0f,
};

}  // namespace

StatMonitor::StatMonitor(const char* /*name*/, float x, float y, float width, float height)
    : m_x(x), m_y(y), m_width(width), m_height(height) {}

StatMonitorChannel* StatMonitor::find(const char* name) const {
  if (!name) return nullptr;
  for (const auto& channel : m_channels) {
    if (lstrcmpi(channel->name.c_str(), name) == 0) return channel.get();
  }
  return nullptr;
}

StatMonitorChannel* StatMonitor::at(unsigned long index) const {
  return index < m_channels.size() ? m_channels[index].get() : nullptr;
}

void StatMonitor::startChannelTimer(const char* name, float min, float max, bool hasParent, const char* parentName) {
  if (!name) return;
  StatMonitorChannel* channel = find(name);
  if (!channel) {
    auto created = std::make_unique<StatMonitorChannel>();
    created->name = name;
    created->min = min;
    created->max = max;
    // The count before insertion picks the colour: the first channel gets entry 0, and the
    // eleventh gets it again (10 % 10 = 0).
    const float* rgb = DEFAULT_COLOURS[m_channels.size() % 10];
    created->colour[0] = rgb[0];
    created->colour[1] = rgb[1];
    created->colour[2] = rgb[2];
    created->colour[3] = 1.0f;
    if (hasParent) {
      created->hasParent = true;
      // The parent is looked up once, before the new channel joins the list. It must already
      // exist, otherwise the pointer stays null while hasParent is true.
      created->parent = find(parentName);
    }
    channel = created.get();
    // The channel object stays where it is when the vector grows, so parent pointers and the local
    // pointer remain valid.
    m_channels.push_back(std::move(created));
  }
  channel->timer.m_startTime = Timer::getCurrentTime();
}

void StatMonitor::stopChannelTimer(const char* name) {
  if (StatMonitorChannel* channel = find(name)) channel->timer.stop();
}

void StatMonitor::reportChannelTimer(const char* name) {
  StatMonitorChannel* channel = find(name);
  if (!channel) return;
  // Microseconds become milliseconds: 2500 is stored as 2.5. A second report in the same frame
  // replaces the first.
  channel->history[m_frame] = channel->timer.getElapsedTimeReal() / 1000.0f;
  channel->timer.reset();
}

float StatMonitor::getChannelTime(const char* name) const {
  StatMonitorChannel* channel = find(name);
  return channel ? channel->timer.getElapsedTimeReal() : 0.0f;
}

void StatMonitor::clearThisFrameTimes() {
  for (const auto& channel : m_channels) {
    if (channel->active) channel->history[m_frame] = 0.0f;
  }
}

void StatMonitor::nextFrame() {
  if (m_frame < STATMONITOR_HISTORY - 1) {
    ++m_frame;
    return;
  }
  float highest = 0.0f;
  for (const auto& channel : m_channels) {
    if (!channel->active) continue;
    for (float value : channel->history) {
      if (value > highest) highest = value;
    }
  }
  // The walk stops at the first bound not below the highest value, so 3.0 gives 5.0. The closing 0
  // keeps it on the table: anything above 5000 gets 5000.
  const float* range = AUTO_RANGES;
  while (range[1] != 0.0f && *range < highest) ++range;
  for (const auto& channel : m_channels) {
    if (!channel->active) continue;
    // This overwrites limits set through setChannelMin and setChannelMax, which last until the
    // history wraps.
    channel->min = 0.0f;
    channel->max = *range;
  }
  m_frame = 0;
}

void StatMonitor::logValue(unsigned index, float value) {
  if (StatMonitorChannel* channel = at(index)) channel->history[m_frame] = value;
}

void StatMonitor::setChannelMin(unsigned long index, float min) {
  if (StatMonitorChannel* channel = at(index)) channel->min = min;
}

void StatMonitor::setChannelMax(unsigned long index, float max) {
  if (StatMonitorChannel* channel = at(index)) channel->max = max;
}

void StatMonitor::setChannelActive(unsigned long index, bool active) {
  if (StatMonitorChannel* channel = at(index)) channel->active = active;
}

void StatMonitor::setChannelName(unsigned long index, const char* name) {
  StatMonitorChannel* channel = at(index);
  // Lookups by the old name fail from here on, so starting a timer under it creates another
  // channel.
  if (channel && name) channel->name = name;
}

void StatMonitor::disableAllChannels() {
  for (const auto& channel : m_channels) channel->active = false;
}
