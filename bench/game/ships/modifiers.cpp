// The step's modifier phase for 500 ships, each giving its own and allied ships within 1,500
// units a speed factor, with the target caches refreshed every "modifierTiming" (10) steps
// and without caches; against a brute-force all-pairs radius search doing the same work.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/support/bench_world.h"
#include "game/ships/modifiers.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

namespace {

constexpr int kShips = 500;
constexpr float kRadius = 1500.0f;
// Edge of the cube, centred on the origin, that holds the ships. A sphere of kRadius fills about
// 0.18% of it, so a source reaches few of the 250 ships on its side.
constexpr float kSide = 20000.0f;

SobStatic* ShipStatic(const std::string& name, SobStatic* reuse) {
  SobStatic* s = reuse ? reuse : new SobStatic(name, SobType::Ship);
  s->m_bounds = Collision::Sphere(vector3(0, 0, 0), 10.0f);
  return s;
}

// A ship that is both source and target of the effects. It keeps only a reference to the shared
// effects, which must outlive its use of them, and sizes its cache from their count at
// construction, so the effects have to be complete before the first ship is built.
class BenchShip : public Sob, public ModifierTarget, public ModifierSource {
 public:
  BenchShip(int player, const vector3& p, const ModifierApplier& effects, bool cached)
      : Sob(SobType::Ship, "Bench"), m_player(player), m_position(p), m_effects(effects), m_cache(effects.size()),
        m_cached(cached) {
    changedPosition();
  }
  const vector3& getPosition() const override { return m_position; }
  MultiplierContainer& getMultipliers() override { return m_multipliers; }
  void setTemporaryAbility(AbilityType, bool) override {}
  void applyMultipliersAndAbilities() override {
    m_effects.applyModifierEffects(this, m_player, m_position, 1.0f, m_cached ? &m_cache : nullptr);
  }

  int m_player;
  vector3 m_position;
  const ModifierApplier& m_effects;
  MultiplierContainer m_multipliers;
  ModifierTargetCache m_cache;
  bool m_cached;
};

// Owner of each ship, indexed by the low 16 bits of its object number. The write in World and the
// read in ownerOf must use the same mask.
int s_owners[1 << 16];

// Players 0 and 1 are allies, and so are 2 and 3.
void FourPlayers() {
  WorldUpCalls hooks = worldUpCalls();
  hooks.ownerOf = [](const Sob* sob, int* index) {
    *index = s_owners[sob->getSobID().getNumberPartOfID() & 0xFFFF];
    return true;
  };
  hooks.isAllied = [](int a, int b) { return a / 2 == b / 2; };
  setWorldUpCalls(hooks);
}

struct World : vr2bench::BenchWorld {
  explicit World(bool cached)
      : BenchWorld({.services = {{&FourPlayers, [] { setWorldUpCalls({}); }}},
                    .types = {{SobType::Ship, &ShipStatic}}}) {
    effects.addEffect(std::make_unique<ModifierMultiplier>(MT_Speed, IT_OwnShipsWithinRadius, AR_Constant, 1.01f, 1.0f, kRadius));
    uint32_t seed = 7;
    auto next = [&seed] {
      // The fixed seed repeats the same layout in each World. Sixteen bits of the state are scaled
      // to the range -0.5 to 0.5: the first draw from seed 7 yields 27733, hence about -0.077, or
      // -1536 units once multiplied by kSide.
      seed = seed * 1103515245u + 12345u;
      return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f - 0.5f;
    };
    for (int i = 0; i < kShips; ++i) {
      auto* ship = new BenchShip(i % 4, vector3(next(), next(), next()) * kSide, effects, cached);
      // The owner is stored before the ship joins the universe, so that ownerOf has the right
      // answer from then on.
      s_owners[ship->getSobID().getNumberPartOfID() & 0xFFFF] = i % 4;
      ships.push_back(ship);
      universe->addAwakeSob(ship);
    }
  }
  ModifierApplier effects;
  std::vector<BenchShip*> ships;
};

void BM_ModifierPhase(benchmark::State& state) {
  World world(state.range(0) != 0);
  for (auto _ : state) {
    updateMultipliersAndAbilities(*universe);
    universe->incrementFrameCount();
  }
  benchmark::DoNotOptimize(world.ships[0]->m_multipliers.getTemporaryMultiplier(MT_Speed));
  state.SetItemsProcessed(state.iterations() * kShips);
}
BENCHMARK(BM_ModifierPhase)->ArgName("cached")->Arg(1)->Arg(0);

// Every ship against every other, with the same distance and ownership tests.
void BM_BruteForceAllPairs(benchmark::State& state) {
  World world(false);
  const float radiusSqr = kRadius * kRadius;
  for (auto _ : state) {
    // Factors from the previous iteration are dropped first, or they would carry over into this
    // one.
    MultiplierContainer::cleanAllTemporaryMultipliers();
    for (BenchShip* source : world.ships) {
      for (BenchShip* target : world.ships) {
        const vector3 d = target->m_position - source->m_position;
        // Comparing squared lengths spares a square root; the limit is 2,250,000, itself excluded.
        // A source also passes against itself, since d is zero, so each ship receives at least its
        // own factor.
        if (!(dot(d, d) < radiusSqr) || target->m_player / 2 != source->m_player / 2) continue;
        target->m_multipliers.addTemporaryMultiplier(MT_Speed, 1.01f);
      }
    }
  }
  benchmark::DoNotOptimize(world.ships[0]->m_multipliers.getTemporaryMultiplier(MT_Speed));
  state.SetItemsProcessed(state.iterations() * kShips);
}
BENCHMARK(BM_BruteForceAllPairs);

}  // namespace
