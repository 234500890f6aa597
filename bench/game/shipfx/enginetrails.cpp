// One frame of engine trails for 500 moving ships with 4 trails each: every trail steps (a new
// frame, expiry of the old) and is drawn as a ribbon on the recording fake of the rendering
// table (records off, vertices counted); against the same steps and strips over a std::deque of
// frames per trail.

#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "bench/support/bench_render_table.h"
#include "game/shipfx/enginetrails.h"
#include "render/texture.h"
#include "support/looking_camera.h"

namespace {

// Trails are held in one flat list of 500 × 4 = 2,000, where index i belongs to ship i / kTrails
// and nozzle i % kTrails: index 7 is nozzle 3 of ship 1.
constexpr int kTrailShips = 500;
constexpr int kTrails = 4;
constexpr float kStep = 0.1f;

// Vertices drawn on the fake table.
long s_vertices = 0;

// The lambda captures nothing, so the count has to live in the namespace-level s_vertices.
void CountVertices(rndTable& table) {
  table.renderPrimitive = [](PrimitiveType, int count, const FatVertex*, unsigned int) { s_vertices += count; };
}

// A grid 25 ships wide at 100 units' spacing, moving along +z at 50 units a second: ship 27 stands
// at x 200, y 100 and advances 5 units per kStep.
vector3 TrailShipAt(int ship, float time) {
  return {static_cast<float>(ship % 25) * 100.0f, static_cast<float>(ship / 25) * 100.0f, time * 50.0f};
}

void BM_EngineTrailFrames(benchmark::State& state) {
  vr2bench::FakeRenderTable fake(CountVertices);
  EngineTrailManager::startup();
  EngineTrailStatic s;
  s.setNumNozzles(kTrails);
  Texture texture(0, texture2DTarget);
  for (int j = 0; j < kTrails; ++j) {
    EngineTrailStatic::Tweaks& t = *s.getTweaks(static_cast<uint32_t>(j));
    t.bulgeFrequency = 0.0f;
    // Matches the 2.0 s cut-off in BM_DequeFrames; the two must change together or the trails
    // compared differ in length.
    t.lingerTime = 2.0f;
    t.shape.numPoints = 1;
    t.shape.minRadius = 1.0f;
    t.texture = &texture;
  }
  std::vector<std::unique_ptr<EngineTrail>> trails;
  for (int i = 0; i < kTrailShips * kTrails; ++i) trails.push_back(std::make_unique<EngineTrail>(i % kTrails, &s));
  const vr2test::LookingCamera camera({1200, 1200, -3000}, {0, 0, 1});
  const matrix3 M;
  // Must agree with the speed built into TrailShipAt.
  const vector3 V(0, 0, 50);
  float time = 0.0f;
  for (auto _ : state) {
    time += kStep;
    for (int i = 0; i < kTrailShips * kTrails; ++i) {
      const vector3 J(static_cast<float>(i % kTrails) * 3.0f, 0, -5);
      const vector3 X = TrailShipAt(i / kTrails, time);
      trails[i]->update(time, M, X, V, J);
      EngineTrailTransform at;
      at.position = X;
      trails[i]->drawRibbon(&camera, 1.0f, 50.0f, 1.0f, &at, J, 1);
    }
  }
  // The texture is declared after s and so destroyed before it; clearing the pointers keeps s from
  // holding a dangling one.
  for (int j = 0; j < kTrails; ++j) s.getTweaks(static_cast<uint32_t>(j))->texture = nullptr;
  trails.clear();
  EngineTrailManager::shutdown();
  state.counters["vertices/frame"] = static_cast<double>(s_vertices) / static_cast<double>(state.iterations());
  // The library may run this function several times, and the other benchmark shares the counter,
  // so each run has to leave it at zero.
  s_vertices = 0;
}
BENCHMARK(BM_EngineTrailFrames)->Unit(benchmark::kMillisecond);

// The yardstick: the same steps and strips over a std::deque of frames per trail.
struct DequeTrail {
  std::deque<EngineTrailFrame> frames;  // newest first
};

void BM_DequeFrames(benchmark::State& state) {
  vr2bench::FakeRenderTable fake(CountVertices);
  std::vector<DequeTrail> trails(kTrailShips * kTrails);
  std::vector<FatVertex> strip;
  const vr2test::LookingCamera camera({1200, 1200, -3000}, {0, 0, 1});
  float time = 0.0f;
  for (auto _ : state) {
    time += kStep;
    for (int i = 0; i < kTrailShips * kTrails; ++i) {
      DequeTrail& trail = trails[i];
      const vector3 P = TrailShipAt(i / kTrails, time) + vector3(static_cast<float>(i % kTrails) * 3.0f, 0, -5);
      EngineTrailFrame frame{time, P, 1.0f, vector3(), 0.0f};
      if (!trail.frames.empty()) {
        // Points from the new frame back to the older one. Ships always move between steps, so the
        // length divided by below is not zero: here 5, giving the direction (0, 0, -1).
        const vector3 d = trail.frames.front().position - P;
        frame.distToOlder = d.length();
        frame.toOlder = d * (1.0f / frame.distToOlder);
      }
      // Frames enter in time order, so expiry need only look at the back; a trail settles at about
      // 21 frames.
      trail.frames.push_front(frame);
      while (!trail.frames.empty() && trail.frames.back().time < time - 2.0f) trail.frames.pop_back();
      strip.clear();
      vector3 prev = P;
      for (const EngineTrailFrame& f : trail.frames) {
        vector3 e = f.position - camera.getPosition();
        e.Normalize();
        // Perpendicular to both the line of sight and the trail, so the ribbon turns its width to
        // the camera.
        vector3 side = cross(e, f.toOlder);
        side.Normalize();
        side = side * 2.0f;
        FatVertex a{}, b{};
        const vector3 pa = prev + side, pb = prev - side;
        a.position[0] = pa.x, a.position[1] = pa.y, a.position[2] = pa.z;
        b.position[0] = pb.x, b.position[1] = pb.y, b.position[2] = pb.z;
        a.uv[1][0] = b.uv[1][0] = f.distToOlder * 0.025f;
        strip.push_back(a);
        strip.push_back(b);
        prev = f.position;
      }
      // A trail's first step has one frame and thus two vertices, too few for a triangle, so
      // nothing is drawn.
      if (strip.size() >= 4) gl.renderPrimitive(triangleStrip, static_cast<int>(strip.size()), strip.data(), 0);
    }
  }
  state.counters["vertices/frame"] = static_cast<double>(s_vertices) / static_cast<double>(state.iterations());
  s_vertices = 0;
}
BENCHMARK(BM_DequeFrames)->Unit(benchmark::kMillisecond);

}  // namespace
