// The chatter handler's way for a second of heavy combat: 10,000 events of one chatter event
// through the random gate and the distance, place and time filters (ChatterEvent::update for
// those that pass; no world runs, so the game time stands at 0; no sound manager, so nothing
// queues), against the 0.1 s game step they fall into: one iteration is one step's 1,000
// events, to be read against 100,000 us.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/chatter/soundeventhandler.h"
#include "support/temp_dir.h"

namespace {

constexpr int kEventsPerStep = 1000;

const char* const kScript =
    "Probabilities = { { name = \"battle\", randomWeight = 60, maxDistance = 40000, expDistance = 1.5, "
    "minWaveLength = 20, expWaveLength = 2, minRepeatProximity = 3000, expRepeatProximity = 1.5 } }\n"
    "ChatterEvents = { { name = \"UnderAttack\", id = CE_STS_UNDERATTACK, probability = \"battle\", "
    "speechFile = \"underattack\" } }\n";

void BM_ChatterFiltersPerStep(benchmark::State& state) {
  vr2test::TempDir dir;
  dir.write("soundscripts/speechlogic/chatter.lua", kScript);
  FilePath::RemoveAllAliases();
  FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite));
  SoundEventHandler::initialise();
  SoundEventHandler& handler = *SoundEventHandler::i();
  uint32_t seed = 12345;
  handler.setRandom([&seed] { return seed = seed * 1664525u + 1013904223u; });
  SoundEventHandler::ChatterEvent* event = handler.chatterEvent(56);
  const uint32_t weight = handler.probabilities()[0].randomWeight;
  int passed = 0;
  for (auto _ : state) {
    for (int i = 0; i < kEventsPerStep; ++i) {
      const vector3 place{static_cast<float>((i * 7919) % 30000), 0.0f, static_cast<float>((i * 104729) % 30000)};
      handler.setEventPosition(true, place);
      if (handler.passGate(weight) && handler.passFilterDistance(event, place) &&
          handler.passFilterRepeatProximity(event, place) && handler.passFilterWavelength(event)) {
        event->update(0.0f, &place);
        ++passed;
      }
    }
  }
  benchmark::DoNotOptimize(passed);
  SoundEventHandler::shutDown();
  FilePath::RemoveAllAliases();
}
BENCHMARK(BM_ChatterFiltersPerStep)->Unit(benchmark::kMicrosecond);

}  // namespace
