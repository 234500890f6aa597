// Ship shadows: the shadow passes of a frame with 60 shadowed ships packed into tiles of the
// one shadow texture, against the yardstick of one whole-texture pass per ship (the option
// "noShadowBatch"), over a table that draws nothing, so what is timed is the passes' own work;
// the render-target passes of a frame are counted. The tile choice alone for 500 records,
// flushing whenever the texture is full, against one whole-texture tile per record.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/cmdline.h"
#include "bench/support/bench_world.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/ships/upcalls.h"
#include "game/view/camera.h"
#include "game/view/passes/shadowpass.h"
#include "game/view/upcalls.h"
#include "game/world/sob/sob.h"
#include "game/world/upcalls.h"
#include "model/hierarchy/meshrenderproxy.h"
#include "render/rendertexture.h"
#include "render/rndheadless.h"
#include "render/rndtable.h"

namespace {

constexpr int kShadowShips = 60;
constexpr int kRecords = 500;

class NoProxy : public MeshRenderProxy {
 public:
  void Render(SubMesh*, const matrix4&, const MeshInstance*, unsigned int, float, const vector4&, bool) override {}
};
NoProxy s_proxy;
char s_target;
PBuffer s_buffers[2];
int s_made = 0;

// Shadowed ships of one type with selection targets from 0.01 to 0.06 of the window's width,
// the card making both render textures.
class ShadowScene {
 public:
  ShadowScene()
      : m_world(vr2bench::WorldParts{
            .types = {{SobType::Ship, [](const std::string& name, SobStatic*) -> SobStatic* {
                         return new ShipStatic(name);
                       }}}}) {
    setupHeadlessTable(gl);
    gl.canUse = [](BooleanCap cap, bool) { return cap == pbufferCap || cap == shadowBufferCap; };
    gl.getNumTextureUnits = [] { return 4u; };
    s_made = 0;
    gl.createPbuffer = [](unsigned w, unsigned h, PBufferTexture, unsigned, unsigned) -> PBuffer* {
      s_buffers[s_made] = PBuffer{int(w), int(h)};
      return &s_buffers[s_made++];
    };
    RenderTextureManager::startup();
    RenderTextureManager::initialize(&gl);
    ShipsUpCalls ships;
    ships.shouldDrawShadow = [](Ship&, const Camera*) { return 1; };
    setShipsUpCalls(ships);
    ViewUpCalls view;
    view.shadowCount = [] { return 1; };
    setViewUpCalls(view);
    SceneFrameUpCalls scene;
    scene.batchProxy = [] { return static_cast<MeshRenderProxy*>(&s_proxy); };
    scene.executeLights = [](uint32_t, unsigned, unsigned, const vector3&) { return 3u; };
    setSceneFrameUpCalls(scene);
    WorldUpCalls world = worldUpCalls();
    world.makeSelTarg = [](Sob*) { return OwnedSelTarg{reinterpret_cast<SelTarg*>(&s_target), [](SelTarg*) {}}; };
    setWorldUpCalls(world);
    uint32_t state = 7;
    for (int k = 0; k < kShadowShips; ++k) {
      m_ships.push_back(new Ship("Hull", nullptr));
      m_ships.back()->computeSelTarg(&m_camera);
      m_ships.back()->setSelectionTargetRadius(0.035f + 0.025f * vr2bench::Scatter(state));
      m_ships.back()->setDistanceToCamera(1000.0f + 500.0f * vr2bench::Scatter(state));
    }
  }
  ~ShadowScene() {
    for (Ship* ship : m_ships) delete ship;
    setSceneFrameUpCalls({});
    setViewUpCalls({});
    setShipsUpCalls({});
    WorldUpCalls world = worldUpCalls();
    world.makeSelTarg = nullptr;
    setWorldUpCalls(world);
    RenderTextureManager::shutdown();
  }
  ShadowScene(const ShadowScene&) = delete;
  ShadowScene& operator=(const ShadowScene&) = delete;

  void frame(benchmark::State& state, bool wholeTexture) {
    const char* argv[] = {"bench", "-noShadowBatch"};
    CmdLine::Setup(wholeTexture ? 2 : 1, argv);
    const uint32_t before = RenderTextureManager::i()->getApplyCount();
    for (auto _ : state) drawShadowedShips(&m_camera, m_ships, {});
    const uint32_t passes = RenderTextureManager::i()->getApplyCount() - before;
    state.counters["targetPassesPerFrame"] = static_cast<double>(passes) / static_cast<double>(state.iterations());
    CmdLine::Setup(0, nullptr);
  }

 private:
  vr2bench::BenchWorld m_world;
  Camera m_camera;
  std::vector<Ship*> m_ships;
};

void BM_ShadowedShipsTiled(benchmark::State& state) {
  ShadowScene scene;
  scene.frame(state, false);
}
BENCHMARK(BM_ShadowedShipsTiled);

void BM_ShadowedShipsWholeTexturePerShip(benchmark::State& state) {
  ShadowScene scene;
  scene.frame(state, true);
}
BENCHMARK(BM_ShadowedShipsWholeTexturePerShip);

// 500 records of screen radii from 0.01 to 0.06 into a 2048-texel texture on a 1024-pixel
// window; a record that does not fit starts a new texture.
void fitRecords(benchmark::State& state, bool wholeTexture) {
  std::vector<float> radii;
  uint32_t seed = 11;
  for (int k = 0; k < kRecords; ++k) radii.push_back(0.035f + 0.025f * vr2bench::Scatter(seed));
  std::vector<ShadowedShipBatched> batch;
  batch.reserve(kRecords);
  int64_t flushes = 0;
  for (auto _ : state) {
    batch.clear();
    for (float radius : radii) {
      ShadowedShipBatched record;
      if (!fitInShadowMap(2048.0f, 2048.0f, radius, 1024.0f, wholeTexture, batch, record)) {
        batch.clear();
        ++flushes;
      }
      batch.push_back(record);
    }
    benchmark::DoNotOptimize(batch.data());
  }
  state.counters["texturesPer500"] = static_cast<double>(flushes) / static_cast<double>(state.iterations()) + 1.0;
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_FitInShadowMapTiles(benchmark::State& state) { fitRecords(state, false); }
BENCHMARK(BM_FitInShadowMapTiles);

void BM_FitInShadowMapWholeTexture(benchmark::State& state) { fitRecords(state, true); }
BENCHMARK(BM_FitInShadowMapWholeTexture);

}  // namespace
