// Attached effects and the effect level of detail: one frame's update of 1,000 containers of 4
// effects each (16,000 instances placed on their objects); and 10,000 level-of-detail lookups
// over 50 cached names, against the same lookups in a std::map of names.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fx/effectcontainer.h"
#include "bench/support/bench_fx.h"
#include "fx/fxmanager.h"
#include "fx/fxprop.h"
#include "fx/lodfx.h"
#include "game/view/camera.h"
#include "game/world/interpolator.h"
#include "tests/game/world/test_sob.h"

namespace {

// The 1,000 objects stand one unit apart along x, and each gets one container.
constexpr int kContainers = 1000;
constexpr int kLookups = 10000;
constexpr int kNames = 50;


void BM_AttachedEffectsUpdate(benchmark::State& state) {
  // Started in this order and taken down in reverse at the end, so the effects manager goes before
  // the statics and ids that were there when it started.
  SobID::Initialize();
  vr2test::InstallPlainStatics();
  FXManager::Initialize();
  FXManager::Instance()->TypeAdd(std::make_unique<vr2bench::NullEffectType>("flash"));
  {
    // Each container is given a raw pointer to its object. Declaring the containers second
    // destroys them first, while those pointers are still good, and the enclosing braces end both
    // before FXManager::Shutdown.
    std::vector<std::unique_ptr<vr2test::TestSob>> objects;
    std::vector<std::unique_ptr<EffectContainer>> containers;
    for (int i = 0; i < kContainers; ++i) {
      objects.push_back(std::make_unique<vr2test::TestSob>(SobType::Ship, vector3(static_cast<float>(i), 0.0f, 0.0f)));
      objects.back()->resetTransform(objects.back()->getPosition(), matrix3::ident);
      containers.push_back(std::make_unique<EffectContainer>(nullptr, objects.back().get(), nullptr));
      for (int e = 0; e < 4; ++e)
        containers.back()->attachEffect("flash", "relative", 1, 1.0f, vector3(0.0f, 0.0f, 5.0f), matrix3::ident);
    }
    // The clock moves and the interpolation data is updated once, ahead of timing, so the loop
    // below calls nothing but the containers' update.
    Interpolator::m_totalTime += 1.0f;
    for (auto& object : objects) object->getInterpolData().update(false, 0.0f);
    Camera camera;
    for (auto _ : state)
      for (auto& container : containers) container->update(camera, 0.0f, 0.01f, true);
    // An item is a container, not an effect: one iteration counts 1,000.
    state.SetItemsProcessed(state.iterations() * kContainers);
  }
  FXManager::Shutdown();
  vr2test::RemovePlainStatics();
  SobID::Shutdown();
}
BENCHMARK(BM_AttachedEffectsUpdate);

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (int i = 0; i < kNames; ++i) names.push_back("hit_effect_" + std::to_string(i));
  return names;
}

// Without description files every name is its own level of detail.
void BM_LodFXGetFX(benchmark::State& state) {
  LodFX::Startup();
  LodFX* lod = LodFX::Instance();
  const std::vector<std::string> names = Names();
  // Asking for each name once here keeps the work of a first request out of the timed loop.
  for (const std::string& name : names) lod->GetFX(name.c_str(), vector3::zero);
  // The position changes with i, so hit_effect_3 is asked for at x = 3, 53, 103 and so on.
  for (auto _ : state)
    for (int i = 0; i < kLookups; ++i)
      benchmark::DoNotOptimize(lod->GetFX(names[i % kNames].c_str(), vector3(static_cast<float>(i), 0.0f, 0.0f)));
  state.SetItemsProcessed(state.iterations() * kLookups);
  LodFX::Shutdown();
}
BENCHMARK(BM_LodFXGetFX);

void BM_MapLookup(benchmark::State& state) {
  const std::vector<std::string> names = Names();
  std::map<std::string, std::string> map;
  for (const std::string& name : names) map.emplace(name, name);
  for (auto _ : state)
    for (int i = 0; i < kLookups; ++i) {
      // The map was filled from the same Names(), so the find succeeds and found needs no test
      // against end().
      const auto found = map.find(names[i % kNames]);
      benchmark::DoNotOptimize(found->second.c_str());
    }
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_MapLookup);

}  // namespace
