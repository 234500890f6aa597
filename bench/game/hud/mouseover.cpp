// The command interface's mouse-over each frame: 2,000 visible ships with circles scattered over
// the screen, 500 of them selected (each selected ship votes for a command mode over the
// candidates under the mouse), against the selector's search and choice alone on the same
// objects.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/bench_squadrons.h"
#include "game/defs/vr2identify.h"
#include "game/hud/mainui.h"
#include "game/hud/upcalls.h"
#include "game/players/gamerandom.h"
#include "game/players/player.h"
#include "game/sensors/selpredicates.h"
#include "game/sensors/seltarg.h"
#include "game/ships/shipstatic.h"
#include "game/view/camera.h"
#include "game/world/upcalls.h"
#include "tests/game/sensors/plain_seltargs.h"

namespace {

constexpr int kObjects = 2000;
constexpr int kSelected = 500;

SobStatic* MakeType(const std::string& name, SobStatic* reuse) { return reuse != nullptr ? reuse : new ShipStatic(name); }

using vr2test::scatterNext;

const Selection* s_visible = nullptr;

struct OverWorld : vr2bench::BenchWorld {
  OverWorld()
      : BenchWorld({.dataFolder = vr2bench::BundledData(),
                    .services = {{&Vr2Identify::Initialize, &Vr2Identify::Shutdown},
                                 vr2bench::Formations(),
                                 {&initAllRandomStreams, &shutdownAllRandomStreams}},
                    .types = {{SobType::Ship, &MakeType}}}) {
    vr2test::usePlainSelTargs();
    selSetLocalPlayerForTests(&local);
    // The same scatter as the selector's own benchmark of picking.
    uint32_t state = 7;
    for (int i = 0; i < kObjects; ++i) {
      auto* ship = new Ship("Picked", i < kSelected ? &local : &other);
      universe->addAwakeSob(ship);
      const float x = scatterNext(state), y = scatterNext(state);
      const float r = 0.005f + 0.02f * scatterNext(state);
      vr2test::placeCircle(ship, x, y, r, 50.0f + 300.0f * scatterNext(state));
      visible.push_back(ship);
      if (i < kSelected) selected.push_back(ship);
    }
    s_visible = &visible;
    HudUpCalls services;
    services.visibleObjects = [] { return s_visible; };
    setHudUpCalls(services);
  }
  ~OverWorld() {
    MainUI::release();
    setHudUpCalls({});
    s_visible = nullptr;
    selSetLocalPlayerForTests(nullptr);
    selTargSetAspectForTests(0.0f);
    setWorldUpCalls({});
  }

  Player local{0, 0};
  Player other{1, 0};
  Selection visible;
  Selection selected;
};

void BM_DetectMouseOver(benchmark::State& state) {
  OverWorld world;
  MainUI& ui = *MainUI::i();
  ui.selector().moveToSelected(world.selected, nullptr);
  MainUIImpl& impl = ui.impl();
  impl.modeOrder = {MUI_CM_Attack, MUI_CM_Move, MUI_CM_ShipRelativeMove};
  uint32_t scatter = 11;
  size_t picked = 0;
  for (auto _ : state) {
    const float x = scatterNext(scatter);
    const float y = scatterNext(scatter);
    impl.detectMouseOver(x, y);
    picked += ui.selector().getMouseOver().size();
  }
  state.counters["picked/iter"] = static_cast<double>(picked) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DetectMouseOver);

// The selector's own work on the same candidates: search and choice, no command mode.
void BM_SelectorMouseOverAlone(benchmark::State& state) {
  OverWorld world;
  Selector selector;
  selector.moveToSelected(world.selected, nullptr);
  uint32_t scatter = 11;
  size_t picked = 0;
  for (auto _ : state) picked += vr2test::pickAtScattered(selector, world.visible, scatter);
  state.counters["picked/iter"] = static_cast<double>(picked) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SelectorMouseOverAlone);

}  // namespace
