// Progressive meshes: adjusting the detail over all 65 keys, up and back down, with the cache of
// index lists (the way back meets the ten keys last built in the cache) against rebuilding the
// list at every step (each adjustment alternates the lock type, which drops the cached list).
//
// The spatial grid: the distinct triangles of a 16 × 16 × 16 grid over a reference mesh of
// about 10,000 triangles for small spheres, against scanning every triangle's box for the same
// spheres.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

#include "core/math/aabbgrid.h"
#include "model/mesh/mesh.h"
#include "model/mesh/varymesh.h"
#include "model/mesh/vodwriter.h"

namespace {

// A strip of 4,000 faces over two shaders and 2,000 collapses, each hiding the last two faces
// still present and re-pointing a corner of the face before them.
struct Strip {
  Strip() {
    // Face f uses wedges f, f + 1 and f + 2, so the last face, 3999, needs wedge 4001 and the
    // count is two more than the faces.
    constexpr int32_t kFaces = 4000, kWedges = kFaces + 2;
    shaders.assign(2, nullptr);
    mesh.alloc(kWedges, kFaces, kFaces / 2);
    for (int32_t w = 0; w < kWedges; ++w) {
      VaryMesh::Wedge& wedge = *mesh.getWedge(w);
      // Wedges zigzag between two rows: wedge 5 lies at x = 2, y = 1.
      wedge.position[0] = static_cast<float>(w / 2);
      wedge.position[1] = static_cast<float>(w % 2);
    }
    for (int32_t f = 0; f < kFaces; ++f) *mesh.getFace(f) = {f % 2, {f, f + 1, f + 2}, {}, 0};
    for (int32_t c = 0; c < kFaces / 2; ++c) {
      // For c = 0 this is face 3999: the first two records hide faces 3999 and 3998, and the third
      // concerns face 3997, with the corner number 2 packed from bit 28 up. That corner holds
      // wedge 3999, and the record pairs it with wedge 4000.
      const uint32_t last = static_cast<uint32_t>(kFaces - 1 - 2 * c);
      *mesh.getCollapse(c) = {{0, last, 0, 0}, {0, last - 1, 0, 0}, {1, (last - 2) | (2u << 28), static_cast<int32_t>(last), static_cast<int32_t>(last + 1)}};
    }
    mesh.setShaderList(SBT_Normal, &shaders);
    mesh.optimize();
  }
  // Declared before mesh, which is given its address, so that the list outlives the mesh. A copied
  // Strip would still refer to the list of the first one.
  ShaderList shaders;
  VaryMesh mesh;
};

void sweep(benchmark::State& state, bool alternate) {
  Strip strip;
  std::vector<float> details;
  // Half a step above key / 64: key 10 gives 0.164, and key 64 gives 1.0078, slightly over 1.
  for (int key = 0; key <= 64; ++key) details.push_back((static_cast<float>(key) + 0.5f) / 64.0f);
  // Key 64 comes twice in a row, at the end of the way up and the start of the way down, which
  // makes 130 adjustments per iteration.
  for (int key = 64; key >= 0; --key) details.push_back((static_cast<float>(key) + 0.5f) / 64.0f);
  for (auto _ : state) {
    // With alternation the last of the 130 adjustments uses LockDefault, so starting again at
    // LockRead keeps the types alternating across iterations too.
    Mesh::LockType lock = Mesh::LockRead;
    for (float detail : details) {
      strip.mesh.adjustDetail(detail, lock);
      if (alternate) lock = lock == Mesh::LockRead ? Mesh::LockDefault : Mesh::LockRead;
      benchmark::DoNotOptimize(strip.mesh.currentCommands());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(details.size()));
}

void BM_VaryMeshSweepCached(benchmark::State& state) { sweep(state, false); }
void BM_VaryMeshSweepRebuilt(benchmark::State& state) { sweep(state, true); }

// Cylinders of 90 sides on a 3 × 3 × 3 lattice: 9,720 triangles.
struct Hull {
  Hull() {
    std::vector<VodGroup> groups;
    for (int i = 0; i < 27; ++i) {
      // The index is split into base-3 digits: i = 14 gives 2, 1, 1 and so the centre (24, 12,
      // 12).
      const float centre[3] = {12.0f * static_cast<float>(i % 3), 12.0f * static_cast<float>(i / 3 % 3),
                               12.0f * static_cast<float>(i / 9)};
      groups.push_back(vodCylinder(centre, 4.0f, 2.0f, 90, 0));
    }
    // The mesh must be filled and finished first, since its bounding box and cell lists are what
    // the grid is set up from below.
    vodDecalRefMeshFromGroups(groups, mesh);
    const uint32_t cells[3] = {16, 16, 16};
    vodFinishDecalRefMesh(mesh, cells);
    grid.setAABB(vector3(mesh.boxMin[0], mesh.boxMin[1], mesh.boxMin[2]), vector3(mesh.boxMax[0], mesh.boxMax[1], mesh.boxMax[2]));
    // Must match the cells given to vodFinishDecalRefMesh, because getIndex picks the list for
    // each cell out of mesh.cellLists.
    grid.setGrid(16, 16, 16);
    for (uint32_t k = 0; k < 16; ++k)
      for (uint32_t j = 0; j < 16; ++j)
        for (uint32_t i = 0; i < 16; ++i) grid.set(i, j, k, mesh.cellLists[grid.getIndex(i, j, k)]);
    optimized = grid.optimize();
    // Builds one box per triangle in index order, so boxes[t] belongs to the indices 3t to 3t + 2.
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
      // Three minima, then three maxima, starting inside out so that the first corner replaces
      // them all.
      std::array<float, 6> box = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
      for (int c = 0; c < 3; ++c)
        for (int a = 0; a < 3; ++a) {
          const float v = mesh.vertices[3 * mesh.indices[t + static_cast<std::size_t>(c)] + static_cast<std::size_t>(a)];
          box[static_cast<std::size_t>(a)] = std::min(box[static_cast<std::size_t>(a)], v);
          box[static_cast<std::size_t>(a) + 3] = std::max(box[static_cast<std::size_t>(a) + 3], v);
        }
      boxes.push_back(box);
    }
    // The fixed seed gives both benchmarks the same centres. The upper 24 bits divided by 2^24
    // give a value from 0 up to but not including 1, which a float holds exactly.
    uint32_t state = 12345;
    const auto next = [&state] {
      state = state * 1664525u + 1013904223u;
      return static_cast<float>(state >> 8) / 16777216.0f;
    };
    // The ranges cover the lattice, whose centres run from 0 to 24: x and y go from -4 to 28, z
    // from -2 to 26.
    for (int i = 0; i < 256; ++i) centres.emplace_back(-4.0f + 32.0f * next(), -4.0f + 32.0f * next(), -2.0f + 28.0f * next());
  }
  VodDecalRefMesh mesh;
  AABBGrid<uint16_t> grid;
  bool optimized = false;
  std::vector<std::array<float, 6>> boxes;
  std::vector<vector3> centres;
};

constexpr float kRadius = 1.5f;

void BM_AABBGridIntersect(benchmark::State& state) {
  const Hull hull;
  if (!hull.optimized) {
    state.SkipWithError("the grid holds too many items");
    return;
  }
  std::vector<uint16_t> out;
  std::size_t found = 0;
  for (auto _ : state) {
    for (const vector3& centre : hull.centres) {
      // Clearing keeps the capacity, so repeated queries can reuse the memory already allocated.
      out.clear();
      found += hull.grid.intersect(centre, kRadius, out);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["triangles"] = static_cast<double>(hull.boxes.size());
  state.counters["found/query"] = static_cast<double>(found) / static_cast<double>(state.iterations() * hull.centres.size());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(hull.centres.size()));
}

void BM_TriangleBoxScan(benchmark::State& state) {
  const Hull hull;
  std::vector<uint16_t> out;
  std::size_t found = 0;
  for (auto _ : state) {
    for (const vector3& centre : hull.centres) {
      out.clear();
      const float c[3] = {centre.x, centre.y, centre.z};
      for (std::size_t t = 0; t < hull.boxes.size(); ++t) {
        const std::array<float, 6>& box = hull.boxes[t];
        bool meets = true;
        // Tests the box against the cube around the sphere, not the sphere itself, and stops at
        // the first axis that separates them. Touching counts: a box from 3 to 5 meets a centre at
        // 1.5, whose cube ends at 3.
        for (int a = 0; a < 3 && meets; ++a)
          meets = box[static_cast<std::size_t>(a)] <= c[a] + kRadius && box[static_cast<std::size_t>(a) + 3] >= c[a] - kRadius;
        // The 9,720 triangle numbers fit in 16 bits; a mesh of more than 65,536 triangles would
        // wrap here.
        if (meets) out.push_back(static_cast<uint16_t>(t));
      }
      found += out.size();
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["found/query"] = static_cast<double>(found) / static_cast<double>(state.iterations() * hull.centres.size());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(hull.centres.size()));
}

}  // namespace

BENCHMARK(BM_VaryMeshSweepCached);
BENCHMARK(BM_VaryMeshSweepRebuilt);
BENCHMARK(BM_AABBGridIntersect);
BENCHMARK(BM_TriangleBoxScan);
