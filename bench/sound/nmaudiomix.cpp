// One pass of the streamed-audio mixer (four blocks of 256 stereo frames) over 48 memory and 8
// streamed channels of coded sound, against openal-soft rendering the same 56 sounds as 16-bit
// PCM sources through its loopback device (the library's mixer against ours). The counter
// "realtime" is seconds of sound made per second: above 1, a block fits its 11.6 ms budget.

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sound/nmaudio_fixture.h"

namespace {

// Sets up 56 looping sounds, times the making of 1,024 stereo frames per iteration, and then takes
// everything down. The engine side calls its streamer and mixer passes directly, with a sink that
// captures the output in memory; the OpenAL side asks its loopback device for the same number of
// frames. Both use the one recipe, so they work on the same sound, and both report through
// realtime().
constexpr int kMemory = 48;
constexpr int kStreams = 8;
constexpr int kFramesPerPass = 1024;
// About 46.4 ms of sound.
constexpr double kSecondsPerPass = kFramesPerPass / 22050.0;
const char* const kRecipe = "sine dur=2 freq=330 to=660 level=0.3\nnoise dur=2 at=0 level=0.05 seed=5\n";

void realtime(benchmark::State& state) {
  // This kind of counter multiplies the value by the iterations and divides by the elapsed time,
  // so a pass that takes 1 ms reads as about 46.
  state.counters["realtime"] = benchmark::Counter(kSecondsPerPass, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_NMAudioMixerPass(benchmark::State& state) {
  soundtest::CapturingSink sink;
  soundtest::MemoryHost host;
  // The sink is set before the device is created, and it is a local object, so it is unset at the
  // end before it goes out of scope.
  nmaSetSink(&sink);
  seDevice* device = CreateNMADevice();
  device->FuncSetup(&host);
  device->ProviderCreate("nmaudio", 4);
  device->ProviderCreate("nmx streamer", 5);
  device->ListenerSetOrientation(0, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
  const soundtest::CodedSound sound = soundtest::codedSound(kRecipe);
  host.files["stream.nmx"] = sound.file;
  // One copy serves all memory channels and must outlive them, because they are given a pointer
  // into it. Streamed channels get a null pointer instead, with the file name and the offset of
  // the blocks in that file.
  std::string blocks = sound.blocks;
  SoundParams::EnvelopePoint points[4];
  const float distances[4] = {0.0f, 100.0f, 1000.0f, 10000.0f};
  for (int i = 0; i < 4; ++i) points[i].distance = distances[i];
  std::vector<std::pair<long, long>> channels;
  for (int i = 0; i < kMemory + kStreams; ++i) {
    // The first 48 channels go to destination 4 and the last 8 to destination 5.
    const long destination = i < kMemory ? 4 : 5;
    long channel = -1;
    device->ChannelCreate(&channel, destination, 0);
    if (destination == 4) {
      device->ChannelSetData(&channel, 4, blocks.data(), static_cast<long>(blocks.size()), "memory.nmx", 16, 1, 22050,
                             1024, 0);
      // i % 7 - 3 runs from -3 to 3, which spreads the sounds from -300 to 300 across the
      // listener.
      device->ChannelSetPosition(&channel, 4, 100.0f * static_cast<float>(i % 7 - 3), 0.0f, 500.0f, 500.0f * 500.0f);
      device->ChannelSetEnvelope(&channel, 4, points, 4);
    } else {
      device->ChannelSetData(&channel, 5, nullptr, static_cast<long>(blocks.size()), "stream.nmx", 16, 1, 22050, 1024,
                             sound.offset);
    }
    device->ChannelSetLoop(&channel, destination, 0, 0, -1);
    // Sixteen different starting points, from 0 to 3840, keep the channels from all moving through
    // the sound in step; channel 17 starts at 256.
    device->ChannelStart(&channel, destination, static_cast<long>(i % 16) * 256);
    channels.push_back({channel, destination});
  }
  for (auto _ : state) {
    // The streamer goes first, so that streamed data is supplied before the mixer asks for it.
    nmaStreamerPass();
    sink.allowed = 1;
    nmaMixerPass();
    // Emptied on each pass, or the captured sound would grow with the number of iterations.
    sink.captured.clear();
  }
  realtime(state);
  for (auto& [channel, destination] : channels) {
    device->ChannelStop(&channel, destination);
    // A stopped channel may need further mixer passes before its status becomes 0, and it is reset
    // and released after that. The limit of 80 keeps teardown finite if the status does not
    // change.
    for (int i = 0; i < 80 && device->ChannelStatus(&channel, destination) != 0; ++i) {
      sink.allowed = 1;
      nmaMixerPass();
    }
    device->ChannelReset(&channel, destination);
    device->ChannelRelease(&channel, destination);
  }
  device->ProviderRelease(0);
  device->ProviderRelease(0);
  device->Release();
  nmaSetSink(nullptr);
}
BENCHMARK(BM_NMAudioMixerPass)->Unit(benchmark::kMicrosecond);

void BM_OpenALSoftLoopbackMix(benchmark::State& state) {
  // A loopback device renders when asked and into memory, so no sound card sets the pace.
  ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
  if (device == nullptr) {
    state.SkipWithError("openal-soft has no loopback device");
    return;
  }
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                               ALC_FREQUENCY,            22050,           0};
  ALCcontext* context = alcCreateContext(device, attributes);
  alcMakeContextCurrent(context);
  // The same sound, decoded to 16-bit PCM.
  SndSound sound;
  std::string error;
  sndFromRecipe(kRecipe, sound, error);
  std::vector<int16_t> pcm;
  // Clamped first, because converting a float outside the range of int16_t is undefined; 40000
  // becomes 32767.
  for (float sample : sound.samples[0]) pcm.push_back(static_cast<int16_t>(std::clamp(sample, -32768.0f, 32767.0f)));
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  // The size is in bytes, two per sample.
  alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * 2), 22050);
  std::vector<ALuint> sources(kMemory + kStreams);
  alGenSources(static_cast<ALsizei>(sources.size()), sources.data());
  for (size_t i = 0; i < sources.size(); ++i) {
    alSourcei(sources[i], AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(sources[i], AL_LOOPING, AL_TRUE);
    // OpenAL's default listener faces negative z, hence -500 here against 500 above. The remainder
    // is cast to int before 3 is taken away, since an unsigned 0 - 3 would wrap to a huge number.
    alSource3f(sources[i], AL_POSITION, 100.0f * static_cast<float>(static_cast<int>(i % 7) - 3), 0.0f, -500.0f);
    alSourcePlay(sources[i]);
  }
  std::vector<int16_t> out(kFramesPerPass * 2);
  for (auto _ : state) {
    alcRenderSamplesSOFT(device, out.data(), kFramesPerPass);
    benchmark::DoNotOptimize(out.data());
  }
  realtime(state);
  // Sources go before the buffer, because OpenAL refuses to delete a buffer that a source still
  // uses. The context is then released and destroyed before its device is closed.
  alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
  alDeleteBuffers(1, &buffer);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  alcCloseDevice(device);
}
BENCHMARK(BM_OpenALSoftLoopbackMix)->Unit(benchmark::kMicrosecond);

}  // namespace
