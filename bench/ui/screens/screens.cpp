// The screen manager's per-frame costs. One frame of a 1,000-element screen (UpdateFunction and
// DrawFunction through a counting renderer) against a plain recursive Draw2 of the same tree,
// and the input pass (hover and mouse-moved routing) over ten stacked screens.

#include <benchmark/benchmark.h>

#include <string>

#include "support/fake_input.h"
#include "support/ui/fake_ui.h"
#include "ui/region/region.h"
#include "ui/render/renderuiprim.h"
#include "ui/screens/screenmanager.h"

namespace {

using vr2test::CountingProxy;

/// A screen covering the virtual screen with 40 frames of 24 filled elements: 1,000 elements.
UI::NewUIScreen* BigScreen(const char* name, int groups = 40, int items = 24) {
  auto* screen = new UI::NewUIScreen(name);
  screen->m_regionRects = {Rect_i{0, 0, -1, -1}};
  screen->m_regions = {nullptr};
  screen->Resize(UI::Size{800, 600});
  for (int g = 0; g < groups; ++g) {
    auto* group = new UI::NewFrame(nullptr, ("group" + std::to_string(g)).c_str());
    group->Move(g % 8 * 100, g / 8 * 120);
    group->Resize(100, 120);
    group->m_backgroundColor = {10, 20, 30, 255};
    for (int i = 0; i < items; ++i) {
      auto* item = new UI::NewFrame(group, nullptr);
      item->Move(i % 6 * 16, i / 6 * 16);
      item->Resize(14, 14);
      item->m_backgroundColor = {20, 40, 60, 255};
    }
    screen->AddElement(group);
  }
  return screen;
}

struct Manager {
  Manager() {
    regStartup();
    UI::NewUIScreenManager::Create();
    manager = UI::NewUIScreenManager::i();
    manager->SetRenderProxyForTests(&proxy);
  }
  ~Manager() {
    UI::NewUIScreenManager::Destroy();
    regShutdown();
    RenderUIPrim::SetRenderProxy(nullptr);
  }
  vr2test::FakeInput input;
  CountingProxy proxy;
  UI::NewUIScreenManager* manager = nullptr;
};

void BM_ManagerFrameOfBigScreen(benchmark::State& state) {
  Manager m;
  UI::NewUIScreen* screen = BigScreen("big");
  m.manager->AddScreen(screen);
  m.manager->ActivateScreen(screen, UI::ePopup);
  m.manager->Flush();
  for (auto _ : state) {
    m.manager->UpdateFunction(1.0f / 60.0f);
    UI::NewUIScreenManager::DrawFunction();
  }
  state.counters["primitives/frame"] = static_cast<double>(m.proxy.primitives) / static_cast<double>(state.iterations());
}

void BM_PlainRecursiveDrawOfBigScreen(benchmark::State& state) {
  CountingProxy proxy;
  RenderUIPrim::SetRenderProxy(&proxy);
  UI::NewUIScreen* screen = BigScreen("big");
  const Rect_i clip(0, 0, 800, 600);
  for (auto _ : state) screen->m_rootElement->Draw2(screen->m_position, clip);
  state.counters["primitives/frame"] = static_cast<double>(proxy.primitives) / static_cast<double>(state.iterations());
  delete screen;
  RenderUIPrim::SetRenderProxy(nullptr);
}

void BM_HandleInputTenStackedScreens(benchmark::State& state) {
  Manager m;
  for (int i = 0; i < 10; ++i) {
    UI::NewUIScreen* screen = BigScreen(("s" + std::to_string(i)).c_str(), 8, 24);
    m.manager->AddScreen(screen);
    m.manager->ActivateScreen(screen, UI::ePopup);
  }
  m.manager->Flush();
  int frame = 0;
  for (auto _ : state) {
    // The mouse moves every frame, so both the move and the hover pass run.
    m.input.cursorX = static_cast<float>(frame++ % 400) / 800.0f;
    m.input.cursorY = 0.9f;
    m.input.pollMouse();
    m.manager->HandleInput(1.0f / 60.0f);
  }
}

BENCHMARK(BM_ManagerFrameOfBigScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainRecursiveDrawOfBigScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandleInputTenStackedScreens)->Unit(benchmark::kMicrosecond);

}  // namespace
