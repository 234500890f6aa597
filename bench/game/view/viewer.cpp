// The viewer's per-frame work over a world of 5,000 objects: the camera distances and the
// render-list update of a frame in which nothing enters or leaves the lists. Dot batches are
// counted, not timed: the draws a frame of dots makes through the rendering table.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/bench_world.h"
#include "game/view/camera.h"
#include "game/view/dotmanager.h"
#include "game/view/viewer.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"
#include "render/rndtable.h"

namespace {

constexpr int kViewerObjects = 5000;

class ViewerPlaced : public Sob {
 public:
  ViewerPlaced(SobType type, const vector3& at) : Sob(type, "Bench"), m_position(at) {
    m_boundingSphere = Collision::Sphere(at, 20.0f);
  }
  const vector3& getPosition() const override { return m_position; }

 private:
  vector3 m_position;
};

class FrustumCamera : public Camera {
 public:
  FrustumCamera() {
    m_viewMatrix.m[14] = -2000.0f;
    update();
  }
  void update() override {
    Camera::update();
    createFrustum(m_frustum);
  }
};

template <int T>
SobStatic* Plain(const std::string& name, SobStatic* reuse) {
  return reuse ? reuse : new SobStatic(name, static_cast<SobType>(T));
}

// A world of ships, asteroids and pebbles on a grid around the camera, about half of them
// seen by the local player. The objects are the benchmark's own, not the universe's.
struct ViewerWorld : vr2bench::BenchWorld {
  FrustumCamera camera;
  std::vector<std::unique_ptr<Sob>> sobs;

  ViewerWorld()
      : BenchWorld({.services = {{[] { Visibility::setPlayerSlotsForTests([] { return 2u; }); }, {}}},
                    .types = {{SobType::Ship, &Plain<0>}, {SobType::Asteroid, &Plain<3>}, {SobType::Pebble, &Plain<13>}}}) {
    for (int i = 0; i < kViewerObjects; ++i) {
      const SobType type = i % 5 == 0 ? SobType::Asteroid : i % 7 == 0 ? SobType::Pebble : SobType::Ship;
      const vector3 at(float(i % 50) * 80.0f - 2000.0f, float(i / 50 % 10) * 80.0f - 400.0f, float(i / 500) * -300.0f);
      sobs.push_back(std::make_unique<ViewerPlaced>(type, at));
      if (i % 2 == 0) sobs.back()->getVisibility()->primarySensorsSpot(0);
      universe->addAwakeSob(sobs.back().get());
    }
    // ViewerPlaced as a level places its objects: none is newborn (a newborn is not drawn).
    universe->spliceNewbornsForLevelStart();
    viewStartup();
    viewSetCamera(&camera);
  }
  ~ViewerWorld() {
    viewShutdown();
    sobs.clear();
  }
};

void BM_ViewerFrame(benchmark::State& state) {
  ViewerWorld world;
  g_pViewer->taskFunction(0.1f);
  for (auto _ : state) {
    g_pCameraDistanceTask->taskFunction(0.1f);
    g_pViewer->taskFunction(0.1f);
    benchmark::DoNotOptimize(g_pViewer->getRenderList().size());
  }
  state.counters["listed"] = g_pViewer->getRenderList().size();
  state.SetItemsProcessed(state.iterations() * kViewerObjects);
}
BENCHMARK(BM_ViewerFrame);

int s_viewerDraws = 0;

// Dots of a frame: a run of one size, then alternating sizes (the worst case).
void BM_DotBatchDraws(benchmark::State& state) {
  rndTable saved = gl;
  gl = rndTable{};
  gl.ensureCaps = [](const BooleanCap*, CapChanges*) { return true; };
  gl.restoreCaps = [](CapChanges*) { return true; };
  gl.getSrcBlend = [] { return 0u; };
  gl.getDestBlend = [] { return 0u; };
  gl.setSrcBlend = [](unsigned int) {};
  gl.setDestBlend = [](unsigned int) {};
  gl.getPointSize = [] { return 1.0f; };
  gl.setPointSize = [](float) {};
  gl.renderPrimitive = [](PrimitiveType, int, const FatVertex*, unsigned int) { ++s_viewerDraws; };
  const int dots = static_cast<int>(state.range(0));
  const bool alternate = state.range(1) != 0;
  DotManager* manager = DotManager::i();
  for (auto _ : state) {
    s_viewerDraws = 0;
    for (int i = 0; i < dots; ++i) {
      const float size = alternate && (i & 1) != 0 ? 3.0f : 2.0f;
      manager->batchPoint(vector4(float(i), 0, 0, 1), vector4(1, 1, 1, 1), size, srcalphaBlend, invsrcalphaBlend);
    }
    manager->flushPointBatch();
  }
  state.counters["drawCalls"] = s_viewerDraws;
  state.counters["dots"] = dots;
  DotManagerShutdown();
  gl = saved;
}
BENCHMARK(BM_DotBatchDraws)->Args({1000, 0})->Args({5000, 0})->Args({1000, 1});

}  // namespace
