#pragma once
// seInterface: the sound engine, one instance while it runs. It keeps the host's services,
// loads, shares and flushes patches and samples through them, chooses devices by provider
// name, and plays patches on the channels of its destinations. A play is named by its handle:
// bits 0 - 4 the destination number, 5 - 11 the channel index, the destination's play serial
// above; -1 is no play. A handle names its play only while the channel's current handle equals
// it; afterwards every operation on it does nothing.
//
// Threads: host calls come from the main thread; each destination has a 10 Hz timer thread
// (the device's) that updates its channels. The two meet in the channels, each under its own
// recursive lock; the patches' play counters and the host's random numbers are shared by all
// channels and taken under the engine's patch lock. Destinations are made before plays and
// destroyed at shut-down after their timers were removed. Failures are results (-1, invalid
// references) and the host's DbgTrace.

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/tkthread.h"

#include "sound/patch.h"
#include "sound/sedevice.h"
#include "sound/seinterfacefunc.h"

class seInterface {
 public:
  /// Starts the engine: -1 when it runs already or path, mode or services is null; 0 otherwise.
  /// The path gets a trailing "/" unless it ends in "/" or "\".
  static long Initialize(const char* rootPath, long hostHandle, const seDestModeInfo* mode, seInterfaceFunc* services,
                         const char* deviceName);
  /// Stops the engine: every destination at once, then per destination its timer, listener,
  /// provider and channels, then the devices; flushes what nobody holds. Nothing when it does
  /// not run.
  static void Shutdown();
  /// The running engine, or null.
  static seInterface* s_instance;

  virtual ~seInterface();

  class Channel;
  struct Destination;
  /// An end-of-play callback: called once with the play's handle after the play ended.
  using CallbackFunction = void (*)(long handle);
  struct Callback {
    CallbackFunction function = nullptr;
    long handle = -1;
  };

  /// Highest destination number + 1 (five bits of a handle).
  static constexpr long kMaxDestinations = 32;
  /// Most channels of a destination (seven bits of a handle).
  static constexpr long kMaxChannels = 128;
  /// Highest play serial: the handle stays a positive 32-bit number.
  static constexpr long kMaxSerial = (1L << 19) - 1;
  /// How many 10 ms polls the engine waits for a destination's channels to become free before
  /// it resets them by force (three timer ticks past a one-second fade).
  static constexpr int kStopWaitPolls = 130;

  // ---- devices ---------------------------------------------------------------------------
  /// Registers the known devices (nothing for a null path): the streamed-audio device.
  void InspectDevices(const char* path, const char* name);
  /// The first device that offers the provider, opening devices not yet held; null for none.
  seDevice* FindProvider(const char* provider);
  /// Whether the first device can open the provider on this machine.
  bool DestinationSupported(const char* provider);
  const std::vector<seDeviceInfo*>& Devices() const { return m_devices; }

  // ---- destinations ----------------------------------------------------------------------
  /// Creates destination number (0 - 31) on the first device that offers provider, with up to
  /// channelCount channels and its 10 Hz timer: the number, or -1 (number in use or out of
  /// range, no device, no provider, no timer).
  long CreateDestination(long number, const char* provider, long channelCount, long reserved,
                         const seDestModeInfo* mode, bool flag);
  Destination* GetDestination(long number) const;
  /// The destination's channels in use (a hint), 0 for no destination.
  long DestinationChansInUse(long number) const;
  /// Stops every channel of the destination and waits (bounded) until they are free; channels
  /// still busy then are reset by force with a trace. 0.
  long DestinationStop(long number, float fadeTime);
  long ListenerSetPosition(long number, float x, float y, float z);
  long ListenerSetOrientation(long number, float faceX, float faceY, float faceZ, float upX, float upY, float upZ);
  long ListenerSetVelocity(long number, float x, float y, float z);

  // ---- plays -----------------------------------------------------------------------------
  /// Plays the patch: its handle, or -1 when nothing plays (invalid patch, no destination,
  /// polyphony full of nearer plays, no sample, no channel takes it). A sample index of -1 and
  /// a playlist position of -1 let the engine choose.
  long ChannelPlay(const PatchID& patch, float volume, float fadeTime, float x, float y, float z, int sampleIndex,
                   CallbackFunction callback, long playlistPosition, float distance, bool startAtLoop);
  /// The operations by handle: 0 whether or not the handle resolves.
  long ChannelStop(long handle, float fadeTime, bool stopAtLoopEnd);
  long ChannelPause(long handle, float fadeTime);
  long ChannelResume(long handle, float fadeTime);
  long ChannelSetVolume(long handle, float volume, float fadeTime);
  long ChannelSetPosition(long handle, float x, float y, float z, float distance);
  long ChannelSetVelocity(long handle, float x, float y, float z);
  long ChannelSetHeading(long handle, float x, float y, float z);
  /// False when the handle does not resolve.
  bool ChannelIsPlaying(long handle);
  bool ChannelIsPaused(long handle);
  bool ChannelIsLooping(long handle);
  /// Milliseconds, -1 when the handle does not resolve.
  long ChannelGetMSLength(long handle);
  long ChannelGetMSPosition(long handle);
  /// Every channel of every destination (stops not at loop end); channels without a play refuse.
  void ChannelStopAll(float fadeTime);
  void ChannelPauseAll(float fadeTime);
  void ChannelResumeAll(float fadeTime);
  void ChannelPauseDestination(long number, float fadeTime);
  void ChannelResumeDestination(long number, float fadeTime);
  /// Once per frame: updates the devices, then calls (once) the callbacks of plays that ended.
  void Update(float elapsed);
  /// The destination's timer tick (user value = destination number): updates every channel by
  /// 0.1 s and recounts the channels in use.
  static void fadeTimerCallback(unsigned long user);

  /// Chooses the sample of a play: by index, by weighted chance (index and position -1, never
  /// the last chosen twice running), or by weighted chance among a playlist position.
  SampleID PatchSelectSample(const PatchID& patch, int sampleIndex, long playlistPosition);
  /// The host's random numbers, under the patch lock (timer threads draw them too).
  float Rand();
  unsigned long RandRange(unsigned long low, unsigned long high);
  /// Guards the patches' play counters, last chosen index and last play time.
  std::recursive_mutex& PatchLock() { return m_patchLock; }

  /// The host's services.
  seInterfaceFunc& Services() const { return *m_services; }
  /// The root path with its trailing separator.
  const char* RootPath() const { return m_rootPath.c_str(); }

  /// Makes patch refer to the loaded patch of fileName, loading it through the host when new;
  /// invalid for a null or empty name or when the host makes no patch.
  void LoadPatchID(PatchID& patch, const char* fileName);
  /// Loads the sample file onto sample through the host (a new record each time, never shared
  /// by name); invalid when sound data is off or the host or the file fails. The file's rate,
  /// bits, channels and codec bits per frame come back.
  void LoadSampleID(SampleID& sample, const char* fileName, long destination, bool streamed, long& rate, short& bits,
                    long& channels, long& codecBits);
  /// Reads a sample file's header and, unless streamed, its data (from the host's MemAlloc):
  /// 0, or -1 when sound data is off, the file does not open, its header is refused or its data
  /// cannot be read.
  long SampleLoadWAV(const char* fileName, void*& data, long& dataSize, long& frames, short& bits, long& channels,
                     long& rate, long& codecBits, long& marker1, long& marker2, long& dataOffset, bool streamed);
  /// Destroys the patches and samples whose use count is 0.
  void Flush();
  /// Reads the sound parameters again and re-creates every loaded patch from its file (the
  /// references stay valid); every destination is stopped first, and samples still held by a
  /// reference are kept.
  void Reload();

  /// The loaded patches and samples.
  const sePatchInfoList& Patches() const { return m_patches; }
  const std::vector<SampleID::Info*>& Samples() const { return m_samples; }

 private:
  seInterface() = default;

  // Takes the destination's next play serial, skipping serials its channels still use.
  long takeSerial(Destination& destination);
  // The channel a handle names, or null.
  Channel* resolve(long handle) const;
  // Waits (bounded) until the destination's channels are free, then resets the others by force.
  void waitForFree(Destination& destination);
  void destroyDestinations();
  // Frees and destroys the samples whose use count is 0.
  void flushSamples();
  friend class Channel;

  seInterfaceFunc* m_services = nullptr;
  std::vector<seDeviceInfo*> m_devices;
  std::vector<Destination*> m_destinations;
  // The destinations by number, read by the timer threads while the main thread adds others.
  std::array<std::atomic<Destination*>, kMaxDestinations> m_byNumber{};
  std::vector<Callback> m_callbacks;
  std::recursive_mutex m_patchLock;
  sePatchInfoList m_patches;
  std::vector<SampleID::Info*> m_samples;
  long m_bits = 0;
  long m_channels = 0;
  long m_rate = 0;
  long m_hostHandle = 0;
  std::string m_rootPath;
  std::string m_deviceName;
  bool m_soundDataEnabled = false;
  // The default settings' enabled byte: set while the engine runs.
  bool m_samplesEnabled = true;
};

/// One voice of a destination: plays one sample of one patch at a time on one device channel,
/// fades, pauses, walks a patch's playlist with silences between entries and notices when the
/// device has finished. Every request is an event processed under the channel's lock.
class seInterface::Channel {
 public:
  enum State : long { ST_Free = 0, ST_Playing = 1, ST_Paused = 2, ST_Silent = 3, ST_Stopping = 4, ST_Stopped = 5 };
  enum EventKind : long { EV_Play = 0, EV_Stop = 1, EV_Pause = 2, EV_Resume = 3, EV_SetVolume = 4, EV_Update = 5 };
  struct EventData {
    long kind = EV_Update;
    PatchID patch;
    SampleID sample;
    float volume = 0.0f;
    float fadeTime = 0.0f;  ///< the elapsed time of an update
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float distance = 0.0f;
    int sampleIndex = -1;
    long playlistPosition = -1;
    bool startAtLoop = false;
    bool stopAtLoopEnd = false;
  };

  Channel(seInterface& engine, long destination, seDevice* device, long provider, unsigned long index);
  virtual ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  /// Clears the play fields and asks the device for a channel: the device's answer (-1 fails).
  long Initialize();

  /// The new play's handle, or -1 (0 when the channel only released a finished play).
  long Play(const PatchID& patch, const SampleID& sample, float volume, float fadeTime, float x, float y, float z,
            int sampleIndex, long playlistPosition, float distance, bool startAtLoop);
  long Stop(float fadeTime, bool stopAtLoopEnd);
  long Pause(float fadeTime);
  long Resume(float fadeTime);
  long SetVolume(float volume, float fadeTime);
  long Update(float elapsed);
  long GetMSLength();
  long GetMSPosition();
  long SetPosition(float x, float y, float z, float distance);
  long SetVelocity(float x, float y, float z);
  long SetHeading(float x, float y, float z);
  /// Playing the same loaded patch from farther than distance.
  bool IsPatchCloser(const PatchID& patch, float distance);
  bool IsPlaying() const { return m_state.load() == ST_Playing; }
  bool IsPaused() const { return m_state.load() == ST_Paused; }
  bool IsFree() const { return m_state.load() == ST_Free; }
  bool IsLooping();
  /// Releases whatever plays, whatever the device says (after a bounded wait ran out).
  void ForceRelease();

  /// The channel's lock: a caller that must check the handle and act on it holds it around both.
  TKCriticalSection& Lock() { return m_lock; }
  long Handle() const { return m_handle.load(); }
  long GetState() const { return m_state.load(); }
  unsigned long Index() const { return m_index; }
  long DeviceChannel() const { return m_deviceChannel; }
  // For tests and the engine's reports; read under the lock.
  float Volume() const { return m_volume; }
  float SavedVolume() const { return m_savedVolume; }
  long PauseCount() const { return m_pauseCount; }
  float Silence() const { return m_silence; }
  long PlaylistPosition() const { return m_playlistPosition; }
  float Rate() const { return m_rate; }

 private:
  // Builds an event of kind with the fields given and processes it under the lock.
  long send(long kind, float volume, float fadeTime, bool stopAtLoopEnd);
  long process(EventData& event);
  long onPlaying(EventData& event);
  long onPaused(EventData& event);
  long onSilent(EventData& event);
  long onStopping(EventData& event);
  // Starts event's sample; a continuation keeps the handle and the patch's play count.
  long startPlay(const EventData& event, bool continuation);
  // Stops now, at the loop end or by a fade; fading tells which.
  long stopping(const EventData& event, bool& fading);
  // A stop while playing or paused: stopping, then ST_Stopping or ST_Stopped; 0.
  long stopEvent(const EventData& event);
  void startFade(float target, float fadeTime);
  // One tenth of the fade's per-second rate; true when the fade reached its target.
  bool fadeStep();
  long nextEntry();
  void release();
  void clear();
  long status();

  seInterface& m_engine;
  std::atomic<long> m_state{ST_Free};
  TKCriticalSection m_lock;
  unsigned long m_index;
  std::atomic<long> m_handle{-1};
  float m_fadeTarget = 1.0f;
  float m_fadeRate = 0.0f;
  float m_volume = 1.0f;
  float m_fadeTime = 0.0f;
  float m_savedVolume = 1.0f;
  float m_requestedVolume = 1.0f;
  float m_silence = 0.0f;
  long m_destination;
  seDevice* m_device;
  long m_provider;
  long m_deviceChannel = -1;
  PatchID m_patch;
  SampleID m_sample;
  long m_playlistPosition = 0;
  long m_pauseCount = 0;
  float m_rate = 22050.0f;
  float m_position[3] = {0.0f, 0.0f, 0.0f};
  float m_heading[3] = {0.0f, 0.0f, 0.0f};
  float m_velocity[3] = {0.0f, 0.0f, 0.0f};
  float m_distance = 0.0f;
};

/// One destination: a provider of a device with its listener, channels and timer.
struct seInterface::Destination {
  long number = 0;
  seDevice* device = nullptr;
  long provider = -1;
  long listener = 0;
  long playSerial = 1;  ///< main thread only
  bool flag = false;
  long bits = 0;
  long channels = 0;
  long rate = 0;
  long channelCount = 0;
  long reserved = 0;
  std::atomic<long> channelsInUse{0};  ///< a hint, written by both threads
  TKThread* timer = nullptr;
  std::vector<std::unique_ptr<Channel>> channelList;
};
