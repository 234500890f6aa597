// Research in the players' step: eight players with 60 items each (two queued, the rest locked
// or pending) against the same players with nothing to research, and with the walk over the
// locked items that follows every finish; and an upgrade reaching 2,000 ships against a plain
// loop that sets the same base factor on each through the same call.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/appsystems.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"
#include "game/players/playersmodules.h"
#include "game/players/research.h"
#include "game/players/upcalls.h"
#include "game/world/sob/sob.h"
#include "game/world/upcalls.h"
#include "tests/game/players/build_fixture.h"

namespace {

using vr2test::BuildTypeDef;
using vr2test::BuildWorld;
using RU = ResearchData::RU;

constexpr int kPlayers = 8;
constexpr int kItems = 60;
constexpr int kShips = 2000;
constexpr int32_t kMaxSpeed = 19;

float s_factorSum = 0.0f;

// The players' modules and the research hooks for one run; the upgrades land in a sum.
struct ResearchWorld {
  ResearchWorld() {
    PlayersModulesInstall();
    WorldUpCalls world;
    playersFillUpCalls(world);
    setWorldUpCalls(world);
    BuildWorld::install();
    BuildWorld::types()["FIGHTER"] = BuildTypeDef{SobType::Ship, 50, 5, 0, 0, 0, 0};
    PlayersUpCalls hooks = playersUpCalls();
    researchFillUpCalls(hooks);
    hooks.setBaseFactor = [](Sob*, int32_t, float value) { s_factorSum += value; };
    hooks.activeResearchSubSystems = [](const Player*) { return 1; };
    setPlayersUpCalls(hooks);
    GameEventSys::Initialize();
  }
  ~ResearchWorld() {
    GameEventSys::Shutdown();
    BuildWorld::uninstall();
    setWorldUpCalls({});
    AppSystemUninstallAll();
  }
};

// An item of the player named "Item<n>", researched in a time no run reaches, locked behind
// research nobody does when locked, upgrading the fighters' speed.
std::unique_ptr<ResearchData> Item(Player& player, int n, bool locked) {
  auto item = std::make_unique<ResearchData>();
  item->m_Name = "Item" + std::to_string(n);
  item->m_pPlayer = &player;
  std::string error;
  item->SetDependencies(locked ? "Never" : "", "", "", &error);
  item->m_researchId = BuildWorld::researchId(item->m_Name);
  item->m_nCost = 1000000;
  item->m_nTime = 100000;
  item->m_UpgradeType = ResearchData::BaseFactor;
  item->m_upgradeTypeUnion = kMaxSpeed;
  item->m_UpgradeValue = 1.2f;
  item->m_TargetType = ResearchData::DisplayFamily;
  item->m_targetId = 0;
  return item;
}

// Eight players, each with kItems items (two queued, then alternately locked and pending)
// when research is true, none otherwise.
std::vector<std::unique_ptr<Player>> Players(bool research) {
  std::vector<std::unique_ptr<Player>> players;
  for (int p = 0; p < kPlayers; ++p) {
    players.push_back(std::make_unique<Player>(p, 0));
    Player& player = *players.back();
    player.setNumResourceUnits(RU::fromInt(1000000));
    if (!research) continue;
    ResearchManager& manager = *player.getResearchManager();
    for (int n = 0; n < kItems; ++n) manager.AddResearchItem(Item(player, n, n >= 2 && n % 2 == 0));
    manager.StartResearch(BuildWorld::researchId("Item0"), 0.0f, false);
    manager.StartResearch(BuildWorld::researchId("Item1"), 0.0f, false);
  }
  return players;
}

// One step of every player; with check, the walk over the locked items a finish makes.
void Step(benchmark::State& state, bool research, bool check) {
  ResearchWorld world;
  {
    std::vector<std::unique_ptr<Player>> players = Players(research);
    for (auto& player : players) player->update(0.1f);  // moves the started items into the queue
    if (research && players.front()->getResearchManager()->getResearchQueue().size() != 2)
      state.SkipWithError("the queue did not take two items");
    for (auto _ : state) {
      for (auto& player : players) {
        player->setNumResourceUnits(RU::fromInt(1000000));
        player->update(0.1f);
        if (check) player->getResearchManager()->CheckLockedResearch();
      }
      benchmark::ClobberMemory();
    }
  }
}

void BM_EightPlayersStepWithoutResearch(benchmark::State& state) { Step(state, false, false); }
BENCHMARK(BM_EightPlayersStepWithoutResearch);

void BM_EightPlayersStep60Items(benchmark::State& state) { Step(state, true, false); }
BENCHMARK(BM_EightPlayersStep60Items);

void BM_EightPlayersStep60ItemsCheckingLocked(benchmark::State& state) { Step(state, true, true); }
BENCHMARK(BM_EightPlayersStep60ItemsCheckingLocked);

// kShips fighters of the player, awake.
std::vector<std::unique_ptr<Sob>> Fighters(Player& player) {
  std::vector<std::unique_ptr<Sob>> ships;
  for (int i = 0; i < kShips; ++i) {
    ships.push_back(std::make_unique<Sob>(SobType::Ship, "FIGHTER"));
    player.getAwakeShips().push_back(ships.back().get());
  }
  return ships;
}

void BM_ApplyUpgrade2000Ships(benchmark::State& state) {
  ResearchWorld world;
  {
    Player player(0, 0);
    const std::vector<std::unique_ptr<Sob>> ships = Fighters(player);
    std::unique_ptr<ResearchData> item = Item(player, 0, false);
    s_factorSum = 0.0f;
    item->ApplyUpgrade();
    if (s_factorSum == 0.0f) state.SkipWithError("the upgrade reached no ship");
    for (auto _ : state) {
      item->ApplyUpgrade();
      benchmark::DoNotOptimize(s_factorSum);
    }
    player.getAwakeShips().clear();
  }
}
BENCHMARK(BM_ApplyUpgrade2000Ships);

void BM_SetBaseFactorLoop2000Ships(benchmark::State& state) {
  ResearchWorld world;
  {
    Player player(0, 0);
    const std::vector<std::unique_ptr<Sob>> ships = Fighters(player);
    const PlayersUpCalls& hooks = playersUpCalls();
    for (auto _ : state) {
      for (Sob* ship : player.getAwakeShips()) hooks.setBaseFactor(ship, kMaxSpeed, 1.2f);
      benchmark::DoNotOptimize(s_factorSum);
    }
    player.getAwakeShips().clear();
  }
}
BENCHMARK(BM_SetBaseFactorLoop2000Ships);

}  // namespace
