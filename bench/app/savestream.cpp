// A save image of about 10 MB (32-bit numbers in chunks, as saves are), written and read
// through the save stream in both encodings and stored gzipped, against zlib's own gzwrite,
// gzread and crc32 on the same bytes; deflate of the image at levels 1, 6 and 9 (what level
// 9 costs for its size); and object-index lookups among 10,000 objects against a bare
// std::unordered_map.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"

namespace {

constexpr unsigned kNumbers = 10 * 1024 * 1024 / 4;

void writeImage(SaveStream& s) {
  for (unsigned i = 0; i < kNumbers; ++i) {
    // A token goes before numbers 0, 64, 128 and so on, 40,960 in all. BM_Read repeats this test,
    // so a change of the period must be made in both places or the reader loses step with the
    // image.
    if (i % 64 == 0) s.writeToken("m_chunk");
    // Unsigned multiplication wraps, which scatters the values, and the shift of 0 to 15 bits
    // varies their size, so text lengths differ too. For i = 1 the result is 2654435761 >> 1 =
    // 1327217880.
    s.Write(i * 2654435761u >> (i % 16));
  }
}

void BM_Write(benchmark::State& state) {
  const auto mode = static_cast<SaveStreamWriteMode>(state.range(0));
  for (auto _ : state) {
    // A new stream each time makes every iteration start from an empty image; its construction and
    // destruction are timed as well.
    SaveStream s(nullptr, SM_Write, SST_Memory, mode);
    writeImage(s);
    benchmark::DoNotOptimize(s.bytes().data());
  }
  // Counts four bytes per number in either mode, 10,485,760 per iteration, and leaves out the
  // tokens. The text rate therefore compares with the binary one as numbers handled, not as bytes
  // produced.
  state.SetBytesProcessed(int64_t(state.iterations()) * kNumbers * 4);
}
BENCHMARK(BM_Write)->Arg(SSWM_Binary)->Arg(SSWM_Text)->Unit(benchmark::kMillisecond);

void BM_Read(benchmark::State& state) {
  const auto mode = static_cast<SaveStreamWriteMode>(state.range(0));
  SaveStream out(nullptr, SM_Write, SST_Memory, mode);
  writeImage(out);
  for (auto _ : state) {
    // A new reader per iteration starts at the first byte again, while the image is written only
    // once above.
    SaveStream in(out.bytes(), mode);
    char token[SaveStream::TOKEN_CAPACITY + 1];
    unsigned sum = 0;
    for (unsigned i = 0; i < kNumbers; ++i) {
      if (i % 64 == 0) in.getNextToken(token, SaveStream::TOKEN_CAPACITY);
      unsigned v = 0;
      in.Read(v);
      // The sum may wrap, which is harmless for unsigned; it only gives every value read a use, so
      // that the loop cannot be optimised away.
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kNumbers * 4);
}
BENCHMARK(BM_Read)->Arg(SSWM_Binary)->Arg(SSWM_Text)->Unit(benchmark::kMillisecond);

struct Disk {
  Disk() {
    folder = std::filesystem::temp_directory_path() / "vr2_bench_save";
    std::filesystem::create_directories(folder);
    // Read-write access lets the same alias serve both writeToDisk and the later load.
    FilePath::AddAlias("player", "hd", 10, FilePathHD::Create(folder.c_str(), SM_ReadWrite));
  }
  ~Disk() {
    // Removes every alias, not just "player", and does so before the folder goes, so no alias is
    // left leading to a deleted folder.
    FilePath::RemoveAllAliases();
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
};

void BM_StoreGzip(benchmark::State& state) {
  Disk disk;
  SaveStream out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  writeImage(out);
  for (auto _ : state) benchmark::DoNotOptimize(out.writeToDisk("player:bench.sav"));
  state.SetBytesProcessed(int64_t(state.iterations()) * out.bytes().size());
}
BENCHMARK(BM_StoreGzip)->Unit(benchmark::kMillisecond);

void BM_ZlibGzwrite(benchmark::State& state) {
  Disk disk;
  SaveStream out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  writeImage(out);
  const std::string path = (disk.folder / "zlib.gz").string();
  for (auto _ : state) {
    // The 9 asks zlib for its highest compression level. Opening, and closing, which flushes what
    // is still buffered, belong to the cost of storing a file and stay inside the loop.
    gzFile f = gzopen(path.c_str(), "wb9");
    gzwrite(f, out.bytes().data(), static_cast<unsigned>(out.bytes().size()));
    gzclose(f);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * out.bytes().size());
}
BENCHMARK(BM_ZlibGzwrite)->Unit(benchmark::kMillisecond);

void BM_LoadGzip(benchmark::State& state) {
  Disk disk;
  SaveStream out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  writeImage(out);
  out.writeToDisk("player:bench.sav");
  for (auto _ : state) {
    SaveStream in("player:bench.sav", SM_Read, SST_ReadFile, SSWM_Binary);
    benchmark::DoNotOptimize(in.bytes().data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * out.bytes().size());
}
BENCHMARK(BM_LoadGzip)->Unit(benchmark::kMillisecond);

void BM_ZlibGzread(benchmark::State& state) {
  Disk disk;
  SaveStream out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  writeImage(out);
  out.writeToDisk("player:bench.sav");
  // The real path of the file just stored as player:bench.sav, so zlib reads exactly what the save
  // stream wrote.
  const std::string path = (disk.folder / "bench.sav").string();
  // As large as the plain image, so a single gzread call can take all of it.
  std::vector<uint8_t> buffer(out.bytes().size());
  for (auto _ : state) {
    gzFile f = gzopen(path.c_str(), "rb");
    benchmark::DoNotOptimize(gzread(f, buffer.data(), static_cast<unsigned>(buffer.size())));
    gzclose(f);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * out.bytes().size());
}
BENCHMARK(BM_ZlibGzread)->Unit(benchmark::kMillisecond);

void BM_StreamCrc(benchmark::State& state) {
  SaveStream out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  writeImage(out);
  for (auto _ : state) benchmark::DoNotOptimize(out.getCRC());
  state.SetBytesProcessed(int64_t(state.iterations()) * out.bytes().size());
}
BENCHMARK(BM_StreamCrc)->Unit(benchmark::kMillisecond);

void BM_ZlibCrc32(benchmark::State& state) {
  SaveStream out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  writeImage(out);
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0, out.bytes().data(), static_cast<uInt>(out.bytes().size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * out.bytes().size());
}
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);

// zlib's one-call compression of the image at a level; "ratio" is compressed over plain size.
void BM_DeflateLevel(benchmark::State& state) {
  SaveStream out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  writeImage(out);
  const std::vector<uint8_t>& image = out.bytes();
  // compressBound is zlib's worst case for this input size, so the output fits at each of the
  // levels tried.
  std::vector<uint8_t> packed(compressBound(static_cast<uLong>(image.size())));
  uLongf size = 0;
  for (auto _ : state) {
    // compress2 takes the capacity in size and returns the compressed length there. Without this
    // reset the next iteration would offer only the previous result's length as room.
    size = static_cast<uLongf>(packed.size());
    compress2(packed.data(), &size, image.data(), static_cast<uLong>(image.size()), static_cast<int>(state.range(0)));
  }
  // Uses the length left by the last iteration; 0.4 would mean that the image shrank to 40
  // percent.
  state.counters["ratio"] = static_cast<double>(size) / static_cast<double>(image.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * image.size());
}
BENCHMARK(BM_DeflateLevel)->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

constexpr unsigned kObjects = 10000;

// One lookup of every object, as restoring 10,000 objects that each refer once does.
void BM_IndexLookup(benchmark::State& state) {
  Address2UdwordMapper map(100);
  for (unsigned i = 1; i <= kObjects; ++i) map.add(i, i * 8);
  for (auto _ : state) {
    uintptr_t sum = 0, v = 0;
    // v is read only after lookup has returned true, and a miss adds 0. With every key found the
    // sum is 8 * (1 + ... + 10000) = 400,040,000, the same as in the unordered_map loop.
    for (unsigned i = 1; i <= kObjects; ++i) sum += map.lookup(i, &v) ? v : 0;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}
BENCHMARK(BM_IndexLookup)->Unit(benchmark::kMillisecond);

void BM_IndexUnorderedMap(benchmark::State& state) {
  std::unordered_map<uintptr_t, uintptr_t> map;
  for (unsigned i = 1; i <= kObjects; ++i) map[i] = i * 8;
  for (auto _ : state) {
    uintptr_t sum = 0;
    for (unsigned i = 1; i <= kObjects; ++i) {
      auto it = map.find(i);
      sum += it != map.end() ? it->second : 0;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}
BENCHMARK(BM_IndexUnorderedMap)->Unit(benchmark::kMillisecond);

}  // namespace
