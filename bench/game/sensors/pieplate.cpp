// The movement disc's frame with the feet of 300 squadrons spread off the plane, drawn through
// the recording rendering table, against drawing the same number of circles alone with
// pieDrawCircleInXZ through the same table.

#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <vector>

#include "game/sensors/pieplate.h"
#include "render/rndtable.h"
#include "support/looking_camera.h"
#include "support/render/rndrecorder.h"

namespace {

constexpr int kPiePlateSquadrons = 300;

// The squadrons' centres: a 20 x 15 grid 2,000 apart, at heights that never come near the plane.
std::vector<std::pair<vector3, float>>& Squadrons() {
  static std::vector<std::pair<vector3, float>> squadrons = [] {
    std::vector<std::pair<vector3, float>> out;
    for (int i = 0; i < kPiePlateSquadrons; ++i) {
      const float x = static_cast<float>(i % 20) * 2000.0f - 19000.0f;
      const float z = static_cast<float>(i / 20) * 2000.0f - 14000.0f;
      const float y = (i % 2 == 0 ? 1.0f : -1.0f) * (500.0f + static_cast<float>(i % 7) * 300.0f);
      out.push_back({{x, y, z}, 60.0f});
    }
    return out;
  }();
  return squadrons;
}

void BM_PieplateDrawWithFeet(benchmark::State& state) {
  RndRecorder recorder(gl);
  Pieplate::Services services;
  services.collectFeet = [](Pieplate& disc, const Camera& camera) {
    for (const auto& [position, radius] : Squadrons()) disc.singleFootCompute(camera, position, radius);
  };
  services.cursorDeltaY = [] { return 0.0f; };
  services.outsideWorld = [](const vector3&) { return false; };
  services.rallyPointMinDistance = [] { return 0.0f; };
  services.playHighlight = [] {};
  services.frameTime = [] { return 0.016f; };
  services.textHeight = [] { return 0.02f; };
  services.print = [](float, float, const char*) {};
  Pieplate::setServicesForTests(services);
  // High above the middle of the grid, looking down at an angle.
  const vr2test::LookingCamera camera({0.0f, 30000.0f, 40000.0f}, {0.0f, -0.6f, -0.8f});
  Pieplate disc{PieplateTuning{}};
  disc.setMode(Pieplate::Shown);
  disc.calculateMoveTo(0.5f, 0.5f, camera);
  const Selection none{};
  size_t feet = 0;
  for (auto _ : state) {
    recorder.calls.clear();
    disc.draw(camera, camera.getViewMatrix(), camera.getProjectionMatrix(), none, false);
    feet = disc.lastFeet().size();
    benchmark::DoNotOptimize(recorder.calls.data());
  }
  state.counters["feet"] = static_cast<double>(feet);
  Pieplate::setServicesForTests({});
}
BENCHMARK(BM_PieplateDrawWithFeet);

void BM_CirclesAlone(benchmark::State& state) {
  RndRecorder recorder(gl);
  const vector4 colour{0.7f, 0.5f, 0.0f, 1.0f};
  for (auto _ : state) {
    recorder.calls.clear();
    for (const auto& [position, radius] : Squadrons()) pieDrawCircleInXZ(position, radius, 32, colour);
    benchmark::DoNotOptimize(recorder.calls.data());
  }
}
BENCHMARK(BM_CirclesAlone);

}  // namespace
