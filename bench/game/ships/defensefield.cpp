// A defense field deciding 10,000 enemy shots of which half it has already decided (as a field
// meets the same bullets again on their later steps): each undecided shot is rolled against its
// penetration and entered as blocked or let through, each decided one answered from those
// lists. Against the yardstick of the lists' look-ups alone for the same shots. The shots are
// instant hits, so that a blocked one is not killed and every iteration meets the same world.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/bench_world.h"
#include "game/players/gamerandom.h"
#include "game/ships/defensefield.h"
#include "game/ships/upcalls.h"
#include "game/world/sob/sob.h"
#include "game/world/universe.h"

namespace {

constexpr int kShots = 10000;

// A projectile that only stands somewhere.
class Slug : public Sob {
 public:
  explicit Slug(const vector3& p) : Sob(SobType::Ship, "Slug"), m_position(p) {}
  const vector3& getPosition() const override { return m_position; }

 private:
  vector3 m_position;
};

void Install() {
  initAllRandomStreams();
  ShipsUpCalls ships = shipsUpCalls();
  ships.defenseFieldHitEffect = [](const char*, const vector3&, const vector3&) {};
  setShipsUpCalls(ships);
}

void Uninstall() {
  setShipsUpCalls({});
  shutdownAllRandomStreams();
}

SobStatic* SlugStatic(const std::string& name, SobStatic* reuse) { return reuse ? reuse : new SobStatic(name, SobType::Ship); }

struct World : vr2bench::BenchWorld {
  World() : BenchWorld({.services = {{&Install, &Uninstall}}, .types = {{SobType::Ship, &SlugStatic}}}) {
    uint32_t seed = 11;
    for (int i = 0; i < kShots; ++i) {
      slugs.push_back(std::make_unique<Slug>(vr2bench::ScatterIn(seed, vector3(500.0f, 500.0f, 500.0f))));
      shots.push_back({slugs.back().get(), 1, 50.0f, nullptr});
    }
    at.position = vector3(0.0f, 0.0f, 500.0f);
  }
  /// A fresh field of player 0 that has decided the even shots.
  std::unique_ptr<DefenseField> HalfDecided() {
    auto field = std::make_unique<DefenseField>(SobID(), vector3(0, 0, 0), 1000.0f);
    field->setPlayerIndex(0);
    for (int i = 0; i < kShots; i += 2) field->doCollision(shots[static_cast<size_t>(i)], DefenseField::Kind::InstantHit, at);
    return field;
  }
  std::vector<std::unique_ptr<Slug>> slugs;
  std::vector<DefenseField::Shot> shots;
  Collision::Point at;
};

void BM_FieldDecidesShots(benchmark::State& state) {
  World world;
  int blocked = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<DefenseField> field = world.HalfDecided();
    state.ResumeTiming();
    blocked = 0;
    for (const DefenseField::Shot& shot : world.shots)
      blocked += field->doCollision(shot, DefenseField::Kind::InstantHit, world.at) ? 1 : 0;
    state.PauseTiming();
    field.reset();
    state.ResumeTiming();
  }
  state.counters["blocked"] = blocked;
  state.SetItemsProcessed(state.iterations() * kShots);
}
BENCHMARK(BM_FieldDecidesShots)->Unit(benchmark::kMillisecond);

// The look-ups alone: each shot found in the blocked or the let-through list, or in neither.
void BM_FieldListLookUps(benchmark::State& state) {
  World world;
  std::unique_ptr<DefenseField> field = world.HalfDecided();
  int decided = 0;
  for (auto _ : state) {
    decided = 0;
    for (const DefenseField::Shot& shot : world.shots)
      decided += field->isIgnored(shot.projectile) || field->isBlocked(shot.projectile) ? 1 : 0;
    benchmark::DoNotOptimize(decided);
  }
  state.counters["decided"] = decided;
  state.SetItemsProcessed(state.iterations() * kShots);
}
BENCHMARK(BM_FieldListLookUps)->Unit(benchmark::kMillisecond);

}  // namespace
