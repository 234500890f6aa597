// The mixer's output through OpenAL: the default device, one source and four queued buffers of
// 16-bit stereo at 22050 Hz.
#include <array>

#include "platform/openal/openal.h"
#include "sound/nmaudio/nmaudio.h"

namespace {

constexpr int kBuffers = 4;
// At 4 bytes a stereo frame, a buffer holds 1024 frames, about 46 ms at kRate; the four together
// queue about 186 ms.
constexpr int kBufferBytes = 4096;
constexpr int kRate = 22050;

class OpenALSink final : public NMAudioSink {
 public:
  // Returns null on success, else the name of the call that failed. What was opened before the
  // failure stays in the members for Stop to release.
  const char* StartDevice() override {
    m_device = openal::alcOpenDevice(nullptr);
    if (m_device == nullptr) return "alcOpenDevice";
    m_context = openal::alcCreateContext(m_device, nullptr);
    if (m_context == nullptr) return "alcCreateContext";
    if (openal::alcMakeContextCurrent(m_context) == ALC_FALSE) return "alcMakeContextCurrent";
    if (openal::alcGetError(m_device) != ALC_NO_ERROR) return "alcMakeContextCurrent";
    openal::alcProcessContext(m_context);
    if (openal::alcGetError(m_device) != ALC_NO_ERROR) return "alcProcessContext";
    return nullptr;
  }

  const char* InitBuffers() override {
    // Reading the error also clears it, so the check after alGenSources cannot pick up an older
    // one.
    openal::alGetError();
    openal::alGenSources(1, &m_source);
    if (openal::alGetError() != AL_NO_ERROR) return "alGenSources";
    m_hasSource = true;
    // A looping source never reports its buffers as processed, and Refill lives on processed
    // buffers.
    openal::alSourcei(m_source, AL_LOOPING, AL_FALSE);
    if (openal::alGetError() != AL_NO_ERROR) return "alSourcei";
    openal::alGenBuffers(kBuffers, m_buffers.data());
    if (openal::alGetError() != AL_NO_ERROR) return "alGenBuffers";
    m_hasBuffers = true;
    // The queue starts full of silence, so the source has something to play at once and hands the
    // buffers back through Processed one by one.
    const std::array<int16_t, kBufferBytes / 2> silence{};
    for (ALuint buffer : m_buffers) {
      openal::alBufferData(buffer, AL_FORMAT_STEREO16, silence.data(), kBufferBytes, kRate);
      if (openal::alGetError() != AL_NO_ERROR) return "alBufferData";
      openal::alSourceQueueBuffers(m_source, 1, &buffer);
      if (openal::alGetError() != AL_NO_ERROR) return "alSourceQueueBuffers";
    }
    openal::alSourcePlay(m_source);
    if (openal::alGetError() != AL_NO_ERROR) return "alSourcePlay";
    return nullptr;
  }

  int Processed() override {
    ALint processed = 0;
    openal::alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    return processed;
  }

  // Takes the oldest played buffer off the queue, fills it and queues it again at the end. Needs
  // Processed() above 0 for each call. alBufferData copies the data, so frames may be reused on
  // return.
  void Refill(const int16_t* frames, int bytes) override {
    ALuint buffer = 0;
    openal::alSourceUnqueueBuffers(m_source, 1, &buffer);
    openal::alBufferData(buffer, AL_FORMAT_STEREO16, frames, bytes, kRate);
    openal::alSourceQueueBuffers(m_source, 1, &buffer);
  }

  void RestartIfStopped() override {
    ALint state = 0;
    openal::alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    // A source that ran through its queue stops, and queueing more does not start it again.
    // Playing restarts at the head of the queue, so refill first or old buffers sound again.
    if (state == AL_STOPPED) openal::alSourcePlay(m_source);
  }

  // Works after a partial start too, since each step checks what was made; the cleared members
  // make a second call do nothing.
  void Stop() override {
    if (m_hasSource) {
      openal::alSourceStop(m_source);
      // Buffers still queued cannot be deleted.
      openal::alSourcei(m_source, AL_BUFFER, 0);
    }
    if (m_hasBuffers) openal::alDeleteBuffers(kBuffers, m_buffers.data());
    if (m_hasSource) openal::alDeleteSources(1, &m_source);
    m_hasSource = m_hasBuffers = false;
    if (m_context != nullptr) {
      // A context must not be current when it is destroyed.
      openal::alcMakeContextCurrent(nullptr);
      openal::alcDestroyContext(m_context);
    }
    if (m_device != nullptr) openal::alcCloseDevice(m_device);
    m_context = nullptr;
    m_device = nullptr;
  }

 private:
  ALCdevice* m_device = nullptr;
  ALCcontext* m_context = nullptr;
  ALuint m_source = 0;
  std::array<ALuint, kBuffers> m_buffers{};
  bool m_hasSource = false;
  bool m_hasBuffers = false;
};

}  // namespace

NMAudioSink& nmaOpenALSink() {
  static OpenALSink sink;
  return sink;
}
