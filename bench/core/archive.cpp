// Reading archive entries against their plain equivalents, and lookups in a large table.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/archive.h"
#include "core/archive/archivewriter.h"

namespace {

// Times opening, reading, seeking and looking up archive entries, with fread and a bare inflate
// loop as yardsticks. All benchmarks share one Fixture, which Shared builds on its first call,
// ahead of the timed loop, and which lasts until the program exits. Its content exists as two
// archive entries, a loose file and a deflated buffer, so each full-read benchmark delivers the
// same ENTRY_SIZE bytes through a 64 KB buffer.
constexpr std::size_t ENTRY_SIZE = 1 << 20;

std::vector<uint8_t> Content() {
  std::vector<uint8_t> out(ENTRY_SIZE);
  // The fixed seed gives the same bytes, and so the same compressed size, on every run.
  uint32_t x = 7;
  for (std::size_t i = 0; i < out.size(); ++i) {
    x = x * 1103515245u + 12345u;
    // i / 11 yields runs of 11 equal bytes, and three pseudo-random bits disturb the low end, so
    // the data compresses without being trivial. At i = 22 with noise 5 the byte is 2 ^ 5 = 7.
    out[i] = uint8_t((i / 11) ^ ((x >> 16) & 7));
  }
  return out;
}

// One archive for the whole run: a stored and a zlib entry of the same bytes, those bytes as
// loose files, and a table of 10,000 files in 100 folders.
struct Fixture {
  Fixture() {
    // The process id keeps benchmark processes running side by side out of each other's folder.
    folder = std::filesystem::temp_directory_path() / ("vr2bench-archive-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    content = Content();
    ArchiveWriter writer;
    std::string error;
    const int table = writer.AddTable("Data", "TOCData", error);
    writer.AddFile(table, "stored.bin", content, ARCHIVE_STORAGE_STORED, false, error);
    writer.AddFile(table, "stream.bin", content, ARCHIVE_STORAGE_STREAMED, false, error);
    for (int f = 0; f < 100; ++f)
      for (int i = 0; i < 100; ++i)
        writer.AddFile(table, "folder" + std::to_string(f) + "\\file" + std::to_string(i) + ".lua", {uint8_t(i)}, 0,
                       false, error);
    const std::string path = (folder / "bench.big").string();
    // The archive must be completely written before NewArchive opens it. Without it there is
    // nothing to measure, so a failure ends the program.
    if (!writer.Write(path, error)) std::abort();
    archive = Archive::NewArchive(path.c_str());
    if (!archive) std::abort();

    loose = (folder / "loose.bin").string();
    std::FILE* out = std::fopen(loose.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), out);
    std::fclose(out);
    uLongf size = compressBound(uLong(content.size()));
    deflated.resize(size);
    compress2(deflated.data(), &size, content.data(), uLong(content.size()), 9);
    // Cuts the buffer from the worst-case size to the length compress2 returned, because
    // BM_ZlibInflateLoop passes deflated.size() as its input length.
    deflated.resize(size);
  }
  ~Fixture() {
    // Members would be destroyed only after this body, so the archive is released by hand before
    // its file is deleted.
    archive.reset();
    // With an error code remove_all reports failure instead of throwing, which would end the
    // program from a destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  std::filesystem::path folder;
  std::vector<uint8_t> content, deflated;
  std::string loose;
  std::unique_ptr<Archive> archive;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void ReadEntry(benchmark::State& state, const char* name) {
  Fixture& f = Shared();
  std::vector<uint8_t> buffer(64 * 1024);
  for (auto _ : state) {
    // Opening is part of every iteration, as it is in BM_FreadSameBytes. If Read fills the buffer
    // each time, the entry takes 16 reads of 64 KB and a last one that returns 0.
    std::unique_ptr<ByteStream> stream = f.archive->FileOpen(f.archive->TOC_begin(), name);
    while (stream->Read(buffer.data(), buffer.size()) > 0) {
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ENTRY_SIZE));
}

void BM_ArchiveStoredRead(benchmark::State& state) { ReadEntry(state, "stored.bin"); }
BENCHMARK(BM_ArchiveStoredRead);

void BM_FreadSameBytes(benchmark::State& state) {
  Fixture& f = Shared();
  std::vector<uint8_t> buffer(64 * 1024);
  for (auto _ : state) {
    std::FILE* in = std::fopen(f.loose.c_str(), "rb");
    while (std::fread(buffer.data(), 1, buffer.size(), in) > 0) {
    }
    std::fclose(in);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ENTRY_SIZE));
}
BENCHMARK(BM_FreadSameBytes);

void BM_ArchiveExpandingRead(benchmark::State& state) { ReadEntry(state, "stream.bin"); }
BENCHMARK(BM_ArchiveExpandingRead);

void BM_ZlibInflateLoop(benchmark::State& state) {
  Fixture& f = Shared();
  std::vector<uint8_t> buffer(64 * 1024);
  for (auto _ : state) {
    // Zeroed fields make zlib use its default allocator and start without input, as inflateInit
    // requires them to be set beforehand.
    z_stream zs{};
    inflateInit(&zs);
    zs.next_in = f.deflated.data();
    zs.avail_in = uInt(f.deflated.size());
    int result = Z_OK;
    // inflate moves next_in and avail_in forward itself, so only the output is renewed,
    // overwriting the previous piece. Z_STREAM_END leaves the loop, and so does any error.
    while (result == Z_OK) {
      zs.next_out = buffer.data();
      zs.avail_out = uInt(buffer.size());
      result = inflate(&zs, Z_SYNC_FLUSH);
    }
    inflateEnd(&zs);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ENTRY_SIZE));
}
BENCHMARK(BM_ZlibInflateLoop);

// Every backward seek expands the entry again from its first byte up to the target.
void BM_ArchiveExpandingBackwardSeek(benchmark::State& state) {
  Fixture& f = Shared();
  std::unique_ptr<ByteStream> stream = f.archive->FileOpen(f.archive->TOC_begin(), "stream.bin");
  const unsigned long target = static_cast<unsigned long>(state.range(0));
  uint8_t byte;
  for (auto _ : state) {
    state.PauseTiming();
    // Puts the stream back at the last byte, off the clock. Otherwise each later iteration would
    // start just past the target, where the previous read ended.
    stream->SetPos(ENTRY_SIZE - 1);
    state.ResumeTiming();
    stream->SetPos(target);
    benchmark::DoNotOptimize(stream->Read(&byte, 1));
  }
}
BENCHMARK(BM_ArchiveExpandingBackwardSeek)->Arg(0)->Arg(ENTRY_SIZE / 2);

void BM_ArchiveGetFileType10k(benchmark::State& state) {
  Fixture& f = Shared();
  const auto table = f.archive->TOC_begin();
  std::vector<std::string> paths;
  // The upper-case letters differ from the names as added, so the lookup also meets case
  // differences. Since 37 shares no factor with 100, the 64 folders are distinct; i = 3 gives
  // FOLDER11\File59.lua.
  for (int i = 0; i < 64; ++i)
    paths.push_back("FOLDER" + std::to_string(i * 37 % 100) + "\\File" + std::to_string(i * 53 % 100) + ".lua");
  std::size_t i = 0;
  // Cycles through the prepared paths, so no string is built while the clock runs.
  for (auto _ : state) benchmark::DoNotOptimize(f.archive->GetFileType(table, paths[i++ % paths.size()].c_str()));
}
BENCHMARK(BM_ArchiveGetFileType10k);

}  // namespace
