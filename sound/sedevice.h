#pragma once
// seDevice: the output device the sound engine drives. The engine owns destinations and
// channels and never makes audio itself; a device offers providers (kinds of output), channels
// and timers through the operations below, in this slot order, which every device implements.
//
// Calling order a device accepts:
//   probe      Open, ProviderQuery (or ProviderSupported); Close on a no
//   chosen     FuncSetup; per destination ProviderCreate, ListenerCreate, ChannelCreate per
//              channel, TimerAddFreq
//   per play   ChannelSetData, ChannelSetLoop, ChannelSetRate (fixed frequency only),
//              ChannelSetDistances, ChannelSetCone, ChannelSetPosition, ChannelSetReverb,
//              ChannelSetVolume 0, ChannelSetVolume (unless fading in), ChannelSetEnvelope,
//              ChannelSetEffects (optional), ChannelSetCardiod (optional),
//              ChannelSetDopplerFactor, ChannelStart; ChannelReset when ChannelStart fails
//   per tick   (timer thread) ChannelStatus, ChannelSetVolume, ChannelPause, ChannelResume,
//              ChannelStop, ChannelSetSamplePosition; ChannelReset when a play is over
//   any time   (main thread) Update, listener operations, channel position, velocity and
//              heading, ChannelGetMSPosition, ChannelGetMSLength
//   shut-down  TimerRemove, ListenerRelease, ProviderRelease per destination, ChannelRelease
//              per channel, then Close and Release
//
// Threads: the engine serialises the calls on one channel with that channel's lock, but calls
// on different channels, and Update, may run at once; a device that shares state between its
// channels guards it itself. The timer callback takes the engine's locks, so TimerRemove joins
// the timer thread before it returns: no callback runs after it.
//
// Every channel operation takes the address of the engine's copy of the device channel handle
// (-1: no device channel; every operation on it fails harmlessly) and the destination number.
// Results are -1 on failure unless stated.

#include <cstdint>

#include "sound/soundparams.h"

class seInterfaceFunc;
class TKThread;

/// The output settings the host hands to the engine (seven 32-bit fields).
struct seDestModeInfo {
  long bits = 16;          ///< bits per output sample
  long channels = 2;       ///< output channels
  long rate = 44100;       ///< output sample rate in Hz
  long reserved3 = 1;      ///< the host sets 1; not read
  long soundData = 1;      ///< 0: the engine loads no samples
  long reserved5 = 0;      ///< the host sets 0; not read
  long environment = 0;    ///< default room type; not read
};

/// A device mode the host fills from its driver settings; nothing in the engine reads it.
struct seModeInfo {
  int32_t word0 = 0;
  int32_t deviceKind = 0;
  void* driver = nullptr;
  long bits = 0;
  long channels = 0;
  long rate = 0;
  long environment = 0;
  char provider2D[128] = {};
  long channels2D = 0;
  long usableChannels2D = 0;
  char streamProvider[128] = {};
  long streamChannels = 0;
  long usableStreamChannels = 0;
  char filterName[128] = {};
};

class seDevice;

/// One known device: its names, the library that selects its class, and the device once chosen.
struct seDeviceInfo {
  char name[32] = {};
  char description[256] = {};
  char library[276] = {};
  seDevice* device = nullptr;
  int32_t inUse = 0;
};

class seDevice {
 public:
  /// A timer callback: called with the timer's user value.
  using TimerCallback = void (*)(unsigned long user);
  /// An end-of-data callback (the interface has it; no device calls it).
  using EOSCallback = void (*)(unsigned long user);

  // 0 - 12: the device, its timers
  /// Destroys the device object (after Close).
  virtual void Release() = 0;
  virtual long Open(long hostHandle, const char* rootPath, long zero, long bits, long channels, long rate,
                    long zero2) = 0;
  virtual long Close() = 0;
  virtual long SetMode() = 0;
  virtual long DeviceMode(seModeInfo* mode) = 0;
  /// Called every frame, and with 0 while the engine waits for channels to free.
  virtual void Update(float elapsed) = 0;
  /// The host services, kept by the device for its own file, memory and trace use.
  virtual void FuncSetup(seInterfaceFunc* services) = 0;
  /// Calls callback(user) frequency times a second from a thread of the device's own until
  /// TimerRemove; null when no timer starts.
  virtual TKThread* TimerAddFreq(TimerCallback callback, unsigned long frequency, unsigned long user) = 0;
  virtual TKThread* TimerAddPeriod(TimerCallback callback, float period, unsigned long user) = 0;
  virtual long TimerStart(long timer) = 0;
  virtual long TimerStop(long timer) = 0;
  /// Stops the timer's thread and joins it before returning.
  virtual long TimerRemove(TKThread* timer) = 0;
  virtual long GetSpeakerConfig() = 0;

  // 13 - 27: providers and listeners
  virtual bool ProviderQuery(const char* provider) = 0;
  virtual bool ProviderSupported(const char* provider) = 0;
  virtual long ProviderCreate(const char* provider, long destination) = 0;
  virtual void ProviderRelease(long provider) = 0;
  virtual long FilterCreate(const char* filter) = 0;
  virtual long SetEnvironmentType(long provider, long destination, long environment) = 0;
  virtual long ListenerCreate(long provider, long destination) = 0;
  virtual void ListenerRelease(long listener) = 0;
  virtual long ListenerSetPosition(long listener, float x, float y, float z) = 0;
  virtual long ListenerSetOrientation(long listener, float faceX, float faceY, float faceZ, float upX, float upY,
                                      float upZ) = 0;
  virtual long ListenerSetVelocity(long listener, float x, float y, float z) = 0;
  virtual void ListenerSetDistanceFactor(long listener, float factor) = 0;
  virtual void ListenerSetDopplerFactor(long listener, float factor) = 0;
  virtual void ListenerSetRolloffFactor(long listener, float factor) = 0;
  virtual long ListenerGetPosition(long listener, float* x, float* y, float* z) = 0;

  // 28 - 61: channels
  virtual long ChannelAddEOSCallback(long* channel, long destination, unsigned long user, EOSCallback callback) = 0;
  /// Writes the device channel handle (-1 when there is none).
  virtual long ChannelCreate(long* channel, long destination, long provider) = 0;
  virtual long ChannelRelease(long* channel, long destination) = 0;
  /// Leaves the device channel ready for the next ChannelSetData.
  virtual long ChannelReset(long* channel, long destination) = 0;
  /// Data is null and the offset non-zero for streamed samples, opened by file name.
  virtual long ChannelSetData(long* channel, long destination, void* data, long dataSize, const char* fileName,
                              int bits, int channels, long rate, long codecBits, long dataOffset) = 0;
  virtual long ChannelSetDistances(long* channel, long destination, float minDistance, float maxDistance) = 0;
  virtual long ChannelSetCone(long* channel, long destination, float innerAngle, float outerAngle,
                              float outsideVolume) = 0;
  virtual long ChannelSetOrientation(long* channel, long destination, float faceX, float faceY, float faceZ,
                                     float upX, float upY, float upZ) = 0;
  virtual long ChannelSetReverb(long* channel, long destination, float level) = 0;
  /// Count 0 loops for ever; end -1 is the end of the data.
  virtual long ChannelSetLoop(long* channel, long destination, long count, long start, long end) = 0;
  virtual long ChannelSetPosition(long* channel, long destination, float x, float y, float z, float distance) = 0;
  virtual long ChannelSetVelocity(long* channel, long destination, float x, float y, float z) = 0;
  virtual long ChannelSetRate(long* channel, long destination, long rate) = 0;
  virtual long ChannelSetVolume(long* channel, long destination, float volume) = 0;
  /// Plays on from position to the end of the data, once.
  virtual long ChannelSetSamplePosition(long* channel, long destination, long position) = 0;
  virtual long ChannelStart(long* channel, long destination, long position) = 0;
  /// 0 when the channel was stopped, reached the end of its data or has handle -1.
  virtual long ChannelStatus(long* channel, long destination) = 0;
  virtual long ChannelStop(long* channel, long destination) = 0;
  virtual long ChannelGetMSPosition(long* channel, long destination) = 0;
  virtual long ChannelGetBytePosition(long* channel, long destination) = 0;
  virtual long ChannelGetMSLength(long* channel, long destination) = 0;
  virtual long ChannelPause(long* channel, long destination) = 0;
  virtual long ChannelResume(long* channel, long destination) = 0;
  virtual long ChannelSetObstruction(long* channel, long destination, float amount) = 0;
  virtual float ChannelGetObstruction(long* channel, long destination) = 0;
  virtual long ChannelSetOcclusion(long* channel, long destination, float amount) = 0;
  virtual float ChannelGetOcclusion(long* channel, long destination) = 0;
  virtual long ChannelSetPan(long* channel, long destination, float pan) = 0;
  virtual long ChannelSetUserData(long* channel, long destination, long slot, long value) = 0;
  virtual long ChannelGetUserData(long* channel, long destination, long slot, long* value) = 0;
  virtual long ChannelSetEnvelope(long* channel, long destination, const SoundParams::EnvelopePoint* points,
                                  long count) = 0;
  virtual long ChannelSetEffects(long* channel, long destination, const SoundParams::EffectContainer& effects) = 0;
  virtual long ChannelSetCardiod(long* channel, long destination, float scale, long lowFrequency,
                                 long highFrequency) = 0;
  virtual long ChannelSetDopplerFactor(long* channel, long destination, float factor) = 0;

  // 62 - 67: conversions, raw playback and preferences
  virtual long ResamplePCM(void* destination, long destinationRate, const void* source, long sourceRate) = 0;
  virtual long ResampledPCMSize(long destinationRate, long sourceRate, const void* source) = 0;
  virtual long PlayRawWAVE(const char* fileName, int a, int b) = 0;
  virtual long StopRawWAVE(long stream) = 0;
  virtual long GetPreference(long preference, void* value) = 0;
  virtual long SetPreference(long preference, long value) = 0;

 protected:
  // Destroyed through Release only.
  virtual ~seDevice() = default;
};

/// The class of a device library: a new device, or null when this build has none.
using seDeviceFactory = seDevice* (*)();

/// The device class of a library name ("seNMAudio.dll", ...); null when the build has none.
seDeviceFactory seDeviceLibrary(const char* library);
/// Sets the class of a library name (null removes it). The device's own code registers the
/// streamed-audio library; tests register fakes. Main thread, before the engine starts.
void seSetDeviceLibrary(const char* library, seDeviceFactory factory);

/// A timer thread for devices: calls callback(user) frequency times a second (at least once a
/// second) until deleted; deleting it joins the thread. Null when the system refuses a thread.
TKThread* seStartTimerThread(seDevice::TimerCallback callback, unsigned long frequency, unsigned long user);
