// The camera command's frame step: following a fleet of 500 ships with ship collision on,
// against the same step following a point. Both run the whole step at 60 frames a second:
// the pan, the focus and its fit distance, control, collision and the smoothing.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/bench_world.h"
#include "game/view/camera/cameracommand.h"
#include "game/view/camera/cameratuning.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"

namespace {

constexpr int kShips = 500;
constexpr float kFrame = 1.0f / 60.0f;

// The control's and the smoothing's tuning, as the bundled file gives it.
constexpr const char* kTuning =
    "cameraDragZoomScalar = 4\ncameraDragRotateScalar = 120\ncameraMouseWheelEvalThreshold = 0.001\n"
    "cameraMouseWheelTrackingTimeSteps = 240\ncameraMouseWheelZoomTrack = 0.05\n"
    "cameraTrackingAngleSpeedUser = 0.1\ncameraTrackingPositionSpeed = 0.02\n"
    "cameraTrackingPositionThreshold = 0.2\ncameraTrackingPositionBase = 2\ncameraTrackingTimeSteps = 240\n";

class Placed : public Sob {
 public:
  Placed(const vector3& at) : Sob(SobType::Ship, "Bench"), m_position(at) {
    m_boundingSphere = Collision::Sphere(at, 20.0f);
    getInterpolData().resetTransform(at, matrix3::ident);
    getInterpolData().update(false, 0.0f);
  }
  const vector3& getPosition() const override { return m_position; }

 private:
  vector3 m_position;
};

SobStatic* Boxed(const std::string& name, SobStatic* reuse) {
  SobStatic* s = reuse ? reuse : new SobStatic(name, SobType::Ship);
  s->m_localBox = Collision::OBB(vector3(-20, -20, -20), vector3(20, 20, 20));
  s->m_bounds = Collision::Sphere(vector3(0, 0, 0), 20.0f);
  return s;
}

// A fleet on a 25 × 20 grid, the camera command over it.
struct World : vr2bench::BenchWorld {
  std::vector<std::unique_ptr<Sob>> sobs;
  Selection fleet;

  World()
      : BenchWorld({.files = {{"ui/camera.lua", kTuning}},
                    .services = {{[] { CameraTuning::startup(); }, [] { CameraTuning::shutdown(); }}},
                    .types = {{SobType::Ship, &Boxed}}}) {
    CameraTuning::i()->defaultMaxDistance = 20000.0f;
    CameraTuning::i()->distanceMin = 50.0f;
    for (int i = 0; i < kShips; ++i) {
      sobs.push_back(std::make_unique<Placed>(vector3(float(i % 25) * 100.0f, 0.0f, float(i / 25) * 100.0f)));
      universe->addAwakeSob(sobs.back().get());
      fleet.push_back(sobs.back().get());
    }
    ccStartup();
    g_pCameraCommand->useShipCollision(true);
  }
  ~World() {
    ccShutdown();
    fleet.clear();
    sobs.clear();
  }
};

void BM_CameraFrameFollowingFleet(benchmark::State& state) {
  World world;
  g_pCameraCommand->focus(world.fleet, false, true, false);
  for (auto _ : state) g_pCameraCommand->taskFunction(kFrame);
}
BENCHMARK(BM_CameraFrameFollowingFleet);

void BM_CameraFrameFollowingPoint(benchmark::State& state) {
  World world;
  g_pCameraCommand->focusOnPoint(vector3(1200.0f, 0.0f, 1000.0f));
  for (auto _ : state) g_pCameraCommand->taskFunction(kFrame);
}
BENCHMARK(BM_CameraFrameFollowingPoint);

}  // namespace
