// One steering step of 1,000 ship controllers: each turns its goal into wished speeds and
// thrusts its body (the body's own integration is not part of the step). A quarter sit at
// their goals, the rest fly far; with a path finder that finds nothing in the way, and with
// one that detours every ship on every step.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/math/quat.h"
#include "game/ships/shipcontroller.h"
#include "game/ships/upcalls.h"
#include "game/world/physics/rigidbody.h"

namespace {

constexpr int kShips = 1000;

class BenchPathFinder : public ShipPathFinder {
 public:
  explicit BenchPathFinder(bool blocked) : m_blocked(blocked) {}
  void addObject(const Collision::OBB&, const vector3&, const vector3&, float) override {}
  void clearObjects() override {}
  bool findPathForShipAvoidance(const vector3& from, const vector3&, vector3& next) override {
    if (m_blocked) next = from + vector3(30.0f, 5.0f, 60.0f);
    return m_blocked;
  }

 private:
  bool m_blocked;
};

bool s_blocked = false;
ShipPathFinder* MakeFinder(float, bool, bool) { return new BenchPathFinder(s_blocked); }

void BM_SteeringStep(benchmark::State& state) {
  s_blocked = state.range(0) != 0;
  ShipsUpCalls ships;
  ships.makePathFinder = &MakeFinder;
  setShipsUpCalls(ships);
  std::vector<std::unique_ptr<RigidBody>> bodies;
  std::vector<std::unique_ptr<ShipController>> controllers;
  for (int i = 0; i < kShips; ++i) {
    const float f = static_cast<float>(i);
    bodies.push_back(std::make_unique<RigidBody>("ship", false));
    controllers.push_back(std::make_unique<ShipController>());
    RigidBody& body = *bodies.back();
    ShipController& c = *controllers.back();
    const vector3 position{f * 13.0f, f * 0.5f, -f * 7.0f};
    body.setPosition(position);
    body.setOrientation(quat(0.01f * f, vector3(0.0f, 1.0f, 0.0f)));
    c.m_mainEngineMaxSpeed = 80.0f;
    c.m_mainEngineAccel = 20.0f;
    c.m_mainEngineBrake = 40.0f;
    c.m_thrusterMaxSpeed = 10.0f;
    c.m_thrusterAccel = c.m_thrusterBrake = 5.0f;
    c.m_rotationAccel = c.m_rotationBrake = 1.0f;
    c.m_maxBankingAmount = 0.5f;
    c.m_descendPitch = 0.4f;
    c.m_thrusterUsage = 0.5f;
    DynamicPoint goal;
    goal.UseVector(i % 4 == 0 ? position : vector3(5000.0f, 200.0f, 3000.0f));
    c.setGoal(goal);
    body.addController(&c);
  }
  for (auto _ : state)
    for (auto& c : controllers) c->applyForcesAndTorques(0.1f);
  state.SetItemsProcessed(state.iterations() * kShips);
  for (int i = 0; i < kShips; ++i) bodies[i]->removeController(controllers[i].get());
  setShipsUpCalls({});
}
BENCHMARK(BM_SteeringStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
