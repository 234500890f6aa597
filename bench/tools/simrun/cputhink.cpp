// What the computer players' thinking costs in a real match on the bundled data.
//
// BM_DuelThink plays the seeded duel of two computer players (the scenario cpu_duel) to its end
// and times each computer player's Think in every frame: the mean, the 99th percentile and the
// largest, over all frames and over the frames of a decision pass alone, as counters in
// microseconds and as fractions of the 100 ms step ("...OfStep"), the yardstick a frame's
// thinking must stay well inside. Here the game's own call of Think is switched off (the
// players are disabled) and the benchmark calls it after each step, as often and with the same
// time as the game does.
//
// BM_DecisionPass plays a seeded game of two computer players to 15 or 30 minutes of game time
// (it goes on with the survivor once one side is gone) and then times one decision pass of
// each computer player (a Think of 2 s), with the bundled script's rules, and with its rules
// removed: the difference is the cost of the script itself.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "game/ai/cpuplayer.h"
#include "game/session/gameobj.h"
#include "game/world/universe.h"
#include "lua/luaconfig.h"
#include "scenario.h"
#include "simmatch.h"
#include "support/run_paths.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kStepMicroseconds = 100000.0;

bool Installed() {
  static const bool installed = SimMatch::startHeadless();
  return installed;
}

std::vector<VR2CpuPlayer*> ComputerPlayers() {
  std::vector<VR2CpuPlayer*> out;
  if (GameObj* game = GameObj::Instance())
    for (const auto& cpu : game->cpuPlayers())
      if (auto* player = dynamic_cast<VR2CpuPlayer*>(cpu.get())) out.push_back(player);
  return out;
}

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
  return values[at];
}

void Report(benchmark::State& state, const char* name, const std::vector<double>& times) {
  double sum = 0.0;
  for (double t : times) sum += t;
  const double mean = times.empty() ? 0.0 : sum / static_cast<double>(times.size());
  const double p99 = Percentile(times, 0.99);
  const double most = times.empty() ? 0.0 : *std::max_element(times.begin(), times.end());
  const std::string n = name;
  state.counters[n + "MeanUs"] = mean;
  state.counters[n + "P99Us"] = p99;
  state.counters[n + "MaxUs"] = most;
  state.counters[n + "MeanOfStep"] = mean / kStepMicroseconds;
  state.counters[n + "MaxOfStep"] = most / kStepMicroseconds;
}

// The seeded duel, once the game's systems are installed; false (the benchmark skipped with
// the reason) when either fails.
bool LoadDuel(benchmark::State& state, Scenario& scenario) {
  if (!Installed()) {
    state.SkipWithError("the game's systems could not be installed");
    return false;
  }
  std::string error;
  const std::string path = std::string(vr2test::SourcePath()) + "/tests/scenarios/cpu_duel.lua";
  if (!LoadScenario(path.c_str(), scenario, error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  return true;
}

void BM_DuelThink(benchmark::State& state) {
  Scenario scenario;
  if (!LoadDuel(state, scenario)) return;
  std::vector<double> frames, passes;
  int played = 0;
  for (auto _ : state) {
    state.PauseTiming();
    frames.clear();
    passes.clear();
    auto match = std::make_unique<SimMatch>(scenario, vr2test::RunDataPath());
    if (!match->started()) {
      state.SkipWithError("the match did not start");
      return;
    }
    const std::vector<VR2CpuPlayer*> cpus = ComputerPlayers();
    if (cpus.size() != 2) {
      state.SkipWithError("the duel has no two computer players");
      return;
    }
    for (VR2CpuPlayer* cpu : cpus) cpu->Enable(false);
    state.ResumeTiming();
    // The duel's course here is near the scenario's, not the same (the players think after
    // the step, not within it): it runs to the scenario's Steps unless a side is gone first.
    while (!match->over() && match->step()) {
      uint32_t before = 0, after = 0;
      for (VR2CpuPlayer* cpu : cpus) before += cpu->decisionPasses();
      const Clock::time_point start = Clock::now();
      for (VR2CpuPlayer* cpu : cpus) {
        cpu->Enable(true);
        cpu->Think(UniverseUpdatePeriod);
        cpu->Enable(false);
      }
      const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
      for (VR2CpuPlayer* cpu : cpus) after += cpu->decisionPasses();
      frames.push_back(us);
      if (after != before) passes.push_back(us);
    }
    state.PauseTiming();
    played = match->played();
    match.reset();
    state.ResumeTiming();
  }
  state.counters["frames"] = played;
  Report(state, "think", frames);
  Report(state, "decision", passes);
}
BENCHMARK(BM_DuelThink)->Unit(benchmark::kMillisecond)->Iterations(1);

// arg 0: minutes of game time before the pass; arg 1: 1 with the script's rules, 0 without.
void BM_DecisionPass(benchmark::State& state) {
  const int minutes = static_cast<int>(state.range(0));
  const bool rules = state.range(1) != 0;
  Scenario scenario;
  if (!LoadDuel(state, scenario)) return;
  // The game goes on past the duel's end, to the minute asked for.
  scenario.endWithLastPlayer = false;
  scenario.expects.clear();
  scenario.steps = minutes * 600 + 1;
  auto match = std::make_unique<SimMatch>(scenario, vr2test::RunDataPath());
  if (!match->started()) {
    state.SkipWithError("the match did not start");
    return;
  }
  while (match->played() < minutes * 600 && match->step()) {
  }
  std::vector<VR2CpuPlayer*> cpus = ComputerPlayers();
  if (cpus.empty()) {
    state.SkipWithError("no computer player");
    return;
  }
  if (!rules) {
    for (VR2CpuPlayer* cpu : cpus)
      cpu->getLuaConfig()->RunString(
          "Rule_Remove(\"economyrule\") Rule_Remove(\"buildrule\") Rule_Remove(\"researchrule\") "
          "Rule_Remove(\"militaryrule\")",
          false);
  }
  double spent = 0.0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (VR2CpuPlayer* cpu : cpus) cpu->Think(2.0f);
    spent += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  }
  state.counters["players"] = static_cast<double>(cpus.size());
  // One pass of every computer player as a fraction of the 100 ms step.
  state.counters["ofStep"] = state.iterations() > 0 ? spent / static_cast<double>(state.iterations()) / kStepMicroseconds : 0.0;
  match.reset();
}
BENCHMARK(BM_DecisionPass)->Args({15, 1})->Args({15, 0})->Args({30, 1})->Args({30, 0})->Unit(benchmark::kMicrosecond);

}  // namespace
