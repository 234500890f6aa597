// The command interface's dispatch: a command-mode transition through the 24-bit switchboard
// and a command through the enable check and the handler table, against calling the same work
// directly.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "game/hud/mainui.h"
#include "game/hud/mainuicommands.h"

namespace {

// What a transition does when the mode is enabled, without the switchboard.
struct Plain {
  uint32_t commandMode = 0;
  int32_t specialAttackIndex = 0;
  bool locked = false, modifier = false, remember = false;
  uint32_t remembered = 0;
};

__attribute__((noinline)) bool plainTransition(Plain& p, uint32_t mode, bool locked, bool remember) {
  p.commandMode = mode;
  p.specialAttackIndex = 0;
  p.locked = locked;
  p.modifier = false;
  p.remember = remember;
  if (remember) p.remembered = mode;
  return true;
}

void BM_CommandModeTransition(benchmark::State& state) {
  MainUIImpl& impl = MainUI::i()->impl();
  uint32_t mode = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(impl.commandModeTransition(mode, true, true));
    mode = (mode + 7) % kMainUICommandModes;
  }
  MainUI::release();
}
BENCHMARK(BM_CommandModeTransition);

void BM_DirectTransition(benchmark::State& state) {
  Plain plain;
  uint32_t mode = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(plainTransition(plain, mode, true, true));
    mode = (mode + 7) % kMainUICommandModes;
  }
}
BENCHMARK(BM_DirectTransition);

// A handler that does nothing (the waypoints' delete, until waypoints exist) measures the
// dispatch alone; the direct call sets the arguments and calls it.
void BM_UiCommand(benchmark::State& state) {
  MainUI& ui = *MainUI::i();
  const int32_t id = static_cast<int32_t>(state.range(0));
  for (auto _ : state) ui.uiCommand(id, 1, 2);
  MainUI::release();
}
BENCHMARK(BM_UiCommand)->Arg(MUI_DeleteCommand);

void BM_DirectCommand(benchmark::State& state) {
  MainUI& ui = *MainUI::i();
  MainUIImpl* impl = &ui.impl();
  for (auto _ : state) {
    impl->commandArg1 = 1;
    impl->commandArg2 = 2;
    benchmark::DoNotOptimize(impl);
    muiCmd::DeleteCommand(impl);
  }
  MainUI::release();
}
BENCHMARK(BM_DirectCommand);

}  // namespace
