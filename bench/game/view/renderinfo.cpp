// The render statistics text with every section on (the extension list of a real driver's
// length included): grdRenderInfo formatting its lines into stack buffers. The yardstick
// formats the same number of lines of the same length with snprintf alone: what the table
// walk and the counters' reads add to the formatting itself.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "game/view/debug/renderinfo.h"
#include "render/rndheadless.h"
#include "render/rndtable.h"

namespace {

int s_lines = 0;
std::size_t s_chars = 0;

void dropLine(float, float, const char* text, const float*) {
  ++s_lines;
  s_chars += std::char_traits<char>::length(text);
}

const std::string& extensions() {
  static const std::string kList = [] {
    std::string list;
    for (int i = 0; i < 120; ++i) list += "GL_EXT_extension_number_" + std::to_string(i) + " ";
    return list;
  }();
  return kList;
}

void BM_RenderInfoEverySection(benchmark::State& state) {
  const rndTable saved = gl;
  setupHeadlessTable(gl);
  gl.getString = [](IdentifierString which) -> const char* { return which == extensionsString ? extensions().c_str() : "x"; };
  grdInfoSetLineSink(dropLine);
  grdInfoEnable(nullptr, true);
  grdInfoEnable("extensions", true);
  grdInfoEnable("help", true);
  s_lines = 0;
  s_chars = 0;
  grdRenderInfo();
  const int linesPerDraw = s_lines;
  const std::size_t charsPerDraw = s_chars;
  for (auto _ : state) grdRenderInfo();
  state.counters["lines"] = linesPerDraw;
  state.counters["chars"] = static_cast<double>(charsPerDraw);
  grdInfoEnable(nullptr, false);
  grdInfoSetLineSink(nullptr);
  gl = saved;
}
BENCHMARK(BM_RenderInfoEverySection);

void BM_FormatSameLines(benchmark::State& state) {
  // As many lines as the overlay prints, each of its average length.
  const rndTable saved = gl;
  setupHeadlessTable(gl);
  gl.getString = [](IdentifierString which) -> const char* { return which == extensionsString ? extensions().c_str() : "x"; };
  s_lines = 0;
  s_chars = 0;
  grdInfoSetLineSink(dropLine);
  grdInfoEnable(nullptr, true);
  grdInfoEnable("extensions", true);
  grdRenderInfo();
  grdInfoEnable(nullptr, false);
  grdInfoSetLineSink(nullptr);
  gl = saved;
  const int lines = s_lines;
  const int width = lines > 0 ? static_cast<int>(s_chars / static_cast<std::size_t>(lines)) : 0;
  char line[512];
  for (auto _ : state) {
    for (int i = 0; i < lines; ++i) {
      std::snprintf(line, sizeof line, "%-*d", width, i);
      benchmark::DoNotOptimize(line);
    }
  }
}
BENCHMARK(BM_FormatSameLines);

}  // namespace
