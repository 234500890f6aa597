// Flight manoeuvres and missiles. One physics step of 1,000 ship controllers flying manoeuvres
// (half on points that turn to a heading, half on fixed turn rates), against the same
// controllers on plain steering towards far goals. MissileController::doBehaviour for 2,000
// swaying missiles, against a straight pursuit of the goal (a missile built without sway).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/math/quat.h"
#include "game/players/gamerandom.h"
#include "game/ships/flightmaneuvermanager.h"
#include "game/ships/missilecontroller.h"
#include "game/ships/shipcontroller.h"
#include "game/world/physics/rigidbody.h"
#include "support/temp_dir.h"

namespace {

constexpr int kShips = 1000;
constexpr int kMissiles = 2000;

// Two manoeuvres of long points, so that every timed step flies a point: one that turns to
// headings, one on fixed turn rates.
const char* const kScript =
    "function P(f, u, rx, ry, rz)\n"
    "  return { forward = f, up = u, timeDelay = 1000000, wishForwardBackwardSpeed = 0.8, wishLeftRightSpeed = 0.1,\n"
    "    wishUpDownSpeed = 0, wishRotationXSpeed = rx, wishRotationYSpeed = ry, wishRotationZSpeed = rz,\n"
    "    ignoreOrientation = 0, accelerationMultiplier = 1.5, rotationAccelerationMultiplier = 2 }\n"
    "end\n"
    "flightManeuvers = {\n"
    "  [0] = { name = 'Turn', points = { P({ 0.7, 0.2, -0.68 }, { 0, 1, 0.29 }, 0, 0, 0), P({ 0, 0, 1 }, { 0, 1, 0 }, 0, 0, 0),\n"
    "    P({ 0, 0, 1 }, { 0, 1, 0 }, 0, 0, 0) } },\n"
    "  [1] = { name = 'Roll', points = { P({ 0, 0, 1 }, { 0, 1, 0 }, 10, 20, 90), P({ 0, 0, 1 }, { 0, 1, 0 }, 0, 0, 0),\n"
    "    P({ 0, 0, 1 }, { 0, 1, 0 }, 0, 0, 0) } },\n"
    "}\n";

struct Fleet {
  std::vector<std::unique_ptr<RigidBody>> bodies;
  std::vector<std::unique_ptr<ShipController>> controllers;

  template <class Make>
  Fleet(int count, Make make) {
    for (int i = 0; i < count; ++i) {
      const float f = static_cast<float>(i);
      bodies.push_back(std::make_unique<RigidBody>("ship", false));
      controllers.push_back(make(i));
      RigidBody& body = *bodies.back();
      ShipController& c = *controllers.back();
      body.setPosition({f * 13.0f, f * 0.5f, -f * 7.0f});
      body.setOrientation(quat(0.01f * f, vector3(0.0f, 1.0f, 0.0f)));
      c.m_mainEngineMaxSpeed = 80.0f;
      c.m_mainEngineAccel = 20.0f;
      c.m_mainEngineBrake = 40.0f;
      c.m_thrusterMaxSpeed = 10.0f;
      c.m_thrusterAccel = c.m_thrusterBrake = 5.0f;
      c.m_rotationMaxSpeed = 1.5f;
      c.m_rotationAccel = c.m_rotationBrake = 1.0f;
      c.m_thrusterUsage = 0.5f;
      DynamicPoint goal;
      goal.UseVector({5000.0f - f, 200.0f, 3000.0f + f});
      c.setGoal(goal);
      body.addController(&c);
    }
  }
  ~Fleet() {
    for (std::size_t i = 0; i < bodies.size(); ++i) bodies[i]->removeController(controllers[i].get());
  }
};

// The manoeuvres, read as the application reads them, from a folder of their own.
struct ManeuverData {
  ManeuverData() {
    dir.write("scripts/FlightManeuvers.lua", kScript);
    FilePath::RemoveAllAliases();
    FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_Read));
    FlightManeuverManager::startup();
  }
  ~ManeuverData() {
    FlightManeuverManager::shutdown();
    FilePath::RemoveAllAliases();
  }
  vr2test::TempDir dir;
};

void BM_ManeuverStep(benchmark::State& state) {
  const bool flying = state.range(0) != 0;
  ManeuverData data;
  FlightManeuverManager& m = *FlightManeuverManager::instance();
  const uint32_t turn = m.getManeuverID("Turn");
  const uint32_t roll = m.getManeuverID("Roll");
  Fleet fleet(kShips, [](int) { return std::make_unique<ShipController>(); });
  if (flying) {
    for (int i = 0; i < kShips; ++i) fleet.controllers[i]->performFlightManeuver(i % 2 == 0 ? turn : roll, 0.0f);
  }
  for (auto _ : state)
    for (auto& c : fleet.controllers) c->applyForcesAndTorques(0.1f);
  state.SetItemsProcessed(state.iterations() * kShips);
  state.SetLabel(flying ? "manoeuvres" : "plain steering");
}
BENCHMARK(BM_ManeuverStep)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// doBehaviour is protected: the benchmark calls it as the body's step does.
class BenchMissile : public MissileController {
 public:
  using MissileController::MissileController;
  void behave(float dt) { doBehaviour(dt); }
};

void BM_MissileBehaviour(benchmark::State& state) {
  const bool swaying = state.range(0) != 0;
  GameRandomStreams streams;
  randomStreams = &streams;
  Fleet fleet(kMissiles, [swaying](int) -> std::unique_ptr<ShipController> {
    return std::make_unique<BenchMissile>(swaying ? 0.3f : 0.0f, 1.0f, 3.0f, 0.5f, 0.8f);
  });
  for (auto _ : state)
    for (auto& c : fleet.controllers) static_cast<BenchMissile&>(*c).behave(0.1f);
  state.SetItemsProcessed(state.iterations() * kMissiles);
  state.SetLabel(swaying ? "swaying" : "straight pursuit");
  randomStreams = nullptr;
}
BENCHMARK(BM_MissileBehaviour)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
