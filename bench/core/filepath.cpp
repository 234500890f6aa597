// Opening a file through an alias of eight folder sources, of which only the last (the
// lowest priority) holds the file: the cost of asking seven sources that miss. Opening a file
// two folders deep in a single source: the cost of the open itself. Reading the lines of a text
// with lone CR line ends from an archived entry expanded as it is read.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/archive/archivemanager.h"
#include "core/archive/archivewriter.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/filepath_stream.h"

namespace {

namespace fs = std::filesystem;

class Tree {
 public:
  Tree() {
    std::string pattern = (fs::temp_directory_path() / "vr2bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) m_root = pattern;
  }
  ~Tree() {
    std::error_code ec;
    if (!m_root.empty()) fs::remove_all(m_root, ec);
  }
  const fs::path& root() const { return m_root; }

 private:
  fs::path m_root;
};

// Opens path for reading on every iteration, then removes the aliases.
void OpenRepeatedly(benchmark::State& state, const char* path) {
  for (auto _ : state) {
    ByteStreamProxy stream = FilePath::OpenStream(path, SM_Read);
    if (!stream) {
      state.SkipWithError("the file did not open");
      break;
    }
    benchmark::DoNotOptimize(stream.get());
  }
  FilePath::RemoveAllAliases();
}

void BM_OpenStreamEighthSource(benchmark::State& state) {
  Tree tree;
  if (tree.root().empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  FilePath::RemoveAllAliases();
  for (int i = 0; i < 8; ++i) {
    const fs::path folder = tree.root() / ("source" + std::to_string(i)) / "Scripts";
    fs::create_directories(folder);
    // Each folder holds some other files, as a real data folder does.
    for (int f = 0; f < 50; ++f) std::ofstream(folder / ("other" + std::to_string(f) + ".lua")) << "x";
    if (i == 7) std::ofstream(folder / "Tuning.lua") << "tuning = 1";
    const fs::path sourceFolder = tree.root() / ("source" + std::to_string(i));
    FilePath::AddAlias("data", ("source" + std::to_string(i)).c_str(), 100 - i,
                       FilePathHD::Create(sourceFolder.c_str(), SM_Read));
  }

  OpenRepeatedly(state, "data:scripts\\tuning.lua");
}
BENCHMARK(BM_OpenStreamEighthSource);

void BM_OpenStreamNested(benchmark::State& state) {
  Tree tree;
  if (tree.root().empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  FilePath::RemoveAllAliases();
  const fs::path folder = tree.root() / "Scripts" / "Ai";
  fs::create_directories(folder);
  std::ofstream(folder / "Tuning.lua") << "tuning = 1";
  FilePath::AddAlias("data", "source", 100, FilePathHD::Create(tree.root().c_str(), SM_Read));

  OpenRepeatedly(state, "data:scripts\\ai\\tuning.lua");
}
BENCHMARK(BM_OpenStreamNested);

// Every line of a text of state.range(0) lines, each ended by a lone CR, read with ReadLine
// from an archive entry that is expanded while it is read.
void BM_ReadLineLoneCrExpandingEntry(benchmark::State& state) {
  Tree tree;
  std::string text;
  for (int64_t i = 0; i < state.range(0); ++i) text += "line " + std::to_string(i) + " of the text\r";
  ArchiveWriter writer;
  std::string error;
  const int table = writer.AddTable("Data", "TOCData", error);
  writer.AddFile(table, "lines.txt", {text.begin(), text.end()}, ARCHIVE_STORAGE_STREAMED, false, error);
  const std::string path = (tree.root() / "lines.big").string();
  if (tree.root().empty() || !writer.Write(path, error)) {
    state.SkipWithError("no archive");
    return;
  }
  FilePath::RemoveAllAliases();
  ArchiveManager::Startup();
  const uint32_t id = ArchiveManager::Instance()->LoadArchive(path.c_str(), "bench");
  ArchiveManager::Instance()->MapArchiveFilePath(id, 100);

  char line[256];
  for (auto _ : state) {
    FileStream stream;
    if (!stream.Open("data:lines.txt", SM_Read)) {
      state.SkipWithError("the entry did not open");
      break;
    }
    int64_t lines = 0;
    while (stream.GetPos() < stream.GetLen()) {
      stream.ReadLine(line, sizeof line);
      ++lines;
    }
    if (lines != state.range(0)) state.SkipWithError("lines were lost");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  FilePath::RemoveAllAliases();
  ArchiveManager::Shutdown();
}
BENCHMARK(BM_ReadLineLoneCrExpandingEntry)->Arg(32000)->Unit(benchmark::kMillisecond);

}  // namespace
