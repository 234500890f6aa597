// A frame of 500 billboards: BillboardRender::Render (the shader variables, the spin, the
// camera-facing transform with its drift, then the model's drawing) against the bare
// HierarchyStatic::render calls of the same model at a fixed transform, both into a counting
// proxy, so the difference is what the billboard adds per object.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/model/shipmodel.h"
#include "core/streams/ramstream.h"
#include "game/world/billboardrender.h"
#include "game/world/interpolator.h"
#include "model/hierarchy/meshrenderproxy.h"
#include "model/mesh/meshfactory.h"
#include "model/mesh/meshloader.h"
#include "model/mesh/parentmesh.h"
#include "render/core.h"
#include "tests/model/hierarchy/hierarchy_fixture.h"

namespace {

// Both benchmarks draw this many objects per iteration and report that many items, so their
// per-item times can be subtracted directly.
constexpr int kBillboards = 500;

// Does no drawing. Adding up element (3, 0), the x of the translation row, makes every transform's
// result needed, so the work of computing it cannot be dropped.
class CountingProxy : public MeshRenderProxy {
 public:
  void Render(SubMesh*, const matrix4& transform, const MeshInstance*, unsigned int, float, const vector4&,
              bool) override {
    ++calls;
    sum += transform(3, 0);
  }
  int64_t calls = 0;
  float sum = 0.0f;
};

// The benchmark ship's model on a one-joint tree.
struct Model {
  // The table set here is shared by the whole process and the destructor clears it, so two Models
  // must not overlap: the first destroyed would leave the other without a table.
  Model() {
    meshRegisterMakers();
    Core::setTable(&benchship::bufferTable());
    std::vector<uint8_t> bytes = benchship::shipBytes();
    RamStream stream;
    stream.Attach(bytes.data(), static_cast<unsigned long>(bytes.size()), false, SM_Read);
    mesh = MeshLoader::loadModel(&stream);
    tree = ImportTree({Joint("Root", "")});
    tree.hierarchy->setParentMesh(mesh);
  }
  ~Model() {
    // The tree goes first because its hierarchy was given the mesh, then the mesh is released
    // while the table is still set.
    tree.hierarchy.reset();
    if (mesh != nullptr) mesh->release();
    Core::setTable(nullptr);
  }
  ParentMesh* mesh = nullptr;
  ImportedTree tree;
};

// Lays the objects out 25 to a row, 3000 apart along x and z: i = 27 is column 2 of row 1, at
// (6000, 0, 3000), and 500 objects fill 20 rows.
vector3 Place(int i) { return vector3(static_cast<float>(i % 25) * 3000.0f, 0.0f, static_cast<float>(i / 25) * 3000.0f); }

void BM_BillboardRender(benchmark::State& state) {
  Model model;
  std::vector<BillboardRender> billboards(kBillboards, BillboardRender(3.0f, 20.0f));
  // All spin at the same rate, but the phases run from 0 to 4.99, so the objects do not share one
  // angle.
  for (int i = 0; i < kBillboards; ++i) {
    billboards[i].m_spin = 0.05f;
    billboards[i].m_phase = 0.01f * static_cast<float>(i);
  }
  // These statics are fixed before the timed loop, so every frame sees the same time. They keep
  // these values after the benchmark ends.
  Interpolator::m_oldTime = 12.0f;
  Interpolator::m_renderTime = 0.05f;
  CountingProxy proxy;
  const vector4 colour(0.5f, 0.5f, 0.5f, 0.8f);
  const vector4 glow(0.1f, 0.1f, 0.2f, 1.0f);
  for (auto _ : state) {
    for (int i = 0; i < kBillboards; ++i)
      billboards[i].Render(nullptr, proxy, colour, glow, model.tree.hierarchy.get(), Place(i), 1000.0f, 0.0f, nullptr);
  }
  benchmark::DoNotOptimize(proxy.sum);
  // The proxy lives for one run, so its total divided by that run's iterations is the draws of one
  // frame. The times compare fairly only if both benchmarks show the same figure.
  state.counters["draws/frame"] = static_cast<double>(proxy.calls) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kBillboards);
}
BENCHMARK(BM_BillboardRender);

void BM_BareHierarchyRender(benchmark::State& state) {
  Model model;
  CountingProxy proxy;
  const vector4 none(0.0f, 0.0f, 0.0f, 0.0f);
  for (auto _ : state) {
    for (int i = 0; i < kBillboards; ++i) {
      // Starting from identity leaves no rotation; only row 3, the translation, differs between
      // objects.
      matrix4 world = matrix4::ident;
      world.PutVector3InRow(3, Place(i));
      model.tree.hierarchy->render(nullptr, world, proxy, nullptr, 0, 1.0f, 0.0f, none, 3);
    }
  }
  benchmark::DoNotOptimize(proxy.sum);
  state.counters["draws/frame"] = static_cast<double>(proxy.calls) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kBillboards);
}
BENCHMARK(BM_BareHierarchyRender);

}  // namespace
