// The event pump draining a frame's worth of queued events, against a bare poll loop over the
// same queue: the cost of the pump's own steps and of dispatching to the receivers.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "platform/platinterface.h"

namespace {

constexpr int EVENTS = 1000;

void fillQueue() {
  SDL_Event event{};
  event.type = SDL_USEREVENT;
  for (int k = 0; k < EVENTS; ++k) {
    event.user.code = k;
    SDL_PushEvent(&event);
  }
}

void countEvent(const SDL_Event&, void* user) { ++*static_cast<long*>(user); }

void BM_ProcessMessages(benchmark::State& state) {
  long dispatched = 0;
  platEventHandlerAdd(countEvent, &dispatched);
  MainInterface* main = MainInterface::i();
  for (auto _ : state) {
    state.PauseTiming();
    fillQueue();
    state.ResumeTiming();
    benchmark::DoNotOptimize(main->processMessages());
  }
  platEventHandlerRemove(countEvent, &dispatched);
  state.SetItemsProcessed(int64_t(state.iterations()) * EVENTS);
  if (dispatched != int64_t(state.iterations()) * EVENTS) state.SkipWithError("events lost");
}

void BM_BarePollLoop(benchmark::State& state) {
  long dispatched = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fillQueue();
    state.ResumeTiming();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) break;
      countEvent(event, &dispatched);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * EVENTS);
  benchmark::DoNotOptimize(dispatched);
}

BENCHMARK(BM_ProcessMessages);
BENCHMARK(BM_BarePollLoop);

}  // namespace
