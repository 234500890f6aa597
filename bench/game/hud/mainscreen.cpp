// The main game screen's dispatch of a game event: the enable test, the event-to-command map
// and the command switchboard for a mapped command, the key-action table for a key action,
// against calling the same handler directly.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "game/hud/mainscreen.h"
#include "game/hud/mainui.h"
#include "game/hud/mainuicommands.h"
#include "game/hud/upcalls.h"

namespace {

constexpr int32_t kDeleteEvent = 28;   // the waypoints' delete, which finds no paths without a world
constexpr int32_t kFiltersEvent = 72;  // the filters menu's key action

int64_t s_toggles = 0;
__attribute__((noinline)) void countToggle() { ++s_toggles; }

struct Hud {
  Hud() {
    HudUpCalls hud;
    hud.filtersMenuToggle = countToggle;
    setHudUpCalls(hud);
  }
  ~Hud() {
    setHudUpCalls(HudUpCalls{});
    MainUI::release();
  }
};

void BM_UserEventMappedCommand(benchmark::State& state) {
  const Hud hud;
  MainUI::i();
  for (auto _ : state) MainScreen::MainRegionUserEvent(kDeleteEvent, 0, 0);
}
BENCHMARK(BM_UserEventMappedCommand);

void BM_DirectCommandHandler(benchmark::State& state) {
  const Hud hud;
  MainUIImpl* impl = &MainUI::i()->impl();
  for (auto _ : state) {
    benchmark::DoNotOptimize(impl);
    muiCmd::DeleteCommand(impl);
  }
}
BENCHMARK(BM_DirectCommandHandler);

void BM_UserEventKeyAction(benchmark::State& state) {
  const Hud hud;
  MainUI::i();
  for (auto _ : state) MainScreen::MainRegionUserEvent(kFiltersEvent, 0, 0);
  benchmark::DoNotOptimize(s_toggles);
}
BENCHMARK(BM_UserEventKeyAction);

void BM_DirectKeyAction(benchmark::State& state) {
  const Hud hud;
  MainUI::i();
  int32_t arg = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(arg);
    msFiltersToggle(arg);
  }
  benchmark::DoNotOptimize(s_toggles);
}
BENCHMARK(BM_DirectKeyAction);

}  // namespace
