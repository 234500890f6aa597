// CompressionStream against zlib's one-call compress2 and uncompress on the same bytes.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/streams/compression.h"

namespace {

// Half a megabyte of text-like bytes: repetitive enough to compress, not trivially so.
const std::vector<uint8_t>& sampleData() {
  // Built once, on the first call, and shared by all benchmarks here; they call it before their
  // timed loops, so generating it is never measured.
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> bytes(512 * 1024);
    uint32_t state = 12345;
    for (uint8_t& byte : bytes) {
      state = state * 1103515245u + 12345u;
      // Takes the top byte because the low bits of such a generator repeat after short periods.
      // The result is a letter from a to t: a top byte of 45 gives 45 % 20 = 5, an f.
      byte = static_cast<uint8_t>('a' + (state >> 24) % 20);
    }
    return bytes;
  }();
  return data;
}

std::vector<uint8_t> compressed() {
  const auto& data = sampleData();
  uLongf size = compressBound(data.size());
  std::vector<uint8_t> out(size);
  compress2(out.data(), &size, data.data(), data.size(), 9);
  // compress2 has replaced the capacity in size with the real length; trimming to it keeps unused
  // bytes out of the input of the expand benchmarks.
  out.resize(size);
  return out;
}

void BM_CompressionStream_Compress(benchmark::State& state) {
  const auto& data = sampleData();
  const auto piece = static_cast<unsigned long>(state.range(0));
  // Room for zlib's worst case. If the buffer filled up early, the piece size below would fall to
  // 0 and the stream could not be drained.
  std::vector<uint8_t> out(compressBound(data.size()));
  for (auto _ : state) {
    CompressionStream stream(CompressionStream::eCompress);
    stream.SetCompressInput(data.data(), data.size(), true);
    unsigned long total = 0;
    // Takes the output in pieces of at most the benchmark's argument until a call returns 0. The
    // minimum keeps the last piece inside the buffer; an argument of 1 << 20 exceeds the whole
    // buffer, so the first call is offered all of it.
    while (unsigned long n = stream.ReadCompressed(out.data() + total, std::min<unsigned long>(piece, out.size() - total))) {
      total += n;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}

void BM_Zlib_Compress2(benchmark::State& state) {
  const auto& data = sampleData();
  std::vector<uint8_t> out(compressBound(data.size()));
  for (auto _ : state) {
    // Reset for every call, since compress2 reads the capacity from size and then overwrites it
    // with the compressed length.
    uLongf size = out.size();
    compress2(out.data(), &size, data.data(), data.size(), 9);
    benchmark::DoNotOptimize(size);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}

void BM_CompressionStream_Expand(benchmark::State& state) {
  const auto packed = compressed();
  const auto piece = static_cast<unsigned long>(state.range(0));
  std::vector<uint8_t> out(sampleData().size());
  for (auto _ : state) {
    CompressionStream stream(CompressionStream::eExpand);
    stream.SetExpandInput(packed.data(), packed.size(), true);
    unsigned long total = 0;
    // The plain size is known, so the loop stops once out is full, after 2,048 calls if each gives
    // 256 bytes. The check for 0 ends it when the stream yields nothing more, where it would
    // otherwise spin forever.
    while (total < out.size()) {
      unsigned long n = stream.ReadExpanded(out.data() + total, std::min<unsigned long>(piece, out.size() - total));
      if (n == 0) break;
      total += n;
    }
    benchmark::DoNotOptimize(total);
  }
  // Counts the expanded bytes, not the packed ones, so the rate compares directly with the
  // compressing benchmarks.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}

void BM_Zlib_Uncompress(benchmark::State& state) {
  const auto packed = compressed();
  std::vector<uint8_t> out(sampleData().size());
  for (auto _ : state) {
    uLongf size = out.size();
    uncompress(out.data(), &size, packed.data(), packed.size());
    benchmark::DoNotOptimize(size);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}

}  // namespace

// 256-byte pieces as the content exchange takes them; one piece as archives expand entries.
BENCHMARK(BM_CompressionStream_Compress)->Arg(256)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zlib_Compress2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressionStream_Expand)->Arg(256)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zlib_Uncompress)->Unit(benchmark::kMillisecond);
