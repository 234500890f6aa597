// Loading ship definitions through the object-script states (definition classes, checked
// setters, conversions) against running the same scripts in a bare state that only assigns
// plain table fields.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_world.h"
#include "core/filepath.h"
#include "game/defs/defstatics.h"
#include "game/defs/familylistmgr.h"
#include "game/defs/sctobjectload.h"
#include "lua.h"
#include "lua/sct.h"
#include "game/world/upcalls.h"

namespace {

// Both benchmarks load the same generated ship scripts from one shared data tree. The script texts
// and a few support files are handed to the tree, whose constructor starts the family lists and
// the object-script states on top of them. Each benchmark asks for the tree before its timed loop,
// so that set-up stays out of the measurement.
constexpr int kShips = 100;

std::string ShipName(int i) { return "BENCHSHIP" + std::to_string(i); }

std::string ShipScript(int i) {
  // Name and health vary with i, so ship 7 gets a maxhealth of 1007. upLOD and downLOD are
  // assigned twice; in a plain table the second value simply replaces the first.
  return "s = StartShipConfig()\n"
         "s.displayedName = 'Ship " + std::to_string(i) + "'\n"
         "s.maxhealth = " + std::to_string(1000 + i) + "\n"
         "s.regentime = 100\ns.minRegenTime = 50\ns.mass = 40\n"
         "s.thrusterMaxSpeed = 200\ns.mainEngineMaxSpeed = 400\ns.rotationMaxSpeed = 90\n"
         "s.thrusterAccelTime = 2\ns.mainEngineAccelTime = 2\ns.rotationAccelTime = 1\n"
         "s.buildCost = 350\ns.buildTime = 20\ns.isTransferable = 1\ns.AttackFamily = 'Fighter'\n"
         "s.dockFormation = 'delta'\ns.upLOD = 3000\ns.upLOD = 6000\ns.downLOD = 2500\ns.downLOD = 5500\n"
         "s.nebulaDamageTime = 40\ns.pixelColour = {255, 128, 0, 1}\ns.visualRange = 6000\n";
}

vr2bench::DataFiles TreeFiles() {
  vr2bench::DataFiles files = {
      {"scripts/utilityFunctions.lua", ""},
      {"scripts/matvec.lua", ""},
      {"UI/UI.lua", ""},
      {"scripts/tuning.lua", "Formation = { VelocityMultiplier = 0.5, TurnVelocityMultiplier = 0.7 }\n"},
      {"scripts/FamilyList.lua", "attackFamily = { { name = 'Fighter' } }\n"}};
  for (int i = 0; i < kShips; ++i) files.emplace_back("Ship/" + ShipName(i) + "/" + ShipName(i) + ".ship", ShipScript(i));
  return files;
}

// The data tree of the benchmark, made once.
struct Tree {
  // As a member, data is built before this body runs and destroyed after the destructor's body, so
  // the files outlast the services started here.
  Tree() : data(nullptr, TreeFiles()) {
    FamilyListMgr::startup();
    solInstall();
    // The current table is fetched, filled and set back whole, which keeps the entries
    // solFillUpCalls leaves alone.
    WorldUpCalls world = worldUpCalls();
    solFillUpCalls(world);
    setWorldUpCalls(world);
    sctInitialize();
  }
  ~Tree() {
    sctDenitialize();
    FamilyListMgr::shutdown();
  }
  vr2bench::BenchData data;
};

Tree& SharedTree() {
  // Built on the first call, by whichever benchmark runs first, and kept until the program exits.
  static Tree tree;
  return tree;
}

void BM_LoadShipsThroughObjectStates(benchmark::State& state) {
  SharedTree();
  for (auto _ : state) {
    for (int i = 0; i < kShips; ++i) {
      // A fresh object for each load, so its construction and destruction are timed too.
      ShipStaticBase ship(ShipName(i));
      if (!solLoadShip(&ship, ShipName(i).c_str())) state.SkipWithError("a ship did not load");
      benchmark::DoNotOptimize(ship.m_maxHealth);
    }
  }
  state.SetItemsProcessed(state.iterations() * kShips);
}
BENCHMARK(BM_LoadShipsThroughObjectStates)->Unit(benchmark::kMillisecond);

int BareStart(lua_State* L) {
  // The one returned value becomes the script's s, a table without setters behind its fields.
  lua_newtable(L);
  return 1;
}

void BM_LoadShipsInABareState(benchmark::State& state) {
  SharedTree();
  // One state serves every iteration; each script overwrites the global s, leaving the previous
  // table to the collector.
  lua_State* L = lua_open(0);
  lua_register(L, "StartShipConfig", BareStart);
  for (auto _ : state) {
    for (int i = 0; i < kShips; ++i) {
      char path[FILEPATH_SIZE];
      solDefinitionPath(path, SobType::Ship, ShipName(i).c_str(), "ship");
      ByteStreamProxy stream = FilePath::OpenStream(path, SM_Read);
      if (!stream) {
        state.SkipWithError("a ship file did not open");
        break;
      }
      std::vector<char> text(stream->GetLen());
      stream->Read(text.data(), text.size());
      // The length is passed explicitly, so the buffer needs no terminator; path names the chunk
      // in error messages.
      if (lua_dobuffer(L, text.data(), text.size(), path) != 0) state.SkipWithError("a ship did not run");
    }
  }
  lua_close(L);
  state.SetItemsProcessed(state.iterations() * kShips);
}
BENCHMARK(BM_LoadShipsInABareState)->Unit(benchmark::kMillisecond);

}  // namespace
