// The build-queue menu's per-frame counting: for 50 production ships of 10 jobs each (ships and
// subsystems mixed, runs of one item), the first job of each build type and the run of the same
// item behind it, against counting the same queues in a plain loop over item ids.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "game/hud/screens/buildqueuemenu.h"
#include "game/players/buildqueue.h"
#include "game/players/buildrules.h"

namespace {

constexpr int kShips = 50;
constexpr int kJobs = 10;

struct Queues {
  Queues() {
    for (int t = 0; t < 4; ++t) {
      auto data = std::make_unique<BuildData>();
      data->m_TypeToBuild = t < 3 ? BT_Ship : BT_SubSystem;
      auto type = std::make_unique<BuildJobType>();
      type->typeIdToBuild = static_cast<uint32_t>(t + 1);
      type->m_pBuildData = data.get();
      data_.push_back(std::move(data));
      types.push_back(std::move(type));
    }
    for (int s = 0; s < kShips; ++s) {
      std::vector<std::unique_ptr<UIBuildJob>> jobs;
      for (int j = 0; j < kJobs; ++j) {
        // Runs of three of one ship item, a subsystem every fourth job.
        BuildJobType* type = (j % 4 == 3) ? types[3].get() : types[static_cast<size_t>((j / 3 + s) % 3)].get();
        jobs.push_back(std::make_unique<UIBuildJob>(type, static_cast<uint32_t>(j + 1)));
      }
      queues.push_back(std::move(jobs));
      std::vector<std::pair<uint32_t, int32_t>> plainJobs;
      for (const auto& job : queues.back()) plainJobs.emplace_back(job->m_type->typeIdToBuild, job->m_type->buildType());
      plain.push_back(std::move(plainJobs));
    }
  }
  std::vector<std::unique_ptr<BuildData>> data_;
  std::vector<std::unique_ptr<BuildJobType>> types;
  std::vector<std::vector<std::unique_ptr<UIBuildJob>>> queues;
  /// The same queues as (item id, build type).
  std::vector<std::vector<std::pair<uint32_t, int32_t>>> plain;
};

void BM_MenuCounting(benchmark::State& state) {
  const Queues q;
  for (auto _ : state) {
    int64_t total = 0;
    for (const auto& jobs : q.queues) {
      total += UI::FirstBuildRun(jobs, BT_Ship).count;
      total += UI::FirstBuildRun(jobs, BT_SubSystem).count;
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_MenuCounting);

void BM_PlainCounting(benchmark::State& state) {
  const Queues q;
  for (auto _ : state) {
    int64_t total = 0;
    for (const auto& jobs : q.plain) {
      for (int32_t type = 0; type < 2; ++type) {
        uint32_t first = 0;
        for (const auto& [item, kind] : jobs) {
          if (kind != type) continue;
          if (first == 0) first = item;
          else if (item != first) break;
          ++total;
        }
      }
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_PlainCounting);

}  // namespace
