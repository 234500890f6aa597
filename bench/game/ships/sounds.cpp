// One sound step of 1,000 ships, each with six playing emitters (three engine sounds, its
// engines working, and three continuous sounds) that follow the ship, through a sound system
// that only counts its calls; against the yardstick of the same loop doing only the local
// player's visibility look-up of each ship, the least a sound step must do.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/gamesettings.h"
#include "bench/support/bench_world.h"
#include "core/md5.h"
#include "game/ships/ship.h"
#include "game/ships/shipcontroller.h"
#include "game/ships/shipsound.h"
#include "game/ships/upcalls.h"
#include "game/world/sob/sobvis.h"
#include "game/world/sob/visibility.h"
#include "game/world/upcalls.h"

namespace {

constexpr int kShips = 1000;
constexpr float kStep = 0.1f;

class BenchVis : public SobVis {
 public:
  void init() override {}
  void onHealthChange(float) override {}
  bool save(SaveGameData*, SaveType) override { return true; }
  bool restore(SaveGameData*) override { return true; }
  void postRestore() override {}
  EmitterContainer emitters;
};

class CountingEmitters : public ShipSoundEmitters {
 public:
  int AddEmmiter(int32_t, const vector3&) override { return next++; }
  void RemoveEmmiter(int, bool) override { ++calls; }
  void EmmiterSetPosition(int, const vector3&) override { ++calls; }
  void EmmiterSetVelocity(int, const vector3&) override { ++calls; }
  void EmmiterSetHeading(int, const vector3&) override { ++calls; }
  int next = 0;
  long calls = 0;
};

class PlainVisual : public ShipSoundVisual {
 public:
  EmitterContainer* getEmitterContainer(SobVis& visual) override { return &static_cast<BenchVis&>(visual).emitters; }
  int getMarkerID(SobVis&, const char*) override { return -1; }
  bool getMarkerPosition(SobVis&, int, vector3&) override { return false; }
};

CountingEmitters s_emitters;
PlainVisual s_visual;

SobStatic* HummerType(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  auto* s = new ShipStatic(name);
  s->m_controllerType = "Ship";
  for (uint32_t slot = 0; slot < EmitterContainer::kSlots; ++slot) s->m_patchMarkers[slot].patchID = static_cast<int32_t>(slot);
  return s;
}

// A local player in slot 0, the ships' visuals and the counting sound system.
void Install() {
  const uint8_t rules[16] = {3};
  GameSettings::Restart(MD5Hash(rules));
  GameSettings::Instance()->setLevel(MD5Hash(), 2);
  GameSettings::Instance()->addPlayer(0, 0, PST_Human, L"me");
  WorldUpCalls world = worldUpCalls();
  world.createSobVis = [](Sob*, SaveGameData*) -> SobVis* { return new BenchVis; };
  setWorldUpCalls(world);
  ShipsUpCalls ships = shipsUpCalls();
  ships.soundEmitters = []() -> ShipSoundEmitters* { return &s_emitters; };
  ships.soundVisual = []() -> ShipSoundVisual* { return &s_visual; };
  setShipsUpCalls(ships);
}
void Uninstall() {
  setShipsUpCalls({});
  setWorldUpCalls({});
  GameSettings::Shutdown();
}

struct World : vr2bench::BenchWorld {
  World()
      : BenchWorld({.services = {{&Install, &Uninstall}}, .physics = true, .types = {{SobType::Ship, &HummerType}}}) {
    for (int i = 0; i < kShips; ++i) {
      auto ship = std::make_unique<Ship>("Hummer", nullptr);
      ship->setPosition(vector3(10.0f * static_cast<float>(i), 0.0f, 0.0f));
      ship->sobVisInit();
      ship->getVisibility()->visualSpot(0);
      static_cast<ShipController*>(ship->getShipController())->m_mainEngineUsage = 0.2f;
      // A quarter second of engine work starts the engine sounds.
      for (int s = 0; s < 3; ++s) ship->updateSounds(kStep);
      ships.push_back(std::move(ship));
    }
  }
  ~World() { ships.clear(); }
  std::vector<std::unique_ptr<Ship>> ships;
};

void BM_ShipSoundStep(benchmark::State& state) {
  const int before = s_emitters.next;
  World world;
  const int started = s_emitters.next - before;
  for (auto _ : state)
    for (auto& ship : world.ships) ship->updateSounds(kStep);
  benchmark::DoNotOptimize(s_emitters.calls);
  // Every ship keeps its six emitters throughout: nothing starts or stops in the timed steps.
  state.counters["emitters"] = static_cast<double>(started);
  state.counters["started in the steps"] = static_cast<double>(s_emitters.next - before - started);
  state.SetItemsProcessed(state.iterations() * kShips);
}
BENCHMARK(BM_ShipSoundStep)->Unit(benchmark::kMicrosecond);

// The yardstick: the local player's index and each ship's visibility level, as a sound step
// first reads them.
void BM_ShipSoundVisibilityOnly(benchmark::State& state) {
  World world;
  for (auto _ : state) {
    int seen = 0;
    for (auto& ship : world.ships) {
      const GameSettings* settings = GameSettings::Instance();
      const int local = settings != nullptr ? settings->GetLocalPlayerIndex() : -1;
      const Visibility* visibility = ship->getVisibility();
      seen += local >= 0 && static_cast<unsigned>(local) < visibility->getPlayerCount() &&
              visibility->getLevel(static_cast<unsigned>(local)) == 2;
    }
    benchmark::DoNotOptimize(seen);
  }
  state.SetItemsProcessed(state.iterations() * kShips);
}
BENCHMARK(BM_ShipSoundVisibilityOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
