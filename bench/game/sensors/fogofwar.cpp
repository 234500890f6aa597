// The fog of war of one world step: six players (three pairs sharing their vision), 300 ships in
// squadrons of five scattered through a cube of 40,000 units (also 300 ships each), and 500
// asteroids; the sensor
// ranges of the bundled ships (sight 1,000, primary 4,000, secondary 6,000). Each iteration is
// one step of the staggered schedule (six refreshes every eight steps), against a naive fog that
// refreshes the same players by testing every ship of every player sharing vision against every
// object with the same rules. The step's budget is 100 ms.
//
// The cloak's share of that step: 1,000 ships of which 200 (a ship of each squadron) cloak,
// each cloak covering its own and allied ships within a radius of 2,000 (the fog pass asks the
// world for them and cloaks each), against the same step with the cloaks covering only their
// own ships (radius 0).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_squadrons.h"
#include "game/defs/vr2identify.h"
#include "game/players/gamerandom.h"
#include "game/players/player.h"
#include "game/players/playersmodules.h"
#include "game/players/upcalls.h"
#include "game/sensors/fogofwar.h"
#include "game/ships/abilitymanagers.h"
#include "game/ships/cloakmanager.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/shipstatic.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/upcalls.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/visibility.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

namespace {

constexpr int kPlayers = 6;
constexpr int kShipsEach = 5;
constexpr int kAsteroids = 500;

// The cover of the benchmarks' cloaking type ("Cloaker"), set before its world is made.
float g_cloakRadius = 0.0f;

bool IsCloaker(const std::string& name) { return name == "Cloaker" || name == "CLOAKER"; }

SobStatic* MakeShipType(const std::string& name, SobStatic* reuse) {
  ShipStatic* s = reuse != nullptr ? static_cast<ShipStatic*>(reuse) : vr2bench::NewShipType(name, 120.0f);
  if (reuse == nullptr) {
    s->m_visualRange = 1000.0f;
    s->m_prmSensorRange = 4000.0f;
    s->m_secSensorRange = 6000.0f;
    s->m_baseCloakDetectionLevel = 1.0f;
  }
  if (IsCloaker(name)) {
    auto cloak = std::make_unique<CloakStatic>();
    cloak->strength = 2.0f;
    cloak->radius = g_cloakRadius;
    cloak->maxUsage = 100.0f;
    s->m_config.cloakStatic = std::move(cloak);
  }
  return s;
}

// The ability managers' calls of the fog pass (the cloak's cover).
vr2bench::Service AbilityUpCalls() {
  return {[] {
            ShipsUpCalls ships = shipsUpCalls();
            abilityManagersFillUpCalls(ships);
            setShipsUpCalls(ships);
          },
          [] {}};
}

SobStatic* MakeRockType(const std::string& name, SobStatic* reuse) {
  SobStatic* s = reuse != nullptr ? reuse : new SobStatic(name, SobType::Asteroid);
  s->m_bounds = Collision::Sphere(vector3(0, 0, 0), 50.0f);
  return s;
}

// An asteroid that only stands somewhere.
class Rock : public Sob {
 public:
  explicit Rock(const vector3& p) : Sob(SobType::Asteroid, "Rock"), m_position(p) { changedPosition(); }
  const vector3& getPosition() const override { return m_position; }
  const matrix3& getCoordSys() const override { return matrix3::ident; }

 private:
  vector3 m_position;
};

struct FogWorld : vr2bench::BenchWorld {
  /// shipCount ships in squadrons of five; the lead ships of the first cloaked squadrons are of
  /// the cloaking type, their cloaks on.
  explicit FogWorld(int shipCount, int cloaked = 0)
      : BenchWorld({.dataFolder = vr2bench::BundledData(),
                    .services = {{&Vr2Identify::Initialize, &Vr2Identify::Shutdown},
                                 vr2bench::Formations(),
                                 {&initAllRandomStreams, &shutdownAllRandomStreams},
                                 vr2bench::SquadronUpCalls(),
                                 AbilityUpCalls()},
                    .types = {{SobType::Ship, &MakeShipType}, {SobType::Asteroid, &MakeRockType}}}) {
    std::vector<Universe::SlotInfo> slots(kPlayers);
    for (int p = 0; p < kPlayers; ++p) slots[static_cast<size_t>(p)].team = p / 2;
    universe->allocateAndAddPlayers(slots);
    uint32_t state = 85;
    for (int i = 0; i < shipCount / kShipsEach; ++i) {
      Player* owner = universe->getPlayer(i % kPlayers);
      const vector3 base = vr2bench::ScatterIn(state, {20000.0f, 20000.0f, 20000.0f});
      Selection members;
      for (int k = 0; k < kShipsEach; ++k) {
        const bool cloaker = k == 0 && i < cloaked;
        auto* ship = new Ship(cloaker ? "Cloaker" : "Fighter", owner);
        if (cloaker) CloakManager::of(ship)->activateCloaking();
        ship->setPosition(base + vector3(static_cast<float>(k) * 150.0f, 0.0f, 0.0f));
        universe->addAwakeSob(ship);
        members.push_back(ship);
      }
      auto* squadron = new Squadron(members, "bench");
      universe->addSquadron(squadron);
      owner->addSquadron(squadron);
      squadron->rouse();
      squadrons.push_back(squadron);
    }
    for (int i = 0; i < kAsteroids; ++i)
      universe->addAwakeSob(new Rock(vr2bench::ScatterIn(state, {20000.0f, 20000.0f, 20000.0f})));
  }
  ~FogWorld() {
    for (Squadron* squadron : squadrons) delete squadron;
  }
  std::vector<Squadron*> squadrons;
};

bool Shares(int a, int b) { return (universe->getPlayer(a)->getSharedVision() & (1u << b)) != 0; }

// The same refresh with every ship of every player sharing vision testing every object: no
// lead ships, no candidate list.
void NaiveRefresh(unsigned j) {
  for (Sob* sob : universe->getAwakeSobs()) sob->getVisibility()->clearVisibilityAndDetectionBy(j);
  FogOfWar::calculateCloakingForPlayer(j);
  FogOfWar::doAutoSpottingForPlayer(j);
  for (int i = 0; i < kPlayers; ++i) {
    if (!Shares(static_cast<int>(j), i)) continue;
    for (Sob* looker : universe->getPlayer(i)->getAwakeShips()) {
      Ship* ship = looker->getShipPtr();
      const float visual = ship->getVisualRange();
      const float sensor = ship->getMaxSensorRange();
      const vector3& eye = ship->GetBoundingSphere().center;
      for (Sob* sob : universe->getAwakeSobs()) {
        const SobType type = sob->getSobType();
        if (type != SobType::Ship && type != SobType::Asteroid && type != SobType::Salvage) continue;
        Visibility& record = *sob->getVisibility();
        if (record.getLevel(j) == 2) continue;
        if ((sob->GetBoundingSphere().center - eye).lengthSquared() < visual * visual) {
          record.detectByPlayer(j, ship->getCloakDetectionLevel());
          if (record.isCloakDetected(j)) {
            record.visualSpot(j);
            continue;
          }
        }
        if (sensor != 0.0f) FogOfWar::checkSensorsRange(j, ship, sob);
      }
    }
  }
}

void NaiveFog() {
  bool refreshed = false;
  for (unsigned j = 0; j < kPlayers; ++j) {
    if (!FogOfWar::isRefreshDue(j, kPlayers, universe->getFrameCount())) continue;
    NaiveRefresh(j);
    refreshed = true;
  }
  if (!refreshed) return;
  for (Sob* sob : universe->getAwakeSobs()) sob->getVisibility()->finaliseVisibilityForThisUpdate();
}

// What the last step left: objects seen fully and as contacts, summed over the players.
void CountLevels(benchmark::State& state) {
  double seen = 0, contacts = 0;
  for (Sob* sob : universe->getAwakeSobs())
    for (unsigned j = 0; j < kPlayers; ++j) {
      seen += sob->getVisibility()->getLevel(j) == 2 ? 1 : 0;
      contacts += sob->getVisibility()->getLevel(j) == 1 ? 1 : 0;
    }
  state.counters["seen"] = seen;
  state.counters["contacts"] = contacts;
}

void BM_CalculateFog(benchmark::State& state) {
  FogWorld world(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    FogOfWar::calculateFog(false);
    universe->incrementFrameCount();
  }
  state.SetItemsProcessed(state.iterations());
  CountLevels(state);
}
BENCHMARK(BM_CalculateFog)->ArgName("ships")->Arg(300)->Arg(300 * kPlayers)->Unit(benchmark::kMicrosecond);

void BM_NaiveFog(benchmark::State& state) {
  FogWorld world(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    NaiveFog();
    universe->incrementFrameCount();
  }
  state.SetItemsProcessed(state.iterations());
  CountLevels(state);
}
BENCHMARK(BM_NaiveFog)->ArgName("ships")->Arg(300)->Arg(300 * kPlayers)->Unit(benchmark::kMicrosecond);

// What the cloaks hid in the last step, summed over the players.
void CountCloaked(benchmark::State& state) {
  double cloaked = 0;
  for (Sob* sob : universe->getAwakeSobs()) cloaked += sob->getVisibility()->isCloaked() ? 1 : 0;
  state.counters["cloaked"] = cloaked;
}

void BM_CloakedFog(benchmark::State& state) {
  g_cloakRadius = static_cast<float>(state.range(0));
  FogWorld world(1000, 200);
  for (auto _ : state) {
    FogOfWar::calculateFog(false);
    universe->incrementFrameCount();
  }
  state.SetItemsProcessed(state.iterations());
  CountCloaked(state);
}
BENCHMARK(BM_CloakedFog)->ArgName("radius")->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
