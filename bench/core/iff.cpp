// Chunked files: walking a FORM of 100,000 small data chunks, each handler reading its payload.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/iff.h"
#include "core/streams/ramstream.h"

namespace {

// Writes a FORM into memory once, then times parsing it from the start again and again. The outer
// parse reaches WalkForm, which registers ReadPair and parses on inside the form; the address of
// the running sum travels through the handlers' untyped argument.
constexpr uint32_t CHUNKS = 100000;

int ReadPair(IFF*, IFFChunk* chunk, void* sum, void*) {
  uint32_t pair[2];
  if (!chunk->read(pair, 2, 4)) return 1;
  *static_cast<uint64_t*>(sum) += pair[0] + pair[1];
  return 0;
}

int WalkForm(IFF* iff, IFFChunk*, void* sum, void*) {
  iff->addHandler(IFFId("PAIR"), ReadPair, sum, nullptr, 0);
  return iff->parse();
}

void BM_IFFWalkSmallChunks(benchmark::State& state) {
  RamStream file;
  file.Open(0);
  IFF writer;
  writer.attach(&file);
  writer.push(IFF_FORM, IFFId("LIST"));
  for (uint32_t i = 0; i < CHUNKS; ++i) {
    // Chunk 2 holds {2, 6} and adds 8. The total is 4 * (0 + ... + 99999) = 19,999,800,000, which
    // needs the 64-bit sum.
    uint32_t pair[2] = {i, i * 3};
    writer.push(IFFId("PAIR"));
    writer.write(pair, 2, 4, false);
    writer.pop();
  }
  writer.pop();

  for (auto _ : state) {
    // Writing and each earlier parse leave the position further on.
    file.SetPos(0);
    uint64_t sum = 0;
    IFF reader;
    reader.attach(&file);
    reader.addHandler(IFFId("LIST"), IFF_FORM, WalkForm, &sum, nullptr, 1);
    if (reader.parse() != 0) state.SkipWithError("walk failed");
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * CHUNKS);
}
BENCHMARK(BM_IFFWalkSmallChunks)->Unit(benchmark::kMillisecond);

}  // namespace
