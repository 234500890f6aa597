// One decision pass of the computer players' military side: five computer players, each with
// 60 squadrons of five ships (59 of fighters in a cluster round its base, and the base), all
// enemies of one another. Each iteration runs, for every player, the pass the think runs every
// 2 s of game time: the blob manager's update, the fleet command's clean-up and data
// collection, and its update with the squad groups' states. Every group was sent to attack
// before the timing starts, so the states weigh targets, send hops and re-order stragglers;
// the orders go to a sink that drops them. Game time moves on 2 s per iteration. The yardstick
// is the think period: "ofThinkPeriod" is the time of one pass of all five players as a
// fraction of 2 s.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_squadrons.h"
#include "game/ai/cpublob.h"
#include "game/ai/cpuclassifier.h"
#include "game/ai/cpucommon.h"
#include "game/ai/cpufleetcommand.h"
#include "game/ai/cpusquadgroup.h"
#include "game/players/player.h"
#include "game/session/order.h"
#include "game/session/senders.h"
#include "lua/luaconfig.h"

namespace {

constexpr int kDecisionPlayers = 5;
constexpr int kSquadronsEach = 60;
constexpr int kDecisionShipsEach = 5;
constexpr float kThinkPeriod = 2.0f;

SobStatic* MakeDecisionShipType(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  ShipStatic* s = vr2bench::NewShipType(name, 120.0f);
  s->m_visualRange = 4000.0f;
  s->m_prmSensorRange = 8000.0f;
  s->m_mainEngineMaxSpeed = 300.0f;
  if (name == "Base" || name == "BASE") {
    s->m_frigateValue = 40;
  } else {
    s->m_fighterValue = 10;
    s->m_neutralValue = 2;
  }
  return s;
}

float s_now = 0.0f;
int64_t s_orders = 0;

// One computer player's military side, as the computer player sets it up.
struct Brain {
  explicit Brain(Player* player) {
    lua.RegisterDefaultTypes();
    lua.RegisterDefaultLibs(LuaConfig::kLibBase);
    common.m_player = player;
    common.m_luaConfig = &lua;
    classifier = std::make_unique<CpuClassifier>(player, lua, nullptr);
    common.m_classifier = classifier.get();
    classifier->AddToClass(Vr2Identify::GetSobStaticId("Fighter"), CpuClassifier::eFighter);
    classifier->AddToClass(Vr2Identify::GetSobStaticId("Base"), CpuClassifier::eBuilder);
    blobs = std::make_unique<CpuBlobManager>(common);
    common.m_blobManager = blobs.get();
    fleet = std::make_unique<CpuFleetCommand>(common);
    common.m_fleetCommand = fleet.get();
  }
  ~Brain() {
    fleet.reset();
    blobs.reset();
    classifier.reset();
  }
  void Pass() {
    blobs->Update();
    fleet->CleanupAndDataCollectionPhase();
    fleet->Update();
  }

  LuaConfig lua{""};
  CpuCommon common;
  std::unique_ptr<CpuClassifier> classifier;
  std::unique_ptr<CpuBlobManager> blobs;
  std::unique_ptr<CpuFleetCommand> fleet;
};

struct WarWorld : vr2bench::BenchWorld {
  WarWorld() : BenchWorld(vr2bench::SquadronWorld(&MakeDecisionShipType)) {
    std::vector<Universe::SlotInfo> slots(kDecisionPlayers);
    for (int p = 0; p < kDecisionPlayers; ++p) slots[static_cast<size_t>(p)].team = p;
    universe->allocateAndAddPlayers(slots);
    for (int p = 0; p < kDecisionPlayers; ++p) universe->getPlayer(p)->setAllies(1u << p);
    uint32_t state = 118;
    for (int p = 0; p < kDecisionPlayers; ++p) {
      Player* owner = universe->getPlayer(p);
      const float angle = 6.2831853f * static_cast<float>(p) / kDecisionPlayers;
      const vector3 home(15000.0f * std::cos(angle), 0.0f, 15000.0f * std::sin(angle));
      for (int i = 0; i < kSquadronsEach; ++i) {
        const bool base = i == 0;
        const vector3 at = base ? home
                                : home + vr2bench::ScatterIn(state, {3000.0f, 500.0f, 3000.0f});
        squadrons.push_back(vr2bench::AddOwnedSquadron(base ? "Base" : "Fighter", owner, at, base ? 1 : kDecisionShipsEach));
      }
    }
    for (int p = 0; p < kDecisionPlayers; ++p) brains.push_back(std::make_unique<Brain>(universe->getPlayer(p)));
    for (Squadron* squadron : squadrons)
      for (auto& brain : brains) {
        if (squadron->getPlayerOwner() == brain->common.m_player) {
          brain->fleet->AddSquadron(squadron);
        } else {
          brain->fleet->AddEnemySquadron(squadron);
        }
      }
    // A first pass sorts the squadrons into groups; then every military group is sent in.
    for (auto& brain : brains) {
      brain->Pass();
      for (const auto& group : brain->fleet->groups())
        if (group->type() == CpuSquadGroup::Military) group->SendOrderRequest(CpuSquadGroup::Attack);
    }
  }
  ~WarWorld() {
    brains.clear();
    for (Squadron* squadron : squadrons) delete squadron;
  }
  std::vector<Squadron*> squadrons;
  std::vector<std::unique_ptr<Brain>> brains;
};

void BM_DecisionPassFivePlayers(benchmark::State& state) {
  SendersSetSink([](std::unique_ptr<Order>) { ++s_orders; });
  s_now = 0.0f;
  CpuCommon::setGameTimeForTests([] { return s_now; });
  {
    WarWorld world;
    double groups = 0, attacking = 0;
    s_orders = 0;
    for (auto _ : state) {
      s_now += kThinkPeriod;
      for (auto& brain : world.brains) brain->Pass();
    }
    for (auto& brain : world.brains)
      for (const auto& group : brain->fleet->groups()) {
        groups += 1;
        attacking += group->getState() == CpuSquadGroup::Attack && group->getSubState() != 0 ? 1 : 0;
      }
    state.counters["groups"] = groups;
    state.counters["attacking"] = attacking;
    state.counters["orders"] = benchmark::Counter(static_cast<double>(s_orders), benchmark::Counter::kAvgIterations);
    // Seconds per pass over the think period: the inverse of (iterations x period) per second.
    state.counters["ofThinkPeriod"] = benchmark::Counter(static_cast<double>(state.iterations()) * kThinkPeriod,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
  CpuCommon::setGameTimeForTests(nullptr);
  SendersSetSink(nullptr);
}
BENCHMARK(BM_DecisionPassFivePlayers)->Unit(benchmark::kMillisecond);

}  // namespace
