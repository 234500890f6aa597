// Culling against the camera's five-plane frustum: 100,000 spheres and 100,000 boxes spread
// around a camera, each tested once per iteration. The same plane tests written with GLM's
// vector types are the comparison.

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

#include "game/view/camera.h"

namespace {

// Times sphere and box tests against a camera frustum, once through Frustum and once through
// hand-written GLM loops. All four benchmarks read one scene, built on first use and constant from
// then on, which holds the same objects and planes in both vector types. Each sums its results so
// that the tests cannot be optimised away.
constexpr int kCount = 100000;

struct FrustumScene {
  std::vector<vector3> centres, boxMin, boxMax;
  std::vector<float> radii;
  Frustum frustum;
  // The same planes as (normal, d) for GLM.
  glm::vec4 planes[Frustum::PlaneCount];
  std::vector<glm::vec3> gCentres, gMin, gMax;

  FrustumScene() {
    // A camera at (0, 0, 500) looking along −z; objects fill a cube around it, so about a
    // quarter of them are in view.
    class Placed : public Camera {
     public:
      Placed() {
        // Without rotation a view matrix holds the negated camera position, so -500 here puts the
        // camera at z = 500. update() follows the change so that it works from the new matrix.
        m_viewMatrix.m[14] = -500.0f;
        update();
      }
    } camera;
    camera.createFrustum(frustum);
    for (int p = 0; p < Frustum::PlaneCount; ++p) {
      const Frustum::Plane& plane = frustum.plane(p);
      planes[p] = {plane.normal.x, plane.normal.y, plane.normal.z, plane.d};
    }
    uint32_t seed = 777;
    // A fixed seed gives the same objects in every run. The lowest 8 bits are dropped because they
    // repeat soonest in such a generator; the result lies from 0 to 1, both included.
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int i = 0; i < kCount; ++i) {
      // Braces fix the order of the three calls as x, y, z; parentheses would leave it to the
      // compiler.
      const vector3 c{(next() - 0.5f) * 2000.0f, (next() - 0.5f) * 2000.0f, (next() - 0.5f) * 2000.0f};
      const float r = 1.0f + next() * 20.0f;
      centres.push_back(c);
      radii.push_back(r);
      boxMin.push_back(c - vector3{r, r, r});
      boxMax.push_back(c + vector3{r, r, r});
      gCentres.emplace_back(c.x, c.y, c.z);
      gMin.emplace_back(c.x - r, c.y - r, c.z - r);
      gMax.emplace_back(c.x + r, c.y + r, c.z + r);
    }
  }
};

// Called before the timed loop in each benchmark, so building the scene is never measured.
const FrustumScene& scene() {
  static const FrustumScene s;
  return s;
}

void BM_SpheresFrustum(benchmark::State& state) {
  const FrustumScene& s = scene();
  for (auto _ : state) {
    int inside = 0;
    for (int i = 0; i < kCount; ++i) inside += s.frustum.isSphereInside(s.centres[i], s.radii[i]) ? 1 : 0;
    benchmark::DoNotOptimize(inside);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SpheresFrustum);

void BM_SpheresGlm(benchmark::State& state) {
  const FrustumScene& s = scene();
  for (auto _ : state) {
    int inside = 0;
    for (int i = 0; i < kCount; ++i) {
      bool in = true;
      for (const glm::vec4& p : s.planes) {
        // The normals point out of the frustum: with radius 5, a centre 5 beyond a plane still
        // counts as inside, and one 6 beyond does not.
        if (glm::dot(glm::vec3(p), s.gCentres[i]) - p.w > s.radii[i]) {
          in = false;
          break;
        }
      }
      inside += in ? 1 : 0;
    }
    benchmark::DoNotOptimize(inside);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SpheresGlm);

void BM_BoxesFrustum(benchmark::State& state) {
  const FrustumScene& s = scene();
  for (auto _ : state) {
    int sum = 0;
    for (int i = 0; i < kCount; ++i) sum += s.frustum.AABBIntersection(s.boxMin[i], s.boxMax[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_BoxesFrustum);

void BM_BoxesGlm(benchmark::State& state) {
  const FrustumScene& s = scene();
  for (auto _ : state) {
    int sum = 0;
    for (int i = 0; i < kCount; ++i) {
      // 0 is outside, 1 wholly inside, 2 cut by a plane.
      int result = 1;
      for (const glm::vec4& p : s.planes) {
        const glm::vec3 n(p);
        const glm::bvec3 positive = glm::greaterThanEqual(n, glm::vec3(0.0f));
        // mix takes its second argument where the flag is true, so this is the corner least far
        // along the normal. For normal (1, 0, 0) and d = 10, a box from x = 8 to 12 has near 8 and
        // far 12 and gives 2; one from 11 to 15 gives 0.
        const glm::vec3 nearCorner = glm::mix(s.gMax[i], s.gMin[i], positive);
        const glm::vec3 farCorner = glm::mix(s.gMin[i], s.gMax[i], positive);
        if (glm::dot(n, nearCorner) > p.w) {
          result = 0;
          break;
        }
        // No break here, since a later plane may still put the box outside.
        if (glm::dot(n, farCorner) >= p.w) result = 2;
      }
      sum += result;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_BoxesGlm);

}  // namespace
