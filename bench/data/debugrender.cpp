// Debug drawing into a renderer that only counts: one display of 5,000 screen lines over three
// widths, 2,000 triangles, 200 texts over four fonts (the bundled font under four names) and
// 100 textured quads over eight textures, against building the same vertex arrays and making
// the same calls directly; and queuing the same elements again into lists that have grown.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "counting_text.h"
#include "model/text/debugrender.h"
#include "render/texregistry.h"
#include "render/texture.h"
#include "support/run_paths.h"

namespace {

// Times the debug-drawing proxy on a fixed set of elements that DebugBench builds once per
// benchmark call. Queued elements go into one proxy channel, Display sends them to the counting
// table, and the "primitives" counter reports the draw calls per iteration. The direct version
// sends the same elements to the same table without the proxy, so both its time and its draw count
// can be set beside Display's. The third benchmark times only clearing and refilling the channel.
const char* const kFonts[4] = {"f0", "f1", "f2", "f3"};

// The counting render core with the bundled font loaded under four names, eight textures, and
// the elements to queue.
class DebugBench {
 public:
  DebugBench() {
    const std::string file = std::string(vr2test::DataTreePath()) + "/UI/Font/default.qcf";
    for (const char* name : kFonts) m_names[name] = file;
    // The map gives the four short names their file, so it is filled and set before the fonts are
    // loaded by those names.
    FontSystem::instance()->setFontNameMap(&m_names);
    for (const char* name : kFonts) FontSystem::instance()->loadBitmapFont(name);
    for (int i = 0; i < 8; ++i)
      m_textures.push_back(TextureRegistry::instance()->createBlank(("bench" + std::to_string(i)).c_str(),
                                                                    texture2DTarget, true, "def"));

    const vector4 colour(1, 0.5f, 0.25f, 1);
    for (int i = 0; i < 5000; ++i) {
      const float f = float(i) / 5000.0f;
      // Widths cycle 1, 2, 3, so neighbouring lines never share one; drawn in queue order, every
      // line would need its own batch.
      lines.push_back({f, 0.1f, 1 - f, 0.9f, colour, float(1 + i % 3)});
    }
    for (int i = 0; i < 2000; ++i) {
      const float f = float(i) / 2000.0f;
      tris.push_back({f, 0.1f, f + 0.01f, 0.1f, f, 0.2f, colour});
    }
    for (int i = 0; i < 200; ++i) {
      DebugRender::Text2D text;
      text.x = 0.1f;
      text.y = float(i) / 200.0f;
      text.setText("frame 123: 4.567 ms");
      text.colour = colour;
      // Four fonts in turn give 50 texts each, again with no two neighbours alike.
      text.font = kFonts[i % 4];
      texts.push_back(text);
    }
    for (int i = 0; i < 100; ++i) {
      const float f = float(i) / 100.0f;
      // With 100 quads over eight textures, the first four textures get 13 quads and the others
      // 12.
      quads.push_back({f, f, f + 0.05f, f + 0.05f, m_textures[std::size_t(i % 8)], colour});
    }
  }
  // The destructor body runs before the members are destroyed, so the render core is still up
  // while the textures are released.
  ~DebugBench() {
    for (Texture* texture : m_textures) TextureRegistry::instance()->releaseTexture(texture);
  }

  void queue(DebugRenderProxyImp& proxy, const char* channel) const {
    for (const auto& e : lines) proxy.Draw(e, channel);
    for (const auto& e : tris) proxy.Draw(e, channel);
    for (const auto& e : texts) proxy.Draw(e, channel);
    for (const auto& e : quads) proxy.Draw(e, channel);
  }

  std::vector<DebugRender::Line2D> lines;
  std::vector<DebugRender::Tri2D> tris;
  std::vector<DebugRender::Text2D> texts;
  std::vector<DebugRender::Texture2D> quads;

 private:
  CountingTextCore m_core;
  FontSystem::FontNameMap m_names;
  std::vector<Texture*> m_textures;
};

void BM_DebugRenderDisplay(benchmark::State& state) {
  DebugBench bench;
  DebugRenderProxyImp proxy;
  // The channel is filled once, before the loop. If Display emptied it, iterations after the first
  // would have nothing to draw.
  proxy.SetAutoClear("bench", false);
  bench.queue(proxy, "bench");
  // Reset after the set-up, so the counter holds only draws made by the loop.
  g_countedPrimitives = 0;
  for (auto _ : state) proxy.Display();
  state.counters["primitives"] = benchmark::Counter(double(g_countedPrimitives), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DebugRenderDisplay)->Unit(benchmark::kMicrosecond);

// The same batches built by hand from elements already in drawing order: lines by width, the
// triangles, the texts by font, the quads by texture.
void BM_DebugRenderDirect(benchmark::State& state) {
  DebugBench bench;
  // Sorting happens before the timed loop, so this side pays nothing for ordering. The stable sort
  // keeps the queue order among elements with equal keys.
  std::stable_sort(bench.lines.begin(), bench.lines.end(), [](const auto& a, const auto& b) { return a.width < b.width; });
  std::stable_sort(bench.texts.begin(), bench.texts.end(), [](const auto& a, const auto& b) { return a.font > b.font; });
  std::stable_sort(bench.quads.begin(), bench.quads.end(), [](const auto& a, const auto& b) {
    return a.texture->getName() < b.texture->getName();
  });
  rndTable& gl = *Core::getTable();
  FontSystem& fonts = *FontSystem::instance();
  // A batch is flushed before it would pass 1279 vertices. Lines, triangles and quads add 2, 3 and
  // 6 at a time, so each kind fills up at 1278: 639 lines, 426 triangles or 213 quads.
  std::vector<FatVertex> vertices(1280);
  // Leaves the texture coordinates alone; the quad loop sets them itself after this call.
  auto put = [](FatVertex& v, float x, float y, const vector4& c) {
    v.position[0] = x, v.position[1] = y, v.position[2] = 0, v.position[3] = 1;
    v.colour[0] = c.x, v.colour[1] = c.y, v.colour[2] = c.z, v.colour[3] = c.w;
  };
  g_countedPrimitives = 0;
  for (auto _ : state) {
    int n = 0;
    float width = bench.lines.front().width;
    for (const auto& l : bench.lines) {
      // The line width applies to a whole draw call, so the vertices gathered so far must go out
      // before the new width is set. About 1667 lines per width at 639 a batch make three draws
      // per width, nine in all.
      if (l.width != width || n + 2 > 1279) {
        gl.renderPrimitive(lineList, n, vertices.data(), 0x5);
        n = 0;
        width = l.width;
        gl.setLineWidth(width);
      }
      put(vertices[std::size_t(n++)], l.x0, l.y0, l.colour);
      put(vertices[std::size_t(n++)], l.x1, l.y1, l.colour);
    }
    // Sends the last, partly filled batch, which no later line would flush.
    gl.renderPrimitive(lineList, n, vertices.data(), 0x5);
    n = 0;
    for (const auto& t : bench.tris) {
      if (n + 3 > 1279) {
        gl.renderPrimitive(triangleList, n, vertices.data(), 0x5);
        n = 0;
      }
      put(vertices[std::size_t(n++)], t.x0, t.y0, t.colour);
      put(vertices[std::size_t(n++)], t.x1, t.y1, t.colour);
      put(vertices[std::size_t(n++)], t.x2, t.y2, t.colour);
    }
    gl.renderPrimitive(triangleList, n, vertices.data(), 0x5);
    fonts.setAll(true);
    const std::string* font = nullptr;
    for (const auto& t : bench.texts) {
      // The texts are sorted by font, so setFont runs four times per iteration instead of 200. The
      // remembered pointer stays valid because the texts are not changed during the loop.
      if (font == nullptr || *font != t.font) fonts.setFont(t.font.c_str()), font = &t.font;
      fonts.setColour(t.colour);
      fonts.setJustification(t.justification);
      fonts.print(t.x, t.y, t.text);
    }
    fonts.setAll(false);
    n = 0;
    Texture* bound = nullptr;
    for (const auto& q : bench.quads) {
      // As with line widths, pending quads are drawn before another texture is bound. No texture
      // is remembered at the start of an iteration, so the first quad always binds its own.
      if (q.texture != bound || n + 6 > 1279) {
        gl.renderPrimitive(triangleList, n, vertices.data(), 0xD);
        n = 0;
        bound = q.texture;
        bound->bind(0);
      }
      // Two triangles share the diagonal from (x0, y0) to (x1, y1), so those two corners appear
      // twice and a quad takes six vertices.
      const float corners[6][4] = {{q.x0, q.y0, 0, 0}, {q.x1, q.y0, 1, 0}, {q.x1, q.y1, 1, 1},
                                   {q.x1, q.y1, 1, 1}, {q.x0, q.y1, 0, 1}, {q.x0, q.y0, 0, 0}};
      for (const auto& c : corners) {
        FatVertex& v = vertices[std::size_t(n++)];
        put(v, c[0], c[1], q.colour);
        v.uv[0][0] = c[2], v.uv[0][1] = c[3];
      }
    }
    gl.renderPrimitive(triangleList, n, vertices.data(), 0xD);
    benchmark::DoNotOptimize(vertices.data());
  }
  state.counters["primitives"] = benchmark::Counter(double(g_countedPrimitives), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DebugRenderDirect)->Unit(benchmark::kMicrosecond);

// Queuing into a channel whose lists kept their room from the previous frame.
void BM_DebugRenderQueue(benchmark::State& state) {
  DebugBench bench;
  DebugRenderProxyImp proxy;
  // This first, untimed fill makes the lists grow, so the loop does not measure that growth.
  bench.queue(proxy, "bench");
  for (auto _ : state) {
    proxy.Clear("bench");
    bench.queue(proxy, "bench");
  }
  // 5000 lines, 2000 triangles, 200 texts and 100 quads.
  state.SetItemsProcessed(state.iterations() * 7300);
}
BENCHMARK(BM_DebugRenderQueue)->Unit(benchmark::kMicrosecond);

}  // namespace
