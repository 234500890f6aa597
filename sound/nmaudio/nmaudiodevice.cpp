// The streamed-audio device: channel records, the device's operations, the timers, and the
// mixer and streamer passes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <numbers>

#include "base/tkstring.h"
#include "base/tkthread.h"
#include "core/math/vector.h"
#include "sound/codec/fqcodec.h"
#include "sound/nmaudio/nmamixer.h"
#include "sound/nmaudio/nmaudio.h"
#include "sound/sedevice.h"
#include "sound/seinterfacefunc.h"

namespace {

// A channel's destination is fixed when it is created: 4 plays from the caller's memory, 5 streams
// from a file. Many setters act on memory channels alone and return success for a stream without
// changing it.
constexpr long kMemoryDestination = 4;
constexpr long kStreamDestination = 5;
// Streams take a slot in both tables, so a stream also counts towards these 64.
constexpr int kMaxChannels = 64;
constexpr int kMaxStreams = 8;
constexpr int kTimerEntries = 46;
constexpr int kEchoLine = 4608;
constexpr int kBufferSize = 32768;
// Bytes allocated behind a stream's double buffer. They lie past dataEnd, because the mixer does
// not cut a stream's block at dataEnd and the decoder may look at bytes behind the last one.
constexpr int kBufferSpare = 1024;
constexpr int kHalfSize = kBufferSize / 2;
constexpr int kOutputRate = 22050;
constexpr int kBlocksPerBuffer = 4;
constexpr int kFramesPerBlock = 256;
// One sink buffer of interleaved 16-bit stereo: 4 blocks * 256 frames * 2 sides * 2 bytes = 4096
// bytes, about 46 ms at 22050 Hz.
constexpr int kStagingBytes = kBlocksPerBuffer * kFramesPerBlock * 2 * 2;
constexpr int kEqBands = 9;

// A memory channel goes from idle straight to playing; a stream waits until its first half is
// filled. The two stop states are requests which the mixer carries out on a later pass. Paused
// channels are neither mixed nor refilled. ChannelPause relies on every state but idle being above
// 2.
enum ChannelState : int { kIdle = 0, kWaiting = 3, kPlaying = 5, kStopMemory = 8, kStopStream = 9, kPaused = 13 };

// The unit vector along a; zero for the zero vector.
vector3 normalised(const vector3& a) {
  const float l = a.length();
  return l > 0.0f ? a * (1.0f / l) : vector3::zero;
}

// One device channel; every field returns to its initial value on reset.
struct Channel {
  int state = kIdle;
  bool streamed = false;
  // Index in the mixer's stream table, -1 for a memory channel.
  int streamSlot = -1;
  short channels = 1;
  // Size of one compressed block of one audio channel: 1024 bits are 128 bytes.
  short blockBits = 1024;
  int sampleRate = kOutputRate;
  float volume = 1.0f;
  // Recorded rate divided by wanted rate, so values below 1 sound higher.
  float pitchFactor = 1.0f;
  bool looping = false;
  // Counts finished passes of the loop region, and only when loopCount is 1 or more; a loopCount
  // below 1 repeats without end.
  int loopsDone = 0;
  int loopCount = 1;
  uint8_t* loopStart = nullptr;
  uint8_t* loopEnd = nullptr;
  // For a memory channel these point into the caller's data, which is neither copied nor freed
  // here and must outlive the play. For a stream they bound its own double buffer.
  uint8_t* dataStart = nullptr;
  uint8_t* dataEnd = nullptr;
  uint8_t* readPosition = nullptr;
  // Advances for the first audio channel only, so stereo is not counted twice, and runs on through
  // loops instead of going back.
  int bytesPlayed = 0;
  vector3 position;
  vector3 velocity;
  vector3 facing;
  float distance = 0.0f;
  // Borrowed from the caller of ChannelSetEnvelope and read on each mixed block, so the array must
  // stay alive while the channel uses it.
  const SoundParams::EnvelopePoint* envelope = nullptr;
  int envelopePoints = 0;
  // Rewritten by internalCalcVolume as a side effect; all ones leave a channel without an envelope
  // unchanged.
  float envelopeGains[kEqBands] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  // Where each audio channel stands in its echo line. Both must survive from block to block, or
  // the echo would break at block borders.
  int echoPositions[2] = {0, 0};
  float echoLines[2][kEchoLine] = {};
  bool effectsOn = false;
  fqEffectState effects;
  bool cardioidOn = false;
  float cardioidScale = 1.0f;
  int cardioidLow = 0;
  int cardioidHigh = 9;
  float dopplerFactor = 0.0f;
  int dataSize = 0;
  // Whole degrees from 0, facing the listener, to 180, facing away. ChannelSetOrientation works it
  // out from the positions known at that moment.
  unsigned facingAngle = 0;
  int samplesPerBlock = 256;
  float cardioidGains[kEqBands] = {};
  uint8_t classTables[2][256] = {};
  // Rows 0 and 1 hold the two halves of the first audio channel's block, rows 2 and 3 those of the
  // second.
  float coefficients[4][256] = {};

  int BlockBytes() const { return blockBits / 8; }
  // Bytes of one block of every audio channel: positions in samples step by these.
  int FrameBytes() const { return BlockBytes() * channels; }
  // The bytes from the data start to the block of a position in samples.
  long Offset(long samples) const { return (samples / samplesPerBlock) * FrameBytes(); }
  // Zero while no data is set, since both pointers are then null.
  long DataBytes() const { return static_cast<long>(dataEnd - dataStart); }
  // The block of a position, at the data end at the most.
  uint8_t* At(long samples) const { return dataStart + std::min(Offset(samples), DataBytes()); }
  // Frees nothing, and called on a stream it touches only the base part; ResetStream exists to
  // keep the buffer pointer and slot that this would lose.
  void Reset() { *this = Channel(); }
};

// A channel that plays its file through a double buffer the streamer refills.
struct StreamChannel final : Channel {
  // Zero means no file. Otherwise the channel owns the handle, and it is closed through the
  // services on reset, on release or when new data is set.
  unsigned long file = 0;
  int bufferSize = kBufferSize;
  int halfSize = kHalfSize;
  // Start of the sound data within the file; each loop seeks back to here.
  long fileOffset = 0;
  bool loopFile = true;
  // Hand-over between the two workers: 0 is empty, 1 filled, 2 being played. The streamer turns 0
  // into 1; the mixer turns 1 into 2 at the first block and back to 0 after the last.
  int halfStates[2] = {0, 0};
  // The mixer moves playingHalf and the streamer fillingHalf. Both alternate between 0 and 1, so
  // halves are played in the order they were filled.
  int playingHalf = 0;
  int fillingHalf = 0;
  // Data bytes not yet read before the file ends or wraps.
  int bytesLeft = 0;

  // Every field to its initial value but the double buffer and its bounds.
  void ResetStream() {
    // Saved first because Channel::Reset clears them, and without them the buffer could be neither
    // used nor freed. The file handle is simply forgotten here, so the caller closes it
    // beforehand.
    uint8_t* const start = dataStart;
    const int slot = streamSlot;
    Channel::Reset();
    streamed = true;
    streamSlot = slot;
    file = 0;
    fileOffset = 0;
    loopFile = true;
    halfStates[0] = halfStates[1] = 0;
    playingHalf = fillingHalf = 0;
    bytesLeft = 0;
    Bind(start);
  }
  // Makes the whole double buffer an endless loop: loopCount 0 lets the mixer wrap from the end of
  // the second half to the first. Whether the file itself repeats is decided by loopFile.
  void Bind(uint8_t* start) {
    dataStart = loopStart = readPosition = start;
    dataEnd = loopEnd = start + bufferSize;
    looping = true;
    loopCount = 0;
  }
};

class NMAudioDevice;

// The mixer's state, one per process.
struct MixerData {
  // Guards everything below and the device's listener. It is not recursive: code that holds it may
  // call find, trace and currentListener, but not ignored or stopOutput, which lock it themselves.
  std::mutex lock;
  // Set only while the output runs. A sink given through nmaSetSink waits in nextSink until the
  // next start.
  NMAudioSink* sink = nullptr;
  NMAudioSink* nextSink = nullptr;
  float masterGains[256];
  // Balance of ProviderCreate and ProviderRelease: the first use starts the output and the last
  // one stops it.
  int providerUses = 0;
  float leftOutput[512] = {}, rightOutput[512] = {};
  // Carried from one decoded block into the next, so these are not cleared between blocks.
  float leftOverlap[512] = {}, rightOverlap[512] = {};
  // Sums of all channels for the current block, kept in the coefficient domain so that one inverse
  // transform per side serves every channel.
  float leftA[256] = {}, rightA[256] = {}, leftB[256] = {}, rightB[256] = {};
  int dataRateClass = FQ_RATE_22050;
  int coefficientCount = 128;
  uint32_t mixCounter = 0;
  std::unique_ptr<TKFuncThread> mixerThread;
  std::unique_ptr<TKFuncThread> streamerThread;
  Channel* channels[kMaxChannels] = {};
  // One past the highest slot ever used. It does not shrink; released slots become null holes that
  // ChannelCreate fills again, so loops over the table must test for null. createdStreams works
  // likewise.
  int createdChannels = 0;
  StreamChannel* streams[kMaxStreams] = {};
  int createdStreams = 0;
  float cardioid[181];
  int16_t staging[kStagingBytes / 2] = {};
  // The first device constructed; its listener is the one the mixer hears with.
  NMAudioDevice* device = nullptr;
  seInterfaceFunc* services = nullptr;

  MixerData() {
    std::fill(std::begin(masterGains), std::end(masterGains), 1.0f);
    // Gain by angle, 1 + cos(180 - i) with a floor of 0.23: entry 0 gives 0.23 instead of 0, entry
    // 90 gives 1 and entry 180 gives 2.
    for (int i = 0; i <= 180; ++i)
      cardioid[i] = std::max(static_cast<float>(std::cos((180 - i) * std::numbers::pi / 180.0)) + 1.0f, 0.23f);
  }
};

MixerData& mixer() {
  // Built on first use, which the language makes thread-safe, so no start-up order is needed.
  static MixerData data;
  return data;
}

// ---- timers ---------------------------------------------------------------------------------

struct TimerEntry {
  seDevice::TimerCallback callback = nullptr;
  // An id and user of -1 mark a free entry.
  long id = -1;
  long user = -1;
};

// Finds the callback for a timer tick. A tick brings only its user value, so the table is searched
// by user; removal goes by id.
struct NMACallback {
  std::mutex lock;
  TimerEntry entries[kTimerEntries];
  long nextId = 0;

  static void DoCBMMTimer(uint32_t, uint32_t, uint32_t user, uint32_t, uint32_t);
};

NMACallback& callbacks() {
  static NMACallback table;
  return table;
}

void NMACallback::DoCBMMTimer(uint32_t, uint32_t, uint32_t user, uint32_t, uint32_t) {
  NMACallback& table = callbacks();
  // Held while the callback runs, so an entry cannot change under it. A callback must therefore
  // not add or remove timers on its own thread, as both take this lock.
  std::lock_guard<std::mutex> guard(table.lock);
  for (TimerEntry& entry : table.entries)
    if (entry.user == static_cast<long>(user)) {
      if (entry.callback != nullptr) entry.callback(user);
      // One match is enough, because TimerAddFreq reuses the entry of a user value already
      // present.
      return;
    }
}

// A timer thread that remembers the id of its table entry, so that TimerRemove can clear exactly
// that one.
class DeviceTimer final : public TKThreadedTimer {
 public:
  DeviceTimer(uint32_t period, uint32_t user, long id) : TKThreadedTimer(period, user, &NMACallback::DoCBMMTimer), m_id(id) {}
  long Id() const { return m_id; }

 private:
  long m_id;
};

// ---- mixing ---------------------------------------------------------------------------------

// A trace line "NMAudio ERROR - <name>: <what>".
void trace(const char* what, const char* name = nullptr) {
  // Prints nothing until FuncSetup has supplied the services. Callers already hold the mixer lock,
  // so it must not be taken here.
  if (seInterfaceFunc* services = mixer().services)
    services->DbgTrace("NMAudio ERROR - %s%s%s\n", name != nullptr ? name : "", name != nullptr ? ": " : "", what);
}

// Direction of a sound around the listener in degrees: 0 ahead, 90 right, -90 left, 180 behind.
float getCameraOrient(const vector3& listener, const vector3& forward, const vector3& up, const vector3& sound) {
  const vector3 f = normalised(forward);
  // Removes the part of up that lies along forward, so the three axes are at right angles even if
  // the caller's vectors are not quite.
  const vector3 u = normalised(up - f * dot(up, f));
  const vector3 r = cross(f, u);
  const vector3 s = sound - listener;
  const float x = dot(s, r);
  const float z = -dot(s, f);
  // Straight ahead gives x = 0, z < 0, so atan2 is -90 and the result 0. To the right atan2 is 0
  // and the result 90. To the left 180 + 90 = 270, which the next line folds to -90.
  float theta = static_cast<float>(std::atan2(z, x) * 180.0 / std::numbers::pi) + 90.0f;
  if (theta > 180.0f) theta -= 360.0f;
  return theta;
}

struct Gains {
  float left = 0.0f, right = 0.0f, echo = 0.0f;
  int echoDelay = 0;
};

struct Listener {
  vector3 position, up, forward, velocity;
};

// Finds the envelope segment that holds the channel's distance and blends volume, equalizer, echo
// level and delay between its two ends, then pans by direction. Besides the returned gains it
// writes channel.envelopeGains, which the mixer applies later in the same block.
Gains internalCalcVolume(Channel& channel, const Listener& listener) {
  Gains gains;
  gains.left = gains.right = channel.volume;
  const SoundParams::EnvelopePoint* points = channel.envelope;
  const int n = channel.envelopePoints;
  // Plain volume on both sides and no echo. Streams always leave here, since ChannelSetEnvelope
  // gives them no envelope.
  if (points == nullptr) return gains;
  const float d = channel.distance;
  float theta = 0.0f;
  // Within the first segment the angle stays 0, so close sounds are not panned and the direction
  // need not be computed.
  if (n >= 2 && d > points[1].distance)
    theta = getCameraOrient(listener.position, listener.forward, listener.up, channel.position);
  int j = -1;
  // Picks the first point at or beyond the distance; j is then the far end of the segment.
  for (int i = 1; i < n; ++i)
    if (d <= points[i].distance) {
      j = i;
      break;
    }
  // Beyond the last point, or with fewer than two points, the channel is silent but keeps playing
  // and advancing.
  if (j < 0) {
    gains.left = gains.right = gains.echo = 0.0f;
    return gains;
  }
  const SoundParams::EnvelopePoint& near = points[j - 1];
  const SoundParams::EnvelopePoint& far = points[j];
  const float span = far.distance - near.distance;
  // Weight of the near point, 1 there and 0 at the far one. With points at 100 and 300 and d =
  // 150, g is 0.75; volumes 1.0 and 0.4 blend to 0.4 + 0.75 * 0.6 = 0.85. A segment of no length
  // takes the near values, avoiding a division by zero.
  const float g = span != 0.0f ? (far.distance - d) / span : 1.0f;
  auto blend = [g](float farValue, float nearValue) { return farValue + g * (nearValue - farValue); };
  gains.left = gains.right = channel.volume * blend(far.volume, near.volume);
  // The second segment fades the panning in, so nothing jumps on leaving the unpanned first one.
  // In the front half the angle is scaled by 1 - g: 60 degrees at g = 0.75 becomes 15.
  if (j == 2) theta = (theta > -90.0f && theta < 90.0f) ? theta - theta * g : theta + theta * g;
  // Turns down the side away from the sound: at 45 degrees to the right the left gain halves, at
  // 90 it is zero. The other side keeps its full gain.
  if (theta > 0.0f) gains.left *= (90.0f - theta) / 90.0f;
  if (theta < 0.0f) gains.right *= (90.0f + theta) / 90.0f;
  for (int b = 0; b < 8; ++b) channel.envelopeGains[b] = blend(far.equalizer[b], near.equalizer[b]);
  // Envelope points carry eight bands, so the ninth passes unchanged.
  channel.envelopeGains[8] = 1.0f;
  gains.echo = blend(far.reverb, near.reverb);
  gains.echoDelay = static_cast<int>(blend(static_cast<float>(far.duration), static_cast<float>(near.duration)));
  return gains;
}

void internalCalcShipCardiod(Channel& channel) {
  nmaCardioidGains(channel.facingAngle, channel.cardioidScale, channel.cardioidLow, channel.cardioidHigh,
                   channel.cardioidGains);
}

// The pitch factor of the Doppler shift: below 1 (higher) while the sound comes closer.
float dopplerShift(const Channel& channel, const Listener& listener) {
  const vector3 relative = channel.velocity - listener.velocity;
  const float w = relative.length();
  // Positive when the relative motion points from the sound to the listener. Only the sign is
  // used; the size of the shift comes from the full relative speed w.
  const float towards = dot(listener.position - channel.position, relative);
  const float c = channel.dopplerFactor;
  // With a factor of 1 and a relative speed of 100, an approaching sound gets 0.98 and a receding
  // one 1.05.
  if (towards > 0.0f) return 1.0f - 0.2f * c * w / 1000.0f;
  if (towards < 0.0f) return 1.0f + 0.5f * c * w / 1000.0f;
  return 1.0f;
}

// A finished memory channel loses its data pointer, volume, envelope and all other settings, so it
// needs ChannelSetData before the next start. A stream only falls idle and keeps its buffer and
// file.
void endChannel(Channel& channel) {
  if (channel.streamed)
    channel.state = kIdle;
  else
    channel.Reset();
}

// Declared ahead because it reads the device class defined further down.
Listener currentListener();

// Mixes one block of 256 stereo frames. Each playing channel is decoded to coefficients, shaped
// there and added to the four sums; the sums are then transformed and written interleaved to
// destination. The caller holds the mixer lock.
void internalDoMix(int16_t* destination) {
  MixerData& m = mixer();
  // Copied once, so every channel of the block is placed against the same listener.
  const Listener listener = currentListener();
  std::fill(std::begin(m.leftA), std::end(m.leftA), 0.0f);
  std::fill(std::begin(m.leftB), std::end(m.leftB), 0.0f);
  std::fill(std::begin(m.rightA), std::end(m.rightA), 0.0f);
  std::fill(std::begin(m.rightB), std::end(m.rightB), 0.0f);
  for (int slot = 0; slot < m.createdChannels; ++slot) {
    Channel* channel = m.channels[slot];
    if (channel == nullptr) continue;
    // Idle, waiting and paused channels add nothing and keep their read position.
    if (channel->state != kPlaying && channel->state != kStopMemory && channel->state != kStopStream) continue;
    auto* stream = channel->streamed ? static_cast<StreamChannel*>(channel) : nullptr;
    if (stream != nullptr) {
      int& playing = stream->halfStates[stream->playingHalf];
      // The first block taken from a filled half marks it as in play.
      if (playing == 1) playing = 2;
      // A stopping stream ends only on reaching an empty half. The streamer no longer fills it, so
      // halves already filled are still heard, including the tail of a file that does not loop.
      if (stream->state == kStopStream && playing == 0) {
        stream->looping = false;
        stream->state = kIdle;
        continue;
      }
      // A half the streamer has not filled yet holds no sound of this play.
      if (playing == 0) continue;
    }
    // A stopped memory channel ends here before another block of it is decoded.
    if (channel->state == kStopMemory) {
      endChannel(*channel);
      continue;
    }
    // With loopCount 3 the first two arrivals at loopEnd jump back and the third clears looping,
    // so the region is heard three times. Playing then runs on from loopEnd to dataEnd.
    if (channel->looping && channel->readPosition >= channel->loopEnd) {
      if (channel->loopCount < 1) {
        channel->readPosition = channel->loopStart;
      } else if (++channel->loopsDone == channel->loopCount) {
        channel->looping = false;
      } else {
        channel->readPosition = channel->loopStart;
      }
    }
    // Tested after the loop step, because that step may just have cleared looping with the
    // position already at the data end.
    if (!channel->looping && channel->readPosition >= channel->dataEnd) {
      endChannel(*channel);
      continue;
    }
    const Gains gains = internalCalcVolume(*channel, listener);
    const int blockBytes = channel->BlockBytes();
    // The file interleaves whole blocks, one per audio channel, so each round reads the next block
    // and leaves the position on the other side's.
    for (int k = 0; k < channel->channels && k < 2; ++k) {
      float* a = channel->coefficients[2 * k];
      float* b = channel->coefficients[2 * k + 1];
      if (channel->readPosition != nullptr) {
        // Memory data has nothing to spare behind it, so the decoder is told how many bytes
        // remain. A stream has its spare bytes and gets the full limit.
        const long room = stream != nullptr ? FQ_BLOCK_BYTE_LIMIT
                                            : std::min<long>(FQ_BLOCK_BYTE_LIMIT, channel->dataEnd - channel->readPosition);
        fqDequantBlock(channel->readPosition, a, b, channel->classTables[k], static_cast<int>(std::max(room, 0L)),
                       channel->blockBits, channel->samplesPerBlock);
        // One block per pass whatever the pitch: the shifts below move coefficients, so they
        // change how high a sound is but not how long it lasts.
        channel->readPosition += blockBytes;
        if (k == 0) channel->bytesPlayed += blockBytes;
      }
      for (float* coefficients : {a, b}) fqPitchShift(coefficients, channel->pitchFactor);
      if (channel->cardioidOn) {
        internalCalcShipCardiod(*channel);
        for (float* coefficients : {a, b}) fqEqualize(coefficients, channel->cardioidGains);
      }
      // Streams have no position or velocity, as the setters ignore them, so they get no Doppler
      // shift.
      if (channel->dopplerFactor > 0.0f && stream == nullptr) {
        const float shift = dopplerShift(*channel, listener);
        if (shift != 1.0f)
          for (float* coefficients : {a, b}) fqPitchShift(coefficients, shift);
      }
      if (channel->effectsOn) {
        // The effects run in this fixed order, each on what the one before left, and share the
        // channel's effect state across both halves of the block.
        for (auto effect : {&fqPitchShiftE, &fqAddToneE, &fqAddBreakE, &fqAddNoiseE, &fqLimitE, &fqFilterE}) {
          effect(a, channel->effects);
          effect(b, channel->effects);
        }
        ++channel->effects.counter;
      }
      for (float* coefficients : {a, b}) fqEqualize(coefficients, channel->envelopeGains);
      // The first half goes through the echo line before the second, which keeps the line in time
      // order.
      for (float* coefficients : {a, b})
        fqDelay(coefficients, gains.echo, gains.echoDelay, channel->echoLines[k], kEchoLine, &channel->echoPositions[k]);
      // The first audio channel feeds the left side and the second the right; a mono channel feeds
      // both from the same coefficients, each with its own gain.
      if (k == 0) {
        fqMix(m.leftA, a, gains.left);
        fqMix(m.leftB, b, gains.left);
      }
      if (k == 1 || channel->channels == 1) {
        fqMix(m.rightA, a, gains.right);
        fqMix(m.rightB, b, gains.right);
      }
    }
    // With halves of 16384 bytes the first is done at offset 16384 and the second at 32768.
    // Setting it to 0 hands it back to the streamer; the jump back to the buffer start follows in
    // the loop step of the next pass.
    if (stream != nullptr && stream->readPosition >= stream->dataStart + stream->halfSize * (stream->playingHalf + 1)) {
      stream->halfStates[stream->playingHalf] = 0;
      stream->playingHalf = 1 - stream->playingHalf;
    }
  }
  for (float* accumulator : {m.leftA, m.leftB, m.rightA, m.rightB}) fqEqualize(accumulator, m.masterGains);
  fqDecBlock(m.leftA, m.leftB, m.leftOutput, m.leftOverlap, m.dataRateClass, FQ_RATE_22050);
  fqDecBlock(m.rightA, m.rightB, m.rightOutput, m.rightOverlap, m.dataRateClass, FQ_RATE_22050);
  // Interleaves left and right into destination, which must hold 512 values.
  fqWriteTBlock(m.leftOutput, m.rightOutput, 2, destination, 512, nullptr, 0);
  ++m.mixCounter;
}

// One pass of the mixer worker: for every buffer the sink has finished, four blocks are mixed into
// the staging area and queued again. The lock is held throughout, so device calls wait and take
// effect between passes, not inside a block.
void internalMixerThread(void*) {
  MixerData& m = mixer();
  std::lock_guard<std::mutex> guard(m.lock);
  if (m.sink == nullptr) return;
  for (int processed = m.sink->Processed(); processed > 0; --processed) {
    // Each block fills 512 values, so the four start at 0, 512, 1024 and 1536.
    for (int block = 0; block < kBlocksPerBuffer; ++block) internalDoMix(m.staging + block * kFramesPerBlock * 2);
    m.sink->Refill(m.staging, kStagingBytes);
  }
  // Asked on every pass, after the refills, even when no buffer had come back.
  m.sink->RestartIfStopped();
}

// One pass of the streamer worker: each waiting or playing stream gets at most one half filled
// from its file. The mixer empties the halves, so the two meet only through halfStates and under
// the lock.
void internalStreamerThread(void*) {
  MixerData& m = mixer();
  std::lock_guard<std::mutex> guard(m.lock);
  seInterfaceFunc* services = m.services;
  if (services == nullptr) return;
  for (int slot = 0; slot < m.createdStreams; ++slot) {
    StreamChannel* stream = m.streams[slot];
    if (stream == nullptr || (stream->state != kWaiting && stream->state != kPlaying)) continue;
    // Both halves still hold unheard sound, so the stream waits for the mixer.
    if (stream->halfStates[stream->fillingHalf] != 0) continue;
    uint8_t* const half = stream->dataStart + stream->halfSize * stream->fillingHalf;
    // Bytes still missing; the write place is always halfSize - need. With 10000 bytes left in the
    // file, the first read fills 0 to 9999, the file wraps, and the second read puts the missing
    // 6384 bytes at 10000. Short files may wrap several times in one half.
    int need = stream->halfSize;
    while (need > 0) {
      if (stream->bytesLeft <= 0) {
        // The rest of the half becomes silence and the stream starts stopping. The half is still
        // marked filled below, so the mixer plays the file's last bytes before it reaches an empty
        // half and ends the stream.
        if (!stream->loopFile) {
          std::memset(half + stream->halfSize - need, 0, static_cast<size_t>(need));
          need = 0;
          stream->state = kStopStream;
          break;
        }
        stream->bytesLeft = stream->dataSize;
        services->FileSeek(stream->file, stream->fileOffset, seInterfaceFunc::SeekStart);
        if (stream->bytesLeft <= 0) {
          // A file without data loops on nothing: silence.
          std::memset(half + stream->halfSize - need, 0, static_cast<size_t>(need));
          need = 0;
          break;
        }
      }
      const int count = std::min(need, stream->bytesLeft);
      uint8_t* const at = half + stream->halfSize - need;
      const unsigned long read = services->FileRead(stream->file, at, static_cast<unsigned>(count));
      // What the file did not give is silence.
      if (read < static_cast<unsigned long>(count)) std::memset(at + read, 0, static_cast<size_t>(count) - read);
      // Counts what was asked for, not what was read. A truncated file thus still moves forward,
      // where counting the bytes read could keep this loop running forever.
      need -= count;
      stream->bytesLeft -= count;
    }
    stream->halfStates[stream->fillingHalf] = 1;
    stream->fillingHalf = 1 - stream->fillingHalf;
    // The first filled half releases the mixer. A stream that already ran out in this pass has
    // left the waiting state and is not turned back to playing.
    if (stream->state == kWaiting) stream->state = kPlaying;
  }
}

// Called under the lock before the workers exist, so the codec is set up before the first pass
// uses it.
void internalMixerInit() {
  MixerData& m = mixer();
  fqInitDequant();
  fqSize(m.coefficientCount);
  fqDecBlock(nullptr, nullptr, m.leftOutput, m.leftOverlap, 0, 0);
  fqDecBlock(nullptr, nullptr, m.rightOutput, m.rightOverlap, 0, 0);
}

// ---- the device -----------------------------------------------------------------------------

bool isProvider(const char* name) {
  // The comparison ignores case; a null name matches nothing.
  return name != nullptr && (lstrcmpi(name, "nmaudio") == 0 || lstrcmpi(name, "nmx streamer") == 0);
}

// The engine's interface to the mixer. Its methods mostly change channel records under the mixer
// lock, and the workers act on them at their next pass. A channel handle is an index into the
// channel table, and -1 is the usual answer to a bad one.
class NMAudioDevice final : public seDevice {
 public:
  NMAudioDevice() {
    MixerData& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    // Later devices share the channels, but their listener settings are not heard while the first
    // one lives.
    if (m.device == nullptr) m.device = this;
  }

  Listener listener;

  // Ends the object's life; the destructor is protected, so this is the way to destroy it.
  void Release() override { delete this; }
  long Open(long, const char*, long, long, long, long, long) override {
    MixerData& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    std::fill(std::begin(m.masterGains), std::end(m.masterGains), 1.0f);
    return 0;
  }
  long Close() override { return 0; }
  long SetMode() override { return 1; }
  long DeviceMode(seModeInfo* mode) override {
    if (mode != nullptr) {
      mode->deviceKind = 4;
      mode->driver = reinterpret_cast<void*>(static_cast<intptr_t>(m_words[0]));
    }
    return 1;
  }
  void Update(float) override {}
  // Has to come before any stream is created or given data, because stream buffers and files are
  // obtained through the services.
  void FuncSetup(seInterfaceFunc* services) override {
    MixerData& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    m.services = services;
  }
  // Registers the callback under its user value and starts a thread that ticks at the given
  // frequency. The caller gets the timer and hands it back to TimerRemove.
  TKThread* TimerAddFreq(TimerCallback callback, unsigned long frequency, unsigned long user) override {
    NMACallback& table = callbacks();
    long id;
    {
      // Scoped so that the lock is free again before the timer runs: its ticks take it, and so
      // does clearTimer if the start fails.
      std::lock_guard<std::mutex> guard(table.lock);
      // A fresh id per timer lets a newer timer take over the entry of the same user value:
      // removing the older one later finds no matching id and leaves the entry alone.
      id = table.nextId++;
      TimerEntry* chosen = nullptr;
      for (TimerEntry& entry : table.entries)
        if (entry.user == static_cast<long>(user)) {
          chosen = &entry;
          break;
        }
      if (chosen == nullptr)
        for (TimerEntry& entry : table.entries)
          if (entry.user == -1) {
            chosen = &entry;
            break;
          }
      if (chosen != nullptr) *chosen = {callback, id, static_cast<long>(user)};
    }
    // Whole milliseconds, rounded down: 60 per second gives 16. A frequency of 0 counts as 1,
    // which avoids a division by zero.
    const uint32_t period = 1000u / static_cast<uint32_t>(std::max(frequency, 1UL));
    auto* timer = new DeviceTimer(period, static_cast<uint32_t>(user), id);
    if (timer->Run() != TK_STATUS_OK) {
      clearTimer(id);
      delete timer;
      return nullptr;
    }
    return timer;
  }
  TKThread* TimerAddPeriod(TimerCallback, float, unsigned long) override { return nullptr; }
  long TimerStart(long) override { return 1; }
  long TimerStop(long) override { return 1; }
  // Stops the thread, waits for it and deletes it, so the pointer is dead afterwards. The wait
  // happens without the table lock, since a last tick may need it. Called from the timer's own
  // callback it would wait for itself.
  long TimerRemove(TKThread* timer) override {
    if (timer == nullptr) return 1;
    timer->CleanTerminate();
    timer->WaitForTermination(TK_TIMEOUT_FOREVER);
    auto* deviceTimer = dynamic_cast<DeviceTimer*>(timer);
    if (deviceTimer != nullptr && deviceTimer->Id() != -1) clearTimer(deviceTimer->Id());
    delete timer;
    return 1;
  }
  long GetSpeakerConfig() override { return 0; }

  bool ProviderQuery(const char* provider) override { return isProvider(provider); }
  bool ProviderSupported(const char* provider) override { return isProvider(provider); }
  // Starts the output for the first user and merely counts later ones. Returns 0 on success, but
  // also for a provider name it does not know; -1 means the output did not start.
  long ProviderCreate(const char* provider, long) override {
    if (!isProvider(provider)) return 0;
    MixerData& m = mixer();
    std::unique_lock<std::mutex> guard(m.lock);
    if (++m.providerUses != 1) return 0;
    m.sink = m.nextSink != nullptr ? m.nextSink : &nmaOpenALSink();
    // The sink's start calls answer null for success, otherwise the name of what failed, which
    // goes into the trace.
    const char* failed = m.sink->StartDevice();
    if (failed == nullptr) {
      internalMixerInit();
      failed = m.sink->InitBuffers();
    }
    if (failed == nullptr) {
      m.streamerThread = std::make_unique<TKFuncThread>(&internalStreamerThread);
      m.mixerThread = std::make_unique<TKFuncThread>(&internalMixerThread);
      // The workers' passes need this lock, so it is let go while they start.
      guard.unlock();
      if (m.streamerThread->Run() != TK_STATUS_OK || m.mixerThread->Run() != TK_STATUS_OK) failed = "a worker thread";
      guard.lock();
    }
    if (failed != nullptr) {
      trace("failed, the output did not start", failed);
      // stopOutput takes the lock itself. It also sets the use count back to 0, so a later
      // ProviderCreate tries again from the start.
      guard.unlock();
      stopOutput();
      return -1;
    }
    return 0;
  }
  void ProviderRelease(long) override {
    MixerData& m = mixer();
    {
      std::lock_guard<std::mutex> guard(m.lock);
      // A release without a matching create is ignored; only the one that brings the count from 1
      // to 0 goes on to stop the output.
      if (m.providerUses <= 0 || --m.providerUses > 0) return;
      ++m.providerUses;  // held until the output is down
    }
    stopOutput();
  }
  long FilterCreate(const char*) override { return -1; }
  long SetEnvironmentType(long, long, long) override { return 0; }
  long ListenerCreate(long, long) override { return 0; }
  void ListenerRelease(long) override {}
  // The listener belongs to the device but is read by the mixer, so its setters take the mixer
  // lock.
  long ListenerSetPosition(long, float x, float y, float z) override {
    std::lock_guard<std::mutex> guard(mixer().lock);
    listener.position = {x, y, z};
    return 0;
  }
  long ListenerSetOrientation(long, float faceX, float faceY, float faceZ, float upX, float upY, float upZ) override {
    std::lock_guard<std::mutex> guard(mixer().lock);
    listener.forward = {faceX, faceY, faceZ};
    listener.up = {upX, upY, upZ};
    return 0;
  }
  long ListenerSetVelocity(long, float x, float y, float z) override {
    std::lock_guard<std::mutex> guard(mixer().lock);
    listener.velocity = {x, y, z};
    return 0;
  }
  void ListenerSetDistanceFactor(long, float) override {}
  void ListenerSetDopplerFactor(long, float) override {}
  void ListenerSetRolloffFactor(long, float) override {}
  long ListenerGetPosition(long, float* x, float* y, float* z) override {
    std::lock_guard<std::mutex> guard(mixer().lock);
    if (x != nullptr) *x = listener.position.x;
    if (y != nullptr) *y = listener.position.y;
    if (z != nullptr) *z = listener.position.z;
    return 0;
  }

  long ChannelAddEOSCallback(long*, long, unsigned long, EOSCallback) override { return -1; }
  // Takes the lowest free slot and stores it in the handle, which stays -1 on failure. A stream
  // also needs a free stream slot and a buffer from the services.
  long ChannelCreate(long* handle, long destination, long) override {
    if (handle == nullptr) return -1;
    *handle = -1;
    MixerData& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    // The scan stops at a hole or at createdChannels, which is then a new slot; it reaches 64 only
    // with every slot taken.
    int slot = 0;
    while (slot < m.createdChannels && m.channels[slot] != nullptr) ++slot;
    if (slot == kMaxChannels) return -1;
    Channel* record = nullptr;
    if (destination == kMemoryDestination) {
      record = new Channel();
    } else if (destination == kStreamDestination) {
      int streamSlot = 0;
      while (streamSlot < m.createdStreams && m.streams[streamSlot] != nullptr) ++streamSlot;
      // Nothing has been entered in the tables yet, so this failure and the next leave them as
      // they were.
      if (streamSlot == kMaxStreams) return -1;
      auto* stream = new StreamChannel();
      void* buffer = m.services != nullptr ? m.services->MemAlloc(static_cast<unsigned>(stream->bufferSize + kBufferSpare))
                                           : nullptr;
      if (buffer == nullptr) {
        delete stream;
        trace("no memory for a stream's buffer");
        return -1;
      }
      std::memset(buffer, 0, static_cast<size_t>(stream->bufferSize + kBufferSpare));
      stream->streamed = true;
      stream->streamSlot = streamSlot;
      stream->Bind(static_cast<uint8_t*>(buffer));
      m.streams[streamSlot] = stream;
      m.createdStreams = std::max(m.createdStreams, streamSlot + 1);
      record = stream;
    }
    m.channels[slot] = record;
    m.createdChannels = std::max(m.createdChannels, slot + 1);
    *handle = slot;
    return 0;
  }
  // Succeeds only for an idle channel. After ChannelStop the caller has to wait until
  // ChannelStatus reports 0. The handle keeps its value, and its slot may go to a later
  // ChannelCreate.
  long ChannelRelease(long* handle, long destination) override {
    MixerData& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    Channel* channel = find(handle);
    if (channel == nullptr || !ours(destination)) return -1;
    if (channel->state != kIdle) return -1;
    // Taken out of the tables under the lock before it is deleted, so no worker can meet a freed
    // record.
    m.channels[*handle] = nullptr;
    if (channel->streamed) {
      auto* stream = static_cast<StreamChannel*>(channel);
      if (stream->streamSlot >= 0) m.streams[stream->streamSlot] = nullptr;
      if (m.services != nullptr) {
        if (stream->file != 0) m.services->FileClose(stream->file);
        m.services->MemFree(stream->dataStart);
      }
    }
    // Channel has no virtual destructor, so the record must be deleted as the type it was created
    // with.
    if (channel->streamed)
      delete static_cast<StreamChannel*>(channel);
    else
      delete channel;
    return 0;
  }
  // Closes a stream's file and makes it idle at once, with no playing out; the buffer is kept for
  // the next file. A memory channel is left as it is.
  long ChannelReset(long* handle, long destination) override {
    MixerData& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    Channel* channel = find(handle);
    if (channel == nullptr) return -1;
    if (destination == kStreamDestination && channel->streamed) {
      auto* stream = static_cast<StreamChannel*>(channel);
      if (stream->file != 0 && m.services != nullptr) m.services->FileClose(stream->file);
      stream->ResetStream();
    }
    return 0;
  }
  // Attaches sound to a channel without starting it: memory data by pointer, stream data as an
  // open file positioned at fileOffset. The format checks come first, so a refused format leaves
  // the old data in place.
  long ChannelSetData(long* handle, long destination, void* data, long size, const char* fileName, int, int channels,
                      long rate, long blockBits, long fileOffset) override {
    MixerData& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    Channel* channel = find(handle);
    if (channel == nullptr) return -1;
    const char* name = fileName != nullptr ? fileName : "(no name)";
    if (!ours(destination)) return -1;
    if (rate != kOutputRate) {
      trace("its sample rate is not 22050 Hz, the only rate the mixer plays", name);
      return -1;
    }
    // At least 8 bits keep BlockBytes from being zero, which later divides and moves the read
    // position. The upper limit keeps a block within what the decoder is told to read, and there
    // are coefficient rows for two audio channels only.
    if (blockBits < 8 || blockBits > FQ_BLOCK_BYTE_LIMIT * 8 || (channels != 1 && channels != 2) || size < 0) {
      trace("blocks the mixer cannot decode", name);
      return -1;
    }
    if (destination == kStreamDestination) {
      if (!channel->streamed || m.services == nullptr) return -1;
      auto* stream = static_cast<StreamChannel*>(channel);
      // The old file is closed before the new one opens; if that open fails, the stream has no
      // file.
      if (stream->file != 0) m.services->FileClose(stream->file);
      stream->file = m.services->FileOpen(fileName);
      if (stream->file == 0) {
        trace("the file does not open", name);
        return -1;
      }
      stream->fileOffset = fileOffset;
      m.services->FileSeek(stream->file, fileOffset, seInterfaceFunc::SeekStart);
      stream->bytesLeft = static_cast<int>(size);
    } else {
      if (data == nullptr) return -1;
      channel->dataStart = static_cast<uint8_t*>(data);
      channel->dataEnd = channel->dataStart + size;
    }
    channel->blockBits = static_cast<short>(blockBits);
    channel->sampleRate = static_cast<int>(rate);
    channel->dataSize = static_cast<int>(size);
    channel->channels = static_cast<short>(channels);
    channel->samplesPerBlock = rate < kOutputRate ? 128 : rate == kOutputRate ? 256 : 512;
    return 0;
  }
  long ChannelSetDistances(long* handle, long, float, float) override { return ignored(handle); }
  long ChannelSetCone(long* handle, long, float, float, float) override { return ignored(handle); }
  // Only the angle between the facing and the direction to the listener is kept for the mixer, as
  // input to the cardioid gains.
  long ChannelSetOrientation(long* handle, long destination, float faceX, float faceY, float faceZ, float, float,
                             float) override {
    std::lock_guard<std::mutex> guard(mixer().lock);
    Channel* channel = find(handle);
    if (channel == nullptr) return -1;
    if (destination != kMemoryDestination) return 0;
    channel->facing = {faceX, faceY, faceZ};
    vector3 toListener = normalised(listener.position - channel->position);
    // A sound exactly at the listener has no direction, so the z axis stands in.
    if (toListener.length() == 0.0f) toListener = {0.0f, 0.0f, 1.0f};
    const vector3 face = normalised(channel->facing);
    // Rounding can push the product of two unit vectors just past 1, where acos gives no number.
    const float cosine = std::clamp(dot(face, toListener), -1.0f, 1.0f);
    channel->facingAngle = face.length() > 0.0f
                               ? static_cast<unsigned>(std::acos(cosine) * 180.0 / std::numbers::pi)
                               : 0u;
    return 0;
  }
  long ChannelSetReverb(long* handle, long, float) override { return ignored(handle); }
  // A count of 1 plays once and 0 repeats without end. A memory channel plays its region count
  // times, while a stream repeats the whole file endlessly for any count but 1. Start and end are
  // in samples, and an end below 1 means the data end.
  long ChannelSetLoop(long* handle, long destination, long count, long start, long end) override {
    std::lock_guard<std::mutex> guard(mixer().lock);
    Channel* channel = find(handle);
    if (channel == nullptr) return -1;
    if (destination == kStreamDestination && channel->streamed) {
      static_cast<StreamChannel*>(channel)->loopFile = count != 1;
      // Stays 0 because this count governs the double buffer, which has to wrap however often the
      // file plays.
      channel->loopCount = 0;
    } else if (destination == kMemoryDestination && channel->dataStart != nullptr) {
      // Rounded down to a whole block: with 128-byte mono blocks, sample 2600 lies in block 10, so
      // the loop starts at byte 1280.
      channel->loopStart = channel->At(std::max(start, 0L));
      channel->loopEnd = end < 1 ? channel->dataEnd : channel->At(end);
      channel->looping = count != 1;
      channel->loopCount = static_cast<int>(count);
      channel->loopsDone = 0;
    }
    return 0;
  }
  long ChannelSetPosition(long* handle, long destination, float x, float y, float z, float distance) override {
    std::lock_guard<std::mutex> guard(mixer().lock);
    Channel* channel = find(handle);
    if (channel == nullptr) return -1;
    if (destination == kMemoryDestination) {
      channel->position = {x, y, z};
      // The distance comes in squared: 2500 is stored as 50. A negative value counts as 0.
      channel->distance = std::sqrt(std::max(distance, 0.0f));
    }
    return 0;
  }
  long ChannelSetVelocity(long* handle, long destination, float x, float y, float z) override {
    std::lock_guard<std::mutex> guard(mixer().lock);
    Channel* channel = find(handle);
    if (channel == nullptr) return -1;
    if (destination == kMemoryDestination) channel->velocity = {x, y, z};
    return 0;
  }
  // Wanting 44100 from a 22050 Hz sound gives 0.5, an octave up; 11025 gives 2. Rates of 0 or less
  // are refused because the rate divides.
  long ChannelSetRate(long* handle, long destination, long rate) override {
    std::lock_guard<std::mutex> guard(mixer().lock);
    Channel* channel = find(handle);
    if (channel == nullptr || rate <= 0) return -1;
    if (destination == kMemoryDestination)
      channel->pitchFactor = static_cast<float>(channel->sampleRate) / static_cast<float>(rate);
    return 0;
  }
  long ChannelSetVolume(long* handle, long destination, float volume) override {
    std::lock_guard<std::mutex> guard(mixer().lock);
    Channel* channel = find(handle);
    if (channel == nullptr) return -1;
    if (ours(destination)) channel->volume = volume;
    return 0;
  }
  // Moves to the start of the block that holds the position. Exactly the data end is allowed and
  // ends the channel at the next pass; anything beyond is refused.
  long ChannelSetSamplePosition(long* handle, long destination, long position) override {
    std::lock_guard<std::mutex> guard(mixer().lock);
    Channel* channel = find(handle);
    if (channel == nullptr) return -1;
    if (destination != kMemoryDestination) return 0;
    if (position < 0 || channel->dataStart == nullptr) return -1;
    if (channel->Offset(position) > channel->DataBytes()) return -1;
    uint8_t* const at = channel->At(position);
    channel->readPosition = at;
    // Otherwise the mixer would pull the position straight back to the loop start; this way the
    // sound plays from there to its end.
    if (channel->looping && at >= channel->loopEnd) channel->looping = false;
    return 0;
  }
  // Needs data set before, or it returns -1. A memory channel is heard from the next mixer pass. A
  // stream ignores the position and waits for the streamer to fill a half.
  long ChannelStart(long* handle, long destination, long position) override {
    std::lock_guard<std::mutex> guard(mixer().lock);
    Channel* channel = find(handle);
    if (channel == nullptr || !ours(destination) || channel->dataStart == nullptr) return -1;
    if (destination == kStreamDestination) {
      channel->readPosition = channel->dataStart;
      channel->state = kWaiting;
    } else {
      channel->readPosition = channel->At(std::max(position, 0L));
      channel->state = kPlaying;
    }
    return 0;
  }
  // 0 for an idle channel or an unknown handle; waiting, paused and stopping channels still report
  // 1.
  long ChannelStatus(long* handle, long destination) override {
    std::lock_guard<std::mutex> guard(mixer().lock);
    Channel* channel = find(handle);
    if (channel == nullptr) return 0;
    return ours(destination) && channel->state == kIdle ? 0 : 1;
  }
  // Only records the request. The mixer ends a memory channel at its next pass and a stream once
  // its filled halves are played, so the channel is not idle on return.
  long ChannelStop(long* handle, long destination) override {
    std::lock_guard<std::mutex> guard(mixer().lock);
    Channel* channel = find(handle);
    if (channel == nullptr) return -1;
    if (destination == kStreamDestination) channel->state = kStopStream;
    if (destination == kMemoryDestination) channel->state = kStopMemory;
    return 0;
  }
  long ChannelGetMSPosition(long* handle, long destination) override {
    std::lock_guard<std::mutex> guard(mixer().lock);
    Channel* channel = find(handle);
    if (channel == nullptr) return -1;
    if (!ours(destination)) return 0;
    // Whole blocks played times the length of a block: 1280 bytes in 128-byte blocks are 10
    // blocks. As bytesPlayed runs on through loops, a looping sound's position can exceed its
    // length.
    return static_cast<long>(FQ_BLOCK_MS * static_cast<float>(channel->bytesPlayed / channel->BlockBytes()));
  }
  long ChannelGetBytePosition(long* handle, long) override { return ignored(handle); }
  long ChannelGetMSLength(long* handle, long destination) override {
    std::lock_guard<std::mutex> guard(mixer().lock);
    Channel* channel = find(handle);
    if (channel == nullptr || !ours(destination)) return -1;
    // One block of each audio channel lasts as long as a single one, so 25600 bytes of stereo in
    // 128-byte blocks are 100 blocks, not 200.
    return static_cast<long>(FQ_BLOCK_MS * static_cast<float>(channel->dataSize / channel->FrameBytes()));
  }
  long ChannelPause(long* handle, long destination) override {
    std::lock_guard<std::mutex> guard(mixer().lock);
    Channel* channel = find(handle);
    if (channel == nullptr) return -1;
    // Leaves idle channels alone, since pausing one would keep it from being released.
    if (ours(destination) && channel->state > 2) channel->state = kPaused;
    return 0;
  }
  long ChannelResume(long* handle, long destination) override {
    std::lock_guard<std::mutex> guard(mixer().lock);
    Channel* channel = find(handle);
    if (channel == nullptr) return -1;
    // A stream paused while still waiting also resumes as playing; the mixer passes over it until
    // a half is filled.
    if (ours(destination) && channel->state == kPaused) channel->state = kPlaying;
    return 0;
  }
  long ChannelSetObstruction(long* handle, long, float) override { return ignored(handle); }
  float ChannelGetObstruction(long* handle, long) override { return ignored(handle) == -1 ? -1.0f : 0.0f; }
  long ChannelSetOcclusion(long* handle, long, float) override { return ignored(handle); }
  float ChannelGetOcclusion(long* handle, long) override { return ignored(handle) == -1 ? -1.0f : 0.0f; }
  long ChannelSetPan(long* handle, long, float) override { return ignored(handle); }
  long ChannelSetUserData(long*, long, long, long) override { return 0; }
  long ChannelGetUserData(long*, long, long, long*) override { return 0; }
  // Keeps the pointer, not a copy. A null pointer removes the envelope and returns the channel to
  // plain volume.
  long ChannelSetEnvelope(long* handle, long destination, const SoundParams::EnvelopePoint* points,
                          long count) override {
    std::lock_guard<std::mutex> guard(mixer().lock);
    Channel* channel = find(handle);
    if (channel == nullptr) return -1;
    if (destination == kMemoryDestination) {
      channel->envelope = points;
      channel->envelopePoints = points != nullptr ? static_cast<int>(std::max(count, 0L)) : 0;
    }
    return 0;
  }
  // Translates the parameters into the codec's units and restarts the effect counter. Effects then
  // stay on until the channel is reset.
  long ChannelSetEffects(long* handle, long destination, const SoundParams::EffectContainer& effects) override {
    std::lock_guard<std::mutex> guard(mixer().lock);
    Channel* channel = find(handle);
    if (channel == nullptr) return -1;
    if (!ours(destination)) return 0;
    // Frequencies become coefficient indexes, rounded down; negative ones become 0 rather than
    // huge unsigned values.
    auto bin = [](int32_t frequency) {
      return frequency < 0 ? 0u : static_cast<uint32_t>(static_cast<float>(frequency) / FQ_HZ_PER_BIN);
    };
    auto count = [](int32_t value) { return static_cast<uint32_t>(std::max(value, 0)); };
    fqEffectState& state = channel->effects;
    channel->effectsOn = true;
    state.counter = 0;
    state.lowBin = bin(effects.filterMinFreq);
    state.highBin = bin(effects.filterMaxFreq);
    state.toneLowBin = bin(effects.toneMinFreq);
    state.toneHighBin = bin(effects.toneMaxFreq);
    state.toneDuration = count(effects.toneDuration);
    state.toneMute = count(effects.toneMute);
    state.toneCount = count(effects.toneCount);
    state.breakMaxRate = count(effects.breakMaxRate);
    state.breakMaxDuration = count(effects.breakMaxDur);
    state.noiseMaxRate = count(effects.noiseMaxRate);
    state.noiseMaxDuration = count(effects.noiseMaxDur);
    state.scaleLevel = effects.scaleLevel;
    state.noiseLevel = effects.noiseLevel;
    state.toneLevel = effects.toneLevel;
    state.limiterLevel = effects.limiterLevel;
    state.pitchShift = effects.pitchShift;
    state.spare = 0;
    return 0;
  }
  // The two frequencies become equalizer bands, between which nmaCardioidGains blends from the low
  // gain to the high one.
  long ChannelSetCardiod(long* handle, long destination, float scale, long lowFrequency, long highFrequency) override {
    std::lock_guard<std::mutex> guard(mixer().lock);
    Channel* channel = find(handle);
    if (channel == nullptr) return -1;
    if (!ours(destination)) return 0;
    channel->cardioidOn = true;
    channel->cardioidScale = scale;
    channel->cardioidLow = fqFreqToEQBand(static_cast<float>(lowFrequency));
    channel->cardioidHigh = fqFreqToEQBand(static_cast<float>(highFrequency));
    return 0;
  }
  long ChannelSetDopplerFactor(long* handle, long destination, float factor) override {
    std::lock_guard<std::mutex> guard(mixer().lock);
    Channel* channel = find(handle);
    // Written as a negated range test so that a NaN is refused too.
    if (channel == nullptr || !(factor >= 0.0f && factor <= 2.0f)) return -1;
    if (destination == kMemoryDestination) channel->dopplerFactor = factor;
    return 0;
  }

  long ResamplePCM(void* destination, long destinationRate, const void* source, long sourceRate) override;
  long ResampledPCMSize(long destinationRate, long sourceRate, const void* source) override;
  long PlayRawWAVE(const char*, int, int) override { return 0; }
  long StopRawWAVE(long) override { return 0; }
  long GetPreference(long, void*) override { return -1; }
  long SetPreference(long, long) override { return -1; }

 protected:
  ~NMAudioDevice() override {
    MixerData& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    // No other device takes the place by itself; until a new one is constructed the mixer uses a
    // default listener.
    if (m.device == this) m.device = nullptr;
  }

 private:
  int32_t m_words[4] = {0, 0, 0, 0};

  static bool ours(long destination) { return destination == kMemoryDestination || destination == kStreamDestination; }
  // The channel of a handle; null for -1, a handle never given out or a released one.
  static Channel* find(const long* handle) {
    // Reads the shared table, so the caller must hold the mixer lock, and for as long as it uses
    // the returned channel.
    if (handle == nullptr || *handle < 0 || *handle >= mixer().createdChannels) return nullptr;
    return mixer().channels[*handle];
  }
  // Answer of the settings this device does not act on: 0 for a live handle, -1 otherwise. It
  // takes the lock itself, so the caller must not hold it.
  static long ignored(const long* handle) {
    std::lock_guard<std::mutex> guard(mixer().lock);
    return find(handle) != nullptr ? 0 : -1;
  }
  static void clearTimer(long id) {
    NMACallback& table = callbacks();
    std::lock_guard<std::mutex> guard(table.lock);
    for (TimerEntry& entry : table.entries)
      if (entry.id == id) entry = TimerEntry();
  }
  // Joins the workers (without the lock: their passes take it) and closes the sink.
  static void stopOutput() {
    MixerData& m = mixer();
    std::unique_ptr<TKFuncThread> streamer, mixerThread;
    {
      // Moving the threads out under the lock leaves them with a single owner, even if two callers
      // stop the output at once.
      std::lock_guard<std::mutex> guard(m.lock);
      streamer = std::move(m.streamerThread);
      mixerThread = std::move(m.mixerThread);
    }
    streamer.reset();
    mixerThread.reset();
    std::lock_guard<std::mutex> guard(m.lock);
    // Stopped only after the mixer worker has gone, so no pass can still be feeding the sink.
    if (m.sink != nullptr) m.sink->Stop();
    m.sink = nullptr;
    m.providerUses = 0;
    // Without a mixer no play ends by itself: every channel falls idle, so that the engine's
    // releases after its last provider release free them.
    for (int slot = 0; slot < m.createdChannels; ++slot)
      if (Channel* channel = m.channels[slot]) endChannel(*channel);
  }
};

// Returns a copy; the caller holds the mixer lock.
Listener currentListener() {
  const NMAudioDevice* device = mixer().device;
  return device != nullptr ? device->listener : Listener();
}

// ---- WAVE images ------------------------------------------------------------------------------

uint32_t readU32(const uint8_t* at) {
  // Copied bytewise because the image need not be aligned; the bytes are taken in the machine's
  // own order.
  uint32_t value;
  std::memcpy(&value, at, 4);
  return value;
}

// Sizes worked out once for both resampling calls. headerBytes is everything in the image but the
// sample data, including chunks behind it.
struct WaveSizes {
  uint32_t dataSize = 0, newDataSize = 0, headerBytes = 0;
  long ratio = 0;
};

// Expects the plain layout with the data size at byte 40 and samples from 44. A RIFF size of 1036
// and 1000 data bytes at ratio 2 give 44 header bytes and 500 new data bytes.
bool waveSizes(const void* source, long destinationRate, long sourceRate, WaveSizes& sizes) {
  if (source == nullptr || destinationRate <= 0 || sourceRate <= 0) return false;
  const auto* image = static_cast<const uint8_t*>(source);
  if (std::memcmp(image + 8, "WAVE", 4) != 0) return false;
  // Whole-number ratio: 44100 to 22050 gives 2. A higher destination rate gives 0 and is refused,
  // so sounds are only thinned out, never stretched.
  sizes.ratio = sourceRate / destinationRate;
  if (sizes.ratio < 1) return false;
  sizes.dataSize = readU32(image + 40);
  const uint32_t riffSize = readU32(image + 4);
  // Keeps the subtraction for headerBytes from wrapping below zero.
  if (riffSize + 8u < sizes.dataSize) return false;
  sizes.newDataSize = sizes.dataSize / static_cast<uint32_t>(sizes.ratio);
  // Samples take two bytes, so an odd size is rounded up.
  if (sizes.newDataSize % 2 != 0) ++sizes.newDataSize;
  sizes.headerBytes = riffSize + 8u - sizes.dataSize;
  return true;
}

// The bytes ResamplePCM will write for the same arguments; the caller allocates that many first.
long NMAudioDevice::ResampledPCMSize(long destinationRate, long sourceRate, const void* source) {
  WaveSizes sizes;
  if (!waveSizes(source, destinationRate, sourceRate, sizes)) return -1;
  return static_cast<long>(sizes.newDataSize + sizes.headerBytes);
}

// Thins 16-bit samples by taking every ratio-th one, without filtering. The destination must be as
// large as ResampledPCMSize reports and must not overlap the source.
long NMAudioDevice::ResamplePCM(void* destination, long destinationRate, const void* source, long sourceRate) {
  WaveSizes sizes;
  if (destination == nullptr || !waveSizes(source, destinationRate, sourceRate, sizes)) return -1;
  const auto* in = static_cast<const uint8_t*>(source);
  auto* out = static_cast<uint8_t*>(destination);
  std::memcpy(out, in, 40);
  const uint32_t riffSize = sizes.newDataSize + sizes.headerBytes - 8u;
  std::memcpy(out + 4, &riffSize, 4);
  std::memcpy(out + 40, &sizes.newDataSize, 4);
  const uint32_t sourceSamples = sizes.dataSize / 2;
  for (uint32_t i = 0; i < sizes.newDataSize / 2; ++i) {
    // The rounding up can ask for one sample too many: 5 data bytes at ratio 1 become 6, three
    // samples from a source of two, and the third repeats the last.
    const uint32_t from = std::min(i * static_cast<uint32_t>(sizes.ratio), sourceSamples > 0 ? sourceSamples - 1 : 0);
    std::memcpy(out + 44 + 2 * i, in + 44 + 2 * from, 2);
  }
  // Chunks behind the sample data move up to follow the shortened data.
  if (sizes.headerBytes > 44)
    std::memcpy(out + 44 + sizes.newDataSize, in + 44 + sizes.dataSize, sizes.headerBytes - 44);
  return 0;
}

}  // namespace

float nmaCardioidTable(int i) { return mixer().cardioid[std::clamp(i, 0, 180)]; }

// Facing the listener at scale 1, low bands get 0.23 and high bands 2; facing away swaps them, and
// 90 degrees gives 1 for both. Scale 0 switches the effect off. gains must hold nine values.
void nmaCardioidGains(unsigned facingAngle, float scale, int lowBand, int highBand, float* gains) {
  const unsigned alpha = std::min(facingAngle, 180u);
  const float low = 1.0f + (nmaCardioidTable(static_cast<int>(alpha)) - 1.0f) * scale;
  const float high = 1.0f + (nmaCardioidTable(static_cast<int>(180 - alpha)) - 1.0f) * scale;
  // Between the two bands the gain runs in a straight line: with bands 2 and 6, band 4 gets 0.23 +
  // 1.77 * 2 / 4 = 1.115. If highBand is not above lowBand the middle case cannot occur, so
  // nothing is divided by zero.
  for (int b = 0; b < kEqBands; ++b) {
    if (b < lowBand)
      gains[b] = low;
    else if (b < highBand)
      gains[b] = low + (high - low) * static_cast<float>(b - lowBand) / static_cast<float>(highBand - lowBand);
    else
      gains[b] = high;
  }
}

// The caller owns the device and ends it with Release.
seDevice* CreateNMADevice() { return new NMAudioDevice(); }

void nmaRegisterDevice() { seSetDeviceLibrary("seNMAudio.dll", &CreateNMADevice); }

// Takes effect when the output next starts; a running one keeps its sink. Null brings back the
// OpenAL sink. The sink is not owned here and must outlive its use.
void nmaSetSink(NMAudioSink* sink) {
  std::lock_guard<std::mutex> guard(mixer().lock);
  mixer().nextSink = sink;
}

// Runs one pass on the calling thread, taking the lock just as the worker does.
void nmaMixerPass() { internalMixerThread(nullptr); }
void nmaStreamerPass() { internalStreamerThread(nullptr); }
// Blocks mixed so far, four for each sink buffer.
uint32_t nmaMixCount() {
  std::lock_guard<std::mutex> guard(mixer().lock);
  return mixer().mixCounter;
}
