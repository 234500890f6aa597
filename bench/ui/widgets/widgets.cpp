// Drawing text buttons. A screen of 200 text buttons under the mouse in their over colour,
// which compiles each button's text again every frame (the colour is set for the draw and
// put back after it), against the same buttons in their plain state, which print the texts
// compiled once. Through the counting renderer and the fake font.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "support/ui/fake_ui.h"
#include "ui/elements/frame.h"
#include "ui/render/renderuiprim.h"
#include "ui/widgets/textbutton.h"

namespace {

constexpr int kButtons = 200;
constexpr Rect_i kScreen{0, 0, 800, 600};

/// 20 columns of 10 text buttons 40 x 60 covering the virtual screen, each with its text and
/// an over colour.
std::unique_ptr<UI::NewFrame> ButtonScreen(bool underTheMouse) {
  auto root = std::make_unique<UI::NewFrame>(nullptr, "root");
  root->Resize(800, 600);
  for (int i = 0; i < kButtons; ++i) {
    auto* button = new UI::TextButton(root.get(), ("b" + std::to_string(i)).c_str());
    button->Move(i % 20 * 40, i / 20 * 60);
    button->Resize(40, 60);
    button->m_backgroundColor = {20, 40, 60, 255};
    button->m_overColor = {40, 80, 120, 255};
    button->m_overTextColor = {255, 255, 0, 255};
    button->m_text.SetText((L"Button " + std::to_wstring(i)).c_str(), true);
    button->m_mouseOver = underTheMouse;
  }
  return root;
}

void DrawFrames(benchmark::State& state, bool underTheMouse) {
  vr2test::FakeFont font;
  vr2test::CountingProxy proxy;
  RenderUIPrim::SetRenderProxy(&proxy);
  {
    std::unique_ptr<UI::NewFrame> root = ButtonScreen(underTheMouse);
    root->Draw2({0, 0}, kScreen);
    long compiles = 0;
    for (const auto& label : font.labels) compiles -= label.compiles;
    for (auto _ : state) {
      root->Draw2({0, 0}, kScreen);
      benchmark::DoNotOptimize(proxy.sum);
    }
    for (const auto& label : font.labels) compiles += label.compiles;
    state.counters["compiles/frame"] = static_cast<double>(compiles) / static_cast<double>(state.iterations());
    state.counters["primitives/frame"] =
        static_cast<double>(proxy.primitives) / static_cast<double>(state.iterations() + 1);
  }
  RenderUIPrim::SetRenderProxy(nullptr);
}

void BM_TextButtonsUnderTheMouse(benchmark::State& state) { DrawFrames(state, true); }
void BM_TextButtonsPlain(benchmark::State& state) { DrawFrames(state, false); }

BENCHMARK(BM_TextButtonsUnderTheMouse);
BENCHMARK(BM_TextButtonsPlain);

}  // namespace
