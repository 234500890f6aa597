// The order codec and frame lists against a plain memcpy of the same bytes and against a
// LEB128 codec of the same fields; the level-1 checksum of 1,000 ships against a CRC-32 over
// the bytes it reads (position, health, orientation and id of each ship).

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/support/bench_world.h"
#include "core/byteio.h"
#include "core/crc.h"
#include "game/players/player.h"
#include "game/session/frameorders.h"
#include "game/session/syncchecking.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

namespace {

// The frame benchmarks build a list with TypicalFrame, and those that need its engine encoding
// take it from Wire; encoding, decoding and memcpy are then timed on the same orders. The LEB128
// pair walks the same list by hand, and its encoder and decoder must agree on the order of fields.
// World supplies one player, 64 squadron ids and, for the two checksum benchmarks, the ships. Its
// player hooks are installed as a service of the base class, so that they are in place before the
// constructor body adds the player.
SobStatic* ShipStatic(const std::string& name, SobStatic* reuse) { return reuse ? reuse : new SobStatic(name, SobType::Ship); }

class BenchShip : public Sob {
 public:
  explicit BenchShip(const vector3& p) : Sob(SobType::Ship, "Bench"), m_position(p) {}
  const vector3& getPosition() const override { return m_position; }
  vector3 m_position;
};

// A world of one player owning `ships` awake ships; squadrons 1 to 64 exist by id.
// Players made and deleted as plain records.
void PlainPlayers() {
  // Changes two hooks in a copy of the current table and leaves the others. Creation and deletion
  // are replaced together, so that what new makes here, delete releases.
  WorldUpCalls hooks = worldUpCalls();
  hooks.createPlayer = [](int index, int race, const char*) { return new Player(index, uint32_t(race)); };
  hooks.destroyPlayer = [](Player* p) { delete p; };
  setWorldUpCalls(hooks);
}

struct World : vr2bench::BenchWorld {
  explicit World(int ships)
      : BenchWorld({.services = {{&PlainPlayers, [] { setWorldUpCalls({}); }}},
                    .types = {{SobType::Ship, &ShipStatic}}}) {
    universe->allocateAndAddPlayers({{0, 1, 0, "bench"}});
    // Each squadron is the address of one byte in m_tokens: 64 distinct pointers to register, with
    // no Squadron behind them. Code run against this world may use their ids but must not follow
    // the pointers.
    for (int i = 0; i < 64; ++i) universe->addSquadron(reinterpret_cast<Squadron*>(&m_tokens[i]));
    for (int i = 0; i < ships; ++i) {
      auto* ship = new BenchShip(vector3(float(i), float(i) * 0.5f, -float(i)));
      universe->addAwakeSob(ship);
      // The ship is listed both in the universe and with its player; the destructor takes it out
      // of the player's list.
      universe->getPlayer(0)->getAwakeShips().push_back(ship);
      m_ships.push_back(ship);
    }
  }
  // The tokens are members and are gone before the base class is torn down, so the universe has to
  // forget their addresses here. The ships are only unlisted, not deleted.
  ~World() {
    for (Sob* ship : m_ships) universe->getPlayer(0)->getAwakeShips().remove(ship);
    for (int i = 0; i < 64; ++i) universe->removeSquadron(reinterpret_cast<Squadron*>(&m_tokens[i]));
  }
  char m_tokens[64] = {};
  std::vector<Sob*> m_ships;
};

// A frame's worth of typical orders: moves and attacks of a few squadrons each.
std::unique_ptr<FrameOrders> TypicalFrame(int orders) {
  auto list = std::make_unique<FrameOrders>(0x12345678);
  for (int i = 0; i < orders; ++i) {
    // Three consecutive ids. As i % 60 is at most 59, the highest is 62, inside the 64 the world
    // registers.
    SquadronIDList squadrons = {uint32_t(1 + i % 60), uint32_t(2 + i % 60), uint32_t(3 + i % 60)};
    // Even orders are moves and odd ones halts, so a frame of one order is a single move. The last
    // argument is true for every second move.
    if (i % 2 == 0)
      list->AddOrder(std::make_unique<MoveOrder>(i % 6, squadrons, vector3(1000.0f + i, 20.0f, -300.0f), vector3(), i % 4 == 0));
    else
      list->AddOrder(std::make_unique<HaltOrder>(i % 6, squadrons));
  }
  return list;
}

std::vector<uint8_t> Wire(const FrameOrders& list) {
  ByteWriter out;
  list.Serialize(out);
  return out.Take();
}

// Writes seven bits at a time, lowest first, with the top bit set while more follow. 300 becomes
// 0xAC 0x02. The loop tests at the end, so 0 still takes one byte.
void Leb128(std::vector<uint8_t>& out, uint32_t v) {
  do {
    uint8_t b = v & 0x7F;
    v >>= 7;
    out.push_back(v ? b | 0x80 : b);
  } while (v);
}
// Moves the caller's pointer past the value. It stops at the end of the data or after five bytes,
// enough for 32 bits, so cut-off input yields the bits read so far and empty input yields 0. 0xAC
// 0x02 gives 44 + (2 << 7) = 300.
uint32_t Leb128Read(const uint8_t*& p, const uint8_t* end) {
  uint32_t v = 0;
  for (int shift = 0; p < end && shift < 35; shift += 7) {
    const uint8_t b = *p++;
    v |= uint32_t(b & 0x7F) << shift;
    if (!(b & 0x80)) break;
  }
  return v;
}

// The same fields as the order codec writes, each as LEB128 (floats by their bits).
void Leb128Encode(const FrameOrders& list, std::vector<uint8_t>& out) {
  // Clearing keeps the capacity, so repeated calls with the same list need no new memory.
  out.clear();
  Leb128(out, list.getTag());
  for (const auto& order : list.getOrders()) {
    Leb128(out, order->getType());
    Leb128(out, order->getPlayer());
    Leb128(out, order->getFlags());
    // The cast relies on TypicalFrame making orders that carry a squadron list; an order of
    // another kind would need a branch of its own, here and in Leb128Decode.
    const auto& sq = static_cast<const SquadronListOrderBase&>(*order).getSquadrons();
    Leb128(out, uint32_t(sq.size()));
    for (uint32_t id : sq) Leb128(out, id);
    if (order->getType() == OT_Move) {
      const auto& move = static_cast<const MoveOrder&>(*order);
      // Bit patterns of floats are mostly large numbers: 1000.0f is 0x447A0000 and takes five
      // bytes, one more than its plain form, while 0.0f takes one.
      for (float f : {move.m_destination.x, move.m_destination.y, move.m_destination.z, move.m_reference.x,
                      move.m_reference.y, move.m_reference.z})
        Leb128(out, std::bit_cast<uint32_t>(f));
    }
  }
}

// Reads the fields in the order Leb128Encode writes them and builds no orders. The sum gives every
// value a use, so the reads cannot be optimised away.
uint32_t Leb128Decode(const std::vector<uint8_t>& in) {
  const uint8_t* p = in.data();
  const uint8_t* end = p + in.size();
  uint32_t sum = Leb128Read(p, end);
  while (p < end) {
    const uint32_t type = Leb128Read(p, end);
    // The compiler may make these two reads in either order; both are only added, so the sum is
    // the same.
    sum += type + Leb128Read(p, end) + Leb128Read(p, end);
    const uint32_t count = Leb128Read(p, end);
    for (uint32_t i = 0; i < count; ++i) sum += Leb128Read(p, end);
    if (type == OT_Move)
      for (int i = 0; i < 6; ++i) sum += Leb128Read(p, end);
  }
  return sum;
}

void BM_FrameEncode(benchmark::State& state) {
  World world(0);
  auto list = TypicalFrame(int(state.range(0)));
  ByteWriter out;
  for (auto _ : state) {
    // Rewinds the writer, so each iteration writes over the last one's bytes instead of appending.
    out.Seek(0);
    list->Serialize(out);
    benchmark::DoNotOptimize(out.Position());
  }
  // The size comes from a separate encoding made after the loop, outside the timing.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Wire(*list).size()));
}
BENCHMARK(BM_FrameEncode)->Arg(1)->Arg(32);

void BM_FrameDecode(benchmark::State& state) {
  World world(0);
  const auto bytes = Wire(*TypicalFrame(int(state.range(0))));
  for (auto _ : state) {
    // A new reader each time, because extracting moves its position through the bytes.
    ByteReader in(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(FrameOrders::Extract(in));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_FrameDecode)->Arg(1)->Arg(32);

void BM_FrameMemcpy(benchmark::State& state) {
  World world(0);
  const auto bytes = Wire(*TypicalFrame(int(state.range(0))));
  std::vector<uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    // Makes the compiler treat the copied bytes as observed, so the repeated memcpy is not
    // dropped.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_FrameMemcpy)->Arg(1)->Arg(32);

void BM_FrameLeb128Encode(benchmark::State& state) {
  World world(0);
  auto list = TypicalFrame(int(state.range(0)));
  std::vector<uint8_t> out;
  for (auto _ : state) {
    Leb128Encode(*list, out);
    benchmark::DoNotOptimize(out.data());
  }
  // Both sizes are for one frame: out is cleared on each encode and holds the last one.
  state.counters["bytes_per_frame"] = double(out.size());
  state.counters["wire_bytes_per_frame"] = double(Wire(*list).size());
}
BENCHMARK(BM_FrameLeb128Encode)->Arg(1)->Arg(32);

void BM_FrameLeb128Decode(benchmark::State& state) {
  World world(0);
  std::vector<uint8_t> bytes;
  Leb128Encode(*TypicalFrame(int(state.range(0))), bytes);
  for (auto _ : state) benchmark::DoNotOptimize(Leb128Decode(bytes));
}
BENCHMARK(BM_FrameLeb128Decode)->Arg(1)->Arg(32);

void BM_ChecksumMinimal(benchmark::State& state) {
  World world(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(SyncChecking::syncCheckingMinimal(true));
}
BENCHMARK(BM_ChecksumMinimal)->Arg(1000);

void BM_ChecksumCrc32(benchmark::State& state) {
  World world(int(state.range(0)));
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    // The same fields gathered, then run through the CRC.
    ByteWriter out;
    // Gathering the fields is inside the timed loop, so the result covers walking the ships and
    // filling the buffer as well as the CRC itself.
    for (Sob* ship : world.m_ships) {
      const vector3& p = ship->getPosition();
      out.F32LE(p.x);
      out.F32LE(p.y);
      out.F32LE(p.z);
      out.F32LE(ship->getCurrentHealth());
      for (float f : ship->getCoordSys().m) out.F32LE(f);
      out.U32LE(ship->getSobID().getID());
    }
    CRC crc;
    crc.AddValues(out.Buffer().data(), out.Size());
    benchmark::DoNotOptimize(crc.GetCRC());
  }
}
BENCHMARK(BM_ChecksumCrc32)->Arg(1000);

}  // namespace
