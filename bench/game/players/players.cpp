// The random streams against the standard library's small generator, and the game-event bus
// against the plain virtual calls it makes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/gamerandom.h"

namespace {

void BM_StreamDraw(benchmark::State& state) {
  RandomStream stream(true);
  for (auto _ : state) benchmark::DoNotOptimize(stream.hashRandom());
}
BENCHMARK(BM_StreamDraw);

void BM_MinstdDraw(benchmark::State& state) {
  // Default-seeded, so each run draws the same sequence.
  std::minstd_rand generator;
  for (auto _ : state) benchmark::DoNotOptimize(generator());
}
BENCHMARK(BM_MinstdDraw);

void BM_Checksum(benchmark::State& state) {
  GameRandomStreams streams;
  for (auto _ : state) benchmark::DoNotOptimize(streams.getChecksum());
}
BENCHMARK(BM_Checksum);

// Twelve draws summed, the work of one checksum, from twelve standard generators.
void BM_MinstdTwelveDraws(benchmark::State& state) {
  // All twelve start from the same default seed and stay in step: the first pass sums 12 times
  // 48271, or 579252. Later sums may wrap, which is well defined for uint32_t.
  std::vector<std::minstd_rand> generators(12);
  for (auto _ : state) {
    uint32_t sum = 0;
    for (auto& g : generators) sum += static_cast<uint32_t>(g());
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_MinstdTwelveDraws);

// Adding the event's type gives each call a visible effect, so the work of hearing an event can't
// be dropped.
struct Counter final : GameEventSys::Listener {
  void OnEvent(const GameEvent& event) override { count += static_cast<uint32_t>(event.m_type); }
  uint32_t count = 0;
};

void BM_PublishToTenListeners(benchmark::State& state) {
  GameEventSys bus;
  // Sized up front because the bus is given the elements' addresses; growing the vector after
  // registration would leave those pointers dangling.
  std::vector<Counter> listeners(10);
  for (Counter& c : listeners) bus.RegisterClient(&c);
  for (auto _ : state) {
    bus.PublishEvent(GameEvent_ResourceCollection(nullptr, nullptr, 1));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PublishToTenListeners);

void BM_TenVirtualCalls(benchmark::State& state) {
  std::vector<Counter> listeners(10);
  std::vector<GameEventSys::Listener*> list;
  for (Counter& c : listeners) list.push_back(&c);
  // Lets the array's address escape, so the compiler must assume the pointers may have changed and
  // can't turn the calls below into direct or inlined ones.
  benchmark::DoNotOptimize(list.data());
  for (auto _ : state) {
    // Built anew on each pass, as in the publishing loop, so both timings include the event's
    // construction.
    const GameEvent_ResourceCollection event(nullptr, nullptr, 1);
    for (GameEventSys::Listener* l : list) l->OnEvent(event);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TenVirtualCalls);

}  // namespace
