// Keeping parades in place: 100 squadrons of three ships parade around 5 carriers that fly at
// 100 units per second. One refresh period of the parade commands (8 steps, in which each
// command renews its formation's goal once, tracking the carrier at the slot with the carrier's
// turn and velocity, and makes its staggered retaliation scan) against a plain loop handing
// the same squadrons a fixed goal at the same slot positions once each.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_squadrons.h"
#include "game/commands/paradecommand.h"
#include "game/defs/defstatics.h"
#include "game/players/player.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/parade.h"

namespace {

constexpr int kCarriers = 5;
constexpr int kSquadrons = 100;
constexpr int kShipsEach = 3;
constexpr uint32_t kRefreshPeriod = 8;
constexpr float kStep = 0.1f;

// Four escort kinds: three listed in the carrier's parade script and one that takes "MISC".
const char* const kEscorts[] = {"TARN_FIGHTER", "TARN_FRIGATE", "TARN_COLLECTOR", "ESCORT"};

// "Carrier" parades with the bundled script "Tarn_Carrier"; escorts steer (no plain move)
// and see no enemies (there are none), so their scans find nothing.
SobStatic* MakeShipType(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  ShipStatic* type = vr2bench::NewShipType(name, 120.0f);
  if (vr2bench::IsCarrier(name)) {
    type->m_paradeData = "Tarn_Carrier";
  } else {
    type->m_config.commandStaticInfo[COMMAND_Move] = std::make_unique<MoveCommandStaticInfo>(COMMAND_Move, false);
  }
  return type;
}

// Carriers' parade formations as companions, and the parade data's release.
vr2bench::Service Parades() {
  return {[] {
            ShipsUpCalls ships = shipsUpCalls();
            ParadeFormation::fillUpCalls(ships);
            setShipsUpCalls(ships);
          },
          [] { ParadeManager::shutdown(); }};
}

vr2bench::WorldParts ParadeWorldParts() {
  vr2bench::WorldParts parts = vr2bench::SquadronWorld(&MakeShipType);
  parts.services.push_back(Parades());
  parts.physics = true;
  return parts;
}

struct ParadeWorld : vr2bench::BenchWorld {
  ParadeWorld() : BenchWorld(ParadeWorldParts()) {
    std::vector<Universe::SlotInfo> slots(1);
    universe->allocateAndAddPlayers(slots);
    Player* own = universe->getPlayer(0);
    for (int c = 0; c < kCarriers; ++c) {
      Squadron* carrier = vr2bench::AddOwnedSquadron("Carrier", own, vector3(static_cast<float>(c) * 8000.0f, 0.0f, 0.0f), 1);
      carrierSquadrons.push_back(carrier);
      Ship* ship = carrier->getFirstShip();
      // Each flies level at 100 units per second, in its own direction.
      const float turn = static_cast<float>(c) * 0.7f;
      ship->setVelocity(vector3(100.0f * std::sin(turn), 0.0f, 100.0f * std::cos(turn)));
      carriers.push_back(ship);
    }
    for (int i = 0; i < kSquadrons; ++i) {
      Ship* carrier = carriers[static_cast<size_t>(i % kCarriers)];
      const vector3 at = carrier->getPosition() + vector3(static_cast<float>(i / kCarriers) * 200.0f - 2000.0f, 400.0f, -1500.0f);
      Squadron* squadron = vr2bench::AddOwnedSquadron(kEscorts[(i / kCarriers) % 4], own, at, kShipsEach);
      auto* parade = new ParadeCommand(squadron, carrier->getSobID(), ParadeCommand::ParadeFly, Command::CO_Game);
      squadron->addCommand(parade);
      // The first update reserves the slot and sends the squadron there.
      parade->update(kStep);
      squadrons.push_back(squadron);
      parades.push_back(parade);
    }
  }
  ~ParadeWorld() {
    for (std::vector<Squadron*>* list : {&squadrons, &carrierSquadrons})
      for (Squadron* squadron : *list) delete squadron;
  }
  // The carriers fly on by one step.
  void moveCarriers() {
    for (Ship* carrier : carriers) carrier->setPosition(carrier->getPosition() + carrier->getVelocity() * kStep);
  }
  // Whether every parade holds a slot and tracks its carrier, and the carriers fly fast
  // enough for their parades to turn with them.
  bool allParading() const {
    for (const Ship* carrier : carriers)
      if (carrier->getVelocity().lengthSquared() <= 2500.0f) return false;
    for (const ParadeCommand* parade : parades)
      if (parade->getParadeState() != ParadeCommand::ParadeStateFly || !parade->getSlotID().isValid()) return false;
    return true;
  }
  std::vector<Squadron*> carrierSquadrons, squadrons;
  std::vector<Ship*> carriers;
  std::vector<ParadeCommand*> parades;
};

void BM_ParadeGoalRefresh(benchmark::State& state) {
  ParadeWorld world;
  if (!world.allParading()) state.SkipWithError("a squadron is not parading");
  for (auto _ : state) {
    for (uint32_t step = 0; step < kRefreshPeriod; ++step) {
      world.moveCarriers();
      universe->incrementFrameCount();
      for (ParadeCommand* parade : world.parades) benchmark::DoNotOptimize(parade->FlyToParadePosition());
    }
  }
  if (!world.allParading()) state.SkipWithError("a parade ended");
  state.SetItemsProcessed(state.iterations() * kSquadrons);
}
BENCHMARK(BM_ParadeGoalRefresh)->Unit(benchmark::kMicrosecond);

// The baseline: over the same 8 steps, each squadron is handed once a fixed goal at its slot's
// position now.
void BM_PlainSlotGoals(benchmark::State& state) {
  ParadeWorld world;
  for (auto _ : state) {
    for (uint32_t step = 0; step < kRefreshPeriod; ++step) {
      world.moveCarriers();
      universe->incrementFrameCount();
      for (size_t i = step; i < world.parades.size(); i += kRefreshPeriod) {
        const ParadeCommand* parade = world.parades[i];
        const Ship* carrier = parade->getWhatWeAreParadingWith();
        DynamicPoint point;
        point.UseVector(carrier->getPositionOfBSPosition(parade->getOffset()));
        FormationTargetInfo goal;
        goal.setDynamicPoint(point);
        goal.setMoveInfinitelyClose(true);
        goal.setDoPathFinding(true);
        goal.setMatchGoalHeading(true);
        world.squadrons[i]->getMainFormation()->flyTo(goal);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kSquadrons);
}
BENCHMARK(BM_PlainSlotGoals)->Unit(benchmark::kMicrosecond);

}  // namespace
