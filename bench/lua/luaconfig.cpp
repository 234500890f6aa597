// Loading one definition-sized script (a few hundred table fields of numbers, strings and
// small arrays) into a fresh state, with the full collection that follows a successful load.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/filepath.h"
#include "lua/luaconfig.h"

namespace {

namespace fs = std::filesystem;

std::string DefinitionScript(int fields) {
  std::string text = "NewShipType = {\n";
  for (int i = 0; i < fields; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 3) {
      case 0: text += "  speed" + n + " = " + std::to_string(i * 1.25) + ",\n"; break;
      case 1: text += "  name" + n + " = \"Hull section " + n + "\",\n"; break;
      default: text += "  offset" + n + " = { " + n + ", -" + n + ", 0.5 },\n"; break;
    }
  }
  return text + "}\n";
}

void BM_LoadDefinitionFile(benchmark::State& state) {
  std::string folder = (fs::temp_directory_path() / "vr2bench-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = folder + "/definition.ship";
  std::ofstream(path) << DefinitionScript(int(state.range(0)));
  FilePath::RemoveAllAliases();
  for (auto _ : state) {
    LuaConfig config("definition");
    if (!config.LoadFile(path.c_str())) state.SkipWithError("script did not load");
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(BM_LoadDefinitionFile)->Arg(300)->Arg(900);

}  // namespace
