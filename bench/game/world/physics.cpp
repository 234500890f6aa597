// One physics step of 5,000 rigid bodies through the engine, against a plain
// structure-of-arrays loop doing the same integration (damped velocity, position, turned and
// normalised orientation) without the engine's lists, records and controllers.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/world/physics/physicsengine.h"
#include "game/world/physics/rigidbody.h"

namespace {

// Both benchmarks give body i the velocity (i, 100, -i) and the spin (0.1, 0.2, 0.001 * i), then
// advance all bodies by 0.1 per pass. State carries over between passes and is never reset, so the
// bodies slow down as a run goes on. The plain loop works through one body completely before the
// next: damp, move, damp the spin, turn, normalise.
constexpr int kBodies = 5000;

void BM_PhysicsEngineSolve(benchmark::State& state) {
  std::vector<std::unique_ptr<RigidBody>> bodies;
  PhysicsEngine& engine = PhysicsEngine::i();
  for (int i = 0; i < kBodies; ++i) {
    const float f = static_cast<float>(i);
    bodies.push_back(std::make_unique<RigidBody>("bench", true));
    bodies.back()->setVelocity({f, 100.0f, -f});
    bodies.back()->setAngularVelocity({0.1f, 0.2f, 0.001f * f});
    bodies.back()->setDamping(true, true);
    // The engine gets a raw pointer while the vector keeps ownership, so the bodies have to
    // outlive the solve calls.
    engine.addPhysicsObject(bodies.back().get());
  }
  for (auto _ : state) {
    engine.solve(0.1f);
    benchmark::DoNotOptimize(bodies.back()->getCurrentState());
  }
  PhysicsEngine::shutdown();
}
BENCHMARK(BM_PhysicsEngineSolve)->Unit(benchmark::kMicrosecond);

struct Soa {
  std::vector<float> px, py, pz, vx, vy, vz, qw, qx, qy, qz, wx, wy, wz;
};

void BM_PlainSoaLoop(benchmark::State& state) {
  Soa s;
  for (int i = 0; i < kBodies; ++i) {
    const float f = static_cast<float>(i);
    s.px.push_back(0.0f), s.py.push_back(0.0f), s.pz.push_back(0.0f);
    s.vx.push_back(f), s.vy.push_back(100.0f), s.vz.push_back(-f);
    s.qw.push_back(1.0f), s.qx.push_back(0.0f), s.qy.push_back(0.0f), s.qz.push_back(0.0f);
    s.wx.push_back(0.1f), s.wy.push_back(0.2f), s.wz.push_back(0.001f * f);
  }
  const float dt = 0.1f;
  for (auto _ : state) {
    for (int i = 0; i < kBodies; ++i) {
      // Damping takes 0.2 * 0.1 = 2% off per step: a vy of 100 becomes 98, then 96.04.
      float vx = s.vx[i] + (-s.vx[i] * 0.2f) * dt, vy = s.vy[i] + (-s.vy[i] * 0.2f) * dt,
            vz = s.vz[i] + (-s.vz[i] * 0.2f) * dt;
      // Decay alone would never reach zero, so a squared speed below 0.001 snaps to rest. Body 0
      // gets there after about 400 steps.
      if (vx * vx + vy * vy + vz * vz < 0.001f) vx = vy = vz = 0.0f;
      s.vx[i] = vx, s.vy[i] = vy, s.vz[i] = vz;
      // Position uses the velocity just damped, so the first step moves y by 9.8, not 10.
      s.px[i] += vx * dt, s.py[i] += vy * dt, s.pz[i] += vz * dt;
      float wx = s.wx[i] + (-s.wx[i] * 0.2f) * dt, wy = s.wy[i] + (-s.wy[i] * 0.2f) * dt,
            wz = s.wz[i] + (-s.wz[i] * 0.2f) * dt;
      if (wx * wx + wy * wy + wz * wz < 1e-10f) wx = wy = wz = 0.0f;
      s.wx[i] = wx, s.wy[i] = wy, s.wz[i] = wz;
      // Copies of the old orientation, since each of the four new components needs the old ones.
      const float w = s.qw[i], x = s.qx[i], y = s.qy[i], z = s.qz[i];
      // Adds half the product of the orientation and the spin, taken as a quaternion with real
      // part 0, times dt. From the identity, the first step gives nx = 0.098 * 0.5 * 0.1 = 0.0049.
      float nw = w + ((0.0f * w - ((x * wx + y * wy) + z * wz)) * 0.5f) * dt;
      float nx = x + ((w * wx + y * wz - z * wy) * 0.5f) * dt;
      float ny = y + ((w * wy + z * wx - x * wz) * 0.5f) * dt;
      float nz = z + ((w * wz + x * wy - y * wx) * 0.5f) * dt;
      // The added part is perpendicular to the old quaternion, so a unit input can only get longer
      // and the division below does not meet zero.
      const auto len = static_cast<float>(std::sqrt(static_cast<double>(((nw * nw + nx * nx) + ny * ny) + nz * nz)));
      const float inv = 1.0f / len;
      s.qw[i] = nw * inv, s.qx[i] = nx * inv, s.qy[i] = ny * inv, s.qz[i] = nz * inv;
    }
    benchmark::DoNotOptimize(s.qz.back());
  }
}
BENCHMARK(BM_PlainSoaLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
