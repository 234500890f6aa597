// Reading and placing a fleet of 60 squadrons from a fleet file into a fresh match on the
// bundled level (10 carriers each holding a squadron of fighters and two build jobs, 20
// collectors, 10 frigates and 10 free squadrons of fighters), against the yardstick of the same
// 60 squadrons made through the factory alone. The difference is what reading the file,
// checking its types, placing, docking and queueing cost.

#include <benchmark/benchmark.h>

#include <string>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/script/fleets/persistantdata.h"
#include "game/squadrons/sobfactory.h"
#include "game/world/universe.h"
#include "freshmatches.h"
#include "scenario.h"
#include "support/temp_dir.h"

namespace {

constexpr int kCarriers = 10;
constexpr int kSquadrons = 60;

Scenario OnTheLevel() {
  Scenario scenario;
  scenario.level = "TwinRocks";
  scenario.startFleets = false;
  scenario.steps = 1;
  return scenario;
}

// The fleet file's text.
std::string FleetText() {
  std::string text = "PersistantData = { Squadrons = {\n";
  for (int i = 0; i < kCarriers; ++i) {
    text += " { name = 'Carrier" + std::to_string(i) +
            "', type = 'Tarn_Carrier', size = 1, shiphold = { { index = 0, type = 'Tarn_Fighter', size = 5 } },"
            " buildjobs = { [0] = { [0] = { rusSpent = 100, name = 'Tarn_Collector' },"
            " [1] = { rusSpent = 0, name = 'Tarn_Fighter' } } } },\n";
  }
  text += " { name = 'Collector', type = 'Tarn_Collector', size = 1, number = 20 },\n";
  text += " { name = 'Frigate', type = 'Tarn_Frigate', size = 1, number = 10 },\n";
  text += " { name = 'Wing', type = 'Tarn_Fighter', size = 5, number = 10 },\n";
  text += "} }\n";
  return text;
}

void BM_FleetFileOf60Squadrons(benchmark::State& state) {
  vr2test::TempDir dir;
  dir.write("fleet.lua", FleetText());
  OnFreshMatches(state, OnTheLevel(), [&] {
    // Each match mounts the data tree afresh.
    if (!FilePath::ContainsAlias("bench:x"))
      FilePath::AddAlias("bench", "fleets", 10, FilePathHD::Create(dir.path().c_str(), SM_Read));
    const size_t before = universe->getSquadronsById().size();
    return PersistantData::LoadStartFleet(0, 0, universe, "bench:fleet.lua", 0) &&
           universe->getSquadronsById().size() == before + kSquadrons;
  });
  state.counters["squadrons"] = kSquadrons;
}

void BM_FactoryOf60Squadrons(benchmark::State& state) {
  OnFreshMatches(state, OnTheLevel(), [] {
    SobFactory& factory = *SobFactory::instance();
    bool made = true;
    auto make = [&](const char* type, uint32_t size, int count) {
      for (int i = 0; i < count; ++i) made = made && factory.createSquadron(type, type, 0, size) != nullptr;
    };
    make("Tarn_Carrier", 1, kCarriers);
    make("Tarn_Fighter", 5, kCarriers);
    make("Tarn_Collector", 1, 20);
    make("Tarn_Frigate", 1, 10);
    make("Tarn_Fighter", 5, 10);
    return made;
  });
  state.counters["squadrons"] = kSquadrons;
}

BENCHMARK(BM_FleetFileOf60Squadrons)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FactoryOf60Squadrons)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
