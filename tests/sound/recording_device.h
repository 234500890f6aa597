/*
 * Turns each device call into a line of text that a test can compare, and keeps just enough state
 * per channel to answer the caller. A test fills in NextSetup, the factory copies it into a new
 * device, and Last gives the test that device to drive. Most calls go through record, which
 * appends to a list under the mutex; starts, stops, resets and Finish change the status that
 * ChannelStatus reports. Release saves the list in a static before the device deletes itself, so
 * the calls can still be read afterwards.
 */
#pragma once
// A device that plays nothing and records the engine's calls, for the engine's tests. Its
// timers are driven by hand (Tick), and also by every Update(0) the engine makes while it
// waits for channels, unless a test asks for real timer threads. Device channels finish when
// a test says so (Finish) or are stopped; a channel stays busy (status 1) otherwise.

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/tkthread.h"
#include "sound/sedevice.h"

namespace soundtest {

// The mutex isn't recursive, and record and Calls lock it themselves. A method that also touches
// the maps therefore records first and takes its own guard afterwards; the other order would
// deadlock.
class RecordingDevice final : public seDevice {
 public:
  /// What the next device made by the factory will be like (tests set it before the engine
  /// chooses a device).
  struct Setup {
    std::vector<std::string> providers{"fake", "nmaudio", "nmx streamer"};
    bool failProviderCreate = false;
    // The failed call is counted too: with 2 here, the first channel is 1, the second call fails
    // and the next channel is 3.
    int failChannelCreateAt = 0;  ///< 1-based call to fail; 0 none
    bool failChannelStart = false;
    bool failSetData = false;
    bool realTimers = false;
    // Read only when realTimers is set.
    unsigned long realTimerFrequency = 0;  ///< 0: the frequency asked for
  };
  // The setup lasts for the whole process, so a changed field also reaches later devices until
  // someone assigns a fresh Setup. A device copies it when made, and later changes don't affect
  // that device.
  static Setup& NextSetup() {
    static Setup setup;
    return setup;
  }
  /// The device the factory made last (null before).
  static RecordingDevice*& Last() {
    static RecordingDevice* last = nullptr;
    return last;
  }
  // The caller gets a raw pointer; the device is freed by its own Release, not by a delete
  // elsewhere.
  static seDevice* Create() {
    auto* device = new RecordingDevice(NextSetup());
    Last() = device;
    return device;
  }
  // Counts every device constructed in the process. It is returned by reference, so a test can set
  // it back or compare it with an earlier value.
  static int& Made() {
    static int made = 0;
    return made;
  }
  /// The calls of the device released last, kept as it goes.
  static std::vector<std::string>& ReleasedCalls() {
    static std::vector<std::string> calls;
    return calls;
  }
  static int& Released() {
    static int released = 0;
    return released;
  }

  explicit RecordingDevice(const Setup& setup) : m_setup(setup) { ++Made(); }

  // ---- what the tests read and drive ----
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_calls;
  }
  void ClearCalls() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_calls.clear();
  }
  /// Calls of one kind only (by prefix).
  std::vector<std::string> CallsOf(const std::string& prefix) {
    // The search starts at position 0 and can match only there, so "Release" finds the device's
    // own release but not "ProviderRelease 104". A short prefix such as "ChannelSet" gathers all
    // calls that begin with it.
    std::vector<std::string> out;
    for (const std::string& call : Calls())
      if (call.rfind(prefix, 0) == 0) out.push_back(call);
    return out;
  }
  /// One tick of every hand-driven timer.
  void Tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      // The callbacks are copied under the lock and run without it, because a callback may call
      // back into the device, which locks the same mutex or removes a timer from the map. A timer
      // removed during a round still gets that round's call.
      std::vector<std::pair<TimerCallback, unsigned long>> timers;
      {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (const auto& entry : m_timers) timers.push_back(entry.second);
      }
      for (const auto& timer : timers) timer.first(timer.second);
    }
  }
  /// The device channel reached the end of its data.
  void Finish(long channel) {
    std::lock_guard<std::mutex> guard(m_mutex);
    // Also works for a channel that was never started: the map adds it with status 0.
    m_status[channel] = 0;
  }
  long Status(long channel) {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_status[channel];
  }
  // The position given to the last successful ChannelStart. It stays after a stop, and is 0 for a
  // channel never started.
  long StartPosition(long channel) {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_start[channel];
  }
  // Counts hand-driven timers only, so it stays 0 when the setup asks for real threads.
  size_t TimerCount() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_timers.size();
  }
  // When cleared, Update(0) no longer moves the timers and only the test's own Tick calls do.
  bool tickOnUpdate = true;
  // Fails one start and is then cleared by it, unlike failChannelStart in the setup, which fails
  // every start.
  bool failNextChannelStart = false;
  /// Channels that never finish, even when stopped or reset.
  bool stuck = false;

  // ---- the device ----
  void Release() override {
    // Recorded before the list is saved, so the saved calls end with the release itself.
    record("Release");
    ++Released();
    ReleasedCalls() = Calls();
    // Another device may have been made since; its pointer must not be cleared.
    if (Last() == this) Last() = nullptr;
    // Must stay last, since no member may be touched after it.
    delete this;
  }
  long Open(long, const char*, long, long bits, long channels, long rate, long) override {
    // record returns nothing, so the comma operator supplies the 0 that is returned. The same form
    // is used in many methods below.
    return record("Open " + std::to_string(bits) + " " + std::to_string(channels) + " " + std::to_string(rate)), 0;
  }
  long Close() override { return record("Close"), 0; }
  long SetMode() override { return 1; }
  long DeviceMode(seModeInfo*) override { return 1; }
  void Update(float elapsed) override {
    // Only an elapsed time of exactly 0 ticks. Real timer threads run by themselves, so they are
    // left out.
    if (elapsed == 0.0f && tickOnUpdate && !m_setup.realTimers) Tick();
  }
  void FuncSetup(seInterfaceFunc*) override { record("FuncSetup"); }
  TKThread* TimerAddFreq(TimerCallback callback, unsigned long frequency, unsigned long user) override {
    // Records the frequency asked for, even when realTimerFrequency replaces it for the thread.
    record("TimerAddFreq " + std::to_string(frequency) + " " + std::to_string(user));
    // A hand-driven timer still needs a distinct handle for the caller to give back, so an empty
    // TKThread serves as the key in the map.
    TKThread* timer = m_setup.realTimers ? seStartTimerThread(callback, m_setup.realTimerFrequency != 0 ? m_setup.realTimerFrequency : frequency, user) : new TKThread();
    if (timer == nullptr) return nullptr;
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_setup.realTimers) m_timers[timer] = {callback, user};
    return timer;
  }
  TKThread* TimerAddPeriod(TimerCallback, float, unsigned long) override { return nullptr; }
  long TimerStart(long) override { return 1; }
  long TimerStop(long) override { return 1; }
  long TimerRemove(TKThread* timer) override {
    record("TimerRemove");
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      // The timer leaves the map before it is deleted, so no later Tick can find it. A real timer
      // was never in the map, and erasing it does nothing.
      m_timers.erase(timer);
    }
    delete timer;
    return 1;
  }
  long GetSpeakerConfig() override { return 0; }
  bool ProviderQuery(const char* provider) override {
    record(std::string("ProviderQuery ") + provider);
    for (const std::string& offered : m_setup.providers)
      if (offered == provider) return true;
    return false;
  }
  // Shows up in the calls as "ProviderQuery", since it goes through that method.
  bool ProviderSupported(const char* provider) override { return ProviderQuery(provider); }
  long ProviderCreate(const char* provider, long destination) override {
    record(std::string("ProviderCreate ") + provider + " " + std::to_string(destination));
    // The handle is derived from the destination so that later calls show where they belong:
    // destination 4 gives provider 104, and ListenerCreate turns that into listener 1104.
    return m_setup.failProviderCreate ? -1 : 100 + destination;
  }
  void ProviderRelease(long provider) override { record("ProviderRelease " + std::to_string(provider)); }
  long FilterCreate(const char*) override { return -1; }
  long SetEnvironmentType(long, long, long) override { return 0; }
  long ListenerCreate(long provider, long) override { return record("ListenerCreate"), provider + 1000; }
  void ListenerRelease(long listener) override { record("ListenerRelease " + std::to_string(listener)); }
  long ListenerSetPosition(long listener, float x, float y, float z) override {
    return record("ListenerSetPosition " + std::to_string(listener) + " " + num(x) + " " + num(y) + " " + num(z)), 0;
  }
  long ListenerSetOrientation(long, float, float, float, float, float, float) override {
    return record("ListenerSetOrientation"), 0;
  }
  long ListenerSetVelocity(long, float, float, float) override { return record("ListenerSetVelocity"), 0; }
  void ListenerSetDistanceFactor(long, float) override {}
  void ListenerSetDopplerFactor(long, float) override {}
  void ListenerSetRolloffFactor(long, float) override {}
  long ListenerGetPosition(long, float*, float*, float*) override { return 0; }

  // The callback isn't kept, so the end of a channel shows only through ChannelStatus.
  long ChannelAddEOSCallback(long*, long, unsigned long, EOSCallback) override { return -1; }
  long ChannelCreate(long* channel, long destination, long) override {
    record("ChannelCreate " + std::to_string(destination));
    // The counter rises on every call, failed or not, and becomes the channel's number. Numbers
    // are never reused on one device, so a new channel can't inherit an old one's status.
    if (++m_channelCreates == m_setup.failChannelCreateAt) {
      *channel = -1;
      return -1;
    }
    *channel = m_channelCreates;
    return 0;
  }
  long ChannelRelease(long* channel, long) override {
    // The channel methods from here on that take a handle treat -1 as no channel: most return -1
    // and leave nothing in the calls. A release doesn't look at the status, and it leaves the
    // caller's number as it is.
    if (*channel == -1) return -1;
    record("ChannelRelease " + std::to_string(*channel));
    return 0;
  }
  // The 0 makes op mark the channel finished. The other callers of op leave the argument out, and
  // the status stays as it was.
  long ChannelReset(long* channel, long) override { return op(channel, "ChannelReset", 0); }
  long ChannelSetData(long* channel, long, void*, long size, const char* name, int, int, long, long, long) override {
    if (*channel == -1) return -1;
    // Recorded before the failure is returned, so a refused call can still be seen. The data
    // pointer is never read; the name must not be null, because it is added to a string.
    record("ChannelSetData " + std::to_string(*channel) + " " + std::to_string(size) + " " + name);
    return m_setup.failSetData ? -1 : 0;
  }
  long ChannelSetDistances(long* channel, long, float, float) override { return op(channel, "ChannelSetDistances"); }
  long ChannelSetCone(long* channel, long, float, float, float) override { return op(channel, "ChannelSetCone"); }
  long ChannelSetOrientation(long* channel, long, float, float, float, float, float, float) override {
    return op(channel, "ChannelSetOrientation");
  }
  long ChannelSetReverb(long* channel, long, float) override { return op(channel, "ChannelSetReverb"); }
  long ChannelSetLoop(long* channel, long, long count, long start, long end) override {
    if (*channel == -1) return -1;
    record("ChannelSetLoop " + std::to_string(count) + " " + std::to_string(start) + " " + std::to_string(end));
    std::lock_guard<std::mutex> guard(m_mutex);
    m_loops[*channel] = count;
    return 0;
  }
  long ChannelSetPosition(long* channel, long, float, float, float, float distance) override {
    if (*channel == -1) return -1;
    // Only the distance is recorded; the coordinates are dropped.
    return record("ChannelSetPosition " + num(distance)), 0;
  }
  long ChannelSetVelocity(long* channel, long, float, float, float) override {
    return op(channel, "ChannelSetVelocity");
  }
  long ChannelSetRate(long* channel, long, long rate) override {
    if (*channel == -1) return -1;
    return record("ChannelSetRate " + std::to_string(rate)), 0;
  }
  long ChannelSetVolume(long* channel, long, float volume) override {
    if (*channel == -1) return -1;
    return record("ChannelSetVolume " + num(volume)), 0;
  }
  long ChannelSetSamplePosition(long* channel, long, long position) override {
    if (*channel == -1) return -1;
    return record("ChannelSetSamplePosition " + std::to_string(position)), 0;
  }
  long ChannelStart(long* channel, long, long position) override {
    if (*channel == -1) return -1;
    // A start that fails is in the calls as well, but it leaves the status and the start position
    // unchanged.
    record("ChannelStart " + std::to_string(position));
    if (m_setup.failChannelStart || failNextChannelStart) {
      failNextChannelStart = false;
      return -1;
    }
    std::lock_guard<std::mutex> guard(m_mutex);
    m_status[*channel] = 1;
    m_start[*channel] = position;
    return 0;
  }
  long ChannelStatus(long* channel, long) override {
    // A missing channel reads as finished. Status polls aren't recorded, so they don't fill the
    // list.
    if (*channel == -1) return 0;
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_status[*channel];
  }
  long ChannelStop(long* channel, long) override {
    if (*channel == -1) return -1;
    record("ChannelStop");
    std::lock_guard<std::mutex> guard(m_mutex);
    // A stuck channel accepts the stop and stays at status 1, as one that never ends would.
    if (!stuck) m_status[*channel] = 0;
    return 0;
  }
  // A fixed position of 250 ms, against the fixed length of 1000 ms given by ChannelGetMSLength.
  long ChannelGetMSPosition(long* channel, long) override { return *channel == -1 ? -1 : 250; }
  long ChannelGetBytePosition(long* channel, long) override {
    if (*channel == -1) return -1;
    std::lock_guard<std::mutex> guard(m_mutex);
    // Gives back the start position, not progress: a channel started at 4096 reports 4096 until it
    // is started again.
    return m_start[*channel];
  }
  long ChannelGetMSLength(long* channel, long) override { return *channel == -1 ? -1 : 1000; }
  long ChannelPause(long* channel, long) override { return op(channel, "ChannelPause"); }
  long ChannelResume(long* channel, long) override { return op(channel, "ChannelResume"); }
  long ChannelSetObstruction(long* channel, long, float) override { return *channel == -1 ? -1 : 0; }
  float ChannelGetObstruction(long*, long) override { return 0.0f; }
  long ChannelSetOcclusion(long* channel, long, float) override { return *channel == -1 ? -1 : 0; }
  float ChannelGetOcclusion(long*, long) override { return 0.0f; }
  long ChannelSetPan(long* channel, long, float) override { return *channel == -1 ? -1 : 0; }
  long ChannelSetUserData(long* channel, long, long, long) override { return *channel == -1 ? -1 : 0; }
  long ChannelGetUserData(long* channel, long, long, long*) override { return *channel == -1 ? -1 : 0; }
  long ChannelSetEnvelope(long* channel, long, const SoundParams::EnvelopePoint*, long count) override {
    if (*channel == -1) return -1;
    // Only the number of points is recorded; the points themselves aren't read.
    return record("ChannelSetEnvelope " + std::to_string(count)), 0;
  }
  long ChannelSetEffects(long* channel, long, const SoundParams::EffectContainer&) override {
    return op(channel, "ChannelSetEffects");
  }
  long ChannelSetCardiod(long* channel, long, float, long, long) override { return op(channel, "ChannelSetCardiod"); }
  long ChannelSetDopplerFactor(long* channel, long, float) override { return op(channel, "ChannelSetDopplerFactor"); }
  long ResamplePCM(void*, long, const void*, long) override { return -1; }
  long ResampledPCMSize(long, long, const void*) override { return -1; }
  long PlayRawWAVE(const char*, int, int) override { return -1; }
  long StopRawWAVE(long) override { return -1; }
  long GetPreference(long, void*) override { return -1; }
  long SetPreference(long, long) override { return -1; }

  /// Whether the device would loop the channel's data once (count 1).
  long LoopCount(long channel) {
    std::lock_guard<std::mutex> guard(m_mutex);
    // The count last given to ChannelSetLoop, or 0 when none was set.
    return m_loops[channel];
  }

 private:
  static std::string num(float value) {
    char text[32];
    // Two fixed decimals make the calls comparable as text: 0.5 becomes "0.50". Longer text than
    // the buffer holds is cut, not overrun.
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return text;
  }
  void record(const std::string& call) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (recording) m_calls.push_back(call);
  }
  // Shared body of the calls that need no arguments in the list. Only a status of 0 has an effect,
  // and not while the device is stuck; the default -1 leaves the channel's status alone.
  long op(long* channel, const char* name, long status = -1) {
    if (*channel == -1) return -1;
    record(name);
    if (status == 0 && !stuck) {
      std::lock_guard<std::mutex> guard(m_mutex);
      m_status[*channel] = 0;
    }
    return 0;
  }

 public:
  /// Off for long runs (the thread test), where the calls would only pile up.
  bool recording = true;

 private:
  Setup m_setup;
  // Guards the call list and the maps below, which timer threads and the test may use at the same
  // time.
  std::mutex m_mutex;
  std::vector<std::string> m_calls;
  // Only hand-driven timers are here. The map is ordered by pointer, so Tick need not call them in
  // the order they were added.
  std::map<TKThread*, std::pair<TimerCallback, unsigned long>> m_timers;
  // 1 while busy, 0 when finished; a channel not yet in the map reads as 0.
  std::map<long, long> m_status;
  std::map<long, long> m_start;
  std::map<long, long> m_loops;
  int m_channelCreates = 0;
};

}  // namespace soundtest
