/*
 * Plays sounds through an output device: patches choose samples, destinations own channels, and
 * integer handles name single plays. ChannelPlay picks a sample and offers it to the destination's
 * channels in turn; a timer thread per destination then advances the fades and frees finished
 * channels, while Update reports ended plays to their callbacks. Handle changes are how both sides
 * learn that a play is over. Initialize must come first and CreateDestination before any play;
 * Shutdown stops the plays, joins the timers and only then closes the devices.
 */
#include "sound/seinterface.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "sound/sampleio.h"
#include "sound/soundparammanager.h"

// The static timer callback reaches the engine through this pointer, which limits the process to
// one engine at a time.
seInterface* seInterface::s_instance = nullptr;

// Returns -1 without side effects when an engine exists or a required pointer is null; deviceName
// alone may be null. Devices are only listed here: none is opened until a provider is asked for.
long seInterface::Initialize(const char* rootPath, long hostHandle, const seDestModeInfo* mode,
                             seInterfaceFunc* services, const char* deviceName) {
  if (s_instance != nullptr || rootPath == nullptr || mode == nullptr || services == nullptr) return -1;
  seInterface* engine = new seInterface();
  engine->m_rootPath = rootPath;
  // File names can then be appended directly: "data" becomes "data/", and an empty root becomes
  // "/". A path that already ends in either kind of slash is kept.
  if (engine->m_rootPath.empty() || (engine->m_rootPath.back() != '/' && engine->m_rootPath.back() != '\\'))
    engine->m_rootPath += "/";
  engine->m_hostHandle = hostHandle;
  engine->m_deviceName = deviceName != nullptr ? deviceName : "";
  engine->m_bits = mode->bits;
  engine->m_channels = mode->channels;
  engine->m_rate = mode->rate;
  engine->m_services = services;
  engine->m_soundDataEnabled = mode->soundData != 0;
  s_instance = engine;
  engine->InspectDevices(engine->m_rootPath.c_str(), engine->m_deviceName.c_str());
  return 0;
}

void seInterface::Shutdown() {
  seInterface* engine = s_instance;
  if (engine == nullptr) return;
  // The plays must end while the timers still run, because a channel is normally freed by a timer
  // tick. Only after that are the destinations destroyed, and the devices last, since each
  // destination still calls its device during its own destruction.
  for (Destination* destination : engine->m_destinations) engine->DestinationStop(destination->number, 0.0f);
  engine->destroyDestinations();
  for (seDeviceInfo* info : engine->m_devices) {
    if (info->device != nullptr) {
      info->device->Close();
      info->device->Release();
      info->device = nullptr;
    }
    info->inUse = 0;
    delete info;
  }
  engine->m_devices.clear();
  delete engine;
  s_instance = nullptr;
}

void seInterface::destroyDestinations() {
  for (Destination* destination : m_destinations) {
    // The timer joins before it returns: no tick runs on what is destroyed below.
    if (destination->timer != nullptr) destination->device->TimerRemove(destination->timer);
    // The timer thread is gone from here on, so the listener, the provider and the channels can be
    // taken apart without a lock.
    destination->timer = nullptr;
    destination->device->ListenerRelease(destination->listener);
    destination->device->ProviderRelease(destination->provider);
    m_byNumber[static_cast<size_t>(destination->number)] = nullptr;
    destination->channelList.clear();
    delete destination;
  }
  m_destinations.clear();
}

// ---- devices ----------------------------------------------------------------------------------

void seInterface::InspectDevices(const char* path, const char* name) {
  (void)name;
  if (path == nullptr) return;
  auto* streamed = new seDeviceInfo();
  // Copying at most size - 1 bytes into a zero-filled array leaves the last byte as the
  // terminator, even for a text that is too long.
  std::strncpy(streamed->name, "NMAudio", sizeof streamed->name - 1);
  std::strncpy(streamed->description, "A proprietary audio codec and mixer streaming its sounds to OpenAL",
               sizeof streamed->description - 1);
  std::strncpy(streamed->library, "seNMAudio.dll", sizeof streamed->library - 1);
  m_devices.push_back(streamed);
}

// Asks the devices in list order and returns the first that accepts the provider. A device already
// chosen is asked directly and shared by later destinations; otherwise a new one is made and
// opened just for the question. A refusal closes and releases it and leaves info->device null, so
// a later search tries that entry afresh.
seDevice* seInterface::FindProvider(const char* provider) {
  if (provider == nullptr) return nullptr;
  for (seDeviceInfo* info : m_devices) {
    if (info->device != nullptr) {
      if (info->device->ProviderQuery(provider)) return info->device;
      continue;
    }
    const seDeviceFactory factory = seDeviceLibrary(info->library);
    seDevice* device = factory != nullptr ? factory() : nullptr;
    if (device == nullptr) continue;
    device->Open(m_hostHandle, m_rootPath.c_str(), 0, m_bits, m_channels, m_rate, 0);
    if (device->ProviderQuery(provider)) {
      // The host services are handed over only once the device is chosen; a device that is merely
      // probed never receives them.
      device->FuncSetup(m_services);
      info->device = device;
      info->inUse = 0;
      return device;
    }
    device->Close();
    device->Release();
  }
  return nullptr;
}

// Consults the first listed device only. If that device is not in use yet, a temporary one is
// opened for the question and destroyed again, so asking never selects a device.
bool seInterface::DestinationSupported(const char* provider) {
  if (m_devices.empty() || provider == nullptr) return false;
  seDeviceInfo* first = m_devices.front();
  if (first->device != nullptr) return first->device->ProviderSupported(provider);
  const seDeviceFactory factory = seDeviceLibrary(first->library);
  seDevice* device = factory != nullptr ? factory() : nullptr;
  if (device == nullptr) return false;
  device->Open(m_hostHandle, m_rootPath.c_str(), 0, m_bits, m_channels, m_rate, 0);
  const bool supported = device->ProviderSupported(provider);
  device->Close();
  device->Release();
  return supported;
}

// ---- destinations -----------------------------------------------------------------------------

long seInterface::CreateDestination(long number, const char* provider, long channelCount, long reserved,
                                    const seDestModeInfo* mode, bool flag) {
  // The number becomes the low five bits of every play handle and the index into m_byNumber, so it
  // must be in range and not taken by a living destination.
  if (number < 0 || number >= kMaxDestinations || GetDestination(number) != nullptr) return -1;
  const char* name = provider != nullptr ? provider : "";
  seDevice* device = FindProvider(provider);
  if (device == nullptr) {
    m_services->DbgTrace("seInteface ERROR - failed to create destination [ %s ]\n", name);
    return -1;
  }
  auto* destination = new Destination();
  destination->number = number;
  destination->device = device;
  destination->flag = flag;
  destination->reserved = reserved;
  if (mode != nullptr) {
    destination->bits = mode->bits;
    destination->channels = mode->channels;
    destination->rate = mode->rate;
  }
  destination->provider = device->ProviderCreate(name, number);
  if (destination->provider == -1) {
    delete destination;
    m_services->DbgTrace("seInteface ERROR - failed to create destination [ %s ]\n", name);
    return -1;
  }
  destination->listener = device->ListenerCreate(destination->provider, number);
  // Handles hold seven bits of channel index.
  const long wanted = std::clamp(channelCount, 0L, kMaxChannels);
  for (long attempt = 0; attempt < wanted; ++attempt) {
    // The index is the current list size, not the attempt, because resolve uses it as a position
    // in channelList. If the second of four attempts fails, the other three still get indices 0, 1
    // and 2 without a gap.
    auto channel = std::make_unique<Channel>(*this, number, device, destination->provider,
                                             static_cast<unsigned long>(destination->channelList.size()));
    if (channel->Initialize() == -1) {
      m_services->DbgTrace("Error creating channel\n");
      continue;
    }
    destination->channelList.push_back(std::move(channel));
  }
  destination->channelCount = static_cast<long>(destination->channelList.size());
  m_destinations.push_back(destination);
  // The destination is published before its timer starts, since the callback finds it by number.
  // The channel list is complete by now and stays unchanged until the timer has been joined.
  m_byNumber[static_cast<size_t>(number)] = destination;
  // Ten calls a second match the 0.1 seconds that fadeTimerCallback passes to each channel;
  // changing one without the other would alter the speed of the fades.
  destination->timer = device->TimerAddFreq(&seInterface::fadeTimerCallback, 10, static_cast<unsigned long>(number));
  if (destination->timer == nullptr) {
    // Without its timer no play of the destination would ever end.
    m_destinations.pop_back();
    m_byNumber[static_cast<size_t>(number)] = nullptr;
    device->ListenerRelease(destination->listener);
    device->ProviderRelease(destination->provider);
    delete destination;
    m_services->DbgTrace("seInteface ERROR - failed to create destination [ %s ]\n", name);
    return -1;
  }
  m_services->DbgTrace("SOUND -- created destination [ %s ], handle [ %d ] with [ %d ] channels created\n", name,
                       static_cast<int>(number), static_cast<int>(destination->channelCount));
  return number;
}

seInterface::Destination* seInterface::GetDestination(long number) const {
  if (number < 0 || number >= kMaxDestinations) return nullptr;
  // The entry is read atomically because timer threads look destinations up here while the main
  // thread adds or removes them.
  return m_byNumber[static_cast<size_t>(number)].load();
}

// The count is renewed by each timer tick and raised by ChannelPlay in between, so a channel freed
// since the last tick may still be included.
long seInterface::DestinationChansInUse(long number) const {
  const Destination* destination = GetDestination(number);
  return destination != nullptr ? destination->channelsInUse.load() : 0;
}

// Blocks the caller until the channels are free or the polls run out, so a long fadeTime may be
// cut off by the forced release. An unknown number is ignored with 0.
long seInterface::DestinationStop(long number, float fadeTime) {
  Destination* destination = GetDestination(number);
  if (destination == nullptr) return 0;
  for (auto& channel : destination->channelList) channel->Stop(fadeTime, false);
  waitForFree(*destination);
  return 0;
}

// Polls every 10 ms while the timer thread does the actual freeing. A tick comes about every 100
// ms, so even an immediate stop can take some ten polls to show. The number of polls is bounded,
// so a channel that never finishes cannot hang the caller; it is reset by force instead.
void seInterface::waitForFree(Destination& destination) {
  auto allFree = [&destination] {
    for (auto& channel : destination.channelList)
      if (!channel->IsFree()) return false;
    return true;
  };
  for (int poll = 0; poll < kStopWaitPolls && !allFree(); ++poll) {
    // A zero elapsed time lets the device do its work during the wait without advancing its clock.
    destination.device->Update(0.0f);
    if (allFree()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (auto& channel : destination.channelList) {
    if (channel->IsFree()) continue;
    m_services->DbgTrace("seInterface: channel [ %d ] of destination [ %d ] did not stop; reset\n",
                         static_cast<int>(channel->Index()), static_cast<int>(destination.number));
    channel->ForceRelease();
  }
}

long seInterface::ListenerSetPosition(long number, float x, float y, float z) {
  Destination* destination = GetDestination(number);
  return destination != nullptr ? destination->device->ListenerSetPosition(destination->listener, x, y, z) : 0;
}

long seInterface::ListenerSetOrientation(long number, float faceX, float faceY, float faceZ, float upX, float upY,
                                         float upZ) {
  Destination* destination = GetDestination(number);
  return destination != nullptr ? destination->device->ListenerSetOrientation(destination->listener, faceX, faceY,
                                                                              faceZ, upX, upY, upZ)
                                : 0;
}

long seInterface::ListenerSetVelocity(long number, float x, float y, float z) {
  Destination* destination = GetDestination(number);
  return destination != nullptr ? destination->device->ListenerSetVelocity(destination->listener, x, y, z) : 0;
}

// ---- plays ------------------------------------------------------------------------------------

long seInterface::takeSerial(Destination& destination) {
  // A wrapped serial skips those still naming a play, so an old handle never names a new one.
  for (size_t tries = 0; tries <= destination.channelList.size(); ++tries) {
    // Serials start at 1 so that a handle is always positive: serial 1 on channel 0 of destination
    // 0 gives 4096. ChannelPlay takes 0 and below to mean that nothing was started.
    if (destination.playSerial < 1 || destination.playSerial > kMaxSerial) destination.playSerial = 1;
    const long serial = destination.playSerial++;
    bool inUse = false;
    for (auto& channel : destination.channelList)
      if (channel->Handle() != -1 && (channel->Handle() >> 12) == serial) inUse = true;
    if (!inUse) return serial;
  }
  return destination.playSerial++;
}

// A handle packs the serial above bit 12, the channel index in bits 5 to 11 and the destination in
// the low five bits. For 12353 this gives destination 1, index 386 & 127 = 2 and serial 3. Returns
// null for a malformed handle, a missing destination or a play that has ended.
seInterface::Channel* seInterface::resolve(long handle) const {
  if (handle < 0) return nullptr;
  const Destination* destination = GetDestination(handle & 31);
  const long index = (handle >> 5) & 127;
  if (destination == nullptr || index >= destination->channelCount) return nullptr;
  Channel* channel = destination->channelList[static_cast<size_t>(index)].get();
  // The full comparison includes the serial, so a handle from an earlier play on the same channel
  // is turned away.
  return channel->Handle() == handle ? channel : nullptr;
}

namespace {

// Runs operation on the channel that handle names, holding the channel's lock around the check
// and the operation so that the timer cannot end the play in between.
template <class Operation>
bool onPlay(seInterface::Channel* channel, long handle, Operation operation) {
  if (channel == nullptr) return false;
  TKCriticalSection& lock = channel->Lock();
  lock.Enter(TK_TIMEOUT_FOREVER);
  // resolve compared the handle without the lock. The play may have ended since, and another may
  // have begun on the same channel, so the comparison is repeated now that the handle can be
  // relied on.
  const bool named = channel->Handle() == handle;
  if (named) operation(*channel);
  lock.Leave();
  return named;
}

}  // namespace

// Starts a play on the first channel that accepts it and returns its handle, or -1 when the patch,
// destination or sample is unusable, the patch is at its limit with no play to displace, or no
// channel is free.
long seInterface::ChannelPlay(const PatchID& patch, float volume, float fadeTime, float x, float y, float z,
                              int sampleIndex, CallbackFunction callback, long playlistPosition, float distance,
                              bool startAtLoop) {
  if (!patch.IsValid()) return -1;
  Destination* destination = GetDestination(patch->m_destination);
  if (destination == nullptr) return -1;
  bool full = false;
  {
    std::lock_guard<std::recursive_mutex> guard(m_patchLock);
    // A patch with a limit of 2 is full at its second active play. A negative priority exempts the
    // patch from the limit altogether.
    full = patch->m_activePlays >= patch->m_maxPolyphony && patch->m_priority >= 0;
  }
  if (full) {
    Channel* farther = nullptr;
    for (auto& channel : destination->channelList) {
      // The search stops at the first channel that qualifies, in channel order; it does not look
      // for the most distant one.
      if (channel->IsPatchCloser(patch, distance)) {
        farther = channel.get();
        break;
      }
    }
    if (farther == nullptr) return -1;
    // The displaced play fades out over a tenth of a second and is not waited for, so the new play
    // goes to whichever channel is free in the meantime.
    farther->Stop(0.1f, false);
  }
  const short mode = patch->m_playlistMode;
  // In these two modes the caller's sample index is dropped and the playlist position decides,
  // starting at 1 when none is given. PatchSelectSample then draws only among the samples at that
  // position.
  if (mode == 8 || mode == 16) {
    sampleIndex = -1;
    if (playlistPosition == -1) playlistPosition = 1;
  }
  const SampleID sample = PatchSelectSample(patch, sampleIndex, playlistPosition);
  if (!sample.IsValid()) return -1;
  for (auto& channel : destination->channelList) {
    // Playing and silent channels refuse a play without side effects: skip them without the
    // event and the lock (a stale read only skips a channel the timer frees this instant).
    const long state = channel->GetState();
    if (state == Channel::ST_Playing || state == Channel::ST_Silent) continue;
    const long handle =
        channel->Play(patch, sample, volume, fadeTime, x, y, z, sampleIndex, playlistPosition, distance, startAtLoop);
    if (handle <= 0) continue;
    // Counted at once so that DestinationChansInUse includes the play before the next timer tick
    // recounts.
    ++destination->channelsInUse;
    // The record is made only for a play that started; Update later compares its handle with the
    // channel's to notice the end.
    if (callback != nullptr) m_callbacks.push_back(Callback{callback, handle});
    return handle;
  }
  // A channel that only released a finished play answers 0; nothing played all the same.
  return -1;
}

// A handle whose play has ended is ignored and the result is still 0, so callers need not check
// first. The pause, resume, volume, position, velocity and heading calls below follow the same
// rule.
long seInterface::ChannelStop(long handle, float fadeTime, bool stopAtLoopEnd) {
  onPlay(resolve(handle), handle, [&](Channel& channel) { channel.Stop(fadeTime, stopAtLoopEnd); });
  return 0;
}

long seInterface::ChannelPause(long handle, float fadeTime) {
  onPlay(resolve(handle), handle, [&](Channel& channel) { channel.Pause(fadeTime); });
  return 0;
}

long seInterface::ChannelResume(long handle, float fadeTime) {
  onPlay(resolve(handle), handle, [&](Channel& channel) { channel.Resume(fadeTime); });
  return 0;
}

long seInterface::ChannelSetVolume(long handle, float volume, float fadeTime) {
  onPlay(resolve(handle), handle, [&](Channel& channel) { channel.SetVolume(volume, fadeTime); });
  return 0;
}

long seInterface::ChannelSetPosition(long handle, float x, float y, float z, float distance) {
  onPlay(resolve(handle), handle, [&](Channel& channel) { channel.SetPosition(x, y, z, distance); });
  return 0;
}

long seInterface::ChannelSetVelocity(long handle, float x, float y, float z) {
  onPlay(resolve(handle), handle, [&](Channel& channel) { channel.SetVelocity(x, y, z); });
  return 0;
}

long seInterface::ChannelSetHeading(long handle, float x, float y, float z) {
  onPlay(resolve(handle), handle, [&](Channel& channel) { channel.SetHeading(x, y, z); });
  return 0;
}

// An ended play answers false here and in the two queries below, while the two millisecond queries
// answer -1.
bool seInterface::ChannelIsPlaying(long handle) {
  bool answer = false;
  onPlay(resolve(handle), handle, [&](Channel& channel) { answer = channel.IsPlaying(); });
  return answer;
}

bool seInterface::ChannelIsPaused(long handle) {
  bool answer = false;
  onPlay(resolve(handle), handle, [&](Channel& channel) { answer = channel.IsPaused(); });
  return answer;
}

bool seInterface::ChannelIsLooping(long handle) {
  bool answer = false;
  onPlay(resolve(handle), handle, [&](Channel& channel) { answer = channel.IsLooping(); });
  return answer;
}

long seInterface::ChannelGetMSLength(long handle) {
  long answer = -1;
  onPlay(resolve(handle), handle, [&](Channel& channel) { answer = channel.GetMSLength(); });
  return answer;
}

long seInterface::ChannelGetMSPosition(long handle) {
  long answer = -1;
  onPlay(resolve(handle), handle, [&](Channel& channel) { answer = channel.GetMSPosition(); });
  return answer;
}

// Only starts the fades and returns; unlike DestinationStop it does not wait for the channels to
// become free.
void seInterface::ChannelStopAll(float fadeTime) {
  for (Destination* destination : m_destinations)
    for (auto& channel : destination->channelList) channel->Stop(fadeTime, false);
}

void seInterface::ChannelPauseAll(float fadeTime) {
  for (Destination* destination : m_destinations) ChannelPauseDestination(destination->number, fadeTime);
}

void seInterface::ChannelResumeAll(float fadeTime) {
  for (Destination* destination : m_destinations) ChannelResumeDestination(destination->number, fadeTime);
}

void seInterface::ChannelPauseDestination(long number, float fadeTime) {
  Destination* destination = GetDestination(number);
  if (destination == nullptr) return;
  for (auto& channel : destination->channelList) channel->Pause(fadeTime);
}

void seInterface::ChannelResumeDestination(long number, float fadeTime) {
  Destination* destination = GetDestination(number);
  if (destination == nullptr) return;
  for (auto& channel : destination->channelList) channel->Resume(fadeTime);
}

// Runs the devices first, then finds ended plays by their handles: once the channel no longer
// carries the recorded handle, that play is over, even if the channel is already busy with another
// one.
void seInterface::Update(float elapsed) {
  for (seDeviceInfo* info : m_devices)
    if (info->device != nullptr) info->device->Update(elapsed);
  // A callback may play again and so append: walk by index over the records there were.
  const size_t count = m_callbacks.size();
  std::vector<bool> ended(count, false);
  for (size_t i = 0; i < count; ++i) {
    // Copied rather than referenced, because a callback that starts a play appends to m_callbacks
    // and may move its storage.
    const Callback record = m_callbacks[i];
    const Destination* destination = GetDestination(record.handle & 31);
    const long index = (record.handle >> 5) & 127;
    if (destination == nullptr || index >= destination->channelCount) continue;
    if (destination->channelList[static_cast<size_t>(index)]->Handle() == record.handle) continue;
    ended[i] = true;
    // No channel lock is taken here, and the handle passed is already stale: the callback can use
    // it to recognise the play but not to control it.
    record.function(record.handle);
  }
  size_t kept = 0;
  // Closes the gaps in place and keeps the order. With three old records, the second ended and one
  // appended meanwhile, four become three. Appended records have no entry in ended, so the index
  // test must come first.
  for (size_t i = 0; i < m_callbacks.size(); ++i)
    if (i >= count || !ended[i]) m_callbacks[kept++] = m_callbacks[i];
  m_callbacks.resize(kept);
}

// Runs on the destination's timer thread and receives the destination number as its user value.
// The checks for null let a tick pass without effect when there is no engine or no such
// destination.
void seInterface::fadeTimerCallback(unsigned long user) {
  seInterface* engine = s_instance;
  if (engine == nullptr) return;
  Destination* destination = engine->GetDestination(static_cast<long>(user));
  if (destination == nullptr) return;
  long inUse = 0;
  for (auto& channel : destination->channelList) {
    channel->Update(0.1f);
    if (!channel->IsFree()) ++inUse;
  }
  // Recounting from the channels replaces the running total, so the increments made by ChannelPlay
  // do not add up over time.
  destination->channelsInUse = inUse;
}

// Chooses by explicit index, by weighted draw over all samples when both index and position are
// -1, or by weighted draw within one playlist position. A patch with a single sample yields that
// sample whatever is asked for; an index past the end yields an invalid one.
SampleID seInterface::PatchSelectSample(const PatchID& patch, int sampleIndex, long playlistPosition) {
  if (!patch.IsValid()) return SampleID::ID_Invalid;
  // The lock must be recursive: RandRange takes it again further down.
  std::lock_guard<std::recursive_mutex> guard(m_patchLock);
  PatchBase& settings = *patch.operator->();
  const long count = static_cast<long>(settings.m_samples.size());
  if (count == 0) return SampleID::ID_Invalid;
  long index = sampleIndex;
  if (count == 1) {
    index = 0;
  } else if (index >= count) {
    return SampleID::ID_Invalid;
  } else if (index == -1 && playlistPosition == -1) {
    long chosen = 0;
    // A total weight of 0 has no range to draw from: the first sample plays.
    if (settings.m_totalWeight > 0) {
      // Weights 2, 3 and 5 give draws from 0 to 9. A draw of 4 passes over the first sum, 2, and
      // stops at the second, 5, so position 1 is chosen; each sample thus gets as many draws as
      // its weight.
      const long draw = static_cast<long>(RandRange(0, static_cast<unsigned long>(settings.m_totalWeight - 1)));
      long sum = 0;
      for (long position = 0; position < count; ++position) {
        sum += settings.m_samples[static_cast<size_t>(position)].m_weight;
        if (sum > draw) {
          chosen = position;
          break;
        }
      }
      // Avoids playing the same sample twice running by moving to the next one, with wrap-around:
      // with three samples, a repeated 2 becomes 0. The neighbour is taken regardless of its
      // weight.
      if (chosen == settings.m_lastChosenIndex) chosen = (chosen + 1) % count;
    }
    index = chosen;
  } else if (index == -1) {
    long sum = 0;
    // First pass: only weights at the wanted position count, so the draw covers just that group.
    // Weights 1 and 3 give a sum of 4; a draw of 2 passes the first running sum, 1, and takes the
    // second sample.
    for (const SampleID& sample : settings.m_samples)
      if (sample.m_position == playlistPosition) sum += sample.m_weight;
    // Without any weight at this position nothing is drawn, and index goes on to GetSample as -1.
    if (sum > 0) {
      const long draw = static_cast<long>(RandRange(0, static_cast<unsigned long>(sum - 1)));
      long running = 0;
      for (const SampleID& sample : settings.m_samples) {
        if (sample.m_position != playlistPosition) continue;
        running += sample.m_weight;
        if (running > draw) {
          // The loop runs over the samples themselves, so the position in the patch comes from the
          // sample's own m_index.
          index = sample.m_index;
          break;
        }
      }
    }
  }
  // Recorded for explicit and playlist choices too, so a later free draw also avoids repeating
  // those.
  settings.m_lastChosenIndex = index;
  return settings.GetSample(static_cast<int>(index));
}

// Both random calls go through m_patchLock, so two threads coming through the engine never enter
// the host's generator together.
float seInterface::Rand() {
  std::lock_guard<std::recursive_mutex> guard(m_patchLock);
  return m_services->Rand();
}

unsigned long seInterface::RandRange(unsigned long low, unsigned long high) {
  std::lock_guard<std::recursive_mutex> guard(m_patchLock);
  return m_services->RandRange(low, high);
}

namespace {

// Called as the engine goes, when no timer thread runs: the counts hold still.
template <class Info>
void orphanOrDelete(Info* info) {
  if (info->useCount == 0)
    delete info;
  else
    info->orphaned = true;
}

}  // namespace

seInterface::~seInterface() {
  // Clears the unreferenced records first; the loops below then deal with whatever was still
  // referenced at that moment.
  Flush();
  // Records still referenced lose what they point at and pass to their references, the last of
  // which frees them. Patches go first: a destroyed patch drops its references to samples.
  for (PatchID::Info* info : m_patches) {
    m_services->PatchDestroy(info->patch);
    info->patch = nullptr;
    orphanOrDelete(info);
  }
  m_patches.clear();
  for (SampleID::Info* info : m_samples) {
    if (info->sample != nullptr) {
      // The data pointer is stored in the sample, so the buffer has to be freed before the sample
      // is destroyed.
      m_services->MemFree((*info->sample).m_data);
      m_services->SampleDestroy(info->sample);
    }
    info->sample = nullptr;
    orphanOrDelete(info);
  }
  m_samples.clear();
}

// Patches are shared by file name: a second load of the same name returns another reference to the
// existing record. A null or empty name, or a file the host cannot turn into a patch, gives
// ID_Invalid.
void seInterface::LoadPatchID(PatchID& patch, const char* fileName) {
  if (fileName == nullptr || fileName[0] == '\0') {
    patch = PatchID::ID_Invalid;
    return;
  }
  auto found = m_patches.find(fileName);
  if (found != m_patches.end()) {
    patch = PatchID(*found);
    return;
  }
  PatchBase* made = m_services->PatchCreate(fileName);
  if (made == nullptr) {
    patch = PatchID::ID_Invalid;
    return;
  }
  PatchID loaded(fileName, made);
  // The list keeps a bare pointer and adds no reference of its own, so Flush can tell an unused
  // patch by a zero count.
  m_patches.push_back(loaded.GetInfo());
  patch = loaded;
}

// Makes a new record on each successful call, without looking for an earlier load of the same
// file. The format values go back through the reference parameters; the frame count and markers
// are read but not passed on.
void seInterface::LoadSampleID(SampleID& sample, const char* fileName, long destination, bool streamed, long& rate,
                               short& bits, long& channels, long& codecBits) {
  (void)destination;
  if (fileName == nullptr || !m_samplesEnabled || !m_soundDataEnabled) {
    sample = SampleID::ID_Invalid;
    return;
  }
  SampleBase* made = m_services->SampleCreate(fileName);
  if (made == nullptr) {
    sample = SampleID::ID_Invalid;
    return;
  }
  void* data = nullptr;
  long dataSize = 0;
  long frames = 0;
  long marker1 = 0;
  long marker2 = 0;
  long dataOffset = 0;
  if (SampleLoadWAV(fileName, data, dataSize, frames, bits, channels, rate, codecBits, marker1, marker2, dataOffset,
                    streamed) != 0) {
    // The host's sample object was created before the file was read, so a failed read has to give
    // it back.
    m_services->SampleDestroy(made);
    sample = SampleID::ID_Invalid;
    return;
  }
  // The sample now holds the buffer; flushSamples or the engine's destructor frees it through the
  // host's MemFree. For a streamed sample data is null and the offset locates the sound inside the
  // file.
  made->m_data = data;
  made->m_dataSize = dataSize;
  made->m_dataOffset = dataOffset;
  SampleID loaded(fileName, made);
  m_samples.push_back(loaded.GetInfo());
  sample = loaded;
}

// Reads the header and, unless the sample is streamed, the whole sound into a host buffer that the
// caller then owns. Returns 0 or -1; data is null after each failure, and once opened the file is
// closed on either outcome.
long seInterface::SampleLoadWAV(const char* fileName, void*& data, long& dataSize, long& frames, short& bits,
                                long& channels, long& rate, long& codecBits, long& marker1, long& marker2,
                                long& dataOffset, bool streamed) {
  data = nullptr;
  if (!m_soundDataEnabled) return -1;
  const unsigned long handle = m_services->FileOpen(fileName);
  if (handle == 0) return -1;
  SampleHeader header;
  const int8_t type = iffGetPCMType(*m_services, handle, header);
  long result = 0;
  if (type <= 0 || header.dataOffset == -1) {
    result = -1;
  } else {
    frames = header.frames;
    bits = header.bits;
    channels = header.channels;
    rate = header.rate;
    codecBits = header.codecBits;
    marker1 = header.markers[1];
    marker2 = header.markers[2];
    dataSize = header.dataSize;
    dataOffset = header.dataOffset;
    if (!streamed) {
      // A size below 1 is refused only here, where it would become an allocation; a streamed
      // sample returns its size unchecked.
      if (header.dataSize < 1) {
        result = -1;
      } else {
        data = m_services->MemAlloc(static_cast<unsigned int>(header.dataSize));
        // The null test must stay first, so that a failed allocation is never used as a read
        // target.
        if (data == nullptr ||
            iffReadPCMData(*m_services, handle, header.dataOffset, header.format, header.dataSize, data) !=
                header.dataSize) {
          // A short read is a file that lies about its size: nothing half-filled is kept.
          m_services->MemFree(data);
          data = nullptr;
          result = -1;
        } else {
          // The buffer starts with the sound itself, so the file offset no longer applies. A
          // streamed sample keeps its offset, which devices combine with null data to recognise
          // streaming.
          dataOffset = 0;
        }
      }
    }
  }
  m_services->FileClose(handle);
  return result;
}

// Patches go before samples because destroying a patch drops its sample references, so a sample
// used by that patch alone is freed in the same call.
void seInterface::Flush() {
  for (auto info = m_patches.begin(); info != m_patches.end();) {
    if ((*info)->useCount > 0) {
      ++info;
      continue;
    }
    m_services->PatchDestroy((*info)->patch);
    delete *info;
    // Erasing yields the following record, which is why this path does not advance the iterator
    // itself.
    info = m_patches.erase(info, info + 1);
  }
  flushSamples();
}

void seInterface::flushSamples() {
  for (auto info = m_samples.begin(); info != m_samples.end();) {
    if ((*info)->useCount > 0) {
      ++info;
      continue;
    }
    if ((*info)->sample != nullptr) {
      m_services->MemFree((*info)->sample->m_data);
      m_services->SampleDestroy((*info)->sample);
    }
    delete *info;
    info = m_samples.erase(info);
  }
}

// Rebuilds each patch inside its existing record, so PatchIDs held elsewhere stay usable and lead
// to the new patch. All old patches are destroyed before any is created, which lets the flush in
// between free their samples before new ones are loaded.
void seInterface::Reload() {
  // A playing channel reads its patch from the timer thread: nothing plays while patches change.
  for (Destination* destination : m_destinations) DestinationStop(destination->number, 0.0f);
  if (SoundParamManager::Instance() != nullptr) SoundParamManager::Instance()->Refresh();
  for (PatchID::Info* info : m_patches) {
    m_services->PatchDestroy(info->patch);
    info->patch = nullptr;
  }
  // A sample still referenced (by a host's SampleID) keeps its record until a flush.
  flushSamples();
  // Each record kept its file name for this purpose, and use counts are untouched throughout.
  for (PatchID::Info* info : m_patches) info->patch = m_services->PatchCreate(info->fileName.c_str());
}
