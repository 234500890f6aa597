// One render of the lens flares: 200 point flares of 8 spots each, spread over the view, through
// LensFlareManager::Render (projection, fades, washout and the spots' quads built each time)
// against the same quads and colours drawn from a vertex list prepared once. The rendering
// table's slots do nothing, so both sides time the flares' own work and the draw calls.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "fx/lensflare.h"
#include "render/rndtable.h"

namespace {

constexpr int kFlares = 200;
constexpr int kSpots = 8;

rndTable QuietTable() {
  rndTable table{};
  table.getVertexColour = [] { return vector4(1.0f, 1.0f, 1.0f, 1.0f); };
  table.setVertexColour = [](const vector4&) {};
  table.getSrcBlend = [] { return 0u; };
  table.getDestBlend = [] { return 0u; };
  table.setSrcBlend = [](unsigned) {};
  table.setDestBlend = [](unsigned) {};
  table.getTextureUnitMode = [] { return TextureMode{}; };
  table.setTextureUnitMode = [](unsigned) {};
  table.getCap = [](BooleanCap) { return false; };
  table.setCap = [](unsigned, bool) { return true; };
  table.bindTexture = [](unsigned long) {};
  table.renderPrimitive = [](PrimitiveType, int, const FatVertex* vertices, unsigned) { benchmark::DoNotOptimize(vertices); };
  return table;
}

// Flares over a grid in front of the camera (view and projection the identity: x and y in
// -1..1 at depth -1 fill the view).
vector3 Place(int i) {
  return vector3(-0.9f + 1.8f * static_cast<float>(i % 20) / 19.0f, -0.9f + 1.8f * static_cast<float>(i / 20) / 9.0f,
                 -1.0f);
}

void BM_LensFlareRender(benchmark::State& state) {
  rndTable table = QuietTable();
  LensFlareManager::Startup();
  LensFlareManager* flares = LensFlareManager::Instance();
  flares->SetGL(&table);
  auto flare = std::make_unique<LensFlare>();
  for (int s = 0; s < kSpots; ++s) {
    const float offset = 1.0f - 2.0f * static_cast<float>(s) / (kSpots - 1);
    flare->appendSpot(LensFlare::HotSpot{nullptr, offset, 1.0f, 0.5f, vector4(1.0f, 0.9f, 0.8f, 0.7f)});
  }
  flares->DefinitionSet("bench", std::move(flare));
  for (int i = 0; i < kFlares; ++i) flares->ObjectCreate("bench", Place(i), false);
  float time = 1.0f;
  for (auto _ : state) {
    flares->Render(nullptr, matrix4::ident, matrix4::ident, time);
    time += 1.0f / 60.0f;
  }
  state.SetItemsProcessed(state.iterations() * kFlares * kSpots);
  LensFlareManager::Shutdown();
}
BENCHMARK(BM_LensFlareRender);

void BM_PreparedQuads(benchmark::State& state) {
  rndTable table = QuietTable();
  struct Quad {
    FatVertex vertices[4];
    vector4 colour;
  };
  std::vector<Quad> quads(kFlares * kSpots + 1);
  for (std::size_t q = 0; q < quads.size(); ++q) {
    for (int v = 0; v < 4; ++v) quads[q].vertices[v].position[0] = static_cast<float>(q + v);
    quads[q].colour = vector4(1.0f, 0.9f, 0.8f, 0.7f);
  }
  // Called through the table as the manager calls it, not inlined.
  rndTable* gl = &table;
  benchmark::DoNotOptimize(gl);
  for (auto _ : state) {
    for (const Quad& quad : quads) {
      gl->bindTexture(0);
      gl->setVertexColour(quad.colour);
      gl->renderPrimitive(quadList, 4, quad.vertices, vcPosition3 | vcUV0);
    }
  }
  state.SetItemsProcessed(state.iterations() * kFlares * kSpots);
}
BENCHMARK(BM_PreparedQuads);

}  // namespace
