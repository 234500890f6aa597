// One frame of engine burns and glows for 300 ships (one burn of three paths of six sparks and
// two glows each, eight types sharing their spark animation) on the recording fake of the
// rendering table (records off, draw calls counted); the burns against the same sparks drawn
// one sprite per call.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/bench_render_table.h"
#include "game/players/gamerandom.h"
#include "game/shipfx/engineburns.h"
#include "game/shipfx/engineglows.h"
#include "model/mesh/basicmesh.h"
#include "render/core.h"
#include "support/looking_camera.h"

namespace {

constexpr int kShips = 300;
constexpr int kTypes = 8;
constexpr int kGlows = 2;

// Draw calls on the fake table.
long s_calls = 0;

void CountCalls(rndTable& table) {
  table.renderPrimitive = [](PrimitiveType, int, const FatVertex*, unsigned int) { ++s_calls; };
  table.multMatrix = [](const matrix4&) { ++s_calls; };  // a glow's draw follows each
}

// The burns of the types: three straight paths of six sparks from the nozzle.
std::vector<EngineBurnStatic> Types() {
  std::vector<EngineBurnStatic> types(kTypes);
  for (EngineBurnStatic& burns : types) {
    auto info = std::make_unique<EngineBurnInfo>();
    for (int k = 0; k < 3; ++k) {
      auto path = std::make_unique<EngineBurnPath>();
      path->count = 3;
      path->points.reset(new vector3[3]{{k - 1.0f, 0, 0}, {k - 1.0f, 0, -2}, {0, 0, -5}});
      info->paths.push_back(std::move(path));
    }
    burns.infos.push_back(std::move(info));
    engineBurnSetSparks(burns, 6, 0.8f, 1.4f, 2.0f, 2.0f, 0.3f, 0.0f, 8.0f);
  }
  return types;
}

matrix4 ShipAt(int ship) {
  return matrix4(matrix3(), vector3(static_cast<float>(ship % 20) * 30.0f, static_cast<float>(ship / 20) * 30.0f, 0));
}

void Finish(benchmark::State& state) {
  state.counters["calls/frame"] = static_cast<double>(s_calls) / static_cast<double>(state.iterations());
  s_calls = 0;
}

void BM_EngineBurnsAndGlows(benchmark::State& state) {
  vr2bench::FakeRenderTable fake(CountCalls);
  GameRandomStreams streams;
  randomStreams = &streams;
  EngineBurnManager::startup();
  std::vector<EngineBurnStatic> types = Types();
  const EngineGlowStatic glows;
  std::unique_ptr<BasicMesh> mesh = std::make_unique<BasicMesh>();
  const vr2test::LookingCamera camera({300, 200, 400}, {0, 0, -1});
  vector3 up, right;
  camera.getUpVector(up);
  camera.getRightVector(right);
  float now = 0.0f;
  for (auto _ : state) {
    now += 0.05f;
    for (int ship = 0; ship < kShips; ++ship) {
      const matrix4 T = ShipAt(ship);
      EngineBurnManager::i()->drawBurn(&camera, 0.05f, now, *types[ship % kTypes].infos[0], T, matrix3(), 0.0f, 400.0f,
                                       1.0f, vector4(1, 1, 1, 1));
      for (int g = 0; g < kGlows; ++g) {
        const EngineGlowLook look =
            engineGlowLook(glows, T.GetRow(3), matrix3(), now + static_cast<float>(g), 1.0f, 0.0f, camera.getPosition());
        EngineGlowManager::drawGlow(mesh.get(), look, up, right);
      }
    }
  }
  EngineBurnManager::shutdown();
  randomStreams = nullptr;
  Finish(state);
}
BENCHMARK(BM_EngineBurnsAndGlows)->Unit(benchmark::kMillisecond);

// The yardstick for the burns: the same sparks, each sprite drawn by a call of its own.
void BM_UnbatchedSparks(benchmark::State& state) {
  vr2bench::FakeRenderTable fake(CountCalls);
  GameRandomStreams streams;
  randomStreams = &streams;
  std::vector<EngineBurnStatic> types = Types();
  const vr2test::LookingCamera camera({300, 200, 400}, {0, 0, -1});
  float now = 0.0f;
  for (auto _ : state) {
    now += 0.05f;
    for (EngineBurnStatic& burns : types) burns.infos[0]->animate(0.05f);
    for (int ship = 0; ship < kShips; ++ship) {
      const matrix4 MV = camera.getViewMatrix() * ShipAt(ship);
      const EngineBurnInfo& info = *types[ship % kTypes].infos[0];
      for (size_t k = 0; k < info.paths.size(); ++k) {
        for (const EngineBurnSpark& spark : info.sparks) {
          const vector4 e = vector4(spark.position.x, spark.position.y, spark.position.z, 1.0f) * MV;
          renderSprite(&camera, vector3(e.x, e.y, e.z), vector4(1, 1, 1, 1.0f - spark.t), 2.0f + spark.size);
        }
      }
    }
  }
  randomStreams = nullptr;
  Finish(state);
}
BENCHMARK(BM_UnbatchedSparks)->Unit(benchmark::kMillisecond);

}  // namespace
