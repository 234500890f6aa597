// The level manager's scan of a level folder: Restart over 50 level files, each read for its
// digest and its description, against the yardstick of the same files' MD5 digests alone
// (the part of the scan any reader of the bytes pays).

#include <benchmark/benchmark.h>

#include <string>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/md5.h"
#include "game/script/levels/levelmanager.h"
#include "support/temp_dir.h"

namespace {

constexpr int kLevels = 50;

// A level folder of kLevels files as the bundled level writes them (summary and two chunks).
struct LevelFolder {
  LevelFolder() {
    for (int i = 0; i < kLevels; ++i) {
      std::string text = "maxPlayers = 2\nlevelDesc = \"Map " + std::to_string(i) + "\"\nplayer = {}\n";
      text += "player[0] = { id = 0, raceID = 1, name = \"West\", resources = 3000 }\n";
      text += "player[1] = { id = 1, raceID = 2, name = \"East\", resources = 3000 }\n";
      text += "function DetermChunk()\n";
      for (int a = 0; a < 40; ++a)
        text += "  addAsteroid(\"Asteroid_Grey\", { " + std::to_string(a * 100) + ", 0, " + std::to_string(i) + " }, 80, 0, 0, 0, 0)\n";
      text += "end\nfunction NonDetermChunk()\n  setWorldBoundsInner({ 0, 0, 0 }, { 16000, 6000, 16000 })\nend\n";
      dir.write("levels/Map" + std::to_string(i) + ".level", text);
    }
    FilePath::RemoveAllAliases();
    FilePath::AddAlias("data", "bench", 10, FilePathHD::Create(dir.path().c_str(), SM_Read));
  }
  ~LevelFolder() { FilePath::RemoveAllAliases(); }
  vr2test::TempDir dir;
};

void BM_LevelManagerRestart(benchmark::State& state) {
  LevelFolder folder;
  for (auto _ : state) {
    LevelManager::Restart("data:levels\\", "data:none\\");
    benchmark::DoNotOptimize(LevelManager::instance());
  }
  LevelManager::Shutdown();
  state.counters["levels"] = kLevels;
}

void BM_LevelFilesMD5Only(benchmark::State& state) {
  LevelFolder folder;
  for (auto _ : state) {
    for (int i = 0; i < kLevels; ++i) {
      uint8_t digest[MD5::DIGEST_SIZE];
      const std::string path = "data:levels\\Map" + std::to_string(i) + ".level";
      benchmark::DoNotOptimize(MD5::GetFileMD5Hash(path.c_str(), digest));
    }
  }
  state.counters["levels"] = kLevels;
}

BENCHMARK(BM_LevelManagerRestart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelFilesMD5Only)->Unit(benchmark::kMillisecond);

}  // namespace
