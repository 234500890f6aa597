// Whether the level loader's way of filling a named group is affordable: a level of 200 named
// fleets calls addSquadronToSOBGroup by name once per fleet, and each call walks the world's
// squadrons in id order. Measured in a world of 2,000 squadrons against a map from lower-cased
// name to the lowest id built once per level (the map's building counted in).
// Also the alliance test every radius filter and friendly-fire check makes: isAllied over all
// pairs of 8 players, against a plain test of one ally mask.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_squadrons.h"
#include "game/players/alliance.h"
#include "game/players/player.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/sobgroup.h"
#include "game/squadrons/squadron.h"
#include "game/world/universe.h"

namespace {

constexpr int kGroupSquadrons = 2000;
constexpr int kNamed = 200;

SobStatic* MakeGroupType(const std::string& name, SobStatic* reuse) {
  return reuse != nullptr ? reuse : vr2bench::NewShipType(name, 50.0f);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

struct GroupWorld : vr2bench::BenchWorld {
  GroupWorld() : BenchWorld(vr2bench::SquadronWorld(&MakeGroupType)) {
    // The named fleets are every tenth squadron; the rest carry one name no fleet asks for.
    for (int k = 0; k < kNamed; ++k) names.push_back("Fleet" + std::to_string(k));
    for (int i = 0; i < kGroupSquadrons; ++i) {
      const bool named = i % (kGroupSquadrons / kNamed) == 5;
      const char* name = named ? names[static_cast<size_t>(i / (kGroupSquadrons / kNamed))].c_str() : "bench";
      squadrons.push_back(
          vr2bench::AddSquadron("Scout", vector3(static_cast<float>(i) * 400.0f, 0.0f, 0.0f), 1, name));
    }
  }
  ~GroupWorld() {
    for (Squadron* squadron : squadrons) delete squadron;
  }
  std::vector<Squadron*> squadrons;
  std::vector<std::string> names;
};

void BM_AddToGroupByName_Walk(benchmark::State& state) {
  GroupWorld world;
  for (auto _ : state) {
    SOBGroup group("fleets");
    for (const std::string& name : world.names) group.addSquadronToSOBGroup(name.c_str());
    benchmark::DoNotOptimize(group.getSquadrons().size());
  }
  state.SetItemsProcessed(state.iterations() * kNamed);
}
BENCHMARK(BM_AddToGroupByName_Walk)->Unit(benchmark::kMicrosecond);

void BM_AddToGroupByName_Map(benchmark::State& state) {
  GroupWorld world;
  for (auto _ : state) {
    std::map<std::string, Squadron*> byName;
    for (const auto& [id, squadron] : universe->getSquadronsById()) byName.emplace(Lower(squadron->getName()), squadron);
    SOBGroup group("fleets");
    for (const std::string& name : world.names) {
      const auto at = byName.find(Lower(name));
      if (at != byName.end()) group.addSquadronToSOBGroup(at->second);
    }
    benchmark::DoNotOptimize(group.getSquadrons().size());
  }
  state.SetItemsProcessed(state.iterations() * kNamed);
}
BENCHMARK(BM_AddToGroupByName_Map)->Unit(benchmark::kMicrosecond);

struct Players : vr2bench::BenchWorld {
  Players() : BenchWorld(vr2bench::SquadronWorld(&MakeGroupType)) {
    universe->allocateAndAddPlayers(std::vector<Universe::SlotInfo>(8));
    // Pairs of allies: 0 and 1, 2 and 3, ...
    for (uint32_t p = 0; p < 8; ++p) {
      Player* player = universe->getPlayer(static_cast<int>(p));
      player->setAllies(static_cast<uint16_t>(3u << (p & ~1u)));
    }
  }
  ~Players() { Alliance::release(); }
};

void BM_IsAllied_Alliance(benchmark::State& state) {
  Players world;
  const Alliance& alliance = *Alliance::instance();
  for (auto _ : state) {
    int allied = 0;
    for (uint32_t a = 0; a < 8; ++a)
      for (uint32_t b = 0; b < 8; ++b) allied += alliance.isAllied(a, b) ? 1 : 0;
    benchmark::DoNotOptimize(allied);
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_IsAllied_Alliance);

void BM_IsAllied_MaskTest(benchmark::State& state) {
  Players world;
  for (auto _ : state) {
    int allied = 0;
    for (int a = 0; a < 8; ++a) {
      const Player* player = universe->getPlayer(a);
      for (int b = 0; b < 8; ++b) allied += (player->getAllies() & (1u << b)) != 0 ? 1 : 0;
    }
    benchmark::DoNotOptimize(allied);
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_IsAllied_MaskTest);

}  // namespace
