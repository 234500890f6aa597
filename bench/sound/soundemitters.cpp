// The emitter list's frame: 1,000 emitters of which the 24 nearest get channels, through
// UpdateCamera on the running engine (the listener circling, so the nearest set changes), against
// the same distances ordered by a partial sort and by a full std::sort of the whole vector.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sound/recording_engine.h"
#include "sound/scripted_host.h"
#include "sound/seinterface.h"
#include "sound/soundentity.h"

namespace {

// Moves a listener around a circle and, at each step, finds the nearest 24 of 1,000 fixed
// emitters. The engine variant does this through a SoundEntityList with a recording engine behind
// it; the plain variants recompute distances and sort pointers. All of them share EmitterPosition
// and Listener, so a given frame number means the same geometry in each.
constexpr int kEmitters = 1000;
constexpr unsigned long kAudible = 24;

// x and z lie in -200 to 199 and y in 0 to 49; emitter 1 is at (-163, 11, -147). The pattern
// repeats after 400, so emitter 400 shares the place of emitter 0 and equal distances do occur.
vector3 EmitterPosition(int i) {
  return {static_cast<float>((i * 37) % 400) - 200.0f, static_cast<float>((i * 11) % 50), static_cast<float>((i * 53) % 400) - 200.0f};
}

// A step of 0.01 radians on a radius of 150 moves the listener about 1.5 units, and a full circle
// takes about 628 frames.
vector3 Listener(int frame) {
  const float angle = static_cast<float>(frame) * 0.01f;
  return {150.0f * std::cos(angle), 0.0f, 150.0f * std::sin(angle)};
}

void BM_EmitterUpdateCamera(benchmark::State& state) {
  soundtest::ScriptedHost host;
  seDestModeInfo mode;
  seInterface* engine = soundtest::StartRecordingEngine(host, mode, 4, 48);
  {
    // The inner scope destroys the list and the patch reference before the engine is stopped.
    PatchID hum;
    engine->LoadPatchID(hum, "hum");
    hum->m_destination = 4;
    // This is 1,000 units squared. Emitters are at most about 436 units from the listener, so the
    // limit excludes none of them.
    hum->m_maxDistanceSq = 1.0e6f;
    hum->m_maxPolyphony = 48;
    long rate = 0;
    short bits = 0;
    long channels = 0;
    long codec = 0;
    hum->AddSample("hum_0", 0, 5, 0, rate, bits, channels, codec);
    SoundEntityList list;
    for (int i = 0; i < kEmitters; ++i) list.AddEntity(hum, EmitterPosition(i));
    int frame = 0;
    for (auto _ : state) list.UpdateCamera(Listener(frame++), kAudible, 1.0f);
    state.SetItemsProcessed(state.iterations() * kEmitters);
  }
  soundtest::StopRecordingEngine();
}
BENCHMARK(BM_EmitterUpdateCamera);

struct PlainEmitter {
  vector3 position;
  float distance = 0.0f;
};

template <bool Full>
void BM_EmitterOrder(benchmark::State& state) {
  // Sized once and not resized, so the pointers in order stay valid.
  std::vector<PlainEmitter> emitters(kEmitters);
  std::vector<PlainEmitter*> order;
  for (int i = 0; i < kEmitters; ++i) {
    emitters[static_cast<size_t>(i)].position = EmitterPosition(i);
    order.push_back(&emitters[static_cast<size_t>(i)]);
  }
  auto nearer = [](const PlainEmitter* a, const PlainEmitter* b) { return a->distance < b->distance; };
  int frame = 0;
  for (auto _ : state) {
    const vector3 listener = Listener(frame++);
    // Squared distances give the same order and save a square root.
    for (PlainEmitter* emitter : order) emitter->distance = (emitter->position - listener).lengthSquared();
    // The full sort starts from the previous frame's order, which is already nearly right. The
    // partial sort puts just the first 24 in order and leaves the rest unspecified.
    if (Full)
      std::sort(order.begin(), order.end(), nearer);
    else
      std::partial_sort(order.begin(), order.begin() + kAudible, order.end(), nearer);
    benchmark::DoNotOptimize(order.front());
  }
  state.SetItemsProcessed(state.iterations() * kEmitters);
}
BENCHMARK(BM_EmitterOrder<false>)->Name("BM_EmitterDistancesPartialSort");
BENCHMARK(BM_EmitterOrder<true>)->Name("BM_EmitterDistancesFullSort");

}  // namespace
