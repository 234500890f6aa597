// Starting the bundled skirmish headless as the command line's level start does (the level's
// description, the rule set, the level's build and both starting fleets), against the yardstick
// of a match without a level that makes the same ships of both races from the same
// definitions and models. The difference is what the level, its rules and the fleet files cost.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "scenario.h"
#include "simmatch.h"
#include "support/run_paths.h"

namespace {

Scenario Skirmish() {
  Scenario scenario;
  scenario.level = "TwinRocks";
  scenario.startLocation = "fixed";
  scenario.steps = 1;
  return scenario;
}

// The starting fleets' ships, made directly for two players.
Scenario SameShipsWithoutALevel() {
  Scenario scenario;
  scenario.steps = 1;
  scenario.races = {1, 2};
  scenario.resources = {-1, -1};
  int player = 0;
  for (const char* race : {"Tarn", "Velic"}) {
    const std::string prefix = race;
    const float z = player == 0 ? -9000.0f : 9000.0f;
    const auto add = [&](std::string type, int count, std::array<float, 3> at) {
      ScenarioFleet fleet;
      fleet.player = player;
      fleet.type = std::move(type);
      fleet.count = count;
      std::copy(at.begin(), at.end(), fleet.position);
      scenario.fleets.push_back(std::move(fleet));
    };
    add(prefix + "_Carrier", 1, {0, 0, z});
    add(prefix + "_Collector", 1, {300, 0, z});
    add(prefix + "_Collector", 1, {-300, 0, z});
    add(prefix + "_Frigate", 1, {600, 0, z});
    add(prefix + "_Fighter", 5, {-600, 0, z});
    ++player;
  }
  return scenario;
}

// Times the match's start alone; its end is not timed. The first match of the process reads
// the types' files, which later ones find ready: one untimed start comes first.
void TimeStarts(benchmark::State& state, const Scenario& scenario) {
  if (!SimMatch::startHeadless()) {
    state.SkipWithError("the game's systems could not be installed");
    return;
  }
  {
    SimMatch warm(scenario, vr2test::RunDataPath());
    if (!warm.started()) {
      state.SkipWithError("the warm-up failed");
      return;
    }
  }
  for (auto _ : state) {
    auto match = std::make_unique<SimMatch>(scenario, vr2test::RunDataPath());
    state.PauseTiming();
    if (!match->started()) {
      state.SkipWithError("the match did not start");
      return;
    }
    match.reset();
    state.ResumeTiming();
  }
}

void BM_BundledSkirmishStart(benchmark::State& state) { TimeStarts(state, Skirmish()); }
void BM_SameShipsWithoutALevel(benchmark::State& state) { TimeStarts(state, SameShipsWithoutALevel()); }

BENCHMARK(BM_BundledSkirmishStart)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SameShipsWithoutALevel)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
