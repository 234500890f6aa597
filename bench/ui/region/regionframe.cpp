// One frame of the region tree: a mouse report walking 300 regions in a tree four deep (enter,
// exit and presses as the cursor sweeps over them) and the drawing of them, against a plain
// loop that tests the same 300 rectangles against the cursor. The counter "allocs" is the
// number of heap allocations per frame (expected 0).
#include <benchmark/benchmark.h>

#include <vector>

#include "support/allocation_count.h"
#include "support/fake_input.h"
#include "ui/region/region.h"

namespace {

// Children per region at each depth: 3 + 9 + 36 + 252 = 300 regions.
constexpr int kFanOut[] = {3, 3, 4, 7};
constexpr int kDepth = 4;

int s_events = 0;
int s_drawn = 0;

unsigned int countEvent(region*, int, unsigned int, int, int) {
  ++s_events;
  return 0;
}
void countDraw(region*) { ++s_drawn; }

// Children spread over their parent's rectangle, each a little more than its share wide so
// that neighbours overlap.
void makeChildren(region* parent, int depth, float x, float y, float width, float height, std::vector<region*>& all) {
  if (depth == kDepth) return;
  const int count = kFanOut[depth];
  const float share = width / static_cast<float>(count);
  for (int k = 0; k < count; ++k) {
    const float cx = x + share * static_cast<float>(k);
    const float cw = share * 1.25f;
    const float ch = height * 0.9f;
    region* reg = regChildAlloc(parent, static_cast<int>(all.size()), cx, y, cw, ch, 0,
                                RPE_Enter | RPE_Exit | RPE_PressLeft | RPE_ReleaseLeft, false);
    regFunctionSet(reg, countEvent);
    regDrawFunctionSet(reg, countDraw);
    all.push_back(reg);
    makeChildren(reg, depth + 1, cx, y, cw, ch, all);
  }
}

// The cursor's sweep: frame n puts it at the n-th of 97 points across the screen, pressing
// the left button every third frame.
void placeCursor(vr2test::FakeInput& input, long frame) {
  const float t = static_cast<float>(frame % 97) / 97.0f;
  input.cursorX = t;
  input.cursorY = 0.5f - 0.4f * t;
  input.down[1] = frame % 3 == 0;
}

void BM_RegionMouseEventAndDraw(benchmark::State& state) {
  vr2test::FakeInput input;
  if (!input.registered()) {
    state.SkipWithError("no platform registry for the fake input");
    return;
  }
  regStartup();
  std::vector<region*> all;
  makeChildren(regRoot(), 0, 0.0f, 0.0f, 1.0f, 1.0f, all);
  if (all.size() != 300) state.SkipWithError("the tree does not hold 300 regions");
  // Every region has joined a frame before the measurement.
  for (long frame = 0; frame < 10; ++frame) {
    placeCursor(input, frame);
    Region::MouseEvent(0);
    regDraw(0.0f);
  }
  s_drawn = 0;
  long frame = 0;
  long allocations = 0;
  for (auto _ : state) {
    placeCursor(input, ++frame);
    vr2test::g_allocations = 0;
    vr2test::g_countAllocations = true;
    Region::MouseEvent(0);
    regDraw(1.0f / 60.0f);
    vr2test::g_countAllocations = false;
    allocations += vr2test::g_allocations;
  }
  benchmark::DoNotOptimize(s_events);
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["drawn"] = benchmark::Counter(static_cast<double>(s_drawn), benchmark::Counter::kAvgIterations);
  regShutdown();
}
BENCHMARK(BM_RegionMouseEventAndDraw);

struct Rect {
  float x, y, width, height;
};

void BM_PlainRectangleLoop(benchmark::State& state) {
  vr2test::FakeInput input;
  regStartup();
  std::vector<region*> all;
  makeChildren(regRoot(), 0, 0.0f, 0.0f, 1.0f, 1.0f, all);
  std::vector<Rect> rects;
  for (const region* reg : all) rects.push_back({reg->x, reg->y, reg->width, reg->height});
  regShutdown();
  long frame = 0;
  for (auto _ : state) {
    placeCursor(input, ++frame);
    const float x = input.cursorX;
    const float y = input.cursorY - 0.0001f;
    int inside = 0;
    for (const Rect& r : rects) inside += x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
    benchmark::DoNotOptimize(inside);
  }
}
BENCHMARK(BM_PlainRectangleLoop);

}  // namespace
