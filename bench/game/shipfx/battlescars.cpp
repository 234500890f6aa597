// A weapon hit on a ship of 5,000 reference triangles that already carries 200 scars on the
// struck joint, through the manager's hit path (type look-up, admission test with its scan of
// the joint's scars, the cut, the decal's storage); each hit's scar is taken off again so that
// the count stays at 200. The yardsticks are the cut of the same hits alone
// (BM_BattleScarCutAlone) and the simulation step of 0.1 s: the counter hits_per_step says how
// many such hits one step could take.
//
// BM_BattleScarTrailHit is the same for a trail type on the same ship and standing scars: a beam
// sweeps up the free half of the hull in hits 0.25 s and 0.6 units apart, every other one a
// little off the line, so the hits start trails, add dashes and dots and stretch dashes; after
// eight hits the trail is taken off (inside the timing, an eighth of its cost on each hit) and
// the next sweep starts elsewhere. The counter decals says how long the trails grew.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/shipfx/battlescarmanager.h"
#include "game/shipfx/battlescarstats.h"
#include "game/shipfx/battlescartypes.h"
#include "game/shipfx/battlescarutil.h"
#include "game/shipfx/decalmanager.h"
#include "model/hierarchy/decalrefmesh_fixture.h"
#include "bench/support/bench_render_table.h"
#include "render/core.h"
#include "render/texregistry.h"
#include "support/temp_dir.h"

namespace {

constexpr int kScars = 200;
constexpr int kSides = 250;  // 4 triangles a side, five sections: 5,000 triangles
constexpr int kSections = 5;
constexpr float kRadius = 5.0f;
constexpr float kHalfLength = 15.0f;

// Texture names handed out by the fake table.
unsigned long s_name = 0;

void NameTextures(rndTable& table) {
  table.genTextures = [](int count, unsigned long* names) {
    for (int i = 0; i < count; ++i) names[i] = ++s_name;
  };
}

// A point on the cylinder's side at angle a and height z, with its outward normal.
BattleScarManager::DamageInfo SideHit(float a, float z) {
  const vector3 normal(std::cos(a), std::sin(a), 0.0f);
  return {normal * kRadius + vector3(0, 0, z), -normal, normal, 1.0f};
}

// The hits between the standing scars' spiral.
std::vector<BattleScarManager::DamageInfo> FreeHits() {
  std::vector<BattleScarManager::DamageInfo> hits;
  for (int i = 0; i < 64; ++i) hits.push_back(SideHit(0.37f * i + 0.18f, -kHalfLength + 1.035f + 0.07f * i));
  return hits;
}

// The cylinder hull of 5,000 triangles; not ok (with the benchmark skipped) when it does not load so.
vr2test::Loaded LoadHull(benchmark::State& state) {
  VodDecalRefMesh hull;
  hull.name = "hull";
  hull.joint = "Root";
  std::vector<VodGroup> sections;
  for (int k = 0; k < kSections; ++k) {
    const float centre[3] = {0, 0, -kHalfLength + kHalfLength / kSections * (2 * k + 1)};
    sections.push_back(vodCylinder(centre, kRadius, kHalfLength / kSections, kSides, 0));
  }
  vodDecalRefMeshFromGroups(sections, hull);
  const uint32_t cells[3] = {8, 8, 16};
  vodFinishDecalRefMesh(hull, cells);
  vr2test::Loaded loaded = vr2test::Load(vr2test::ModelBytes({hull}));
  if (!loaded.ok || loaded.meshes.empty() || loaded.meshes[0]->getNumTriangles() != 4 * kSides * kSections) {
    const int triangles = loaded.meshes.empty() ? 0 : loaded.meshes[0]->getNumTriangles();
    state.SkipWithError(("the hull does not load as 5,000 triangles: " + std::to_string(triangles) + " " + loaded.why).c_str());
    loaded.ok = false;
  }
  return loaded;
}

// The yardstick of the hit: the cut of the same hits alone (the triangles round each hit at the
// type's scar radius), without weighing, texturing, pruning or storing.
void BM_BattleScarCutAlone(benchmark::State& state) {
  vr2test::Loaded loaded = LoadHull(state);
  if (!loaded.ok) return;
  const std::vector<BattleScarManager::DamageInfo> hits = FreeHits();
  BattleScarUtil::TempMesh cut;
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(BattleScarUtil::findIntersectGeom(hits[next].position, 0.4f, loaded.meshes[0].get(),
                                                               cut.vertices, cut.triIndices, cut.refTris));
    next = (next + 1) % hits.size();
  }
}
BENCHMARK(BM_BattleScarCutAlone)->Unit(benchmark::kMicrosecond);

// A hull with its 200 standing point scars under the manager, and the scar types of the hits.
struct ScarredHull {
  vr2bench::FakeRenderTable fake{NameTextures};
  vr2test::TempDir dir;
  vr2test::Loaded loaded;
  BattleScarManager::HandleList list;
  BattleScarStats stats;
  std::vector<BattleScarManager::DamageTarget> targets;
  bool ok = false;

  explicit ScarredHull(benchmark::State& state) {
    std::string tga(18, '\0');
    tga[2] = 2, tga[12] = 4, tga[14] = 4, tga[16] = 32;
    tga += std::string(64, '\x7F');
    for (const char* name : {"scorch.tga", "dot.tga", "dash.tga", "dashMask.tga"}) dir.write(std::string("Art/BattleScar/") + name, tga);
    dir.write("Art/BattleScar/dent.lua",
              "type = 'point'\nradius = 0.4\nshallowAngleDeg = 80\nminScarDist = 0.05\ntextureOrient = 0\n"
              "textures = { 'scorch.tga' }\n");
    dir.write("Art/BattleScar/sweep.lua",
              "type = 'trail'\nradius = 0.4\nshallowAngleDeg = 80\nminScarDist = 0.05\nminExtendDist = 0.2\n"
              "maxExtendDist = 2\nbatchRender = 1\ndashOverDot = 0\ndotTextures = { 'dot.tga' }\n"
              "dashTextures = { 'dash.tga' }\n");
    FilePath::RemoveAllAliases();
    FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite));
    loaded = LoadHull(state);
    if (!loaded.ok) return;
    BattleScarManager::startup();
    BattleScarManager& manager = *BattleScarManager::instance();
    BattleScarManager::setCaps(true, true);
    if (manager.typeGet("dent") == nullptr || manager.typeGet("sweep") == nullptr) {
      state.SkipWithError("the scar types do not load");
      return;
    }
    stats.setup(100000.0f, 100000);
    targets = {{loaded.meshes[0].get(), &list, matrix4::ident}};
    BattleScarManager::DamageResult result = BattleScarManager::Nothing;
    // The standing scars: a spiral round the lower half of the hull.
    for (int i = 0; list.size() < kScars && i < 4 * kScars; ++i)
      manager.onWeaponHit("dent", SideHit(0.37f * i, -kHalfLength + 1.0f + 0.07f * i), 1.0f, 0, 100000, 100000.0f, 0.0f,
                          stats, targets, result);
    if (list.size() != kScars) {
      state.SkipWithError("the standing scars do not fit");
      return;
    }
    ok = true;
  }
  ~ScarredHull() {
    BattleScarManager::shutdown();
    texregShutdown();
    FilePath::RemoveAllAliases();
  }
  // Takes the list's last scar off again.
  void dropLast() {
    stats.rmvScar(list.back());
    BattleScarManager::instance()->objectDestroy(list.back());
    list.pop_back();
  }
};

void BM_BattleScarHit(benchmark::State& state) {
  ScarredHull hull(state);
  if (!hull.ok) return;
  BattleScarManager& manager = *BattleScarManager::instance();
  BattleScarManager::DamageResult result = BattleScarManager::Nothing;
  // Hits between the spiral's turns, none refused by a standing scar.
  const std::vector<BattleScarManager::DamageInfo> hits = FreeHits();

  std::size_t next = 0;
  long made = 0;
  for (auto _ : state) {
    result = BattleScarManager::Nothing;
    manager.onWeaponHit("dent", hits[next], 2.0f, 0, 100000, 100000.0f, 0.0f, hull.stats, hull.targets, result);
    next = (next + 1) % hits.size();
    if (hull.list.size() > kScars) {
      ++made;
      hull.dropLast();
    }
  }
  state.counters["hits_per_step"] = benchmark::Counter(0.1, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["scarred"] = benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BattleScarHit)->Unit(benchmark::kMicrosecond);

void BM_BattleScarTrailHit(benchmark::State& state) {
  ScarredHull hull(state);
  if (!hull.ok) return;
  BattleScarManager& manager = *BattleScarManager::instance();
  BattleScarManager::DamageResult result = BattleScarManager::Nothing;
  constexpr int kHitsPerTrail = 8;
  int sweep = 0, hit = 0;
  float time = 2.0f;
  long decals = 0, trails = 0;
  for (auto _ : state) {
    // Up the hull above the spiral, every other hit 0.15 units off the sweep's line.
    const float angle = 0.5f * static_cast<float>(sweep % 12) + (hit % 2 == 1 ? 0.03f : 0.0f);
    result = BattleScarManager::Nothing;
    manager.onWeaponHit("sweep", SideHit(angle, 1.0f + 0.6f * static_cast<float>(hit)), time, 0, 100000, 100000.0f, 0.0f,
                        hull.stats, hull.targets, result);
    time += 0.25f;
    if (++hit == kHitsPerTrail) {
      hit = 0;
      ++sweep;
      while (hull.list.size() > kScars) {
        decals += static_cast<long>(BattleScarInternal::handleToObjPtr(hull.list.back())->getDecalList().size());
        ++trails;
        hull.dropLast();
      }
    }
  }
  state.counters["hits_per_step"] = benchmark::Counter(0.1, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["decals"] = benchmark::Counter(trails > 0 ? static_cast<double>(decals) / static_cast<double>(trails) : 0.0);
}
BENCHMARK(BM_BattleScarTrailHit)->Unit(benchmark::kMicrosecond);

}  // namespace
