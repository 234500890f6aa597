// Text in the bundled default font: laying out a 2,048-character label and printing it at
// once into a renderer that only counts, against filling the same 8,192 vertices from a flat
// 256-entry glyph array; and loading "default.qcf" from the archive against only reading its
// bytes from there.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "counting_text.h"
#include "core/archive/archivemanager.h"
#include "core/filepath.h"
#include "lua/localedir/localizerdirectory.h"
#include "model/text/fontsystem.h"
#include "model/text/typeface.h"
#include "render/core.h"
#include "render/rndtable.h"
#include "support/run_paths.h"

namespace {

// Compares ways of turning one label into glyph quads, and loading a font with merely reading its
// file. The font path goes through the "data:" alias, which exists only while a TextBench is
// alive, so each benchmark creates its TextBench before touching a font. The fonts are declared
// after it and are therefore destroyed first, while the render core and the archive are still
// there.
const char* const kDefault = "data:UI\\Font\\default.qcf";
// The counting render core with the main archive mounted.
class TextBench {
 public:
  TextBench() {
    ArchiveManager::Startup();
    const std::string path = std::string(vr2test::RunDataPath()) + "/Voidreach2.big";
    LocalizerDirectory::MapArchiveWithLocale(ArchiveManager::Instance()->LoadArchive(path.c_str(), "Voidreach2.big"), 100);
  }
  ~TextBench() {
    // The aliases lead into the mounted archive, so they are removed before the archive manager
    // shuts down.
    FilePath::RemoveAllAliases();
    ArchiveManager::Shutdown();
  }

 private:
  CountingTextCore m_core;
};

std::wstring label() {
  std::wstring text;
  // The letters A to Z repeat, so character 26 is A again and the label uses only 26 different
  // glyphs.
  for (int i = 0; i < 2048; ++i) text += static_cast<wchar_t>(L'A' + i % 26);
  return text;
}

Typeface* defaultTypeface(BitmapFont& font) {
  font.load(kDefault, 1024, 768);
  return font.getNormalTypeface();
}

void BM_CompileLabel2048(benchmark::State& state) {
  TextBench bench;
  BitmapFont font;
  Typeface* typeface = defaultTypeface(font);
  const std::wstring text = label();
  CompiledText compiled;
  for (auto _ : state) {
    // One object serves all iterations and is emptied inside the timed body, so clearing it is
    // part of the measured cost.
    compiled.clear();
    typeface->compile(compiled, 0.0f, 0.5f, vector4(1, 1, 1, 1), text.c_str(), 2048);
    benchmark::DoNotOptimize(compiled);
  }
}

void BM_PrintImmediate2048(benchmark::State& state) {
  TextBench bench;
  BitmapFont font;
  Typeface* typeface = defaultTypeface(font);
  const std::wstring text = label();
  // Reset after the font is loaded, so only draws made by printing are counted.
  g_countedPrimitives = 0;
  for (auto _ : state) typeface->print(Core::getTable(), 0.0f, 0.5f, vector4(1, 1, 1, 1), text.c_str(), 2048);
  state.counters["draws"] = benchmark::Counter(g_countedPrimitives, benchmark::Counter::kAvgIterations);
}

// The floor: the same quads from a flat array indexed by character.
void BM_FillFromFlatGlyphArray(benchmark::State& state) {
  TextBench bench;
  BitmapFont font;
  Typeface* typeface = defaultTypeface(font);
  // Characters without a glyph keep a zeroed entry, whose zero width gives an empty quad and does
  // not move the pen.
  Glyph flat[256] = {};
  for (int c = 0; c < 256; ++c)
    if (const Glyph* g = typeface->getGlyph(static_cast<wchar_t>(c))) flat[c] = *g;
  const std::wstring text = label();
  // Four vertices for each of the 2048 characters, so v ends exactly at the end of the array.
  std::vector<FatVertex> vertices(8192);
  for (auto _ : state) {
    float x = 0.0f;
    FatVertex* v = vertices.data();
    for (wchar_t c : text) {
      // The mask keeps the index within the 256 entries; the label's letters pass through it
      // unchanged.
      const Glyph& g = flat[c & 0xFF];
      // The corners go round from (x, 0.5). The edge at y = 0.5 takes textureY + textureHeight and
      // the edge above it textureY, so the texture's vertical axis runs against the screen's.
      const float corners[4][4] = {{x, 0.5f, g.textureX, g.textureY + g.textureHeight},
                                   {x + g.screenWidth, 0.5f, g.textureX + g.textureWidth, g.textureY + g.textureHeight},
                                   {x + g.screenWidth, 0.5f + g.screenHeight, g.textureX + g.textureWidth, g.textureY},
                                   {x, 0.5f + g.screenHeight, g.textureX, g.textureY}};
      for (const auto& corner : corners) {
        v->position[0] = corner[0];
        v->position[1] = corner[1];
        v->position[3] = 1.0f;
        v->uv[0][0] = corner[2];
        v->uv[0][1] = corner[3];
        ++v;
      }
      x += g.screenWidth;
    }
    benchmark::DoNotOptimize(vertices.data());
  }
}

void BM_LoadDefaultFontFromArchive(benchmark::State& state) {
  TextBench bench;
  for (auto _ : state) {
    // A new font object each time means no load can build on the one before; destroying it is
    // timed too.
    BitmapFont font;
    if (!font.load(kDefault, 1024, 768)) state.SkipWithError("cannot load the default font");
    benchmark::DoNotOptimize(font.getNormalTypeface());
  }
}

void BM_ReadDefaultFontBytesFromArchive(benchmark::State& state) {
  TextBench bench;
  for (auto _ : state) {
    ByteStreamProxy stream = FilePath::OpenStream(kDefault, SM_Read);
    // The vector zeroes its bytes before the read overwrites them, so this figure covers
    // allocating and clearing the buffer as well as opening and reading the stream.
    std::vector<uint8_t> bytes(stream ? stream->GetLen() : 0);
    if (stream) stream->Read(bytes.data(), static_cast<unsigned long>(bytes.size()));
    benchmark::DoNotOptimize(bytes.data());
  }
}

BENCHMARK(BM_CompileLabel2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrintImmediate2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillFromFlatGlyphArray)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadDefaultFontFromArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDefaultFontBytesFromArchive)->Unit(benchmark::kMillisecond);

}  // namespace
