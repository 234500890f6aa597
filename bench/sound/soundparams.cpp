// The parameters of 2,000 sound names in a three-level tree (10 folders of 10 folders of 20
// sounds, each folder and sound with its own parameter file), resolved through the manager's
// cache cold (every file read once, each folder shared by its sounds) and warm (every name
// cached), against reading each name's chain of files (root, two folders, its own) without a
// cache.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "sound/soundparammanager.h"
#include "support/temp_dir.h"

namespace {

constexpr int kFolders = 10;
constexpr int kSounds = 20;

// The tree under the alias "data" and its manager, rooted at "data:sound".
struct SoundTree {
  SoundTree() {
    dir.write("sound/root.lua", "priority = 40\nvolume = 0.5\n");
    for (int a = 0; a < kFolders; ++a) {
      const std::string top = "sound/A" + std::to_string(a);
      dir.write(top + "/A" + std::to_string(a) + ".lua", "maxPolyphony = 3\n");
      for (int b = 0; b < kFolders; ++b) {
        const std::string middle = top + "/B" + std::to_string(b);
        dir.write(middle + "/B" + std::to_string(b) + ".lua", "destination = DT_3D\ndoppler = 0.5\n");
        for (int s = 0; s < kSounds; ++s) {
          const std::string sound = middle + "/s" + std::to_string(s);
          dir.write(sound + ".lua", "volume = 0.75\nloopCount = 2\n");
          names.push_back("data:" + sound + ".wav");
          chains.push_back({"data:sound/root.lua", "data:" + top + "/A" + std::to_string(a) + ".lua",
                            "data:" + middle + "/B" + std::to_string(b) + ".lua", "data:" + sound + ".lua"});
        }
      }
    }
    FilePath::RemoveAllAliases();
    FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite));
    SoundParamManager::Initialize();
    manager = SoundParamManager::Instance();
    manager->SetRootPath("data:sound");
  }
  ~SoundTree() {
    SoundParamManager::Shutdown();
    FilePath::RemoveAllAliases();
  }
  vr2test::TempDir dir;
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> chains;
  SoundParamManager* manager = nullptr;
};

SoundTree& tree() {
  static SoundTree s_tree;
  return s_tree;
}

void BM_ParamsCold(benchmark::State& state) {
  SoundTree& t = tree();
  SoundParamManager::SoundInfo info;
  for (auto _ : state) {
    t.manager->Refresh();
    for (const std::string& name : t.names) benchmark::DoNotOptimize(t.manager->GetInfo(name.c_str(), false, info));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(t.names.size()));
}
BENCHMARK(BM_ParamsCold)->Unit(benchmark::kMillisecond);

void BM_ParamsCached(benchmark::State& state) {
  SoundTree& t = tree();
  SoundParamManager::SoundInfo info;
  for (const std::string& name : t.names) t.manager->GetInfo(name.c_str(), false, info);
  for (auto _ : state)
    for (const std::string& name : t.names) benchmark::DoNotOptimize(t.manager->GetInfo(name.c_str(), false, info));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(t.names.size()));
}
BENCHMARK(BM_ParamsCached)->Unit(benchmark::kMillisecond);

void BM_ParamsUncachedFiles(benchmark::State& state) {
  SoundTree& t = tree();
  for (auto _ : state) {
    for (const std::vector<std::string>& chain : t.chains) {
      SoundParamManager::SoundInfo info;
      for (const std::string& file : chain) benchmark::DoNotOptimize(t.manager->loadParams(file, info));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(t.chains.size()));
}
BENCHMARK(BM_ParamsUncachedFiles)->Unit(benchmark::kMillisecond);

}  // namespace
