// The interface's drawing work on the processor. Wrapping a 4,000-character text with markup
// through the text functions (over the test font with fixed advances), against a plain loop
// summing the same advances. A frame of 1,000 bordered rectangles and 1,000 textured quads
// through the shape functions into a renderer that only counts, against building the same
// vertex arrays directly.

#include <benchmark/benchmark.h>

#include <string>

#include "game/view/gamerender.h"
#include "support/ui/fake_ui.h"
#include "ui/render/renderuiprim.h"

namespace {

using vr2test::CountingProxy;

constexpr int kShapes = 1000;

// The sentence is 67 characters long, so the loop stops at 60 copies (4,020) and the cut keeps 47
// characters of the last one. That ends exactly behind "</c>", so no tag is left open or split;
// changing the sentence or the length can alter this.
std::wstring MarkedUpText() {
  std::wstring text;
  while (text.size() < 4000) text += L"<b>Fleet</b> command: the <c=ff8000>carrier</c> moves to the gate. ";
  text.resize(4000);
  return text;
}

// Items are counted as characters of the source, as in the plain sum, so the two rates compare per
// character. The output string lives outside the loop so that its storage can be reused between
// passes.
void BM_WrapMarkedUpText(benchmark::State& state) {
  vr2test::FakeFont font;
  vr2test::FakeText style;
  const std::wstring source = MarkedUpText();
  std::wstring wrapped;
  for (auto _ : state) {
    RenderUIPrim::WrapWTextFancy(source, 300, wrapped, style);
    benchmark::DoNotOptimize(wrapped.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_WrapMarkedUpText);

void BM_SumAdvancesPlain(benchmark::State& state) {
  const std::wstring source = MarkedUpText();
  for (auto _ : state) {
    float width = 0.0f;
    // Only the '<' itself adds nothing; the other characters of a tag still add an advance. The
    // sum is a cost to compare with, not the visible width of the text.
    for (wchar_t c : source) width += c == L'<' ? 0.0f : vr2test::FakeFont::kAdvance;
    benchmark::DoNotOptimize(width);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_SumAdvancesPlain);

void BM_ShapesThroughPrimitives(benchmark::State& state) {
  // The renderer is twice the 800 x 600 clip in each direction, so a pixel is half a unit; the
  // direct version's px and py assume the same size.
  gameRendererSetWidth(1600);
  gameRendererSetHeight(1200);
  CountingProxy proxy;
  RenderUIPrim::SetRenderProxy(&proxy);
  const Rect_i clip{0, 0, 800, 600};
  for (auto _ : state) {
    for (int i = 0; i < kShapes; ++i) {
      // Shapes fill 40 columns and 25 rows. The last one, i = 999, lands at (780, 576) and its
      // rectangle ends at (798, 596), so no shape is cut by the clip.
      const float x = static_cast<float>(i % 40) * 20.0f, y = static_cast<float>(i / 40) * 24.0f;
      UISolidColoredBorderRect r;
      r.fillColor = {20, 40, 60, 200};
      r.borderColor = {200, 200, 255, 255};
      r.left = x, r.top = y, r.right = x + 18.0f, r.bottom = y + 20.0f;
      r.innerBorderWidth = 1.0f;
      RenderUIPrim::RenderBorderRect(r, clip);
      UITexturedQuad q;
      q.color = {255, 255, 255, 255};
      const float corners[4][2] = {{x, y}, {x + 16, y}, {x + 16, y + 16}, {x, y + 16}};
      const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
      for (int k = 0; k < 4; ++k) {
        q.position[k][0] = corners[k][0], q.position[k][1] = corners[k][1];
        q.uv[k][0] = uv[k][0], q.uv[k][1] = uv[k][1];
      }
      RenderUIPrim::RenderQuad(q, true);
    }
    benchmark::DoNotOptimize(proxy.sum);
  }
  // The proxy is a local, so it must be detached before the function returns.
  RenderUIPrim::SetRenderProxy(nullptr);
  gameRendererSetWidth(800);
  gameRendererSetHeight(600);
  state.SetItemsProcessed(state.iterations() * 2 * kShapes);
}
BENCHMARK(BM_ShapesThroughPrimitives);

void BM_VertexArraysDirect(benchmark::State& state) {
  CountingProxy proxy;
  for (auto _ : state) {
    for (int i = 0; i < kShapes; ++i) {
      // Positions are worked out as fractions of the 800 x 600 screen with y turned to grow
      // upwards: row 0 is at 1.0, row 24 at 0.04.
      const float x = static_cast<float>(i % 40) * 20.0f / 800.0f;
      const float y = (600.0f - static_cast<float>(i / 40) * 24.0f) / 600.0f;
      const float w = 18.0f / 800.0f, h = 20.0f / 600.0f, px = 1.0f / 1600.0f, py = 1.0f / 1200.0f;
      // The fill and four borders of the rectangle, then the picture.
      const float quads[6][4][2] = {
          {{x + px, y - py}, {x + w - px, y - py}, {x + w - px, y - h + py}, {x + px, y - h + py}},
          {{x, y}, {x + w, y}, {x + w - px, y - py}, {x + px, y - py}},
          {{x, y - h}, {x, y}, {x + px, y - py}, {x + px, y - h + py}},
          {{x + w, y - h}, {x, y - h}, {x + px, y - h + py}, {x + w - px, y - h + py}},
          {{x + w, y}, {x + w, y - h}, {x + w - px, y - h + py}, {x + w - px, y - py}},
          {{x, y}, {x + 0.02f, y}, {x + 0.02f, y - 0.0267f}, {x, y - 0.0267f}},
      };
      // Six quads per step make 6,000 proxy calls a frame, while the item count below stays at two
      // shapes per step to match the other benchmark.
      for (const auto& quad : quads) {
        FatVertex v[4];
        for (int k = 0; k < 4; ++k) {
          v[k].position[0] = quad[k][0], v[k].position[1] = quad[k][1], v[k].position[2] = 0.0f;
          v[k].position[3] = 1.0f;
          v[k].colour[0] = v[k].colour[1] = v[k].colour[2] = v[k].colour[3] = 0.5f;
        }
        proxy.RenderQuad(v);
      }
    }
    benchmark::DoNotOptimize(proxy.sum);
  }
  state.SetItemsProcessed(state.iterations() * 2 * kShapes);
}
BENCHMARK(BM_VertexArraysDirect);

}  // namespace
