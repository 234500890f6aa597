// A level's backdrop: a frame of 20 mesh regions and 10,000 point stars drawn with the star
// geometry in a display list against a vertex array bound every frame, its draw calls through
// the rendering table counted, not timed; and the culling of 100 regions against the plain
// loop of dot products it amounts to.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/streams/bytestream.h"
#include "game/view/background/background.h"
#include "model/mesh/meshfactory.h"
#include "model/mesh/vodwriter.h"
#include "render/core.h"
#include "render/rndtable.h"
#include "render/stateblockmanager.h"
#include "support/render/rndrecorder.h"
#include "support/run_paths.h"
#include "support/temp_dir.h"

namespace {

// Builds a synthetic backdrop, draws and culls it through the game's own Background, and times a
// plain loop of dot products beside the culling. Backdrop makes the model in memory; Scene writes
// it as a file into a temporary data folder, loads it back and holds it with the rendering table
// set up around it. The frame benchmark reports counts gathered by the table, while the two
// culling benchmarks report time. Scene works on the global table and the global services, so each
// benchmark builds its own and tears it down at the end.
VodModel Backdrop(int regions, int pointGroups, int starsPerGroup) {
  VodModel model;
  model.isBackground = true;
  model.hasVersion = true;
  model.version = 1;
  for (int r = 0; r < regions; ++r) {
    const float angle = 6.2831853f * static_cast<float>(r) / static_cast<float>(regions);
    const float centre[3] = {5000.0f * std::cos(angle), 0.0f, 5000.0f * std::sin(angle)};
    const float half[3] = {300.0f, 300.0f, 30.0f};
    VodMesh mesh;
    mesh.groups.push_back(vodBox(centre, half, 0));
    mesh.groups.back().flags |= 0x4;
    model.background.regions.push_back(mesh);
  }
  for (int g = 0; g < pointGroups; ++g) {
    VodStarGroup group;
    for (int s = 0; s < starsPerGroup; ++s) {
      // Each star goes 0.61803 of a turn on from the last and a level step down z, which spreads
      // them evenly over a sphere of radius 5000. The index runs on across the groups, so they
      // share one spiral. The added half keeps z off the poles: of 10,000 stars the first has z =
      // 0.9999 and the last -0.9999, so the root below never gets a negative number.
      const float a = 0.61803f * static_cast<float>(g * starsPerGroup + s);
      const float z = 1.0f - 2.0f * (static_cast<float>(g * starsPerGroup + s) + 0.5f) /
                                 static_cast<float>(pointGroups * starsPerGroup);
      const float r = std::sqrt(1.0f - z * z);
      VodStar star;
      star.position[0] = 5000.0f * r * std::cos(a * 6.2831853f);
      star.position[1] = 5000.0f * r * std::sin(a * 6.2831853f);
      star.position[2] = 5000.0f * z;
      group.stars.push_back(star);
    }
    model.background.starGroups.push_back(group);
  }
  return model;
}

// Lets unique_ptr give the backdrop back through release() instead of delete. unique_ptr skips its
// deleter when it holds null, so no test is needed here.
struct Release {
  void operator()(Background* background) const { background->release(); }
};

// The render core on a recording table, a data folder holding one backdrop, and the backdrop.
class Scene {
 public:
  // m_recorder is a member, so it is built on gl before this body runs, and the entries assigned
  // below replace whatever it put there. They are set before the backdrop is loaded, so loading
  // already works with them.
  Scene(const VodModel& model, bool displayLists) {
    std::filesystem::create_directories(m_dir.path() / "shaders");
    Core::startup();
    Core::setTable(&gl);
    meshRegisterMakers();
    StateBlockManager::startup();
    StateBlockManager::i()->attachGL(&gl);
    // Vertex buffers that bind, and display lists when asked for.
    gl.createVertexBuffer = [](unsigned int, int) { return 5u; };
    gl.applyVertexBufferWithMask = [](unsigned int handle, unsigned int, int, int) {
      ++s_binds;
      return handle != 0;
    };
    gl.unapplyVertexBuffer = [](unsigned int) {
      ++s_binds;
      return true;
    };
    // The one difference between the two kinds of scene; otherwise the entry stays as the recorder
    // left it.
    if (displayLists) gl.genLists = [](int) { return 1; };
    FilePath::RemoveAllAliases();
    FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(m_dir.path().c_str(), SM_ReadWrite));
    // The bundled render states of the backdrop, so that the mesh regions draw.
    for (const char* state : {"background.st", "starfield.st"})
      std::filesystem::copy_file(std::filesystem::path(vr2test::SourcePath()) / "data" / "shaders" / state,
                                 m_dir.path() / "shaders" / state);
    const std::vector<uint8_t> bytes = vodBytes(model);
    ByteStreamProxy out = FilePath::OpenStream("data:Background/bench/bench.vod", SM_Write);
    out->Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
    // Lets go of the written file before the backdrop is loaded.
    out.reset();
    background.reset(Background::create());
    background->load("bench");
  }
  ~Scene() {
    // Must come first: background is the first member declared, so left to itself it would be
    // destroyed last, after the services and the core are shut down.
    background.reset();
    FilePath::RemoveAllAliases();
    StateBlockManager::shutdown();
    Core::shutdown();
  }

  // Counts only the four kinds of call that draw; state changes and binds are left out. Each
  // comparison adds 1 or 0 to n.
  int draws() const {
    int n = 0;
    for (const RndCall& call : m_recorder.calls)
      n += call.slot == "callList" || call.slot == "renderVertexArray" || call.slot == "renderIndexedVertexArray" ||
           call.slot == "renderPrimitive";
    return n;
  }
  void clear() {
    m_recorder.calls.clear();
    s_binds = 0;
  }
  // Static because the table entries that raise it capture nothing. It is therefore shared by all
  // scenes, and clear() has to zero it along with the recorded calls.
  static inline int s_binds = 0;
  int tableCalls() const { return static_cast<int>(m_recorder.calls.size()); }

  std::unique_ptr<Background, Release> background;

 private:
  vr2test::TempDir m_dir;
  RndRecorder m_recorder{gl};
};

// One culling before the loop serves every frame. The counts are cleared and overwritten in each
// iteration, so the counters show the last frame and not a sum.
void BM_BackdropFrameDraws(benchmark::State& state) {
  const bool lists = state.range(0) != 0;
  Scene scene(Backdrop(20, 1, 10000), lists);
  const vector3 up(0, 1, 0), right(1, 0, 0), normal(0, 0, -1);
  scene.background->cull(up, right, normal);
  int draws = 0, calls = 0, binds = 0;
  for (auto _ : state) {
    scene.clear();
    scene.background->render(nullptr, up, right, normal, true);
    draws = scene.draws();
    calls = scene.tableCalls();
    binds = Scene::s_binds;
  }
  state.counters["drawCalls"] = draws;
  // The bind entries were replaced after the recorder was built and count only in s_binds, so they
  // are added here to complete the total.
  state.counters["tableCalls"] = calls + binds;
  state.counters["vertexBinds"] = binds;
  state.counters["displayList"] = lists ? 1 : 0;
}
BENCHMARK(BM_BackdropFrameDraws)->Arg(0)->Arg(1)->Iterations(3);

// Takes its regions from star groups, one star in each, and asks for no mesh regions; Backdrop's
// division by the region count sits inside the loop that is then skipped.
void BM_BackgroundCull(benchmark::State& state) {
  Scene scene(Backdrop(0, static_cast<int>(state.range(0)), 1), true);
  const vector3 views[2] = {vector3(0, 0, -1), vector3(0.6f, 0, -0.8f)};
  int frame = 0;
  for (auto _ : state) {
    // A new direction every time: culling the same one again returns at once.
    scene.background->cull(views[0], views[0], views[frame++ & 1]);
    benchmark::DoNotOptimize(scene.background->getStarRegions().data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BackgroundCull)->Arg(100);

// Directions stand 3.6 degrees apart for a count of 100. The threshold 0.5 is the cosine of 60
// degrees, so 33 of the 100 pass for either view. A dot product equal to the threshold counts as
// visible.
void BM_PlainDotProducts(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<vector3> directions;
  std::vector<float> thresholds;
  for (int i = 0; i < count; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
    directions.emplace_back(std::cos(a), 0.0f, std::sin(a));
    thresholds.push_back(0.5f);
  }
  // One char each, so that a result is a plain byte store and not the bit update of vector<bool>.
  std::vector<char> visible(static_cast<std::size_t>(count));
  const vector3 views[2] = {vector3(0, 0, -1), vector3(0.6f, 0, -0.8f)};
  int frame = 0;
  for (auto _ : state) {
    const vector3& view = views[frame++ & 1];
    for (int i = 0; i < count; ++i) visible[static_cast<std::size_t>(i)] = !(thresholds[static_cast<std::size_t>(i)] > dot(directions[static_cast<std::size_t>(i)], view));
    benchmark::DoNotOptimize(visible.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PlainDotProducts)->Arg(100);

}  // namespace
