// Building a level of 500 asteroids into a fresh match through the level library, against the
// yardstick of the same 500 asteroids made directly through the spawn function the library
// calls. The difference is what running the level's script costs.

#include <benchmark/benchmark.h>

#include <string>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/math/matrix.h"
#include "game/script/levels/levelmanager.h"
#include "game/ships/resource.h"
#include "freshmatches.h"
#include "scenario.h"
#include "support/temp_dir.h"

namespace {

constexpr int kAsteroids = 500;

vector3 placeOf(int i) { return vector3(static_cast<float>((i % 25) * 300), static_cast<float>((i / 25) * 300), 5000.0f); }

Scenario Empty() {
  Scenario scenario;
  scenario.steps = 1;
  scenario.races = {1, 2};
  scenario.resources = {-1, -1};
  return scenario;
}

void BM_LevelOf500Asteroids(benchmark::State& state) {
  vr2test::TempDir dir;
  std::string text = "maxPlayers = 2\nfunction DetermChunk()\n";
  for (int i = 0; i < kAsteroids; ++i) {
    const vector3 at = placeOf(i);
    text += "  addAsteroid(\"Asteroid_Grey\", { " + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " +
            std::to_string(at.z) + " }, 100, 0, 0, 0, 0)\n";
  }
  text += "end\n";
  dir.write("Field.level", text);
  OnFreshMatches(state, Empty(), [&] {
    if (!FilePath::ContainsAlias("bench:x"))
      FilePath::AddAlias("bench", "levels", 10, FilePathHD::Create(dir.path().c_str(), SM_Read));
    return LevelManager::LoadLevel("bench:Field.level", true);
  });
  state.counters["asteroids"] = kAsteroids;
}

void BM_SpawnOf500Asteroids(benchmark::State& state) {
  OnFreshMatches(state, Empty(), [] {
    for (int i = 0; i < kAsteroids; ++i) {
      if (SpawnAsteroidRandomRotationSpeed("Asteroid_Grey", placeOf(i), vector3::zero, matrix3(), 100, false) == nullptr)
        return false;
    }
    return true;
  });
  state.counters["asteroids"] = kAsteroids;
}

BENCHMARK(BM_LevelOf500Asteroids)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpawnOf500Asteroids)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
