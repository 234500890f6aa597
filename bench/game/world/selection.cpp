// Tracked selections over a fleet in a battle's shape: every ship is already held by many
// enemy target lists, and the ships lie scattered in memory. Rows: copying a tracked list (and
// dropping the copy), against copying it untracked, which is the same copy without the members'
// back-references (the floor any tracked copy pays on top of); a ship leaving all its lists and
// coming back to them (the leaving timed), against removing it from each list by that list's
// own remove; a ship leaving an ordered list of the whole fleet, against an unordered one.

#include "game/world/sob/selection.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "bench/support/bench_world.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"

namespace {

SobStatic* PlainShip(const std::string& name, SobStatic* reuse) {
  return reuse ? reuse : new SobStatic(name, SobType::Ship);
}

// Lists each of which holds every ship of the fleet, in a shuffled order.
constexpr int kTargetLists = 400;

struct Fleet : vr2bench::BenchWorld {
  explicit Fleet(int ships) : BenchWorld({.types = {{SobType::Ship, &PlainShip}}}) {
    std::mt19937 random(11);
    // Allocated between throw-away blocks and then shuffled, so that neighbours in a list are
    // not neighbours in memory.
    std::vector<std::unique_ptr<char[]>> spacers;
    for (int i = 0; i < ships; ++i) {
      owned.push_back(std::make_unique<vr2bench::MovingSob>(SobType::Ship, vector3(), vector3(), 1e9f));
      spacers.push_back(std::make_unique<char[]>(64 + random() % 512));
    }
    for (auto& ship : owned) fleet.push_back(ship.get());
    std::shuffle(fleet.begin(), fleet.end(), random);
    for (int l = 0; l < kTargetLists; ++l) {
      lists.push_back(std::make_unique<Selection>());
      std::vector<Sob*> order = fleet;
      std::shuffle(order.begin(), order.end(), random);
      for (Sob* ship : order) lists.back()->push_back_no_find(ship);
    }
    for (Sob* ship : fleet) targets.push_back(ship);
    for (Sob* ship : fleet) owners.push_back(ship);
  }
  ~Fleet() {
    lists.clear();
    targets.clear();
    owners.clear();
    owned.clear();
  }

  std::vector<std::unique_ptr<vr2bench::MovingSob>> owned;
  std::vector<Sob*> fleet;
  std::vector<std::unique_ptr<Selection>> lists;
  Selection targets;
  // The fleet in the order it was built, as an owner keeps its ships.
  Selection owners{KeepOrderMask};
};

void CopyTargets(benchmark::State& state, uint32_t mask) {
  Fleet fleet(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Selection copy(mask, fleet.targets);
    benchmark::DoNotOptimize(copy.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SelectionCopyTracked(benchmark::State& state) { CopyTargets(state, 0); }
void BM_SelectionCopyUntracked(benchmark::State& state) { CopyTargets(state, UntrackedMask); }

// A ship from the middle of the fleet each round: it leaves every list (timed), then is added
// back at the end of each (untimed; by push_back: a repeat-blind insertion would make each
// list look for repeats at its next removal).
void LeaveAndReturn(benchmark::State& state, bool byEntries) {
  Fleet fleet(static_cast<int>(state.range(0)));
  std::size_t next = 0;
  for (auto _ : state) {
    Sob* ship = fleet.fleet[next];
    next = (next + 97) % fleet.fleet.size();
    if (byEntries) {
      ship->RemoveFromSimulation();
    } else {
      fleet.targets.remove(ship);
      fleet.owners.remove(ship);
      for (auto& list : fleet.lists) list->remove(ship);
    }
    state.PauseTiming();
    fleet.targets.push_back(ship);
    fleet.owners.push_back(ship);
    for (auto& list : fleet.lists) list->push_back(ship);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (kTargetLists + 2));
}

void BM_SelectionLeaveAll(benchmark::State& state) { LeaveAndReturn(state, true); }

// A ship leaving the ordered list from wherever it came to be (the later ones move down and
// learn their new places), then added back at its end untimed; against the same removal from
// the unordered list, which moves only its last member.
void LeaveList(benchmark::State& state, bool ordered) {
  Fleet fleet(static_cast<int>(state.range(0)));
  Selection& list = ordered ? fleet.owners : fleet.targets;
  std::size_t next = 0;
  for (auto _ : state) {
    Sob* ship = fleet.fleet[next];
    next = (next + 97) % fleet.fleet.size();
    list.remove(ship);
    state.PauseTiming();
    list.push_back(ship);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SelectionRemoveOrdered(benchmark::State& state) { LeaveList(state, true); }
void BM_SelectionRemoveUnordered(benchmark::State& state) { LeaveList(state, false); }
void BM_SelectionRemoveEach(benchmark::State& state) { LeaveAndReturn(state, false); }

}  // namespace

BENCHMARK(BM_SelectionCopyTracked)->Arg(1000)->Arg(4000);
BENCHMARK(BM_SelectionCopyUntracked)->Arg(1000)->Arg(4000);
BENCHMARK(BM_SelectionLeaveAll)->Arg(1000)->Arg(4000);
BENCHMARK(BM_SelectionRemoveEach)->Arg(1000)->Arg(4000);
BENCHMARK(BM_SelectionRemoveOrdered)->Arg(1000)->Arg(4000);
BENCHMARK(BM_SelectionRemoveUnordered)->Arg(1000)->Arg(4000);
