// Interface graphics: a frame of 1,000 flat line-mesh graphics of 40 vertices, stretched and
// clipped, queued into the debug drawing, against placing the same vertices into a flat array;
// and building 300 graphics from their Lua descriptions against reading the same tables alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/streams/bytestream.h"
#include "game/view/uigraphic/uigraphic.h"
#include "lua/luaconfig.h"
#include "model/mesh/meshfactory.h"
#include "model/mesh/vodwriter.h"
#include "model/text/debugrender.h"
#include "model/text/draw.h"
#include "render/core.h"
#include "render/rndtable.h"
#include "support/render/rndrecorder.h"
#include "support/temp_dir.h"

namespace {

// Measures two costs of interface graphics, each beside a plain yardstick doing the same amount of
// work. Drawing sends mesh graphics through a registered debug-render queue, while its yardstick
// does the stretch and clip arithmetic on bare floats. Building makes text graphics from Lua
// tables, while its yardstick walks those tables and keeps nothing. The mesh pair shares the
// outline and the rectangles and the text pair shares the description text, so a change to one
// side's input or constants must be matched on the other.
constexpr int kGraphics = 1000;
constexpr int kVertices = 40;
constexpr int kDescriptions = 300;

// A zig-zag outline of kVertices vertices in x and z, drawn as line pairs.
VodModel Outline() {
  VodModel model;
  model.isSimple = true;
  model.simple.name = "outline";
  // Twenty vertices make a row: x runs from 0 to 0.19 and z alternates by 0.05, with the second
  // row 0.05 further on. Vertex 39 lands at x = 0.19, z = 0.1.
  for (int i = 0; i < kVertices; ++i) {
    VodVertex v;
    v.position[0] = static_cast<float>(i % 20) * 0.01f;
    v.position[2] = (i % 2 == 0 ? 0.0f : 0.05f) + static_cast<float>(i / 20) * 0.05f;
    model.simple.vertices.push_back(v);
  }
  return model;
}

// The render core on a recording table, a data folder holding the outline mesh, and the
// debug drawing's back end.
class Setting {
 public:
  // The members are already constructed here, so the recorder is in place before the core is given
  // the table and the folder exists before it is aliased. They are destroyed after the
  // destructor's body, so both also outlast Core::shutdown.
  Setting() {
    Core::startup();
    Core::setTable(&gl);
    meshRegisterMakers();
    FilePath::RemoveAllAliases();
    FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(m_dir.path().c_str(), SM_ReadWrite));
    const std::vector<uint8_t> bytes = vodBytes(Outline());
    ByteStreamProxy out = FilePath::OpenStream("data:outline.vod", SM_Write);
    out->Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
    // Lets go of the stream so that the mesh file is finished before a graphic opens it for
    // reading.
    out.reset();
    DebugRender::Register(&queue);
  }
  ~Setting() {
    DebugRender::Unregister(&queue);
    queue.Clear(nullptr);
    FilePath::RemoveAllAliases();
    Core::shutdown();
  }

  DebugRenderProxyImp queue;

 private:
  vr2test::TempDir m_dir;
  RndRecorder m_recorder{gl};
};

// Forty rectangles to a row, overlapping because each is 0.4 wide but only 0.025 from the next.
// Graphic 999 is in column 39 of row 24, at (0.975, 0.96).
PrimRectangle RectOf(int i) {
  return PrimRectangle{static_cast<float>(i % 40) * 0.025f, static_cast<float>(i / 40) * 0.04f, 0.4f, 0.1f};
}

void BM_MeshGraphicsQueued(benchmark::State& state) {
  // Declared first so that it is destroyed last, after the graphics made under it.
  Setting setting;
  LuaConfig config("bench");
  config.RunString("g = { LODs = { 0, 'outline.vod' }, colour = { 0, 1, 0, 1 }, "
                   "renderFlags = { 'stretchX', 'clipRight' } }",
                   false);
  config.PushTable("g");
  std::vector<std::unique_ptr<UIGraphicMesh2D>> graphics;
  for (int i = 0; i < kGraphics; ++i) {
    graphics.emplace_back(makeUIGraphicMesh2D(config));
    graphics.back()->fillFraction = 0.75f;
  }
  config.PopTable();
  for (auto _ : state) {
    for (int i = 0; i < kGraphics; ++i) {
      const PrimRectangle rect = RectOf(i);
      graphics[std::size_t(i)]->render(&rect, 0.0f, 0.0f);
    }
    // Emptied every frame, inside the timing, so that queued lines do not pile up from one
    // iteration to the next.
    setting.queue.Clear(nullptr);
  }
  state.SetItemsProcessed(state.iterations() * kGraphics * kVertices);
}
BENCHMARK(BM_MeshGraphicsQueued)->Unit(benchmark::kMicrosecond);

// The same placing, stretch and clip into one flat array of points.
void BM_MeshVerticesFlat(benchmark::State& state) {
  const VodModel model = Outline();
  std::vector<float> xs, zs;
  for (const VodVertex& v : model.simple.vertices) {
    xs.push_back(v.position[0]);
    zs.push_back(v.position[2]);
  }
  // Taken by hand from Outline: its width is 0.19 and the stretch divides at half of that. Both
  // must follow any change to the outline.
  const float anchorX = 0.095f, extentX = 0.19f;
  std::vector<float> out(std::size_t(kGraphics) * kVertices * 2);
  for (auto _ : state) {
    float* p = out.data();
    for (int i = 0; i < kGraphics; ++i) {
      const PrimRectangle rect = RectOf(i);
      // Width left over once the outline is placed: 0.4 - 0.19 = 0.21. Vertices right of the
      // anchor move by it, so in rectangle 0 the one at 0.10 goes to 0.31 and is clipped to the
      // line at 0.4 * 0.75 = 0.30, while the one at 0.09 stays put.
      const float spare = std::max(0.0f, rect.width - extentX);
      const float line = rect.x + rect.width * 0.75f;
      for (int v = 0; v < kVertices; ++v) {
        *p++ = std::min(rect.x + xs[std::size_t(v)] + (xs[std::size_t(v)] > anchorX ? spare : 0.0f), line);
        *p++ = rect.y + zs[std::size_t(v)];
      }
    }
    benchmark::DoNotOptimize(out.data());
    // Together with the line above, this makes the compiler carry out the writes to the array,
    // which nothing reads afterwards.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kGraphics * kVertices);
}
BENCHMARK(BM_MeshVerticesFlat)->Unit(benchmark::kMicrosecond);

// kDescriptions text-graphic descriptions of three levels, flags, colour and shadow.
std::string Descriptions() {
  std::string text = "list = {\n";
  // Every entry ends in a comma, the last one too, which Lua allows in a table.
  for (int i = 0; i < kDescriptions; ++i)
    text += "{ LODs = { 0, 'small', 100, 'default', 400, 'title' }, colour = { 1, 0.5, 0, 1 }, dropshadow = 1, "
            "renderFlags = { 'justifyRight', 'clipTop', 'scaleX' } },\n";
  return text + "}\n";
}

void BM_TextGraphicsBuilt(benchmark::State& state) {
  LuaConfig config("bench");
  config.RunString(Descriptions().c_str(), false);
  config.PushTable("list");
  for (auto _ : state) {
    // Lua numbers list entries from 1, so the loop runs from 1 up to and including kDescriptions.
    for (int i = 1; i <= kDescriptions; ++i) {
      config.PushTable(std::to_string(i).c_str());
      // The graphic is freed at the end of each turn, so the time covers destroying it as well as
      // building it.
      std::unique_ptr<UIGraphicText2D> graphic(makeUIGraphicText2D(config));
      benchmark::DoNotOptimize(graphic.get());
      config.PopTable();
    }
  }
  config.PopTable();
  state.SetItemsProcessed(state.iterations() * kDescriptions);
}
BENCHMARK(BM_TextGraphicsBuilt)->Unit(benchmark::kMicrosecond);

// The same entries read without building anything.
void BM_TextTablesRead(benchmark::State& state) {
  LuaConfig config("bench");
  config.RunString(Descriptions().c_str(), false);
  config.PushTable("list");
  // Kept outside the loop so that the string's storage can be reused and allocation adds little to
  // the reading.
  float values[4];
  std::string name;
  for (auto _ : state) {
    for (int i = 1; i <= kDescriptions; ++i) {
      config.PushTable(std::to_string(i).c_str());
      config.PushTable("LODs");
      LuaConfig::Iterator entry;
      while (config.NextEntry(entry)) config.GetString(entry.key.c_str(), name);
      config.PopTable();
      benchmark::DoNotOptimize(config.GetFloatArray("colour", values, 4));
      bool shadow = false;
      config.GetBool("dropshadow", shadow);
      config.PushTable("renderFlags");
      LuaConfig::Iterator flag;
      while (config.NextEntry(flag)) config.GetString(flag.key.c_str(), name);
      config.PopTable();
      // The second pop leaves the entry itself, so the next index is again looked up in the list.
      config.PopTable();
      benchmark::DoNotOptimize(name.data());
    }
  }
  config.PopTable();
  state.SetItemsProcessed(state.iterations() * kDescriptions);
}
BENCHMARK(BM_TextTablesRead)->Unit(benchmark::kMicrosecond);

}  // namespace
