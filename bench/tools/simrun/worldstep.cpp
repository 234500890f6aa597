// A world step of a real match, set up as simrun sets it up (the bundled data, the game's own
// start, fleets of fighters in squadrons of five): two walls of N fighters a side, either
// ordered to attack each other (a battle) or flown past each other without a shot (moving
// fleets), at 250, 1,000 and 2,000 a side. Each row plays the match into the clash first and
// then times single steps; the time of a step is the figure, and the growth between the sizes
// tells how the step's cost scales with the fleet. The "Busiest" rows time each match's busiest
// twenty steps, wherever in the clash they fall. There is no yardstick but the rows
// themselves: the same step of a smaller fleet is the reference the growth is read against.
// A formation's path query among the awake ships of the clash is timed with the cache evicted
// and warm.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/ships/ship.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationpathfind.h"
#include "game/world/sob/selection.h"
#include "game/world/universe.h"
#include "scenario.h"
#include "simmatch.h"
#include "support/run_paths.h"

namespace {

// Ahead of the timed steps: the fighters need about this many steps to close.
constexpr int kWarmUpSteps = 120;

// Two walls of perSide fighters, 3,000 units apart, facing each other; attack: each side
// attacks the other's squadrons, else each flies on through the other's wall.
Scenario Walls(int perSide, bool attack) {
  Scenario scenario;
  scenario.steps = 1 << 30;
  scenario.races = {1, 2};
  scenario.resources = {-1, -1};
  const int squadrons = perSide / 5;
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(squadrons))));
  const char* types[2] = {"Tarn_Fighter", "Velic_Fighter"};
  for (int player = 0; player < 2; ++player) {
    for (int i = 0; i < squadrons; ++i) {
      ScenarioFleet fleet;
      fleet.player = player;
      fleet.type = types[player];
      fleet.count = 5;
      fleet.position[0] = static_cast<float>((i % side) * 150 - side * 75);
      fleet.position[1] = static_cast<float>((i / side) * 150 - side * 75);
      fleet.position[2] = player == 0 ? 0.0f : 3000.0f;
      scenario.fleets.push_back(fleet);
    }
  }
  for (int player = 0; player < 2; ++player) {
    ScenarioOrder order;
    order.frame = 10;
    order.player = player;
    order.kind = attack ? "attack" : "move";
    for (int i = 1; i <= squadrons; ++i) {
      const int own = player * squadrons + i;
      const int other = (1 - player) * squadrons + i;
      order.fleets.push_back(own);
      order.targets.push_back(other);
    }
    order.to[2] = player == 0 ? 20000.0f : -17000.0f;
    scenario.orders.push_back(order);
  }
  return scenario;
}

// The match of scenario, installed and played steps steps into the clash; null (the row skipped
// with the reason) when it does not get there.
std::unique_ptr<SimMatch> MatchInTheClash(benchmark::State& state, const Scenario& scenario, int steps = kWarmUpSteps) {
  static const bool installed = SimMatch::startHeadless();
  if (!installed) {
    state.SkipWithError("the game's systems could not be installed");
    return nullptr;
  }
  auto match = std::make_unique<SimMatch>(scenario, vr2test::RunDataPath());
  if (!match->started()) {
    state.SkipWithError("the match did not start");
    return nullptr;
  }
  for (int i = 0; i < steps; ++i) {
    if (!match->step()) {
      state.SkipWithError("the match stopped stepping");
      return nullptr;
    }
  }
  return match;
}

// The plain rows time the stretch that starts at the same step for every size, but fleets of
// different sizes do not pass the same phases of the clash at the same step: at 1,000 a side
// the moving fleets have mostly passed each other by then, at 2,000 a side they are still
// untangling. The "Busiest" rows time the busiest twenty steps of each match instead, the
// stretch a player waits on: the match is played through the clash with every step's processor
// time taken, and then again (the simulation is deterministic) up to the twenty steps that took
// longest together, and those are timed.
constexpr int kScoutSteps = 300;
constexpr int kStretch = 20;
constexpr int kScouts = 2;

// The processor time of this thread, in seconds: a step the machine preempts does not count.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The number of steps before the busiest stretch of scenario's match among its first
// kScoutSteps; -1 (the row skipped with the reason) when the match does not get through them.
// The match is played kScouts times and each step's least time taken, so that a step the
// machine slowed once does not make a stretch look busy.
int StepsBeforeTheBusiest(benchmark::State& state, const Scenario& scenario) {
  std::vector<double> seconds(kScoutSteps, std::numeric_limits<double>::infinity());
  for (int scout = 0; scout < kScouts; ++scout) {
    const std::unique_ptr<SimMatch> match = MatchInTheClash(state, scenario, 0);
    if (match == nullptr) return -1;
    for (std::size_t i = 0; i < seconds.size(); ++i) {
      const double before = ThreadSeconds();
      if (!match->step()) {
        state.SkipWithError("the match stopped stepping");
        return -1;
      }
      seconds[i] = std::min(seconds[i], ThreadSeconds() - before);
    }
  }
  int best = 0;
  double bestSum = -1.0;
  double sum = 0.0;
  for (int i = 0; i < kScoutSteps; ++i) {
    sum += seconds[static_cast<std::size_t>(i)];
    if (i >= kStretch) sum -= seconds[static_cast<std::size_t>(i - kStretch)];
    if (i >= kStretch - 1 && sum > bestSum) {
      bestSum = sum;
      best = i - kStretch + 1;
    }
  }
  return best;
}

void WorldStep(benchmark::State& state, bool attack, bool busiest) {
  const Scenario scenario = Walls(static_cast<int>(state.range(0)), attack);
  const int before = busiest ? StepsBeforeTheBusiest(state, scenario) : kWarmUpSteps;
  if (before < 0) return;
  const std::unique_ptr<SimMatch> match = MatchInTheClash(state, scenario, before);
  if (match == nullptr) return;
  for (auto _ : state) {
    if (!match->step()) {
      state.SkipWithError("the match stopped stepping");
      break;
    }
  }
  state.counters["ships_a_side"] = static_cast<double>(state.range(0));
  if (busiest) state.counters["first_step"] = static_cast<double>(before);
}

void BM_BattleStep(benchmark::State& state) { WorldStep(state, true, false); }
void BM_MovingFleetsStep(benchmark::State& state) { WorldStep(state, false, false); }
void BM_BattleBusiestSteps(benchmark::State& state) { WorldStep(state, true, true); }
void BM_MovingFleetsBusiestSteps(benchmark::State& state) { WorldStep(state, false, true); }

// The battle saved in the clash through the game's own save and loaded again, as a player
// would; each iteration saves and loads the match the one before loaded. No yardstick: the
// goal is the figure itself (a save and load a player does not wait for). The row of the save
// alone, written again each iteration, splits it into the save and the rest (ending the
// match, loading it).
void SaveInTheClash(benchmark::State& state, bool reload) {
  const Scenario scenario = Walls(static_cast<int>(state.range(0)), true);
  const std::unique_ptr<SimMatch> match = MatchInTheClash(state, scenario);
  if (match == nullptr) return;
  for (auto _ : state) {
    if (!(reload ? match->saveAndReload() : match->save())) {
      state.SkipWithError(reload ? "the match did not save and load" : "the match did not save");
      break;
    }
  }
  state.counters["ships_a_side"] = static_cast<double>(state.range(0));
}

void BM_BattleSaveAndLoad(benchmark::State& state) { SaveInTheClash(state, true); }
void BM_BattleSave(benchmark::State& state) { SaveInTheClash(state, false); }

// The two other parts of a save and load alone, the rest of each iteration untimed: ending the
// match (every ship, squadron and target list destroyed) and loading the save. Their sum with
// the save's row is about the whole row's.
void ReloadPartInTheClash(benchmark::State& state, bool timeTheEnd) {
  const Scenario scenario = Walls(static_cast<int>(state.range(0)), true);
  const std::unique_ptr<SimMatch> match = MatchInTheClash(state, scenario);
  if (match == nullptr) return;
  for (auto _ : state) {
    state.PauseTiming();
    bool done = match->save();
    if (done) {
      if (timeTheEnd) state.ResumeTiming();
      match->endForLoad();
      if (timeTheEnd) {
        state.PauseTiming();
      } else {
        state.ResumeTiming();
      }
      done = match->loadSaved();
      if (!timeTheEnd) state.PauseTiming();
    }
    state.ResumeTiming();
    if (!done) {
      state.SkipWithError("the match did not save and load");
      break;
    }
  }
  state.counters["ships_a_side"] = static_cast<double>(state.range(0));
}

void BM_BattleEnd(benchmark::State& state) { ReloadPartInTheClash(state, true); }
void BM_BattleLoad(benchmark::State& state) { ReloadPartInTheClash(state, false); }

// A formation's path query in the clash: the ships that can be in the way of a 1,000-unit trip
// of the first awake ship's formation, among every awake ship. In a step the query finds the
// ships out of the cache, as the rest of the step has pushed them out; the row "Cold" evicts
// the cache before each query (outside the timing), and the warm row, where the same query
// repeats over objects it has just read, is its yardstick: the difference is the scan's wait
// on memory, the most that a compact layout of the ships' data could save.
void PathQueryInTheClash(benchmark::State& state, bool cold) {
  const Scenario scenario = Walls(static_cast<int>(state.range(0)), true);
  const std::unique_ptr<SimMatch> match = MatchInTheClash(state, scenario);
  if (match == nullptr) return;
  const Selection& ships = universe->getAwakeSobsOfType(SobType::Ship);
  Ship* lead = ships.empty() ? nullptr : ships[0]->getShipPtr();
  if (lead == nullptr || lead->getFormation() == nullptr) {
    state.SkipWithError("no formation in the clash");
    return;
  }
  const FormationPathTraveller traveller = FormationPathFinder::travellerOf(*lead->getFormation());
  const vector3 half(50.0f, 20.0f, 50.0f);
  const float radius = half.length();
  const vector3 from = lead->getPosition();
  const vector3 to = from + vector3(0.0f, 0.0f, 1000.0f);
  // Larger than the last-level cache of this machine.
  std::vector<unsigned char> evict(cold ? 256u << 20 : 0u);
  unsigned char stir = 0;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      for (std::size_t i = 0; i < evict.size(); i += 64) evict[i] = ++stir;
      state.ResumeTiming();
    }
    FormationPathFinder::addShips(0, traveller.formationCommandSobToNotAvoid, traveller.activeCommandSobToNotAvoid, half,
                                  radius, from, to, &traveller);
    FormationPathFinder::pathFinder().clearObjects();
  }
  benchmark::DoNotOptimize(evict.data());
  state.counters["ships_a_side"] = static_cast<double>(state.range(0));
  state.counters["awake_ships"] = static_cast<double>(ships.size());
}

void BM_PathQueryShipsCold(benchmark::State& state) { PathQueryInTheClash(state, true); }
void BM_PathQueryShips(benchmark::State& state) { PathQueryInTheClash(state, false); }

// Twenty steps per row: the stretch after the same warm-up at every size, or each match's busiest
// (the Busiest rows), as a step's cost is judged.
BENCHMARK(BM_BattleStep)->Arg(250)->Arg(1000)->Arg(2000)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovingFleetsStep)->Arg(250)->Arg(1000)->Arg(2000)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BattleBusiestSteps)->Arg(250)->Arg(1000)->Arg(2000)->Iterations(kStretch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovingFleetsBusiestSteps)->Arg(250)->Arg(1000)->Arg(2000)->Iterations(kStretch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PathQueryShipsCold)->Arg(250)->Arg(2000)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PathQueryShips)->Arg(250)->Arg(2000)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BattleSaveAndLoad)->Arg(250)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BattleSave)->Arg(250)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BattleEnd)->Arg(250)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BattleLoad)->Arg(250)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
