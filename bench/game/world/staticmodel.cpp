// A ship type's model loaded the first time (the file read and parsed: mesh, joint tree, box
// and collision data) against the same model found in the static model registry by a second
// type of the same key.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/model/shipmodel.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/staticmodelregistry.h"
#include "model/mesh/meshfactory.h"
#include "render/core.h"

namespace {

// The benchmark ship with a joint tree, its box and a collision mesh, written below a fresh
// folder mounted as "data".
class ShipFiles {
 public:
  ShipFiles() : m_dir(std::filesystem::temp_directory_path() / ("vr2bench_" + std::to_string(::getpid()))) {
    VodModel model = benchship::shipModel();
    model.hasVersion = true;
    for (int j = 0; j < 12; ++j)
      model.joints.push_back({"J" + std::to_string(j), j == 0 ? "" : "J" + std::to_string(j - 1), {0, 0, 1}, {}, {}});
    for (int c = 0; c < 8; ++c)
      model.bounds.push_back({c & 1 ? 12.0f : -1.0f, c & 2 ? 1.0f : -1.0f, c & 4 ? 5.0f : -2.0f});
    VodCollision hull;
    hull.joint = "J0";
    hull.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    hull.indices = {0, 1, 2, 0, 2, 3, 0, 3, 1};
    model.collisions = {hull};
    std::filesystem::create_directories(m_dir / "Ship" / "BENCH");
    std::string error;
    vodWriteFile(model, (m_dir / "Ship" / "BENCH" / "BENCH.vod").c_str(), error);
    FilePath::AddAlias("data", "bench", 10, FilePathHD::Create(m_dir.c_str(), SM_Read));
    meshRegisterMakers();
    Core::setTable(&benchship::bufferTable());
  }
  ~ShipFiles() {
    Core::setTable(nullptr);
    FilePath::RemoveAllAliases();
    std::filesystem::remove_all(m_dir);
  }

 private:
  std::filesystem::path m_dir;
};

void BM_LoadShipTypeModelFirst(benchmark::State& state) {
  ShipFiles files;
  for (auto _ : state) {
    StaticModelRegistry::Startup();
    SobStatic ship("BENCH", SobType::Ship);
    benchmark::DoNotOptimize(ship.LoadModel(""));
    StaticModelRegistry::Shutdown();
  }
}
BENCHMARK(BM_LoadShipTypeModelFirst);

void BM_LoadShipTypeModelFromRegistry(benchmark::State& state) {
  ShipFiles files;
  StaticModelRegistry::Startup();
  SobStatic first("BENCH", SobType::Ship);
  first.LoadModel("");
  for (auto _ : state) {
    SobStatic again("OTHER", SobType::Ship);
    benchmark::DoNotOptimize(again.LoadModel("BENCH"));
  }
  StaticModelRegistry::Shutdown();
}
BENCHMARK(BM_LoadShipTypeModelFromRegistry);

}  // namespace
