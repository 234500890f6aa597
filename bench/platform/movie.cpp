// Decoding and copying every frame of a 640 x 480 clip of 300 frames (MPEG-4, written by the
// benchmark), against the ffmpeg program decoding the same clip into its null output, when that
// program is installed (Debian's package "ffmpeg"; the row is left out otherwise). Both decode
// on one thread; ffmpeg runs as a process of its own, so its row includes starting it.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/movie/bink.h"
#include "tests/support/movie_clip.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int FRAMES = 300;

// The clip, written once and removed at exit.
class BenchClip {
 public:
  BenchClip() {
    m_path = (std::filesystem::temp_directory_path() / ("vr2_bench_movie_" + std::to_string(getpid()) + ".avi")).string();
    MovieClip clip;
    clip.width = WIDTH;
    clip.height = HEIGHT;
    clip.frames = FRAMES;
    clip.rateNum = 30;
    clip.encoder = "mpeg4";
    m_ok = writeMovieClip(m_path, clip);
  }
  ~BenchClip() { std::filesystem::remove(m_path); }
  const std::string& path() const { return m_path; }
  bool ok() const { return m_ok; }

 private:
  std::string m_path;
  bool m_ok = false;
};

const BenchClip& benchClip() {
  static BenchClip clip;
  return clip;
}

void BM_MovieDecodeAndCopy(benchmark::State& state) {
  if (!benchClip().ok() || !BinkCFM_Init()) {
    state.SkipWithError("could not write the clip or bind the movie library");
    return;
  }
  std::vector<uint8_t> picture(static_cast<size_t>(WIDTH) * HEIGHT * 4);
  for (auto _ : state) {
    HBINK movie = BinkMacOpen(benchClip().path().c_str(), 0);
    for (int f = 0; f < FRAMES; ++f) {
      BinkDoFrame(movie);
      BinkCopyToBuffer(movie, picture.data(), WIDTH * 4, HEIGHT, 0, 0, BINKCOPYALL | BINKSURFACE32);
      BinkNextFrame(movie);
    }
    BinkClose(movie);
    benchmark::DoNotOptimize(picture.data());
  }
  state.SetItemsProcessed(state.iterations() * FRAMES);
  BinkCFM_DeInit();
}
BENCHMARK(BM_MovieDecodeAndCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void runCommand(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
  }
}

void BM_FfmpegToNull(benchmark::State& state) {
  runCommand(state, "ffmpeg -nostdin -v quiet -threads 1 -i '" + benchClip().path() + "' -f null -");
  state.SetItemsProcessed(state.iterations() * FRAMES);
}

// What starting the program alone costs, to subtract from the row above.
void BM_FfmpegStartOnly(benchmark::State& state) { runCommand(state, "ffmpeg -nostdin -v quiet -version >/dev/null"); }

const bool s_ffmpegRegistered = [] {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) return false;
  benchmark::RegisterBenchmark("BM_FfmpegToNull", BM_FfmpegToNull)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BM_FfmpegStartOnly", BM_FfmpegStartOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
  return true;
}();

}  // namespace
