// Writing a 2048 × 1536 capture as a JPEG file (quality 97, optimised Huffman tables) against
// libjpeg-turbo's own cjpeg with the same settings on the same pixels. cjpeg's figure includes
// starting the process and reading the picture from a PPM file.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "render/jpegwrite.h"

extern char** environ;

namespace {

constexpr int kWidth = 2048, kHeight = 1536;

// A picture with the smooth areas and the fine detail of a game view: gradients, a grid of
// hard edges and some noise.
std::vector<unsigned char> makePicture() {
  std::vector<unsigned char> rgb(size_t(kWidth) * kHeight * 3);
  uint32_t seed = 12345;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int noise = int(seed >> 28) - 8;
      const bool edge = (x / 64 + y / 48) % 5 == 0;
      unsigned char* p = rgb.data() + (size_t(y) * kWidth + x) * 3;
      p[0] = static_cast<unsigned char>(std::clamp(x * 255 / kWidth + noise, 0, 255));
      p[1] = static_cast<unsigned char>(std::clamp(y * 255 / kHeight + noise, 0, 255));
      p[2] = static_cast<unsigned char>(edge ? 230 : 40);
    }
  return rgb;
}

std::filesystem::path scratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vr2-jpeg-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

void BM_ScreenshotSave(benchmark::State& state) {
  std::vector<unsigned char> rgb = makePicture();
  const std::filesystem::path folder = scratchFolder();
  const std::string path = (folder / "ss00000.jpg").string();
  for (auto _ : state) {
    if (!screenshotSave(path.c_str(), rgb.data(), kWidth, kHeight)) state.SkipWithError("not written");
  }
  state.counters["bytes"] = double(std::filesystem::file_size(path));
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ScreenshotSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Cjpeg(benchmark::State& state) {
  const std::vector<unsigned char> rgb = makePicture();
  const std::filesystem::path folder = scratchFolder();
  const std::string input = (folder / "in.ppm").string(), output = (folder / "out.jpg").string();
  {
    // PPM stores the top row first; the capture's buffer holds the bottom row first.
    std::ofstream ppm(input, std::ios::binary);
    ppm << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    for (int y = kHeight - 1; y >= 0; --y)
      ppm.write(reinterpret_cast<const char*>(rgb.data() + size_t(y) * kWidth * 3), kWidth * 3);
  }
  const char* argv[] = {"cjpeg", "-quality", "97", "-optimize", "-outfile", output.c_str(), input.c_str(), nullptr};
  for (auto _ : state) {
    pid_t child = 0;
    int status = 0;
    if (posix_spawnp(&child, "cjpeg", nullptr, nullptr, const_cast<char**>(argv), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("cjpeg (libjpeg-turbo-progs) did not run");
      break;
    }
  }
  if (std::filesystem::exists(output)) state.counters["bytes"] = double(std::filesystem::file_size(output));
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Cjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
