// Cutting a battle-scar reference mesh of about 5,000 triangles: the triangles a small sphere
// touches, found through the mesh's grid of triangle lists against testing every triangle.

#include <benchmark/benchmark.h>

#include <vector>

#include "model/hierarchy/decalrefmesh.h"
#include "tests/model/hierarchy/decalrefmesh_fixture.h"

namespace {

// Five cylinders of 250 sides side by side along x, with a grid of cells per axis (none: 0).
vr2test::Loaded hull(uint32_t cells) {
  VodDecalRefMesh mesh;
  mesh.name = "hull";
  mesh.joint = "Root";
  std::vector<VodGroup> groups;
  for (int i = 0; i < 5; ++i) {
    const float centre[3] = {10.0f * static_cast<float>(i), 0.0f, 0.0f};
    groups.push_back(vodCylinder(centre, 4.0f, 20.0f, 250, 0));
  }
  vodDecalRefMeshFromGroups(groups, mesh);
  const uint32_t grid[3] = {cells * 4, cells, cells * 3};
  vodFinishDecalRefMesh(mesh, grid);
  return vr2test::Load(vr2test::ModelBytes({mesh}));
}

// Sphere centres on and near the hull, the same for every run.
std::vector<vector3> centres() {
  std::vector<vector3> out;
  uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  };
  for (int i = 0; i < 256; ++i) out.emplace_back(-4.0f + 48.0f * next(), -4.5f + 9.0f * next(), -20.0f + 40.0f * next());
  return out;
}

void run(benchmark::State& state, uint32_t cells) {
  const vr2test::Loaded loaded = hull(cells);
  if (!loaded.ok || loaded.meshes.empty()) {
    state.SkipWithError(loaded.why.c_str());
    return;
  }
  const DecalRefMesh& mesh = *loaded.meshes[0];
  const std::vector<vector3> spheres = centres();
  std::vector<uint16_t> triangles;
  std::size_t found = 0;
  for (auto _ : state) {
    for (const vector3& centre : spheres) found += static_cast<std::size_t>(mesh.intersect(centre, 1.5f, triangles));
    benchmark::DoNotOptimize(triangles.data());
  }
  state.counters["triangles"] = static_cast<double>(mesh.getNumTriangles());
  state.counters["found/query"] =
      static_cast<double>(found) / static_cast<double>(state.iterations() * spheres.size());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(spheres.size()));
}

void BM_DecalRefMeshIntersectGrid(benchmark::State& state) { run(state, 4); }
void BM_DecalRefMeshIntersectEveryTriangle(benchmark::State& state) { run(state, 0); }

}  // namespace

BENCHMARK(BM_DecalRefMeshIntersectGrid);
BENCHMARK(BM_DecalRefMeshIntersectEveryTriangle);
