// Picking on the screen: the mouse-over search and choice over 2,000 visible ships with
// circles scattered over the screen, against a plain scan for the nearest circle under the
// mouse; and the band-box test of a precise target over a 2,000-triangle mesh facing the
// camera, against the general polygon intersection of boost.geometry over the same projected
// triangles.

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include "bench/support/bench_squadrons.h"
#include "core/math/collision.h"
#include "game/defs/vr2identify.h"
#include "game/players/gamerandom.h"
#include "game/sensors/selector.h"
#include "game/sensors/seltarg.h"
#include "game/ships/shipstatic.h"
#include "game/view/camera.h"
#include "game/world/upcalls.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "tests/model/hierarchy/hierarchy_fixture.h"

namespace {

// Each of the two comparisons runs the engine's code and a plain counterpart over identical data.
// PickWorld writes circles straight into the ships' selection targets and copies them into arrays,
// so Selector and the plain scan search the same scene with the same sequence of mouse positions.
// MeshModel supplies one mesh, camera and orientation to both PreciseSelTarg and the polygon
// version. The counters show picks per iteration or coverage, so the results can be compared
// beside the times.
constexpr int kObjects = 2000;

SobStatic* MakeType(const std::string& name, SobStatic* reuse) { return reuse != nullptr ? reuse : new ShipStatic(name); }

// A fixed scatter in [0, 1): the same every run.
float Scatter(uint32_t& state) {
  // Unsigned arithmetic wraps at 32 bits, which the generator relies on. Dropping the low 8 bits
  // leaves 24, which a float holds exactly, so the largest result is 16777215 / 16777216, still
  // below 1.
  state = state * 1664525u + 1013904223u;
  return static_cast<float>(state >> 8) / 16777216.0f;
}

struct PickWorld : vr2bench::BenchWorld {
  PickWorld()
      : BenchWorld({.dataFolder = vr2bench::BundledData(),
                    .services = {{&Vr2Identify::Initialize, &Vr2Identify::Shutdown},
                                 vr2bench::Formations(),
                                 {&initAllRandomStreams, &shutdownAllRandomStreams}},
                    .types = {{SobType::Ship, &MakeType}}}) {
    // Starts from the current table so that the hooks not replaced here stay as they were.
    WorldUpCalls world = worldUpCalls();
    world.makeSelTarg = [](Sob*) { return OwnedSelTarg{new SelTarg, [](SelTarg* t) { delete t; }}; };
    // Does nothing, so the circles written by hand below are not overwritten by a computed one.
    world.computeSelTarg = [](Sob*, SelTarg*, const Camera*) {};
    setWorldUpCalls(world);
    // With an aspect of 1 there is no stretch between the axes, which matches the plain scan's
    // unscaled dx and dy.
    selTargSetAspectForTests(1.0f);
    Camera camera;
    uint32_t state = 7;
    for (int i = 0; i < kObjects; ++i) {
      auto* ship = new Ship("Picked", nullptr);
      universe->addAwakeSob(ship);
      // The hook computes nothing; the call is made so that the ship has a target before
      // getSelTarg() is dereferenced.
      ship->computeSelTarg(&camera);
      SelTarg* t = ship->getSelTarg();
      t->x = Scatter(state);
      t->y = Scatter(state);
      // Radii run from 0.005 up to 0.025 and depths from 50 up to 350. Each Scatter call advances
      // the shared state, so reordering these lines changes the whole scene.
      t->radius = 0.005f + 0.02f * Scatter(state);
      t->depth = 50.0f + 300.0f * Scatter(state);
      ship->setDistanceToCamera(t->depth);
      visible.push_back(ship);
      // Index i in the arrays is the same object as index i in visible.
      xs.push_back(t->x);
      ys.push_back(t->y);
      rs.push_back(t->radius);
    }
  }
  // The hooks can be cleared before the base class tears down the world, because each target
  // carries its own deleter.
  ~PickWorld() {
    selTargSetAspectForTests(0.0f);
    setWorldUpCalls({});
  }

  Selection visible;
  std::vector<float> xs, ys, rs;
};

void BM_MouseOver(benchmark::State& state) {
  PickWorld world;
  Selector selector;
  const Selector::PriorityModifiers priorities;
  const Selector::MixModifiers mix;
  uint32_t scatter = 11;
  size_t picked = 0;
  for (auto _ : state) {
    const float x = Scatter(scatter);
    const float y = Scatter(scatter);
    // Collects the candidates under the mouse; the choice below then works on what this call left
    // in the selector, so the order matters.
    selector.findMouseOverCandidates(world.visible, x, y);
    selector.chooseBestMouseOver(priorities, mix);
    picked += selector.getMouseOver().size();
  }
  state.counters["picked/iter"] = static_cast<double>(picked) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MouseOver);

// The same objects as bare arrays: the nearest circle under the mouse.
void BM_NearestCircleScan(benchmark::State& state) {
  PickWorld world;
  // The same seed as in BM_MouseOver gives the same mouse positions, iteration by iteration.
  uint32_t scatter = 11;
  size_t picked = 0;
  for (auto _ : state) {
    const float x = Scatter(scatter);
    const float y = Scatter(scatter);
    int best = -1;
    float bestD = FLT_MAX;
    for (size_t i = 0; i < world.xs.size(); ++i) {
      const float dx = world.xs[i] - x;
      const float dy = world.ys[i] - y;
      // Small circles are widened to 0.01, so one of radius 0.005 is still hit from 0.008 away.
      const float r = std::max(world.rs[i], 0.01f);
      const float d = dx * dx + dy * dy;
      // Squared distances avoid a square root. The strict comparison keeps the earlier object on a
      // tie, and best stays -1 when no circle holds the mouse.
      if (d <= r * r && d < bestD) {
        best = static_cast<int>(i);
        bestD = d;
      }
    }
    benchmark::DoNotOptimize(best);
    picked += best >= 0 ? 1 : 0;
  }
  state.counters["picked/iter"] = static_cast<double>(picked) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NearestCircleScan);

// A 40 × 25 grid of quads (2,000 triangles) at z = +10 of a one-joint model 100 units in
// front of the camera, spanning most of the screen.
struct MeshModel {
  MeshModel() {
    tree = ImportTree({Joint("Root", "")});
    std::vector<vector3> vertices;
    std::vector<uint16_t> indices;
    constexpr int kW = 40, kH = 25;
    for (int j = 0; j <= kH; ++j) {
      for (int i = 0; i <= kW; ++i) {
        // The multiplication by 120.0f comes first, so the division is in floats: i = 1 gives -57,
        // not -60. The 41 x 26 = 1,066 vertices fit 16-bit indices.
        vertices.push_back({-60.0f + 120.0f * i / kW, -60.0f + 120.0f * j / kH, 10.0f});
      }
    }
    for (int j = 0; j < kH; ++j) {
      for (int i = 0; i < kW; ++i) {
        // A row holds kW + 1 = 41 vertices: i = 2, j = 1 gives a = 43, b = 44, c = 84, d = 85.
        const uint16_t a = static_cast<uint16_t>(j * (kW + 1) + i);
        const uint16_t b = static_cast<uint16_t>(a + 1);
        const uint16_t c = static_cast<uint16_t>(a + kW + 1);
        const uint16_t d = static_cast<uint16_t>(c + 1);
        // Both triangles wind the same way, counter-clockwise seen from +z, so the facing test
        // treats the whole grid alike.
        indices.insert(indices.end(), {a, b, d, a, d, c});
      }
    }
    HierarchyJoint* root = tree.hierarchy->getRoot();
    root->setCollisionBox(Collision::OBB({-60, -60, -10}, {60, 60, 10}));
    auto* made = new Collision::Mesh(vertices, indices, Collision::OBB({-60, -60, 10}, {60, 60, 10}));
    root->SetCollisionMesh(made);
    mesh = made;
    // Mirrored last, once the joint has its box and mesh.
    dynamic.mirrorStatic(tree.hierarchy.get());
  }

  ImportedTree tree;
  HierarchyDynamic dynamic;
  // A borrowed pointer for reading the vertices and indices; this struct does not delete it.
  const Collision::Mesh* mesh;
  Camera camera;
  matrix3 orientation;
};

constexpr PrimRectangle kBand{0.3f, 0.35f, 0.4f, 0.3f};

void BM_PreciseIntersectRect(benchmark::State& state) {
  MeshModel model;
  PreciseSelTarg target(&model.dynamic, 1000.0f, 8000.0f);
  // Placed once, outside the timed loop. The position and orientation must match the world matrix
  // in BM_BoostIntersection, or the coverages no longer describe the same picture.
  target.compute({0, 0, -100}, 80.0f, model.orientation, 0.0f, &model.camera);
  float coverage = 0.0f;
  for (auto _ : state) {
    coverage = target.intersectRect(kBand);
    benchmark::DoNotOptimize(coverage);
  }
  state.counters["coverage"] = coverage;
}
BENCHMARK(BM_PreciseIntersectRect);

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<float>;
using BPolygon = bg::model::polygon<BPoint>;
using BBox = bg::model::box<BPoint>;

// The same projection, then each facing triangle intersected with the band box as polygons.
void BM_BoostIntersection(benchmark::State& state) {
  MeshModel model;
  const matrix4 world(model.orientation, vector3(0, 0, -100));
  const matrix4 toEye = model.camera.getViewMatrix() * world;
  const BBox box(BPoint(kBand.x, kBand.y), BPoint(kBand.x + kBand.width, kBand.y + kBand.height));
  std::vector<ProjectedVertex> projected(model.mesh->vertices.size());
  std::vector<BPolygon> pieces;
  float coverage = 0.0f;
  for (auto _ : state) {
    // Each vertex is projected once and shared by its triangles, 1,066 projections instead of
    // 6,000.
    for (size_t i = 0; i < projected.size(); ++i) {
      projected[i] = projectVertex(model.mesh->vertices[i], toEye, model.camera.getProjectionMatrix(), kBand);
    }
    // Doubles keep the sums of up to 2,000 small areas from losing precision.
    double hit = 0.0;
    double total = 0.0;
    for (size_t i = 0; i + 2 < model.mesh->indices.size(); i += 3) {
      const ProjectedVertex& a = projected[model.mesh->indices[i]];
      const ProjectedVertex& b = projected[model.mesh->indices[i + 1]];
      const ProjectedVertex& c = projected[model.mesh->indices[i + 2]];
      // A triangle turned away counts neither as hit nor towards the total.
      if (!triangleFacesViewer(a, b, c)) continue;
      // boost.geometry's polygons are clockwise by default.
      BPolygon triangle;
      // Appending a, c, b reverses the winding, and the first point is repeated because these
      // polygons are closed by default.
      bg::append(triangle.outer(), BPoint(a.x, a.y));
      bg::append(triangle.outer(), BPoint(c.x, c.y));
      bg::append(triangle.outer(), BPoint(b.x, b.y));
      bg::append(triangle.outer(), BPoint(a.x, a.y));
      total += bg::area(triangle);
      // Emptied for each triangle, so that pieces of the previous one are not added to hit again.
      pieces.clear();
      bg::intersection(triangle, box, pieces);
      for (const BPolygon& piece : pieces) hit += bg::area(piece);
    }
    // With no facing area the coverage is 0 instead of a division by zero.
    coverage = total > 0.0 ? static_cast<float>(hit / total) : 0.0f;
    benchmark::DoNotOptimize(coverage);
  }
  state.counters["coverage"] = coverage;
}
BENCHMARK(BM_BoostIntersection);

}  // namespace
