// The tuning sync token against zlib's crc32 over the same bytes, and the bounds and proxy
// update after a move for 1,000 space objects.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <memory>
#include <vector>

#include "game/world/collision/span.h"
#include "game/world/itweak.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobid.h"
#include "game/world/sob/sobstatic.h"
#include "tests/game/world/sob/box_spans.h"
#include "tests/game/world/static_creators.h"

namespace {

// Two independent comparisons share this code. The checksum pair works on a value-initialised
// tweak object, one through its own token call and one through zlib over bytes fetched beforehand.
// The movement benchmark builds 1,000 objects whose position fields it writes directly, then
// reports each move through changedPosition.
void BM_TweakSyncToken(benchmark::State& state) {
  ITweak tweak{};
  for (auto _ : state) benchmark::DoNotOptimize(tweak.GetSyncToken());
}
BENCHMARK(BM_TweakSyncToken);

void BM_ZlibCrc32SameBytes(benchmark::State& state) {
  ITweak tweak{};
  // Fetched once before the loop, so gathering the bytes is not part of the zlib time.
  const std::vector<uint8_t> bytes = tweak.SyncBytes();
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}
BENCHMARK(BM_ZlibCrc32SameBytes);

// The getters return references to the public fields, so writing a field is enough to move the
// object; changedPosition has to follow for the base class to take it in.
class MovingSob : public Sob {
 public:
  MovingSob() : Sob(SobType::Ship, "bench") {}
  const vector3& getPosition() const override { return position; }
  const vector3& getOldPosition() const override { return oldPosition; }
  const vector3& getVelocity() const override { return velocity; }
  const matrix3& getCoordSys() const override { return axes; }
  vector3 position, oldPosition, velocity;
  matrix3 axes;
};

void BM_SobChangedPosition(benchmark::State& state) {
  SobID::Initialize();
  vr2test::setStaticCreate(SobType::Ship, &vr2test::BoxStatic);
  {
    vr2test::BoxSpans spans;
    std::vector<std::unique_ptr<MovingSob>> sobs;
    for (int i = 0; i < 1000; ++i) {
      sobs.push_back(std::make_unique<MovingSob>());
      const float f = static_cast<float>(i);
      // x grows by 37 per object while z repeats every 40: object 41 starts at (1517, 0, 90).
      sobs.back()->position = vector3(f * 37.0f, 0.0f, (i % 40) * 90.0f);
      sobs.back()->velocity = vector3(10.0f, 0.0f, 50.0f + f * 0.1f);
      sobs.back()->changedPosition();
    }
    for (auto _ : state) {
      for (auto& sob : sobs) {
        // The old position has to be saved before the move overwrites it.
        sob->oldPosition = sob->position;
        // Moves add up across passes: object 0 goes 1 along x and 5 along z each time.
        sob->position += sob->velocity * 0.1f;
        sob->changedPosition();
      }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
  }
  vr2test::setStaticCreate(SobType::Ship, nullptr);
  staticClose();
  SobID::Shutdown();
}
BENCHMARK(BM_SobChangedPosition);

}  // namespace
