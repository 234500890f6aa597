// 56 plays started through the engine and ended by timer ticks on the recording device (each
// pass: 56 ChannelPlay calls, a tick that finds them busy, a tick after the device finished that
// releases them, and the engine's Update), against a plain loop over 56 structs doing the same
// state checks without locks, devices or patches.

#include <benchmark/benchmark.h>

#include <vector>

#include "sound/seinterface.h"
#include "sound/recording_device.h"
#include "sound/recording_engine.h"
#include "sound/scripted_host.h"

namespace {

constexpr long kChannels = 56;

void BM_EnginePlayAndUpdate(benchmark::State& state) {
  soundtest::ScriptedHost host;
  seDestModeInfo mode;
  seInterface* engine = soundtest::StartRecordingEngine(host, mode, 4, kChannels);
  soundtest::RecordingDevice& device = *soundtest::RecordingDevice::Last();
  PatchID patch;
  engine->LoadPatchID(patch, "bench");
  patch->m_destination = 4;
  patch->m_priority = -1;
  long rate = 0;
  short bits = 0;
  long channels = 0;
  long codec = 0;
  patch->AddSample("bench_0", 0, 5, 0, rate, bits, channels, codec);
  seInterface::Destination& destination = *engine->GetDestination(4);
  for (auto _ : state) {
    for (long i = 0; i < kChannels; ++i) benchmark::DoNotOptimize(engine->ChannelPlay(patch, 1.0f, 0.0f, 0, 0, 0, -1,
                                                                                       nullptr, -1, 0.0f, false));
    device.Tick();
    for (auto& channel : destination.channelList) device.Finish(channel->DeviceChannel());
    device.Tick();
    engine->Update(0.016f);
  }
  state.SetItemsProcessed(state.iterations() * kChannels);
  patch = PatchID::ID_Invalid;
  soundtest::StopRecordingEngine();
}
BENCHMARK(BM_EnginePlayAndUpdate);

struct PlainChannel {
  long state = 0;
  long handle = -1;
  float volume = 1.0f;
  float fadeRate = 0.0f;
  long status = 0;
};

void BM_PlainStateLoop(benchmark::State& state) {
  std::vector<PlainChannel> table(kChannels);
  long serial = 1;
  for (auto _ : state) {
    for (long i = 0; i < kChannels; ++i) {
      for (PlainChannel& channel : table) {
        if (channel.state != 0) continue;
        channel.state = 1;
        channel.handle = serial++ * 4096 + i * 32 + 4;
        channel.status = 1;
        break;
      }
    }
    for (int tick = 0; tick < 2; ++tick) {
      for (PlainChannel& channel : table) {
        if (channel.state != 1) continue;
        if (channel.status != 0) {
          if (channel.fadeRate != 0.0f) channel.volume += channel.fadeRate / 10.0f;
          continue;
        }
        channel.state = 0;
        channel.handle = -1;
      }
      if (tick == 0)
        for (PlainChannel& channel : table) channel.status = 0;
    }
    benchmark::DoNotOptimize(table.data());
  }
  state.SetItemsProcessed(state.iterations() * kChannels);
}
BENCHMARK(BM_PlainStateLoop);

}  // namespace
