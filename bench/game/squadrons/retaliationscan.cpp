// Defensive retaliation targets (squadronGetRetaliationTargets under Defensive tactics) for
// 100 squadrons in a crowd of two players' squadrons of five, every ship within every
// squadron's retaliation range of 4000, as two fleets are while they pass through each other.
// The yardstick is the range query of the friends in range with their attackers appended, as
// the targets were gathered before; the rows run with nobody attacked, and with one ship at
// the end of the world's list attacked (which the query then has to find).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/bench_squadrons.h"
#include "game/players/player.h"
#include "game/squadrons/command.h"
#include "game/squadrons/retaliation.h"
#include "game/squadrons/squadron.h"

namespace {

constexpr int kCrowdSquadronsASide = 400;
constexpr int kCrowdShipsEach = 5;
constexpr int kCrowdAsking = 100;

SobStatic* MakeCrowdShipType(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  ShipStatic* s = vr2bench::NewShipType(name, 60.0f);
  s->m_retaliationRange = 4000.0f;
  return s;
}

// A command that only stands: the targets are asked only of a squadron with an active command.
class CrowdHold : public Command {
 public:
  explicit CrowdHold(Squadron* squadron) : Command(squadron, CO_Game) {}
  bool update(float) override { return false; }
  bool canBeInterrupted(CommandType, Command*) override { return true; }
  CommandType getCommandType() const override { return COMMAND_Idle; }
  const char* getName() const override { return "COMMAND_Idle"; }
};

struct CrowdWorld : vr2bench::BenchWorld {
  explicit CrowdWorld(bool oneAttacked) : BenchWorld(vr2bench::SquadronWorld(&MakeCrowdShipType)) {
    std::vector<Universe::SlotInfo> slots(2);
    for (int p = 0; p < 2; ++p) slots[static_cast<size_t>(p)].team = p;
    universe->allocateAndAddPlayers(slots);
    for (int p = 0; p < 2; ++p) universe->getPlayer(p)->setAllies(1u << p);
    setAttackableForTests([](Command*, Sob*) { return true; });
    uint32_t state = 66;
    const vector3 spread(1200.0f, 300.0f, 1200.0f);
    for (int i = 0; i < 2 * kCrowdSquadronsASide; ++i) {
      Squadron* squadron = vr2bench::AddOwnedSquadron("Fighter", universe->getPlayer(i % 2),
                                                      vr2bench::ScatterIn(state, spread), kCrowdShipsEach);
      squadrons.push_back(squadron);
      squadron->addCommand(new CrowdHold(squadron));
    }
    if (oneAttacked) {
      const Selection& ships = universe->getAwakeSobsOfType(SobType::Ship);
      ships[ships.size() - 1]->getShipPtr()->m_shipsAttacking.push_back(ships[0]);
    }
  }
  ~CrowdWorld() {
    setAttackableForTests(nullptr);
    for (Squadron* squadron : squadrons) delete squadron;
  }
  std::vector<Squadron*> squadrons;
};

template <typename Scan>
void ScanCrowd(benchmark::State& state, Scan scan) {
  CrowdWorld world(state.range(0) != 0);
  Selection out(UntrackedMask);
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (int i = 0; i < kCrowdAsking; ++i) {
      out.clear();
      scan(*world.squadrons[static_cast<size_t>(i)], out);
      found += out.size();
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["targets"] = static_cast<double>(found);
}

void BM_DefensiveRetaliationInACrowd(benchmark::State& state) {
  ScanCrowd(state, [](Squadron& squadron, Selection& out) { squadronGetRetaliationTargets(squadron, out, Defensive); });
}
BENCHMARK(BM_DefensiveRetaliationInACrowd)->ArgName("attacked")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DefensiveRetaliationInACrowdByQuery(benchmark::State& state) {
  ScanCrowd(state, [](Squadron& squadron, Selection& out) {
    for (Sob* sob : squadron.getShips())
      if (const Ship* ship = sob->getShipPtr()) out.append(ship->m_shipsAttacking);
    Selection friends(UntrackedMask);
    squadronGetShipsInRetaliationRange(squadron, friends, RR_Own | RR_Allied);
    for (Sob* sob : friends)
      if (const Ship* ship = sob->getShipPtr()) out.append(ship->m_shipsAttacking);
  });
}
BENCHMARK(BM_DefensiveRetaliationInACrowdByQuery)->ArgName("attacked")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
