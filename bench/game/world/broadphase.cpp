// The broad phase: moving every box and finding the overlapping pairs, for 1,000 and 5,000
// boxes drifting through a cube at a density of about one neighbour each (N/2 pairs). Compared with
// testing every pair and, when built with Bullet, with its sweep-and-prune and dynamic-tree
// broad phases doing the same updates. Sphere queries, segment queries and insertions at 1,000
// and 10,000 boxes, compared with a scan of every box (what a query must cost without an order)
// and, for the query, with the walk of the X list from its head; segment queries also with the
// grid across the X list switched off.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "game/world/collision/span.h"

#ifdef VR2_BENCH_BULLET
#include <btBulletCollisionCommon.h>
#endif

namespace {

constexpr float kHalf = 5.0f;  // boxes 10 units across
constexpr float kStep = 0.1f;

// Boxes with velocities, bouncing inside a cube sized for about one neighbour per box.
struct Scene {
  explicit Scene(int count) : side(200.0f * std::cbrt(static_cast<float>(count) / 1000.0f)) {
    uint32_t seed = 12345;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int i = 0; i < count; ++i) {
      centres.emplace_back(next() * side, next() * side, next() * side);
      velocities.emplace_back((next() - 0.5f) * 40.0f, (next() - 0.5f) * 40.0f, (next() - 0.5f) * 40.0f);
    }
  }
  void Move() {
    for (std::size_t i = 0; i < centres.size(); ++i) {
      vector3& c = centres[i];
      vector3& v = velocities[i];
      c += v * kStep;
      if (c.x < 0.0f || c.x > side) v.x = -v.x;
      if (c.y < 0.0f || c.y > side) v.y = -v.y;
      if (c.z < 0.0f || c.z > side) v.z = -v.z;
    }
  }
  Collision::AABB Box(std::size_t i) const {
    const vector3 h{kHalf, kHalf, kHalf};
    return {centres[i] - h, centres[i] + h};
  }

  float side;
  std::vector<vector3> centres;
  std::vector<vector3> velocities;
};

void BM_SpanUpdateAndPairs(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  Collision::Internal::Span span;
  std::vector<std::unique_ptr<Collision::Internal::Span::Proxy>> proxies;
  for (std::size_t i = 0; i < scene.centres.size(); ++i) proxies.push_back(span.CreateProxy(scene.Box(i), nullptr));
  std::vector<std::pair<void*, void*>> pairs;
  std::size_t found = 0;
  for (auto _ : state) {
    scene.Move();
    for (std::size_t i = 0; i < proxies.size(); ++i) proxies[i]->Update(scene.Box(i));
    pairs.clear();
    span.GarbageCollect();
    span.DetectCollisions(pairs);
    found += pairs.size();
  }
  state.counters["pairs"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SpanUpdateAndPairs)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_BruteForcePairs(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  std::vector<Collision::Proxy> boxes(scene.centres.size());
  std::vector<std::pair<void*, void*>> pairs;
  std::size_t found = 0;
  for (auto _ : state) {
    scene.Move();
    for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i].Update(scene.Box(i));
    pairs.clear();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        if (Collision::Intersect(boxes[j], boxes[i])) pairs.emplace_back(&boxes[j], &boxes[i]);
      }
    }
    found += pairs.size();
  }
  state.counters["pairs"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BruteForcePairs)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Queries of a weapon's reach (a sphere of 60 units) and of a line of fire (a segment of 100)
// around the boxes of the scene.
struct QueryScene {
  explicit QueryScene(int count) : scene(count) {
    for (std::size_t i = 0; i < scene.centres.size(); ++i) proxies.push_back(span.CreateProxy(scene.Box(i), &scene.centres[i]));
  }
  Collision::Sphere SphereAt(std::size_t i) const { return Collision::Sphere(scene.centres[i % scene.centres.size()], 60.0f); }
  Collision::Segment SegmentAt(std::size_t i) const {
    return Collision::Segment(scene.centres[i % scene.centres.size()], vector3(70.0f, 10.0f, -70.0f));
  }
  Scene scene;
  Collision::Internal::Span span;
  std::vector<std::unique_ptr<Collision::Internal::Span::Proxy>> proxies;
};

template <typename Shape>
void RunQueries(benchmark::State& state, Shape (QueryScene::*shapeAt)(std::size_t) const,
                std::size_t gridFrom = 0) {
  QueryScene q(static_cast<int>(state.range(0)));
  if (gridFrom != 0) q.span.SetSegmentGridFrom(gridFrom);
  std::vector<void*> found;
  std::size_t i = 0, total = 0;
  for (auto _ : state) {
    found.clear();
    q.span.Query((q.*shapeAt)(i++ * 7919), ~0u, found);
    total += found.size();
  }
  state.counters["found"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
}

void BM_SpanSphereQuery(benchmark::State& state) { RunQueries(state, &QueryScene::SphereAt); }
BENCHMARK(BM_SpanSphereQuery)->Arg(1000)->Arg(10000);

void BM_SpanSegmentQuery(benchmark::State& state) { RunQueries(state, &QueryScene::SegmentAt); }
BENCHMARK(BM_SpanSegmentQuery)->Arg(1000)->Arg(10000);

// The same segment queries with the grid across the X list switched off: the walk of a slab of
// the X list from where the query's reach begins, the previous algorithm.
void BM_SpanSegmentQueryWalked(benchmark::State& state) {
  RunQueries(state, &QueryScene::SegmentAt, std::numeric_limits<std::size_t>::max());
}
BENCHMARK(BM_SpanSegmentQueryWalked)->Arg(1000)->Arg(10000);

// The same sphere query as a walk of the X list from its head: the previous algorithm.
void BM_SpanSphereHeadWalk(benchmark::State& state) {
  QueryScene q(static_cast<int>(state.range(0)));
  std::vector<void*> found;
  std::size_t i = 0, total = 0;
  for (auto _ : state) {
    found.clear();
    const Collision::Sphere sphere = q.SphereAt(i++ * 7919);
    const float lo = sphere.center.x - sphere.radius, hi = sphere.center.x + sphere.radius;
    for (auto* p = q.span.headX(); p && p->bounds.min.x <= hi; p = p->nextX()) {
      if (p->bounds.max.x < lo) continue;
      if (Collision::Intersect(*p, sphere, ~0u)) found.push_back(p->user);
    }
    total += found.size();
  }
  state.counters["found"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SpanSphereHeadWalk)->Arg(1000)->Arg(10000);

// The same sphere query testing every box.
void BM_BruteForceSphereQuery(benchmark::State& state) {
  QueryScene q(static_cast<int>(state.range(0)));
  std::vector<void*> found;
  std::size_t i = 0, total = 0;
  for (auto _ : state) {
    found.clear();
    const Collision::Sphere sphere = q.SphereAt(i++ * 7919);
    for (const auto& p : q.proxies) {
      if (Collision::Intersect(*p, sphere, ~0u)) found.push_back(p->user);
    }
    total += found.size();
  }
  state.counters["found"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BruteForceSphereQuery)->Arg(1000)->Arg(10000);

// One box created (in both lists) and destroyed again among N others, as a fired bullet comes
// and goes.
void BM_SpanInsertion(benchmark::State& state) {
  QueryScene q(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    auto proxy = q.span.CreateProxy(q.scene.Box(i++ * 7919 % q.scene.centres.size()), nullptr);
    benchmark::DoNotOptimize(proxy.get());
  }
}
BENCHMARK(BM_SpanInsertion)->Arg(1000)->Arg(10000);

// The yardstick of an insertion: appending to and popping from a plain array of the boxes, the
// cost of keeping a box where nothing is ordered.
void BM_ArrayInsertion(benchmark::State& state) {
  QueryScene q(static_cast<int>(state.range(0)));
  std::vector<Collision::AABB> boxes;
  for (std::size_t j = 0; j < q.scene.centres.size(); ++j) boxes.push_back(q.scene.Box(j));
  std::size_t i = 0;
  for (auto _ : state) {
    boxes.push_back(q.scene.Box(i++ * 7919 % q.scene.centres.size()));
    benchmark::DoNotOptimize(boxes.back());
    boxes.pop_back();
  }
}
BENCHMARK(BM_ArrayInsertion)->Arg(1000)->Arg(10000);

// A wall of boxes on near-equal minima flying forward together, each small move overtaking
// many neighbours along X. Nothing does the same work without the lists' order; the yardstick is
// this row at the commits before: linked lists walked past every overtaken box, then linked lists
// with a search tree beside them, then one packed array shifting every overtaken place by one. The
// chained blocks shift only the places of the blocks a box leaves and enters.
void BM_SpanWallUpdate(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Collision::Internal::Span span;
  std::vector<std::unique_ptr<Collision::Internal::Span::Proxy>> proxies;
  std::vector<Collision::AABB> boxes;
  for (int i = 0; i < count; ++i) {
    const float x = static_cast<float>(i % 7) * 0.01f, z = static_cast<float>(i) * 3.0f;
    boxes.emplace_back(vector3(x, 0.0f, z), vector3(x + 10.0f, 10.0f, z + 10.0f));
    proxies.push_back(span.CreateProxy(boxes.back(), nullptr));
  }
  int step = 0;
  for (auto _ : state) {
    ++step;
    for (int i = 0; i < count; ++i) {
      const float dx = 1.0f + static_cast<float>((i * 31 + step) % 5) * 0.01f;
      boxes[i].min.x += dx, boxes[i].max.x += dx;
      proxies[i]->Update(boxes[i]);
    }
    // The moves are in the lists once they are read.
    benchmark::DoNotOptimize(span.headX());
  }
}
BENCHMARK(BM_SpanWallUpdate)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// Two walls of fleets passing through each other, as the avoidance capsules of 2,000 fighters a
// side lie in the clash: columns 150 apart along X, rows 150 apart along Y, squadrons of five
// ships, long along Z. Boxes crowd along X and Z and part along Y. The yardstick is the walk the
// sweep replaces: each box of the X list against every later one up to its reach.
struct Walls {
  explicit Walls(int perSide) {
    uint32_t seed = 777;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    const int squadrons = perSide / 5;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(squadrons))));
    for (int wall = 0; wall < 2; ++wall) {
      for (int s = 0; s < squadrons; ++s) {
        for (int ship = 0; ship < 5; ++ship) {
          const float x = static_cast<float>(s % side) * 150.0f + next() * 60.0f;
          const float y = static_cast<float>(s / side) * 150.0f + next() * 60.0f;
          const float z = next() * 200.0f;
          const float r = 25.0f + next() * 15.0f;
          boxes.emplace_back(vector3(x - r, y - r, z - r), vector3(x + r, y + r, z + r + 600.0f));
        }
      }
    }
  }
  std::vector<Collision::AABB> boxes;
};

void BM_SpanCrowdPairs(benchmark::State& state) {
  const Walls walls(static_cast<int>(state.range(0)));
  Collision::Internal::Span span;
  std::vector<std::unique_ptr<Collision::Internal::Span::Proxy>> proxies;
  for (std::size_t i = 0; i < walls.boxes.size(); ++i) {
    proxies.push_back(span.CreateProxy(walls.boxes[i], nullptr));
    proxies.back()->groupId = static_cast<int32_t>(i / 5 + 1);
  }
  std::vector<std::pair<void*, void*>> pairs;
  std::size_t found = 0;
  for (auto _ : state) {
    pairs.clear();
    span.DetectCollisions(pairs);
    found += pairs.size();
  }
  state.counters["pairs"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SpanCrowdPairs)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_SortedWalkCrowdPairs(benchmark::State& state) {
  const Walls walls(static_cast<int>(state.range(0)));
  std::vector<Collision::Proxy> boxes(walls.boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    boxes[i].Update(walls.boxes[i]);
    boxes[i].groupId = static_cast<int32_t>(i / 5 + 1);
  }
  std::sort(boxes.begin(), boxes.end(), [](const Collision::Proxy& a, const Collision::Proxy& b) {
    return a.bounds.min.x < b.bounds.min.x;
  });
  std::vector<std::pair<void*, void*>> pairs;
  std::size_t found = 0;
  for (auto _ : state) {
    pairs.clear();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      for (std::size_t j = i + 1; j < boxes.size() && !(boxes[j].bounds.min.x > boxes[i].bounds.max.x); ++j) {
        if (Collision::Intersect(boxes[j], boxes[i])) pairs.emplace_back(&boxes[j], &boxes[i]);
      }
    }
    found += pairs.size();
  }
  state.counters["pairs"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SortedWalkCrowdPairs)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

#ifdef VR2_BENCH_BULLET
// Bullet keeps its pairs from step to step; the figure is the update and the pair search.
template <typename MakeBroadphase>
void RunBullet(benchmark::State& state, MakeBroadphase make) {
  Scene scene(static_cast<int>(state.range(0)));
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  std::unique_ptr<btBroadphaseInterface> broadphase = make(scene);
  std::vector<btBroadphaseProxy*> handles;
  auto bt = [](const vector3& v) { return btVector3(v.x, v.y, v.z); };
  for (std::size_t i = 0; i < scene.centres.size(); ++i) {
    const Collision::AABB box = scene.Box(i);
    handles.push_back(broadphase->createProxy(bt(box.min), bt(box.max), 0, nullptr, 1, 1, &dispatcher));
  }
  std::size_t found = 0;
  for (auto _ : state) {
    scene.Move();
    for (std::size_t i = 0; i < handles.size(); ++i) {
      const Collision::AABB box = scene.Box(i);
      broadphase->setAabb(handles[i], bt(box.min), bt(box.max), &dispatcher);
    }
    broadphase->calculateOverlappingPairs(&dispatcher);
    found += static_cast<std::size_t>(broadphase->getOverlappingPairCache()->getNumOverlappingPairs());
  }
  for (btBroadphaseProxy* handle : handles) broadphase->destroyProxy(handle, &dispatcher);
  state.counters["pairs"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}

void BM_BulletSweepAndPrune(benchmark::State& state) {
  RunBullet(state, [](const Scene& scene) {
    const btScalar margin = 100.0f;
    return std::make_unique<bt32BitAxisSweep3>(btVector3(-margin, -margin, -margin),
                                               btVector3(scene.side + margin, scene.side + margin, scene.side + margin),
                                               static_cast<unsigned>(scene.centres.size() + 1));
  });
}
BENCHMARK(BM_BulletSweepAndPrune)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_BulletDynamicTree(benchmark::State& state) {
  RunBullet(state, [](const Scene&) { return std::make_unique<btDbvtBroadphase>(); });
}
BENCHMARK(BM_BulletDynamicTree)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
