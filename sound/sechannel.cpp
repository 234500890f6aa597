/*
 * Runs one playback channel as a state machine over a sound device. Play, stop, pause, resume,
 * volume and update calls become events handled under the channel's lock, and the current state
 * decides what each may do. Starting a play loads the device channel from patch and sample
 * settings, then starts it. Periodic updates drive the rest: they step fades, notice that a sound
 * has ended, time the silence between playlist entries and start the next entry. A finished or
 * failed play gives back its patch count and leaves the channel free.
 */
#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/tkthread.h"
#include "sound/patch.h"
#include "sound/sedevice.h"
#include "sound/seinterface.h"
#include "sound/seinterfacefunc.h"

namespace {

// Holds a channel's recursive lock for a scope.
class ChannelGuard {
 public:
  // Waits without limit. The lock must be recursive, because startPlay enters it again while an
  // outer guard holds it.
  explicit ChannelGuard(TKCriticalSection& lock) : m_lock(lock) { m_lock.Enter(TK_TIMEOUT_FOREVER); }
  ~ChannelGuard() { m_lock.Leave(); }
  ChannelGuard(const ChannelGuard&) = delete;
  ChannelGuard& operator=(const ChannelGuard&) = delete;

 private:
  TKCriticalSection& m_lock;
};

// The playlist modes are compared for equality in nextEntry, not tested as bits: a patch mode of
// 24 would match none of them.
constexpr short kPlaylistLooping = 8;
constexpr short kPlaylist = 16;
constexpr short kRandomContainer = 32;
constexpr short kTypeCardioid = 2;

}  // namespace

seInterface::Channel::Channel(seInterface& engine, long destination, seDevice* device, long provider,
                              unsigned long index)
    : m_engine(engine), m_index(index), m_destination(destination), m_device(device), m_provider(provider) {}

// Takes no lock, so no other thread may still be using the channel, and the device must outlive
// it.
seInterface::Channel::~Channel() { m_device->ChannelRelease(&m_deviceChannel, m_destination); }

long seInterface::Channel::Initialize() {
  ChannelGuard guard(m_lock);
  clear();
  return m_device->ChannelCreate(&m_deviceChannel, m_destination, m_provider);
}

// Leaves m_state and m_playlistPosition alone: a caller that ends a play sets ST_Free itself, and
// startPlay sets the position for the next one.
void seInterface::Channel::clear() {
  m_patch = PatchID::ID_Invalid;
  m_sample = SampleID::ID_Invalid;
  m_pauseCount = 0;
  m_volume = m_fadeTarget = m_savedVolume = m_requestedVolume = 1.0f;
  m_fadeRate = m_fadeTime = 0.0f;
  m_rate = 22050.0f;
  m_silence = 0.0f;
  for (int axis = 0; axis < 3; ++axis) m_position[axis] = m_heading[axis] = m_velocity[axis] = 0.0f;
  m_distance = 0.0f;
  m_handle = -1;
}

// Takes no lock of its own. The state table reads 0 as "the sound has ended".
long seInterface::Channel::status() { return m_device->ChannelStatus(&m_deviceChannel, m_destination); }

// ---- public operations: one event each, processed under the lock ---------------------------

long seInterface::Channel::Play(const PatchID& patch, const SampleID& sample, float volume, float fadeTime, float x,
                                float y, float z, int sampleIndex, long playlistPosition, float distance,
                                bool startAtLoop) {
  // The event is filled before the lock is taken, to keep the locked part short. Only a free
  // channel starts a play; a busy one is not interrupted.
  EventData event;
  event.kind = EV_Play;
  event.patch = patch;
  event.sample = sample;
  event.volume = volume;
  event.fadeTime = fadeTime;
  event.x = x;
  event.y = y;
  event.z = z;
  event.sampleIndex = sampleIndex;
  event.playlistPosition = playlistPosition;
  event.distance = distance;
  event.startAtLoop = startAtLoop;
  ChannelGuard guard(m_lock);
  return process(event);
}

long seInterface::Channel::send(long kind, float volume, float fadeTime, bool stopAtLoopEnd) {
  EventData event;
  event.kind = kind;
  event.volume = volume;
  event.fadeTime = fadeTime;
  event.stopAtLoopEnd = stopAtLoopEnd;
  ChannelGuard guard(m_lock);
  return process(event);
}

long seInterface::Channel::Stop(float fadeTime, bool stopAtLoopEnd) {
  return send(EV_Stop, 0.0f, fadeTime, stopAtLoopEnd);
}

long seInterface::Channel::Pause(float fadeTime) { return send(EV_Pause, 0.0f, fadeTime, false); }

long seInterface::Channel::Resume(float fadeTime) { return send(EV_Resume, 0.0f, fadeTime, false); }

long seInterface::Channel::SetVolume(float volume, float fadeTime) {
  return send(EV_SetVolume, volume, fadeTime, false);
}

// The elapsed time travels in the fade-time field.
long seInterface::Channel::Update(float elapsed) { return send(EV_Update, 0.0f, elapsed, false); }

long seInterface::Channel::GetMSLength() {
  ChannelGuard guard(m_lock);
  return m_device->ChannelGetMSLength(&m_deviceChannel, m_destination);
}

long seInterface::Channel::GetMSPosition() {
  ChannelGuard guard(m_lock);
  return m_device->ChannelGetMSPosition(&m_deviceChannel, m_destination);
}

// The position and distance are kept as well as sent: nextEntry starts the following playlist
// entry from them, and IsPatchCloser compares against the distance.
long seInterface::Channel::SetPosition(float x, float y, float z, float distance) {
  ChannelGuard guard(m_lock);
  m_position[0] = x;
  m_position[1] = y;
  m_position[2] = z;
  m_distance = distance;
  return m_device->ChannelSetPosition(&m_deviceChannel, m_destination, x, y, z, distance);
}

long seInterface::Channel::SetVelocity(float x, float y, float z) {
  ChannelGuard guard(m_lock);
  m_velocity[0] = x;
  m_velocity[1] = y;
  m_velocity[2] = z;
  return m_device->ChannelSetVelocity(&m_deviceChannel, m_destination, x, y, z);
}

long seInterface::Channel::SetHeading(float x, float y, float z) {
  ChannelGuard guard(m_lock);
  m_heading[0] = x;
  m_heading[1] = y;
  m_heading[2] = z;
  return m_device->ChannelSetOrientation(&m_deviceChannel, m_destination, x, y, z, 0.0f, 0.0f, 0.0f);
}

// An equal distance is not closer, so two plays at the same distance do not displace each other.
bool seInterface::Channel::IsPatchCloser(const PatchID& patch, float distance) {
  ChannelGuard guard(m_lock);
  return m_state.load() == ST_Playing && m_patch.GetInfo() != nullptr && m_patch == patch && distance < m_distance;
}

bool seInterface::Channel::IsLooping() {
  // Under the lock although only a flag is read: the timer thread replaces the sample.
  ChannelGuard guard(m_lock);
  return m_state.load() == ST_Playing && m_sample.IsValid() && m_sample->m_looping;
}

// Ends the play from any busy state without a fade. A free channel is skipped, so its device
// channel is not reset again.
void seInterface::Channel::ForceRelease() {
  ChannelGuard guard(m_lock);
  if (m_state.load() != ST_Free) release();
}

// ---- the state table ---------------------------------------------------------------------------

long seInterface::Channel::process(EventData& event) {
  // The caller holds m_lock. Paused, stopping and stopped channels ask the device first: if the
  // sound has ended, the channel is released and the event is used up with 0. ST_Playing leaves
  // that check to its update, which may go on to a next entry. ST_Silent has none, because the
  // device channel was already reset when the break began.
  switch (m_state.load()) {
    case ST_Free:
      return event.kind == EV_Play ? startPlay(event, false) : -1;
    case ST_Playing:
      return onPlaying(event);
    case ST_Paused:
      if (status() == 0) {
        release();
        return 0;
      }
      return onPaused(event);
    case ST_Silent:
      return onSilent(event);
    case ST_Stopping:
      if (status() == 0) {
        release();
        return 0;
      }
      return onStopping(event);
    case ST_Stopped:
      if (status() == 0) {
        release();
        return 0;
      }
      return event.kind == EV_SetVolume || event.kind == EV_Update ? 0 : -1;
    default:
      return -1;
  }
}

long seInterface::Channel::onPlaying(EventData& event) {
  switch (event.kind) {
    case EV_Stop:
      return stopEvent(event);
    case EV_Pause: {
      long result = 0;
      if (++m_pauseCount == 1) {
        // Saved before a fade can lower it, since Resume returns to this level. A pause halfway
        // through a fade, at 0.6, resumes towards 0.6 and not towards the old fade target.
        m_savedVolume = m_volume;
        if (event.fadeTime > 0.0f && m_volume != 0.0f)
          startFade(0.0f, event.fadeTime);
        else
          result = m_device->ChannelPause(&m_deviceChannel, m_destination);
      }
      // The state changes at once even when a fade was started; updates in ST_Paused finish the
      // fade and then pause the device.
      m_state = ST_Paused;
      return result;
    }
    case EV_SetVolume: {
      // m_volume includes the patch's volume, so the request is scaled before comparing: a request
      // of 1.5 on a patch of 0.5 is clamped to 1 and gives 0.5.
      const float volume = std::clamp(event.volume, 0.0f, 1.0f) * m_patch->m_volume;
      if (volume == m_volume) return 0;
      if (event.fadeTime > 0.0f) {
        startFade(volume, event.fadeTime);
        return 0;
      }
      // A volume set at once ends a running fade, which would otherwise overwrite it.
      m_fadeRate = m_fadeTime = 0.0f;
      m_volume = m_fadeTarget = volume;
      return m_device->ChannelSetVolume(&m_deviceChannel, m_destination, volume);
    }
    case EV_Update:
      if (status() != 0) {
        fadeStep();
        return 0;
      }
      m_device->ChannelReset(&m_deviceChannel, m_destination);
      // A -1 has two causes: the patch has no playlist, and the channel is still ST_Playing, or
      // startPlay failed late and has already freed it. The state test limits release to the first
      // kind.
      if (nextEntry() == -1 && m_state.load() != ST_Free) release();
      return 0;
    default:
      return -1;
  }
}

long seInterface::Channel::onPaused(EventData& event) {
  switch (event.kind) {
    case EV_Stop:
      return stopEvent(event);
    case EV_Pause:
      ++m_pauseCount;
      return -1;
    case EV_Resume: {
      // Pauses nest: after three pauses the first two resumes only count down, 3 to 2 to 1, and
      // answer -1; the third one resumes the sound.
      if (m_pauseCount > 1) {
        --m_pauseCount;
        return -1;
      }
      m_pauseCount = 0;
      m_fadeTarget = m_savedVolume;
      if (event.fadeTime > 0.0f) {
        m_volume = 0.0f;
        m_fadeTime = event.fadeTime;
        // The fade starts from 0, so the rate is simply target over time: a saved volume of 0.8
        // over 2 seconds gives 0.4 per second, or 0.04 per update.
        m_fadeRate = m_fadeTarget / event.fadeTime;
      } else {
        m_volume = m_savedVolume;
        m_fadeRate = m_fadeTime = 0.0f;
      }
      m_device->ChannelSetVolume(&m_deviceChannel, m_destination, m_volume);
      const long result = m_device->ChannelResume(&m_deviceChannel, m_destination);
      // After a failure the channel stays paused with a count of 0, so another Resume tries again.
      if (result != -1) m_state = ST_Playing;
      return result;
    }
    case EV_SetVolume:
      m_savedVolume = event.volume;
      return 0;
    case EV_Update:
      // fadeStep answers true only on the step that arrives, so the device is paused once and not
      // on every later update.
      if (fadeStep()) m_device->ChannelPause(&m_deviceChannel, m_destination);
      return 0;
    default:
      return -1;
  }
}

long seInterface::Channel::onSilent(EventData& event) {
  switch (event.kind) {
    case EV_Stop:
      m_state = ST_Stopped;
      return 0;
    case EV_SetVolume:
      return 0;
    case EV_Update: {
      m_silence -= event.fadeTime;
      // Tenths of a second summed in single precision miss 0 by a hair: a remainder under a
      // ten-thousandth of a second is over.
      if (m_silence > 1e-4f) return 0;
      // The state is still ST_Silent during the call below; that is how nextEntry knows the break
      // is over and does not begin another.
      m_silence = 0.0f;
      const long result = nextEntry();
      // An entry that does not start ends the play rather than leaving the channel silent for ever.
      if (result == -1 && m_state.load() != ST_Free) release();
      return result;
    }
    default:
      return -1;
  }
}

long seInterface::Channel::onStopping(EventData& event) {
  switch (event.kind) {
    case EV_Stop: {
      // While a fade-out runs, only a stop without fade time is accepted, and it cuts the fade
      // short.
      if (event.fadeTime != 0.0f) return -1;
      bool fading = false;
      const long result = stopping(event, fading);
      m_state = ST_Stopped;
      return result;
    }
    case EV_SetVolume:
      return 0;
    case EV_Update:
      if (fadeStep()) {
        // The channel is not freed here: a later event in ST_Stopped releases it once the device
        // reports 0.
        m_device->ChannelStop(&m_deviceChannel, m_destination);
        m_state = ST_Stopped;
      }
      return -1;
    default:
      return -1;
  }
}

// ---- plays -------------------------------------------------------------------------------------

long seInterface::Channel::startPlay(const EventData& event, bool continuation) {
  // Failing here changes nothing, so a continuation's caller must still release the channel. Later
  // failures go through fail, which frees it.
  Destination* destination = m_engine.GetDestination(m_destination);
  if (!event.patch.IsValid() || !event.sample.IsValid() || destination == nullptr) return -1;
  // The handle packs serial, channel index and destination: serial 5, index 3, destination 2 give
  // 20480 + 96 + 2 = 20578. The parts stay apart only while the destination is below 32 and the
  // index below 128. A continuation keeps its handle, so the caller's handle holds for the whole
  // playlist.
  const long handle = continuation ? m_handle.load()
                                   : m_engine.takeSerial(*destination) * 4096 + static_cast<long>(m_index) * 32 +
                                         m_destination;
  // Keep copies: event may be made of this channel's own fields.
  const PatchID patch = event.patch;
  const SampleID sample = event.sample;
  m_patch = patch;
  m_sample = sample;
  // The play ends here: a continuation gives back the count its first play took.
  auto fail = [&](bool reset) {
    if (continuation) {
      std::lock_guard<std::recursive_mutex> patchGuard(m_engine.PatchLock());
      if (patch->m_activePlays > 0) --patch->m_activePlays;
    }
    if (reset) m_device->ChannelReset(&m_deviceChannel, m_destination);
    clear();
    m_state = ST_Free;
    return -1L;
  };
  PatchBase& settings = *patch.operator->();
  SampleBase& data = *sample.operator->();
  const char* fileName = !data.m_fileName.empty() ? data.m_fileName.c_str() : sample.GetFileName();
  if (m_device->ChannelSetData(&m_deviceChannel, m_destination, data.m_data, data.m_dataSize, fileName,
                               settings.m_bitsPerSample, settings.m_channels, settings.m_sampleRate,
                               settings.m_codecBitsPerFrame, data.m_dataOffset) == -1)
    return fail(false);

  // Kept without the patch's volume or the random draw, because nextEntry passes it through this
  // method again. With 0.8 requested and a patch volume of 0.5 each entry gets 0.4; keeping the
  // scaled value would give 0.2 on the second.
  m_requestedVolume = event.volume;
  float volume = event.volume * settings.m_volume;
  if (settings.m_volumeRandBound > 0.0f)
    volume = event.volume *
             (settings.m_volume + m_engine.Rand() * (settings.m_volumeRandBound - settings.m_volume));

  if (!data.m_looping) {
    m_device->ChannelSetLoop(&m_deviceChannel, m_destination, 1, 0, -1);
  } else {
    long count = data.m_loopCount;
    if (data.m_loopCountRandBound != -1)
      count = static_cast<long>(m_engine.RandRange(static_cast<unsigned long>(data.m_loopCount),
                                                   static_cast<unsigned long>(data.m_loopCountRandBound)));
    m_device->ChannelSetLoop(&m_deviceChannel, m_destination, count, data.m_loopStart, data.m_loopEnd);
  }

  if (settings.m_frequency != -1) {
    // Only a positive bound draws: the patch's -1 default would ask for a range up to 2^64.
    long rate = settings.m_frequency;
    // The rate is drawn at each start, so the entries of one playlist can differ in pitch.
    if (settings.m_frequencyRandBound > 0)
      rate = static_cast<long>(m_engine.RandRange(static_cast<unsigned long>(settings.m_frequency),
                                                  static_cast<unsigned long>(settings.m_frequencyRandBound)));
    m_rate = static_cast<float>(rate);
    m_device->ChannelSetRate(&m_deviceChannel, m_destination, rate);
  }

  m_device->ChannelSetDistances(&m_deviceChannel, m_destination, settings.m_minDistance, settings.m_maxDistance);
  m_device->ChannelSetCone(&m_deviceChannel, m_destination, settings.m_coneInnerAngle, settings.m_coneOuterAngle,
                           settings.m_coneOutsideVolume);
  m_position[0] = event.x;
  m_position[1] = event.y;
  m_position[2] = event.z;
  m_distance = event.distance;
  m_device->ChannelSetPosition(&m_deviceChannel, m_destination, event.x, event.y, event.z, event.distance);
  {
    ChannelGuard again(m_lock);
    m_device->ChannelSetReverb(&m_deviceChannel, m_destination, settings.m_reverbLevel);
  }
  // Silent until the wanted level is known to be either immediate or the end of a fade-in; with a
  // fade, the device stays at 0 until the first update.
  m_device->ChannelSetVolume(&m_deviceChannel, m_destination, 0.0f);

  if (event.fadeTime > 0.0f) {
    m_fadeTarget = volume;
    m_volume = 0.0f;
    m_fadeTime = event.fadeTime;
    m_fadeRate = volume / event.fadeTime;
  } else {
    m_volume = m_fadeTarget = volume;
    m_fadeRate = m_fadeTime = 0.0f;
    m_device->ChannelSetVolume(&m_deviceChannel, m_destination, volume);
  }

  m_device->ChannelSetEnvelope(&m_deviceChannel, m_destination, settings.m_envelope, SoundParams::kEnvelopePoints);
  if (settings.m_effects.EffectsAreValid())
    m_device->ChannelSetEffects(&m_deviceChannel, m_destination, settings.m_effects);
  if (settings.m_type3D == kTypeCardioid)
    m_device->ChannelSetCardiod(&m_deviceChannel, m_destination, settings.m_cardiodScale, settings.m_cardiodLowFreq,
                                settings.m_cardiodHighFreq);
  m_device->ChannelSetDopplerFactor(&m_deviceChannel, m_destination, settings.m_doppler);

  m_playlistPosition = event.playlistPosition;
  const long start = event.startAtLoop ? data.m_loopStart : data.m_startOffset;
  // Every setting is sent before this call, so the sound does not begin with those of an earlier
  // play.
  if (m_device->ChannelStart(&m_deviceChannel, m_destination, start) == -1) return fail(true);

  {
    std::lock_guard<std::recursive_mutex> patchGuard(m_engine.PatchLock());
    // A playlist run counts as one play: later entries go on under the count of the first, and
    // release or fail lowers it at the end.
    if (!continuation && settings.m_activePlays < settings.m_maxPolyphony) ++settings.m_activePlays;
    settings.m_lastPlayTime = m_engine.Services().GetTime();
  }
  m_handle = handle;
  m_state = ST_Playing;
  return handle;
}

long seInterface::Channel::stopEvent(const EventData& event) {
  bool fading = false;
  // The device's result is dropped. A jump to the loop end also gives ST_Stopped, although the
  // device may still be sounding; the channel is freed when its status turns 0.
  stopping(event, fading);
  m_state = fading ? ST_Stopping : ST_Stopped;
  return 0;
}

long seInterface::Channel::stopping(const EventData& event, bool& fading) {
  fading = false;
  // The jump to the loop end goes before any fade: a stop asking for both does not fade.
  if (event.stopAtLoopEnd && m_sample.IsValid() && m_sample->m_loopEnd != -1)
    return m_device->ChannelSetSamplePosition(&m_deviceChannel, m_destination, m_sample->m_loopEnd);
  // A fade from 0 to 0 would have rate 0, which fadeStep takes for no fade, so ST_Stopping would
  // never see it arrive.
  if (event.fadeTime > 0.0f && m_volume != 0.0f) {
    startFade(0.0f, event.fadeTime);
    fading = true;
    return 0;
  }
  m_volume = m_fadeTarget = m_fadeRate = m_fadeTime = 0.0f;
  return m_device->ChannelStop(&m_deviceChannel, m_destination);
}

void seInterface::Channel::startFade(float target, float fadeTime) {
  // Needs a fade time above 0, which the callers check. The rate is signed, per second: from 1 to
  // 0.4 over 3 seconds it is -0.2.
  m_fadeTarget = target;
  m_fadeTime = fadeTime;
  m_fadeRate = (target - m_volume) / fadeTime;
}

// Each call moves a tenth of a second's worth, whatever time has passed, so fades last as asked
// only with ten updates a second.
bool seInterface::Channel::fadeStep() {
  if (m_fadeRate == 0.0f) return false;
  const float step = m_fadeRate / 10.0f;
  m_volume += step;
  // Single-precision steps land a hair short of the target (ten steps of -0.1 from 1 leave
  // 6e-8): what is left under a thousandth of a step counts as arrived.
  const float left = m_fadeTarget - m_volume;
  // Passing the target also counts as arrival. From 1 to 0 in 0.25 seconds the step is -0.4: 0.6,
  // 0.2, -0.2, and the next line sets 0 before the device sees a negative volume.
  const bool reached = step > 0.0f ? left <= std::fabs(step) * 1e-3f : left >= -std::fabs(step) * 1e-3f;
  if (reached) m_volume = m_fadeTarget;
  m_device->ChannelSetVolume(&m_deviceChannel, m_destination, m_volume);
  if (!reached) return false;
  m_fadeRate = m_fadeTime = 0.0f;
  return true;
}

long seInterface::Channel::nextEntry() {
  const short mode = m_patch.IsValid() ? m_patch->m_playlistMode : 0;
  if (mode != kPlaylistLooping && mode != kPlaylist && mode != kRandomContainer) return -1;
  PatchBase& settings = *m_patch.operator->();
  // The first call after an entry ends starts the break and returns; the call made when it runs
  // out finds ST_Silent and goes on to the next entry.
  if (settings.m_silenceBreak > 0.0f && m_state.load() != ST_Silent) {
    m_silence = settings.m_silenceBreak;
    if (settings.m_silenceRandom > 0.0f)
      m_silence += m_engine.Rand() * (settings.m_silenceRandom - settings.m_silenceBreak);
    m_state = ST_Silent;
    return 0;
  }
  long position = m_playlistPosition + 1;
  SampleID sample = m_engine.PatchSelectSample(m_patch, -1, position);
  if (!sample.IsValid()) {
    // A plain playlist ends here, answering 0 because the channel is already released. The other
    // modes go back to position 0; if that gives no sample either, startPlay refuses it and the
    // caller releases.
    if (mode == kPlaylist) {
      release();
      return 0;
    }
    position = 0;
    sample = m_engine.PatchSelectSample(m_patch, -1, position);
  }
  EventData event;
  event.kind = EV_Play;
  event.patch = m_patch;
  event.sample = sample;
  event.volume = m_requestedVolume;
  event.fadeTime = m_fadeTime;
  event.x = m_position[0];
  event.y = m_position[1];
  event.z = m_position[2];
  event.distance = m_distance;
  event.sampleIndex = -1;
  event.playlistPosition = position;
  // A continuation starts at the start offset, as every ordinary play does.
  event.startAtLoop = false;
  return startPlay(event, true) == -1 ? -1 : 0;
}

// The caller holds m_lock, and the patch lock is taken inside it; code that takes them in the
// opposite order could deadlock. The count must be lowered before clear, which drops m_patch.
void seInterface::Channel::release() {
  if (m_patch.IsValid()) {
    std::lock_guard<std::recursive_mutex> patchGuard(m_engine.PatchLock());
    if (m_patch->m_activePlays > 0) --m_patch->m_activePlays;
  }
  m_device->ChannelReset(&m_deviceChannel, m_destination);
  clear();
  m_state = ST_Free;
}
