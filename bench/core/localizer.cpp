// Localised text: lookups through the registry, and parsing ".dat" dictionaries: 10,000 lines
// in ranges of 1,000, and 100,000 lines in one range with the ids descending.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/localizer.h"
#include "core/localizer_res.h"
#include "core/streams/ramstream.h"

namespace {

// A dictionary claiming first .. first + 9999 with one range per 1000 ids, all filled.
std::string MakeDat(int first, int lines) {
  // MakeDat(100000, 10000) opens with "filerange 100000 109999"; the end is inclusive, hence the
  // minus one.
  std::string text = "// benchmark texts\r\nfilerange " + std::to_string(first) + " " + std::to_string(first + lines - 1) + "\r\n";
  for (int range = 0; range < lines; range += 1000) {
    text += "rangestart " + std::to_string(first + range) + " " + std::to_string(first + range + 999) + "\r\n";
    // The second bound stops a last range short when the line count is no multiple of 1000.
    // Callers here pass 10,000 lines, which gives ten full ranges.
    for (int id = first + range; id < first + range + 1000 && id < first + lines; ++id)
      text += std::to_string(id) + " Text number " + std::to_string(id) + " of the benchmark dictionary\r\n";
    text += "rangeend\r\n";
  }
  return text;
}

void BM_LocalizerGetString(benchmark::State& state) {
  // Five dictionaries registered from files, as the locale directory loads them.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vr2-bench-localizer-" + std::to_string(::getpid()));
  // The process id in the name keeps runs going on at the same time out of each other's files.
  std::filesystem::create_directories(dir);
  Localizer::Initialize();
  for (int i = 0; i < 5; ++i) {
    std::filesystem::path file = dir / ("dict" + std::to_string(i) + ".dat");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before TxtLoad opens it. Dictionary 0 covers 100000 to 109999, dictionary 4 covers
    // 500000 to 509999.
    std::ofstream(file, std::ios::binary) << MakeDat(100000 * (i + 1), 10000);
    if (!Localizer::TxtLoad(file.string().c_str())) state.SkipWithError("dictionary did not load");
  }
  wchar_t out[256];
  uint32_t x = 1;
  for (auto _ : state) {
    // The unsigned product wraps by design. The id is taken from higher bits, because the lowest
    // bits of such a generator repeat after a few steps.
    x = x * 1103515245u + 12345u;
    // Each id drawn lies in one of the five dictionaries. The first x is 1103527590: x >> 16 is
    // 16838, leaving 3 modulo 5, and x >> 8 is 4310654, leaving 654 modulo 10000, so the id is
    // 400654.
    int id = 100000 * (1 + static_cast<int>((x >> 16) % 5)) + static_cast<int>((x >> 8) % 10000);
    benchmark::DoNotOptimize(Localizer::GetString(out, 256, id));
  }
  Localizer::Shutdown();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LocalizerGetString);

void BM_LocalizerLoadDat(benchmark::State& state) {
  const std::string text = MakeDat(1000, 10000);
  for (auto _ : state) {
    RamStream stream;
    stream.Attach(const_cast<char*>(text.data()), text.size(), false, SM_Read);
    auto dict = LocalizerResourceTxt::Load("bench.dat", stream);
    // The dictionary goes out of scope inside the loop body, so releasing it is timed along with
    // loading it.
    benchmark::DoNotOptimize(dict.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LocalizerLoadDat)->Unit(benchmark::kMillisecond);

void BM_LocalizerLoadDatDescending(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  std::string text = "filerange 1 " + std::to_string(lines) + "\r\nrangestart 1 " + std::to_string(lines) + "\r\n";
  // Each id is smaller than those before it, so a loader inserting every line into a sorted array
  // would have to shift all earlier entries.
  for (int id = lines; id >= 1; --id) text += std::to_string(id) + " Text number " + std::to_string(id) + "\r\n";
  text += "rangeend\r\n";
  for (auto _ : state) {
    RamStream stream;
    stream.Attach(const_cast<char*>(text.data()), text.size(), false, SM_Read);
    auto dict = LocalizerResourceTxt::Load("descending.dat", stream);
    // A load that drops lines would look fast, so the entry count is checked as well as the
    // pointer.
    if (!dict || dict->Count() != static_cast<unsigned long>(lines)) state.SkipWithError("dictionary did not load");
    benchmark::DoNotOptimize(dict.get());
  }
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_LocalizerLoadDatDescending)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
