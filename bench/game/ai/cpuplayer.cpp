// Restoring a computer player's saved script state of about 200 KB by data only (run in a bare
// state, the data globals copied) against running the same text directly with RunBuffer; and
// the computer player's think step between its passes.

#include <benchmark/benchmark.h>

#include <string>

#include "game/ai/cpuplayer.h"
#include "lua/luaconfig.h"

namespace {

// Globals as a save writes them: tables of numbers and strings, about 200 KB in all.
const std::string& SavedState() {
  static const std::string text = [] {
    std::string t;
    for (int g = 0; t.size() < 200 * 1024; ++g) {
      t += "plan" + std::to_string(g) + " = {\r\n";
      for (int k = 1; k <= 20; ++k) t += "  [" + std::to_string(k) + "] = " + std::to_string(k * 7 + g) + ",\r\n";
      t += "  name = \"wave " + std::to_string(g) + "\",\r\n}\r\n";
    }
    return t;
  }();
  return text;
}

void BM_RestoreStateDataOnly(benchmark::State& state) {
  const std::string& text = SavedState();
  LuaConfig config("bench");
  for (auto _ : state) {
    std::string error;
    if (!CpuRestoreScriptState(config, text.data(), text.size(), &error)) state.SkipWithError(error.c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RestoreStateDataOnly)->Unit(benchmark::kMillisecond);

void BM_RestoreStateRunBuffer(benchmark::State& state) {
  const std::string& text = SavedState();
  LuaConfig config("bench");
  for (auto _ : state)
    if (!config.RunBuffer(text.data(), text.size())) state.SkipWithError("the text does not run");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RestoreStateRunBuffer)->Unit(benchmark::kMillisecond);

// 10,000 think steps of 0.1 ms: no pass falls within them.
void BM_ThinkBetweenPasses(benchmark::State& state) {
  VR2CpuPlayer cpu;
  for (auto _ : state) {
    for (int k = 0; k < 10000; ++k) cpu.Think(0.0001f);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ThinkBetweenPasses);

}  // namespace
