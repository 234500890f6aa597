// A whole heads-up frame of the command interface over 300 squadrons of five ships through the
// recording rendering table: the scene frame, the overlays of the selected, moused-over and
// remaining squadrons, the movement disc and the order feedback of 50 recent orders, the 2-D
// layers and the statistics; against the scene frame alone (the game renderer's start, set-up,
// frame and end) over the same world and camera.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_squadrons.h"
#include "game/hud/draw/hudrender.h"
#include "game/hud/mainui.h"
#include "game/sensors/overlay/atisobs.h"
#include "game/sensors/overlay/orderfeedback.h"
#include "game/sensors/pieplate.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/upcalls.h"
#include "game/view/camera/cameracommand.h"
#include "game/view/gamerender.h"
#include "game/view/gamerender3d.h"
#include "game/view/upcalls.h"
#include "game/view/viewer.h"
#include "game/world/universe.h"
#include "render/rndtable.h"
#include "support/render/rndrecorder.h"

namespace {

constexpr int kSquadrons = 300;
constexpr int kShipsEach = 5;

SobStatic* MakeShipType(const std::string& name, SobStatic* reuse) {
  if (reuse != nullptr) return reuse;
  ShipStatic* s = vr2bench::NewShipType(name, 120.0f);
  return s;
}

int s_overlays = 0;

struct HudWorld : vr2bench::BenchWorld {
  HudWorld()
      : BenchWorld(vr2bench::SquadronWorld(&MakeShipType)), recorder(gl) {
    universe->allocateAndAddPlayers(std::vector<Universe::SlotInfo>(2));
    uint32_t state = 85;
    for (int i = 0; i < kSquadrons; ++i) {
      const vector3 base = vr2bench::ScatterIn(state, {20000.0f, 2000.0f, 20000.0f});
      squadrons.push_back(vr2bench::AddSquadron("Fighter", base, kShipsEach));
    }
    SquadronsUpCalls overlays;
    overlays.displayATI = [](Squadron&, const OrderFeedbackValue*, uint32_t) { ++s_overlays; };
    setSquadronsUpCalls(overlays);
    SceneFrameUpCalls scene;
    // No ship of the bench is drawn through the ship pass, so none grows its squadron's screen
    // rectangle: each squadron stands on the screen as a drawn one would, and draws its overlay.
    scene.clearSquadronRectangles = [] {
      atiClearSquadronRectangles();
      for (const auto& [id, squadron] : universe->getSquadronsById()) squadron->screenRectangle() = {0.4f, 0.4f, 0.05f, 0.05f};
    };
    mainUIFillSceneUpCalls(scene);
    setSceneFrameUpCalls(scene);

    ccStartup();
    CameraVQ& camera = g_pCameraCommand->getCamera();
    camera.setMaxDistance(1e6f);
    camera.setDistance(40000.0f);
    camera.setDeclination(-60.0f);
    g_pCameraCommand->setupCamera(70.0f, 4.0f / 3.0f, 3.0f, 900000.0f);
    camera.update();
    viewStartup();
    viewSetCamera(&camera);

    OrderFeedbackManager::Initialize();
    for (int k = 0; k < 50; ++k)
      OrderFeedbackManager::i()->registerRecentlyOrderedShips(squadrons[static_cast<size_t>(k)]->getShips(), 0.0f);

    MainUI& ui = *MainUI::i();
    for (int k = 0; k < 10; ++k) ui.selector().addToSelected(squadrons[static_cast<size_t>(k)]->getShips());
    ui.selector().moveToMouseOver(squadrons[20]->getShips(), squadrons[20]->getShips()[0]);
    ui.pieplate().setSelection(ui.selector().getSelected());
    ui.pieplate().setMode(Pieplate::Shown);
    ui.impl().setUIState(MOVE);
  }
  ~HudWorld() {
    MainUI::release();
    OrderFeedbackManager::Finalize();
    viewShutdown();
    ccShutdown();
    setSceneFrameUpCalls({});
    setSquadronsUpCalls({});
    for (Squadron* squadron : squadrons) delete squadron;
    gl = saved;
  }
  rndTable saved = gl;
  RndRecorder recorder;
  std::vector<Squadron*> squadrons;
};

void BM_HeadsUpFrame(benchmark::State& state) {
  HudWorld world;
  MainUIImpl& impl = MainUI::i()->impl();
  for (auto _ : state) {
    world.recorder.calls.clear();
    s_overlays = 0;
    muiDrawMainScreen(&impl);
    benchmark::DoNotOptimize(world.recorder.calls.data());
  }
  state.counters["overlays"] = static_cast<double>(s_overlays);
  state.counters["table calls"] = static_cast<double>(world.recorder.calls.size());
}
BENCHMARK(BM_HeadsUpFrame)->Unit(benchmark::kMicrosecond);

void BM_SceneFrameAlone(benchmark::State& state) {
  HudWorld world;
  CameraVQ* camera = &g_pCameraCommand->getCamera();
  for (auto _ : state) {
    world.recorder.calls.clear();
    gameRendererStart3D(camera);
    gameRender3DSetup(camera);
    gameRender3D(camera);
    gameRendererEnd3D();
    benchmark::DoNotOptimize(world.recorder.calls.data());
  }
  state.counters["table calls"] = static_cast<double>(world.recorder.calls.size());
}
BENCHMARK(BM_SceneFrameAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
