// One step of a production ship's build queue holding 50 jobs, with the recomputation of its
// offer from a table of 20 items that the step makes first.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/appcalls.h"
#include "app/unitcaps.h"
#include "game/players/buildqueue.h"
#include "game/players/player.h"
#include "tests/game/players/build_fixture.h"

namespace {

using vr2test::BuildTypeDef;
using vr2test::BuildWorld;
using vr2test::FakeShip;

UnitCaps s_caps;

void BM_BuildQueueStep50Jobs(benchmark::State& state) {
  BuildWorld::install();
  // Room for every ship: the step spends on its first jobs rather than waiting on caps.
  AppCall::UnitCapsFamilyIndex.install([](const char*) { return 0; });
  AppCall::RaceGetRaceCount.install([] { return 1; });
  s_caps.UnitCapsFamily("F0", 1000);
  Player::setUnitCapsForTests(&s_caps);
  {
    Player player(0, 0);
    FakeShip ship;
    ship.owner = &player;
    constexpr int kShipTypes = 15;
    constexpr int kSubSystemTypes = 5;
    for (int i = 0; i < kShipTypes + kSubSystemTypes; ++i) {
      const bool sub = i >= kShipTypes;
      const std::string name = "TYPE" + std::to_string(i);
      // Costs that no run of the benchmark finishes.
      BuildWorld::types()[name] = BuildTypeDef{sub ? SobType::SubSystem : SobType::Ship, 2000000, 100000, 0, -1, 0,
                                               static_cast<uint32_t>(i)};
      auto item = std::make_unique<BuildData>();
      item->m_Name = item->m_ThingToBuild = name;
      item->m_TypeToBuild = sub ? BT_SubSystem : BT_Ship;
      item->m_typeid = BuildWorld::idOf(name);
      item->m_buildFamilyIndex = 0;
      item->m_genericSubSystemType = sub ? static_cast<uint32_t>(i) : 0;
      item->m_pPlayer = &player;
      std::string error;
      item->SetDependencies("Engines | (Hulls & !Old)", sub ? "" : "Bay", "", &error);
      player.getBuildManager()->AddBuildItem(std::move(item));
      if (sub) ship.freeHardpoints.push_back({BuildWorld::idOf(name)});
    }
    BuildWorld::researchDone().insert(BuildWorld::researchId("Engines"));
    ship.present.insert(BuildWorld::idOf("Bay"));
    BuildQueue queue(ship.ship());
    queue.UpdateWhatJobsCanBeDone();
    for (int j = 0; j < 50; ++j) {
      const int type = j < 45 ? j % kShipTypes : kShipTypes + (j - 45);
      queue.addJobToBuildQueue(BuildWorld::idOf("TYPE" + std::to_string(type)), false, false, nullptr, false);
    }
    if (queue.getJobs().size() != 50) state.SkipWithError("the queue did not take 50 jobs");
    for (auto _ : state) {
      player.setNumResourceUnits(Player::RU::fromInt(1000000));
      queue.update(0.1f);
      benchmark::DoNotOptimize(queue.getJobs().front()->m_costLeft);
    }
  }
  Player::setUnitCapsForTests(nullptr);
  BuildWorld::uninstall();
}
BENCHMARK(BM_BuildQueueStep50Jobs);

}  // namespace
