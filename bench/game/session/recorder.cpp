// Recording and playing back 10,000 orders through the game recorder (the header and set-up
// image, one record per order, the file finished, then loaded and every record decoded at its
// frame) against writing and reading the same bytes with plain file calls; the senders' filter
// of the living members of 1,000 objects against copying the set's pointers.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/gamesettings.h"
#include "bench/support/bench_world.h"
#include "core/byteio.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/md5.h"
#include "game/session/order.h"
#include "game/session/recorder.h"
#include "game/session/senders.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"
#include "game/world/universe.h"
#include "support/temp_dir.h"

namespace {

constexpr int kOrders = 10000;
constexpr int kOrdersPerFrame = 10;

SobStatic* ShipStatic(const std::string& name, SobStatic* reuse) { return reuse ? reuse : new SobStatic(name, SobType::Ship); }

class BenchShip : public Sob {
 public:
  BenchShip() : Sob(SobType::Ship, "Bench") {}
  const vector3& getPosition() const override { return m_position; }
  vector3 m_position;
};

// The orders a match of moves, attacks and research sends, without squadrons to resolve.
std::unique_ptr<Order> OrderAt(int i) {
  if (i % 3 == 0) return std::make_unique<MoveOrder>(0, SquadronIDList{}, vector3(float(i), 0, 1), vector3(0, 0, 0), false);
  if (i % 3 == 1) return std::make_unique<AttackOrder>(1, SquadronIDList{}, SobIDList{}, false);
  return std::make_unique<ResearchOrder>(0, uint32_t(i));
}

// A universe, a set-up and a "player" folder of the benchmark's own.
struct RecorderWorld : vr2bench::BenchWorld {
  RecorderWorld() : BenchWorld({.types = {{SobType::Ship, &ShipStatic}}}) {
    FilePath::AddAlias("player", "bench", 10, FilePathHD::Create(m_player.path().c_str(), SM_ReadWrite));
    const uint8_t rules[16] = {1};
    GameSettings::Restart(MD5Hash(rules));
    GameSettings::Instance()->setMaxPlayers(2);
  }
  ~RecorderWorld() {
    GameRecorder::shutdown();
    GameSettings::Shutdown();
    FilePath::RemoveAlias("player", "bench");
  }
  vr2test::TempDir m_player;
};

void BM_RecorderRecordsAndPlaysBack(benchmark::State& state) {
  RecorderWorld world;
  std::vector<std::unique_ptr<Order>> orders;
  for (int i = 0; i < kOrders; ++i) orders.push_back(OrderAt(i));
  for (auto _ : state) {
    GameRecorder::i().enableRecorder(true);
    GameRecorder::startRecorderInGame();
    GameRecorder& recorder = GameRecorder::i();
    recorder.saveGameSettings();
    const uint32_t first = universe->getFrameCount();
    for (int i = 0; i < kOrders; ++i) {
      recorder.savePacket(*orders[i]);
      if (i % kOrdersPerFrame == kOrdersPerFrame - 1) universe->incrementFrameCount();
    }
    GameRecorder::shutdownRecorderInGame();
    int played = 0;
    GameRecorder& player = GameRecorder::i();
    if (player.loadRecordedGame("temp\\recGame-temp.rec", false) != GameRecorder::Loaded) state.SkipWithError("no load");
    for (uint32_t frame = first; player.playRecordedGame(frame) != Recorder::EndOfRecording; ++frame) played += 1;
    benchmark::DoNotOptimize(played);
    GameRecorder::shutdown();
  }
  state.SetItemsProcessed(state.iterations() * kOrders);
}
BENCHMARK(BM_RecorderRecordsAndPlaysBack)->Unit(benchmark::kMillisecond);

// The same header and records written with fwrite, one call per record, and read back whole.
void BM_PlainFileWriteAndRead(benchmark::State& state) {
  vr2test::TempDir dir;
  const std::string path = (dir.path() / "plain.rec").string();
  std::vector<std::vector<uint8_t>> records;
  for (int i = 0; i < kOrders; ++i) {
    ByteWriter w;
    w.U32BE(uint32_t(i / kOrdersPerFrame));
    w.U32BE(0);
    OrderAt(i)->Serialize(w);
    records.push_back(w.Take());
  }
  const std::vector<uint8_t> header(GameRecorder::HeaderSize, 0);
  for (auto _ : state) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(header.data(), 1, header.size(), out);
    for (const auto& record : records) std::fwrite(record.data(), 1, record.size(), out);
    std::fclose(out);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> bytes(header.size() + records.size() * 16);
    const size_t read = std::fread(bytes.data(), 1, bytes.size(), in);
    std::fclose(in);
    benchmark::DoNotOptimize(read);
  }
  state.SetItemsProcessed(state.iterations() * kOrders);
}
BENCHMARK(BM_PlainFileWriteAndRead)->Unit(benchmark::kMillisecond);

// 1,000 objects, every fourth dead, one listed twice.
struct FilterWorld : vr2bench::BenchWorld {
  FilterWorld() : BenchWorld({.types = {{SobType::Ship, &ShipStatic}}}), set(UntrackedMask) {
    for (int i = 0; i < 1000; ++i) {
      auto* ship = new BenchShip();
      universe->addAwakeSob(ship);
      ship->setDead(i % 4 == 3);
      set.push_back_no_find(ship);
    }
    set.push_back_no_find(set[0]);
  }
  Selection set;
};

void BM_SendersLivingObjectsOf1000(benchmark::State& state) {
  FilterWorld world;
  for (auto _ : state) benchmark::DoNotOptimize(SendersLivingObjects(world.set));
  state.SetItemsProcessed(state.iterations() * world.set.size());
}
BENCHMARK(BM_SendersLivingObjectsOf1000);

void BM_CopyPointersOf1000(benchmark::State& state) {
  FilterWorld world;
  for (auto _ : state) {
    std::vector<Sob*> copy(world.set.begin(), world.set.end());
    benchmark::DoNotOptimize(copy);
  }
  state.SetItemsProcessed(state.iterations() * world.set.size());
}
BENCHMARK(BM_CopyPointersOf1000);

}  // namespace
