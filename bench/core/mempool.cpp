// Small-block allocation: MemPoolSmall against the C library's malloc and the standard
// library's unsynchronized pool resource, on the same request patterns.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory_resource>
#include <vector>

#include "core/mempool.h"

namespace {

// Two allocation patterns are written once as templates taking an allocate and a release callable,
// and six thin benchmarks plug the three allocators into them. The release callable receives the
// size along with the block because both pools need it back; the malloc version ignores it. Each
// pool is local to one benchmark call, so it starts empty, and its blocks are all returned before
// it is destroyed.
constexpr int BATCH = 1024;

// Allocates a batch of blocks of one size, then frees them in reverse order.
template <class Alloc, class Free>
void churn(benchmark::State& state, Alloc alloc, Free release) {
  const auto size = static_cast<unsigned long>(state.range(0));
  std::vector<void*> blocks(BATCH);
  for (auto _ : state) {
    for (void*& block : blocks) block = alloc(size);
    benchmark::DoNotOptimize(blocks.data());
    for (int i = BATCH - 1; i >= 0; --i) release(blocks[i], size);
  }
  // One item is an allocation together with its release.
  state.SetItemsProcessed(state.iterations() * BATCH);
}

// Keeps a working set alive and replaces blocks of mixed sizes one at a time.
template <class Alloc, class Free>
void mixed(benchmark::State& state, Alloc alloc, Free release) {
  std::vector<void*> blocks(BATCH);
  std::vector<unsigned long> sizes(BATCH);
  for (int i = 0; i < BATCH; ++i) {
    // Sizes run from 4 to 128 bytes: i = 4 gives 148 % 125 = 23, so 27 bytes. As 37 and 125 share
    // no factor, 125 blocks in a row cover every size once.
    sizes[i] = 4 + (i * 37) % 125;
    blocks[i] = alloc(sizes[i]);
  }
  unsigned index = 0;
  for (auto _ : state) {
    // Starting from 0 the first index is 12345 % 1024 = 57. With these constants the sequence
    // visits all 1024 slots before it repeats.
    index = (index * 1103515245u + 12345u) % BATCH;
    // The slot is refilled with its own size, so the mix of sizes alive never drifts.
    release(blocks[index], sizes[index]);
    blocks[index] = alloc(sizes[index]);
    benchmark::DoNotOptimize(blocks[index]);
  }
  for (int i = 0; i < BATCH; ++i) release(blocks[i], sizes[i]);
  state.SetItemsProcessed(state.iterations());
}

void BM_MemPoolSmall_Churn(benchmark::State& state) {
  MemPoolSmall pool("BenchChurn");
  churn(state, [&](unsigned long size) { return pool.Alloc(size); },
        [&](void* block, unsigned long size) { pool.Free(block, size); });
}

void BM_Malloc_Churn(benchmark::State& state) {
  churn(state, [](unsigned long size) { return std::malloc(size); }, [](void* block, unsigned long) { std::free(block); });
}

void BM_PmrPool_Churn(benchmark::State& state) {
  std::pmr::unsynchronized_pool_resource pool;
  // The alignment of 4 must be the same in allocate and deallocate.
  churn(state, [&](unsigned long size) { return pool.allocate(size, 4); },
        [&](void* block, unsigned long size) { pool.deallocate(block, size, 4); });
}

void BM_MemPoolSmall_Mixed(benchmark::State& state) {
  MemPoolSmall pool("BenchMixed");
  mixed(state, [&](unsigned long size) { return pool.Alloc(size); },
        [&](void* block, unsigned long size) { pool.Free(block, size); });
}

void BM_Malloc_Mixed(benchmark::State& state) {
  mixed(state, [](unsigned long size) { return std::malloc(size); }, [](void* block, unsigned long) { std::free(block); });
}

void BM_PmrPool_Mixed(benchmark::State& state) {
  std::pmr::unsynchronized_pool_resource pool;
  mixed(state, [&](unsigned long size) { return pool.allocate(size, 4); },
        [&](void* block, unsigned long size) { pool.deallocate(block, size, 4); });
}

}  // namespace

BENCHMARK(BM_MemPoolSmall_Churn)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK(BM_Malloc_Churn)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK(BM_PmrPool_Churn)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK(BM_MemPoolSmall_Mixed);
BENCHMARK(BM_Malloc_Mixed);
BENCHMARK(BM_PmrPool_Mixed);
