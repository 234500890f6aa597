// The sensors view's blobs and pings.
//
// The build of the blobs of 2,000 objects in 200 clusters of ten (each object its own blob, then
// merged into the blobs near it, itemized and kept), against the plain merge loop of the same
// rules over the same 2,000 blobs, made and sorted alike but neither itemized nor kept. The
// build's merge stops each scan where the keys differ by more than a merge could bridge; a test
// checks that it gives the plain loop's blobs.
//
// Drawing 200 pings over objects before the camera (their templates without graphics, so the
// figure is the manager's own work: the mouse-over search, each ping's screen circles, pulse
// and parameters), against the screen circles of the same 200 pings alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/support/bench_world.h"
#include "game/sensors/blobs/sensorsblobs.h"
#include "game/sensors/pings/pings.h"
#include "game/sensors/seltarg.h"
#include "game/view/camera.h"
#include "game/world/interpolator.h"
#include "support/temp_dir.h"
#include "tests/game/world/test_sob.h"

namespace {

constexpr int kClusters = 200;
constexpr int kPerCluster = 10;
constexpr int kPings = 200;

// Radii from 100 to 300 by the object's place, the same every run.
float RadiusOf(Sob* sob) { return 100.0f + std::fmod(std::fabs(sob->getPosition().x), 200.0f); }

struct Objects {
  Objects() {
    SobID::Initialize();
    vr2test::InstallPlainStatics();
    uint32_t seed = 7;
    for (int c = 0; c < kClusters; ++c) {
      const vector3 centre = vr2bench::ScatterIn(seed, vector3(50000.0f, 5000.0f, 50000.0f));
      for (int i = 0; i < kPerCluster; ++i) {
        const vector3 at = centre + vr2bench::ScatterIn(seed, vector3(300.0f, 100.0f, 300.0f));
        sobs.push_back(std::make_unique<vr2test::TestSob>(SobType::Volume, at));
        sobs.back()->resetTransform(at, matrix3::ident);
        sobs.back()->getInterpolData().update(false, 0.0f);
        all.push_back(sobs.back().get());
      }
    }
  }
  ~Objects() {
    all.clear();
    sobs.clear();
    vr2test::RemovePlainStatics();
    SobID::Shutdown();
  }
  std::vector<std::unique_ptr<vr2test::TestSob>> sobs;
  Selection all;
};

void BM_BlobsAddObjects(benchmark::State& state) {
  Objects objects;
  const Selection* lists[] = {&objects.all};
  SensorsBlobArray array;
  for (auto _ : state) {
    array.Clear();
    array.AddObjects(nullptr, nullptr, RadiusOf, 1, lists, SensorsBlobCreationParams());
    benchmark::DoNotOptimize(array.size());
  }
  state.counters["blobs"] = static_cast<double>(array.size());
  state.SetItemsProcessed(state.iterations() * kClusters * kPerCluster);
}
BENCHMARK(BM_BlobsAddObjects);

void BM_BlobsPlainMergeLoop(benchmark::State& state) {
  Objects objects;
  std::vector<SensorsBlob*> blobs;
  for (auto _ : state) {
    for (uint32_t i = 0; i < objects.all.size(); ++i) {
      Sob* sob = objects.all[i];
      auto* blob = new SensorsBlob;
      blob->position = sob->getInterpolatedGeometricCenter();
      blob->radius = RadiusOf(sob);
      blob->key = std::sqrt(dot(blob->position, blob->position));
      blob->objects.push_back(sob);
      blobs.push_back(blob);
    }
    std::stable_sort(blobs.begin(), blobs.end(), &SensorsBlob::sortCB);
    sbMergeBlobs(blobs, 1.0f);
    for (SensorsBlob* blob : blobs) delete blob;
    blobs.clear();
  }
  state.SetItemsProcessed(state.iterations() * kClusters * kPerCluster);
}
BENCHMARK(BM_BlobsPlainMergeLoop);

float s_clock = 10.0f;

// Pings over the first kPings objects, before a camera at the origin looking down -z.
struct Pings {
  Pings() {
    std::ofstream(dir.path() / "pings.lua")
        << "templates = { ring = { minGrowSize = 10, maxGrowSize = 400, minWorldSize = 100, growTime = 1,"
           " pauseTime = 1 } }\n";
    PingManager::setClock([] { return s_clock; });
    PingManager::Startup((dir.path() / "pings.lua").c_str());
    uint32_t seed = 11;
    for (int i = 0; i < kPings; ++i) {
      const vector3 at = vr2bench::ScatterIn(seed, vector3(2000.0f, 2000.0f, 500.0f)) - vector3(0.0f, 0.0f, 4000.0f);
      sobs.push_back(std::make_unique<vr2test::TestSob>(SobType::Volume, at));
      sobs.back()->resetTransform(at, matrix3::ident);
      sobs.back()->getInterpolData().update(false, 0.0f);
      PingManager::Instance()->addOwnerPing(L"ping", "ring", sobs.back().get());
    }
  }
  ~Pings() {
    PingManager::Shutdown();
    PingManager::setClock(nullptr);
    sobs.clear();
  }
  vr2test::TempDir dir;
  std::vector<std::unique_ptr<vr2test::TestSob>> sobs;
};

void BM_PingsRender(benchmark::State& state) {
  Objects ids;
  Pings pings;
  Camera camera;
  for (auto _ : state) {
    s_clock += 0.016f;
    PingManager::Instance()->render(&camera, 1.0f);
  }
  state.SetItemsProcessed(state.iterations() * kPings);
}
BENCHMARK(BM_PingsRender);

void BM_PingsScreenCirclesAlone(benchmark::State& state) {
  Objects ids;
  Pings pings;
  Camera camera;
  int onScreen = 0;
  for (auto _ : state) {
    onScreen = 0;
    for (const auto& [id, ping] : PingManager::Instance()->pings()) {
      SelTarg circle;
      circle.compute(ping->position(), ping->radius(), matrix3(), 1.0f, &camera);
      onScreen += circle.isOnScreen() ? 1 : 0;
      benchmark::DoNotOptimize(circle.radius);
    }
  }
  state.counters["on_screen"] = onScreen;
  state.SetItemsProcessed(state.iterations() * kPings);
}
BENCHMARK(BM_PingsScreenCirclesAlone);

}  // namespace
