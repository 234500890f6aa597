#pragma once
// Runs a piece of work on a fresh match of simrun's on the bundled data each iteration; only
// the work is timed, not the match's set-up and end. The first match of the process loads what
// later ones find ready (the types' files among them): one untimed run comes first, so no row
// pays it.

#include <benchmark/benchmark.h>

#include <memory>

#include "scenario.h"
#include "simmatch.h"
#include "support/run_paths.h"

/// Times work() (true when it did what it should) on a fresh match of scenario per iteration;
/// false, with the row skipped and the reason given, when a match or the work fails.
template <class Work>
bool OnFreshMatches(benchmark::State& state, const Scenario& scenario, Work work) {
  static const bool installed = SimMatch::startHeadless();
  if (!installed) {
    state.SkipWithError("the game's systems could not be installed");
    return false;
  }
  {
    SimMatch warm(scenario, vr2test::RunDataPath());
    if (!warm.started() || !work()) {
      state.SkipWithError("the warm-up failed");
      return false;
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto match = std::make_unique<SimMatch>(scenario, vr2test::RunDataPath());
    if (!match->started()) {
      state.SkipWithError("the match did not start");
      return false;
    }
    state.ResumeTiming();
    if (!work()) {
      state.SkipWithError("the timed work failed");
      return false;
    }
    state.PauseTiming();
    match.reset();
    state.ResumeTiming();
  }
  return true;
}
