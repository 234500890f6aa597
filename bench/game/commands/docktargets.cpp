// Choosing where to dock: 200 fighters each pick the best of 20 carriers whose holds list ten
// squadrons on their way in (the queue pressure of the choice), against a plain search for the
// nearest carrier; and placing a dock queue of 50 squadrons of four families in its rows.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_squadrons.h"
#include "game/commands/dockcommand.h"
#include "game/defs/vr2identify.h"
#include "game/players/player.h"
#include "game/ships/dockpath.h"
#include "game/ships/dockqueue.h"
#include "game/ships/shiphold.h"
#include "game/ships/shipstatic.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/squadronhold.h"
#include "game/world/upcalls.h"
#include "game/players/upcalls.h"

namespace {

constexpr int kCarriers = 20;
constexpr int kShips = 200;
constexpr int kInterested = 10;
constexpr int kQueued = 50;
constexpr int kFamilies = 4;

// Types "F0" to "F3" dock as families 0 to 3; "Carrier" has four paths, each admitting two
// neighbouring families.
SobStatic* MakeType(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  ShipStatic* type = vr2bench::NewShipType(name);
  if (vr2bench::IsCarrier(name)) {
    std::vector<std::vector<int32_t>> paths;
    // The modulo wraps the last path round: the four are {0, 1}, {1, 2}, {2, 3} and {3, 0}, so
    // each family is admitted by exactly two paths.
    for (int32_t family = 0; family < kFamilies; ++family) paths.push_back({family, (family + 1) % kFamilies});
    vr2bench::GiveHold(*type, paths);
  } else {
    // The digit after the "F" is the family, "F2" giving 2, so any name that is not a carrier's
    // needs a digit as its second character.
    type->m_dockFamily = name[1] - '0';
  }
  return type;
}

struct World : vr2bench::BenchWorld {
  World()
      : BenchWorld({.dataFolder = vr2bench::BundledData(),
                    .services = {{&Vr2Identify::Initialize, &Vr2Identify::Shutdown}, vr2bench::Formations(), vr2bench::Holds()},
                    .physics = true,
                    .types = {{SobType::Ship, &MakeType}}}),
        owner(0, 1) {
    for (int c = 0; c < kCarriers; ++c) {
      auto* carrier = new Ship("Carrier", &owner);
      // Five columns by four rows, 3000 apart: carrier 7 stands at (6000, 0, 3000).
      carrier->setPosition(vector3(static_cast<float>(c % 5) * 3000.0f, 0.0f, static_cast<float>(c / 5) * 3000.0f));
      universe->addAwakeSob(carrier);
      carriers.push_back(carrier);
      ShipHold* hold = ShipHold::of(carrier);
      for (int k = 0; k < kInterested; ++k) {
        // Ten squadrons over four families come out uneven, and adding c shifts which families get
        // the extra ones: carrier 0 has three each of families 0 and 1 and two each of 2 and 3,
        // while carrier 1 has three each of 1 and 2.
        const std::string type = "F" + std::to_string((c + k) % kFamilies);
        const vector3 at = carrier->getPosition() + vector3(static_cast<float>(k) * 200.0f, 300.0f, -800.0f);
        hold->registerInterestInDocking(vr2bench::AddSquadron(type.c_str(), at, 1));
      }
    }
    for (int i = 0; i < kShips; ++i) {
      const std::string type = "F" + std::to_string(i % kFamilies);
      auto* ship = new Ship(type.c_str(), &owner);
      // Ten rows of twenty, laid over the carriers' own area so that the nearest carrier differs
      // from ship to ship: ship 45 stands at (2500, 100, 1800).
      ship->setPosition(vector3(static_cast<float>(i % 20) * 700.0f - 1000.0f, 100.0f, static_cast<float>(i / 20) * 900.0f));
      universe->addAwakeSob(ship);
      ships.push_back(ship);
    }
  }
  Player owner;
  std::vector<Ship*> carriers;
  std::vector<Ship*> ships;
};

void BM_ClosestShipToDockWith(benchmark::State& state) {
  World world;
  // Without these entries the choice would be timed with no queue pressure. Only the first carrier
  // is looked at, as all are filled alike; on an error the timing loop below does not run.
  if (ShipHold::of(world.carriers[0])->getSquadsInterestedInDocking().size() != kInterested)
    state.SkipWithError("the carriers list no squadrons on their way in");
  for (auto _ : state)
    for (Ship* ship : world.ships) benchmark::DoNotOptimize(DockCommand::getClosestShipToDockWith(ship, DockCommand::AnyPath));
  state.SetItemsProcessed(state.iterations() * kShips);
}
BENCHMARK(BM_ClosestShipToDockWith)->Unit(benchmark::kMicrosecond);

// The baseline: the nearest carrier of the world's ships, nothing else asked.
void BM_NearestCarrier(benchmark::State& state) {
  World world;
  for (auto _ : state) {
    for (Ship* ship : world.ships) {
      Ship* best = nullptr;
      float bestSqr = 0.0f;
      // The scan walks all awake ships and not world.carriers, so the fighters are passed over in
      // each search too.
      const Selection& all = universe->getAwakeSobsOfType(SobType::Ship);
      for (uint32_t i = 0; i < all.size(); ++i) {
        Ship* carrier = all[i]->getShipPtr();
        // The fighters have an owner as well, so it is the hold test that keeps them out.
        if (carrier == ship || carrier->getPlayerOwner() == nullptr || ShipHold::of(carrier) == nullptr) continue;
        const float d = (carrier->getPosition() - ship->getPosition()).lengthSquared();
        // The null test takes the first carrier whatever bestSqr holds, so its starting 0 is never
        // compared. Squared distances order the same as distances and need no root; on a tie the
        // earlier carrier stays.
        if (best == nullptr || d < bestSqr) best = carrier, bestSqr = d;
      }
      benchmark::DoNotOptimize(best);
    }
  }
  state.SetItemsProcessed(state.iterations() * kShips);
}
BENCHMARK(BM_NearestCarrier)->Unit(benchmark::kMicrosecond);

void BM_RecalcQueuePositions(benchmark::State& state) {
  World world;
  // The table is shared by all queues, so it is filled before this one is built. Family 3 has no
  // entry, which leaves 12 of the 50 squadrons in a family the table does not list.
  DockQueue::queueFamilies() = {{0, 150.0f, 90.0f}, {2, 220.0f, 160.0f}, {1, 300.0f, 240.0f}};
  DockQueue queue;
  for (int i = 0; i < kQueued; ++i) {
    const std::string type = "F" + std::to_string(i % kFamilies);
    queue.addToQueue(vr2bench::AddSquadron(type.c_str(), vector3(static_cast<float>(i) * 50.0f, 0.0f, 0.0f), 1));
  }
  if (queue.ids().size() != kQueued) state.SkipWithError("the squadrons were not queued");
  // The queue's members stay the same between iterations, so each one places the same 50 squadrons
  // again.
  for (auto _ : state) queue.recalcQueuePositions();
  state.SetItemsProcessed(state.iterations() * kQueued);
  // Emptied so that the entries do not carry over into whatever runs next in this process.
  DockQueue::queueFamilies().clear();
}
BENCHMARK(BM_RecalcQueuePositions)->Unit(benchmark::kMicrosecond);

}  // namespace
