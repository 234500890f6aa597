// Mounting the bundled data and loading every model and reading every definition file, from
// the packed archives against the same tree as loose folders (the generated tree the build
// packs). Each run mounts afresh, as a start-up does.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/archive/archivemanager.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/streams/ramstream.h"
#include "lua/localedir/localizerdirectory.h"
#include "model/mesh/meshfactory.h"
#include "model/mesh/meshloader.h"
#include "model/mesh/parentmesh.h"
#include "recording_renderer.h"
#include "render/core.h"
#include "render/rndtable.h"
#include "render/stateblockmanager.h"
#include "support/render/rndrecorder.h"
#include "support/run_paths.h"

namespace {

// The model and definition files of the tree, as "data:" paths. Backdrops are models of their
// own kind, read by the scene's background loader (bench/game/view/background.cpp), not here.
std::vector<std::string> treeFiles(const char* extension) {
  std::vector<std::string> files;
  const std::filesystem::path root = std::string(vr2test::DataTreePath());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::filesystem::path relative = std::filesystem::relative(entry.path(), root);
    if (entry.path().extension() == extension && *relative.begin() != "Background")
      files.push_back("data:" + relative.string());
  }
  return files;
}


void loadEverything(benchmark::State& state, bool archives) {
  RecordingRenderer renderer;
  const std::vector<std::string> models = treeFiles(".vod");
  std::vector<std::string> definitions;
  for (const char* extension : {".ship", ".wepn", ".resource", ".lua", ".st"}) {
    for (std::string& file : treeFiles(extension)) definitions.push_back(std::move(file));
  }
  for (auto _ : state) {
    if (archives) {
      ArchiveManager::Startup();
      const std::string path = std::string(vr2test::RunDataPath()) + "/Voidreach2.big";
      LocalizerDirectory::MapArchiveWithLocale(ArchiveManager::Instance()->LoadArchive(path.c_str(), "Voidreach2.big"), 100);
    } else {
      FilePath::AddAlias("data", "Raw HD Data", 99, std::shared_ptr<FilePath::Source>(FilePathHD::Create(vr2test::DataTreePath(), SM_Read)));
    }
    for (const std::string& file : definitions) {
      ByteStreamProxy stream = FilePath::OpenStream(file.c_str(), SM_Read);
      std::vector<uint8_t> bytes(stream ? stream->GetLen() : 0);
      if (stream) stream->Read(bytes.data(), static_cast<unsigned long>(bytes.size()));
      benchmark::DoNotOptimize(bytes.data());
    }
    for (const std::string& file : models) {
      ByteStreamProxy stream = FilePath::OpenStream(file.c_str(), SM_Read);
      ParentMesh* model = stream ? MeshLoader::loadModel(stream.get()) : nullptr;
      if (model == nullptr) state.SkipWithError(("cannot load " + file).c_str());
      else model->release();
    }
    FilePath::RemoveAllAliases();
    if (archives) ArchiveManager::Shutdown();
    renderer.clear();
  }
  state.counters["models"] = static_cast<double>(models.size());
  state.counters["files"] = static_cast<double>(definitions.size());
}

void BM_LoadTreeFromArchives(benchmark::State& state) { loadEverything(state, true); }
void BM_LoadTreeFromLooseFolders(benchmark::State& state) { loadEverything(state, false); }

BENCHMARK(BM_LoadTreeFromArchives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTreeFromLooseFolders)->Unit(benchmark::kMillisecond);

}  // namespace
