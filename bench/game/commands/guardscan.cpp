// One guard scan (GuardCommand::getTargets) for each of 100 guard squadrons in a battle of 400
// ships, against the retaliation scan an idle squadron makes on its scan steps
// (squadronGetRetaliationTargets under the squadron's own tactics) over the same squadrons.
// Player 0 has 100 guard squadrons of two ships, each guarding one of 50 squadrons of two
// ships; player 1's 100 raiders, in squadrons of two, attack the guarded ships. Everything
// stands scattered through a square of 20000 with retaliation ranges of 3000.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_squadrons.h"
#include "game/commands/guardcommand.h"
#include "game/players/player.h"
#include "game/squadrons/retaliation.h"

namespace {

constexpr int kGuards = 100;
constexpr int kGuarded = 50;
constexpr int kRaiders = 50;
constexpr int kShipsEach = 2;

SobStatic* MakeShipType(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  ShipStatic* s = vr2bench::NewShipType(name, 120.0f);
  s->m_retaliationRange = 3000.0f;
  return s;
}

struct GuardWorld : vr2bench::BenchWorld {
  GuardWorld() : BenchWorld(vr2bench::SquadronWorld(&MakeShipType)) {
    std::vector<Universe::SlotInfo> slots(2);
    for (int p = 0; p < 2; ++p) slots[static_cast<size_t>(p)].team = p;
    universe->allocateAndAddPlayers(slots);
    for (int p = 0; p < 2; ++p) universe->getPlayer(p)->setAllies(1u << p);
    setAttackableForTests([](Command*, Sob*) { return true; });
    uint32_t state = 135;
    const vector3 spread(10000.0f, 500.0f, 10000.0f);
    Player* own = universe->getPlayer(0);
    Player* enemy = universe->getPlayer(1);
    for (int i = 0; i < kGuarded; ++i)
      guarded.push_back(vr2bench::AddOwnedSquadron("Frigate", own, vr2bench::ScatterIn(state, spread), kShipsEach));
    for (int i = 0; i < kRaiders; ++i) {
      Squadron* raider = vr2bench::AddOwnedSquadron("Fighter", enemy, vr2bench::ScatterIn(state, spread), kShipsEach);
      raiders.push_back(raider);
      // Each raider attacks the ships of two guarded squadrons.
      for (int k = 0; k < 2; ++k)
        for (Sob* ship : guarded[static_cast<size_t>((2 * i + k) % kGuarded)]->getShips())
          for (Sob* attacker : raider->getShips()) ship->getShipPtr()->m_shipsAttacking.push_back(attacker);
    }
    for (int i = 0; i < kGuards; ++i) {
      Squadron* guard = vr2bench::AddOwnedSquadron("Fighter", own, vr2bench::ScatterIn(state, spread), kShipsEach);
      Selection objects;
      objects.push_back(guarded[static_cast<size_t>(i % kGuarded)]->getFirstShip());
      guard->addCommand(new GuardCommand(guard, objects, Command::CO_Game, vector3::zero));
      guards.push_back(guard);
    }
  }
  ~GuardWorld() {
    setAttackableForTests(nullptr);
    for (std::vector<Squadron*>* list : {&guards, &raiders, &guarded})
      for (Squadron* squadron : *list) delete squadron;
  }
  std::vector<Squadron*> guards, guarded, raiders;
};

// Each guard squadron's targets found by scan, over the whole world of guards.
template <typename Scan>
void ScanEveryGuard(benchmark::State& state, Scan scan) {
  GuardWorld world;
  Selection out(UntrackedMask);
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (Squadron* guard : world.guards) {
      out.clear();
      scan(*guard, out);
      found += out.size();
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["targets"] = static_cast<double>(found);
}

void BM_GuardScan100Squadrons(benchmark::State& state) {
  ScanEveryGuard(state, [](Squadron& guard, Selection& out) {
    static_cast<GuardCommand*>(guard.getActiveCommand())->getTargets(out);
  });
}
BENCHMARK(BM_GuardScan100Squadrons)->Unit(benchmark::kMicrosecond);

void BM_IdleRetaliationScan100Squadrons(benchmark::State& state) {
  ScanEveryGuard(state, [](Squadron& guard, Selection& out) { squadronGetRetaliationTargets(guard, out); });
}
BENCHMARK(BM_IdleRetaliationScan100Squadrons)->Unit(benchmark::kMicrosecond);

}  // namespace
