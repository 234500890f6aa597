// The blob manager's rebuild for one computer player among six, each with 50, 150 or 300
// squadrons of three ships (the argument is per player), all enemies of one another. Each
// player's squadrons gather round its base and in four clusters on the way to the middle, with
// sensor radii of 4000 and 8000. The rebuild is timed as the game runs it
// (CpuBlobManager::Update, which compares every starting blob with every later one) and against
// the same rebuild with its clustering over a uniform grid of cell 5000
// (tests/game/ai/grid_blobs.h, which a test holds to the same blobs). The counters give the
// blobs made and the pairs the pair-wise clustering weighs. The clustering step alone is timed
// the same two ways over the enemies' squadrons.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/support/bench_squadrons.h"
#include "game/ai/cpublob.h"
#include "game/ai/cpucommon.h"
#include "game/players/player.h"
#include "tests/game/ai/grid_blobs.h"

namespace {

constexpr int kPlayers = 6;
constexpr int kShipsEach = 3;
constexpr float kCell = 5000.0f;

SobStatic* MakeShipType(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  ShipStatic* s = vr2bench::NewShipType(name, 120.0f);
  s->m_visualRange = 4000.0f;
  if (name == "Frigate" || name == "FRIGATE") s->m_prmSensorRange = 8000.0f;
  s->m_fighterValue = 10;
  return s;
}

struct BlobWorld : vr2bench::BenchWorld {
  explicit BlobWorld(int squadronsEach) : BenchWorld(vr2bench::SquadronWorld(&MakeShipType)) {
    std::vector<Universe::SlotInfo> slots(kPlayers);
    for (int p = 0; p < kPlayers; ++p) slots[static_cast<size_t>(p)].team = p;
    universe->allocateAndAddPlayers(slots);
    for (int p = 0; p < kPlayers; ++p) universe->getPlayer(p)->setAllies(1u << p);
    uint32_t state = 117;
    for (int p = 0; p < kPlayers; ++p) {
      Player* owner = universe->getPlayer(p);
      const float angle = 6.2831853f * static_cast<float>(p) / kPlayers;
      const vector3 home(30000.0f * std::cos(angle), 0.0f, 30000.0f * std::sin(angle));
      for (int i = 0; i < squadronsEach; ++i) {
        // One cluster round the base, four more on the way to the middle.
        const int cluster = i % 5;
        const vector3 centre = home * (1.0f - 0.2f * static_cast<float>(cluster));
        const vector3 at = centre + vr2bench::ScatterIn(state, {4000.0f, 1000.0f, 4000.0f});
        const char* type = i % 7 == 0 ? "Frigate" : "Fighter";
        squadrons.push_back(vr2bench::AddOwnedSquadron(type, owner, at, kShipsEach));
      }
    }
    common.m_player = universe->getPlayer(0);
  }
  ~BlobWorld() {
    for (Squadron* squadron : squadrons) delete squadron;
  }
  std::vector<Squadron*> squadrons;
  CpuCommon common;
};

void Counters(benchmark::State& state, size_t friendly, size_t enemy, int squadronsEach) {
  const double own = squadronsEach;
  const double others = static_cast<double>(squadronsEach) * (kPlayers - 1);
  state.counters["friendlyBlobs"] = static_cast<double>(friendly);
  state.counters["enemyBlobs"] = static_cast<double>(enemy);
  state.counters["pairs"] = own * (own - 1) / 2 + others * (others - 1) / 2;
}

void BM_BlobUpdate(benchmark::State& state) {
  const int each = static_cast<int>(state.range(0));
  BlobWorld world(each);
  CpuBlobManager blobs(world.common);
  for (auto _ : state) {
    blobs.Update();
    benchmark::DoNotOptimize(blobs.friendlyBlobs().data());
  }
  Counters(state, blobs.friendlyBlobs().size(), blobs.enemyBlobs().size(), each);
}
BENCHMARK(BM_BlobUpdate)->ArgName("squadronsEach")->Arg(50)->Arg(150)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_BlobUpdateOnGrid(benchmark::State& state) {
  const int each = static_cast<int>(state.range(0));
  BlobWorld world(each);
  CpuBlobManager blobs(world.common);
  blobs.Update();
  std::vector<CpuBlob> friendly, enemy;
  for (auto _ : state) {
    aitest::GridBlobUpdate(world.common.m_player, kCell, friendly, enemy);
    benchmark::DoNotOptimize(friendly.data());
  }
  if (!aitest::SameBlobs(friendly, blobs.friendlyBlobs()) || !aitest::SameBlobs(enemy, blobs.enemyBlobs()))
    state.SkipWithError("the grid made other blobs");
  Counters(state, friendly.size(), enemy.size(), each);
}
BENCHMARK(BM_BlobUpdateOnGrid)->ArgName("squadronsEach")->Arg(50)->Arg(150)->Arg(300)->Unit(benchmark::kMicrosecond);

// The clustering step alone, over the five enemies' squadrons (enemy radius and merge factor):
// what the grid stands in for.
std::vector<const PlayerSquadronList*> EnemyLists() {
  std::vector<const PlayerSquadronList*> lists;
  for (int p = 1; p < kPlayers; ++p) lists.push_back(universe->getPlayer(p)->getAwakeSquadrons());
  return lists;
}

void BM_EnemyClustering(benchmark::State& state) {
  BlobWorld world(static_cast<int>(state.range(0)));
  const auto lists = EnemyLists();
  std::vector<CpuBlob> blobs;
  for (auto _ : state) {
    CpuMakeBlobs(lists, CpuBlobManager::kEnemyMerge, &CpuBlobManager::EnemyRadius, blobs);
    benchmark::DoNotOptimize(blobs.data());
  }
  state.counters["blobs"] = static_cast<double>(blobs.size());
}
BENCHMARK(BM_EnemyClustering)->ArgName("squadronsEach")->Arg(50)->Arg(150)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_EnemyClusteringOnGrid(benchmark::State& state) {
  BlobWorld world(static_cast<int>(state.range(0)));
  const auto lists = EnemyLists();
  std::vector<CpuBlob> pairwise;
  CpuMakeBlobs(lists, CpuBlobManager::kEnemyMerge, &CpuBlobManager::EnemyRadius, pairwise);
  std::vector<CpuBlob> blobs;
  for (auto _ : state) {
    aitest::GridMakeBlobs(lists, CpuBlobManager::kEnemyMerge, &CpuBlobManager::EnemyRadius, kCell, blobs);
    benchmark::DoNotOptimize(blobs.data());
  }
  if (!aitest::SameBlobs(blobs, pairwise)) state.SkipWithError("the grid made other blobs");
  state.counters["blobs"] = static_cast<double>(blobs.size());
}
BENCHMARK(BM_EnemyClusteringOnGrid)->ArgName("squadronsEach")->Arg(50)->Arg(150)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace
