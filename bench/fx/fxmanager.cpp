// Effects made and ended in bulk through the manager's recycled blocks, against the same
// objects made with std::make_unique and kept in a std::unordered_map; and a type found by its
// name in any letter case, against a lookup in a std::unordered_map of lower-case names.

#include <benchmark/benchmark.h>

#include <cctype>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/support/bench_fx.h"
#include "fx/fxmanager.h"
#include "fx/fxprop.h"

namespace {

constexpr int kEffects = 10000;
constexpr int kTypes = 200;


// The manager with kTypes types named "Effect_<n>"; shut down when it goes.
struct Manager {
  Manager() {
    FXManager::Initialize();
    fx = FXManager::Instance();
    for (int i = 0; i < kTypes; ++i) fx->TypeAdd(std::make_unique<vr2bench::NullEffectType>(("Effect_" + std::to_string(i)).c_str()));
  }
  ~Manager() { FXManager::Shutdown(); }
  FXManager* fx;
};

void BM_FXChurn(benchmark::State& state) {
  Manager manager;
  std::vector<FXManager::Handle> handles(kEffects);
  for (auto _ : state) {
    for (int i = 0; i < kEffects; ++i) handles[i] = manager.fx->ObjectCreate("Effect_7", nullptr, 0);
    for (int i = 0; i < kEffects; ++i) manager.fx->ObjectDestroy(handles[i]);
  }
  state.SetItemsProcessed(state.iterations() * kEffects);
}
BENCHMARK(BM_FXChurn)->Unit(benchmark::kMicrosecond);

void BM_StdChurn(benchmark::State& state) {
  vr2bench::NullEffectType type("effect_7");
  std::unordered_map<uint32_t, std::unique_ptr<FXManager::Object>> objects;
  uint32_t next = 0;
  std::vector<uint32_t> ids(kEffects);
  for (auto _ : state) {
    for (int i = 0; i < kEffects; ++i) {
      ids[i] = ++next;
      objects.emplace(ids[i], std::make_unique<vr2bench::NullEffectObject>(&type, FXManager::InvalidHandle, FXManager::InvalidHandle, 0));
    }
    for (int i = 0; i < kEffects; ++i) objects.erase(ids[i]);
  }
  state.SetItemsProcessed(state.iterations() * kEffects);
}
BENCHMARK(BM_StdChurn)->Unit(benchmark::kMicrosecond);

// The names asked, in the letter case a definition file or a script might write them.
std::vector<std::string> AskedNames() {
  std::vector<std::string> names;
  for (int i = 0; i < kTypes; ++i) names.push_back("EFFECT_" + std::to_string((i * 37) % kTypes));
  return names;
}

void BM_FXTypeGet(benchmark::State& state) {
  Manager manager;
  const std::vector<std::string> names = AskedNames();
  for (auto _ : state) {
    for (const std::string& name : names) benchmark::DoNotOptimize(manager.fx->TypeGet(name.c_str()));
  }
  state.SetItemsProcessed(state.iterations() * kTypes);
}
BENCHMARK(BM_FXTypeGet);

void BM_StdTypeLookup(benchmark::State& state) {
  std::unordered_map<std::string, std::shared_ptr<FXManager::Type>> types;
  for (int i = 0; i < kTypes; ++i) {
    const std::string name = "effect_" + std::to_string(i);
    types.emplace(name, std::make_shared<vr2bench::NullEffectType>(name.c_str()));
  }
  const std::vector<std::string> names = AskedNames();
  for (auto _ : state) {
    for (const std::string& name : names) {
      std::string key = name;
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      benchmark::DoNotOptimize(types.find(key)->second.get());
    }
  }
  state.SetItemsProcessed(state.iterations() * kTypes);
}
BENCHMARK(BM_StdTypeLookup);

}  // namespace
