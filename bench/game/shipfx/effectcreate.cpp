// A thousand weapon hits in one step through the effect creation (the hit kind's scale, the
// hit's frame, the level of detail, the attachment to the target and its sound), against a
// plain ObjectCreate of the same effect names; and the trail colour texture's pixels of six
// team colours, against the 0.1 s step they must fit in many times over.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "fx/fxmanager.h"
#include "game/shipfx/effectcreate.h"
#include "game/shipfx/teamcolours.h"
#include "game/weapons/weaponfire.h"
#include "tests/game/world/test_sob.h"
#include "support/fx_particles.h"

namespace {

constexpr int kHits = 1000;

// The effects go straight to the manager, attached effects at the hit's place; no sound.
class ManagerServices final : public EffectServices {
 public:
  explicit ManagerServices(FXManager& fx) : m_fx(fx) {}
  uint32_t objectCreate(const char* name, int argument) override {
    return FXManager::HandleToWord(m_fx.ObjectCreate(name, nullptr, argument));
  }
  void objectSetTransform(uint32_t e, const matrix4& t) override { m_fx.ObjectSetTransform(m_fx.HandleFromWord(e), t); }
  void objectSetScale(uint32_t e, float s) override { m_fx.ObjectSetScale(m_fx.HandleFromWord(e), s); }
  void objectSetLength(uint32_t e, float l) override { m_fx.ObjectSetLength(m_fx.HandleFromWord(e), l); }
  const char* lodGetFX(const char* name, const vector3&) override { return name; }
  bool cullTest(const char*, const vector3&, float) override { return true; }
  bool hasContainer(Sob&) override { return true; }
  uint32_t attachEffect(Sob&, const char* name, const char*, int argument, float scale, const vector3& position,
                        const matrix3& orientation) override {
    const FXManager::Handle h = m_fx.ObjectCreate(name, nullptr, argument);
    m_fx.ObjectSetTransform(h, matrix4(orientation, position));
    m_fx.ObjectSetScale(h, scale);
    return FXManager::HandleToWord(h);
  }
  void setEffectNlips(Sob&, uint32_t, float) override {}
  void addEffectFlag(Sob&, uint32_t, uint32_t) override {}
  void setEffectFarMode(Sob&, uint32_t e, bool on) override { m_fx.ObjectSetFarMode(m_fx.HandleFromWord(e), on); }
  void setEffectFadeT(Sob&, uint32_t, float) override {}
  void setEffectScale(Sob&, uint32_t, float) override {}
  void setEffectLength(Sob&, uint32_t, float) override {}
  void stopEffect(Sob&, uint32_t) override {}
  void stopAllEffects(Sob&) override {}
  bool hasVisual(Sob&) override { return true; }
  bool hasEffectEvent(Sob&, const char*) override { return false; }
  void startEffectEvent(Sob&, const char*, float) override {}
  void stopEffectEvent(Sob&, const char*) override {}
  void playPatch(const char*, const vector3&) override {}

 private:
  FXManager& m_fx;
};

// A target at (100, 0, 0) in the world's frame, in a fresh game's ids.
class Target final : public vr2test::TestSob {
 public:
  Target() : TestSob(SobType::Ship, vector3(100.0f, 0.0f, 0.0f)) {}
  const matrix3& getCoordSys() const override { return m_axes; }

 private:
  matrix3 m_axes;
};

struct Game {
  Game() {
    SobID::Initialize();
    vr2test::InstallPlainStatics();
  }
  ~Game() {
    vr2test::RemovePlainStatics();
    SobID::Shutdown();
  }
};

struct Manager {
  Manager() {
    FXManager::Initialize();
    fx = FXManager::Instance();
    fx->TypeAdd(std::make_unique<fxtest::ParticleType>("hit_spark"));
  }
  ~Manager() { FXManager::Shutdown(); }
  FXManager* fx;
};

void BM_HitEffects(benchmark::State& state) {
  Manager manager;
  ManagerServices services(*manager.fx);
  EffectCreate::setServicesForTests(&services);
  Game game;
  WeaponFireStatic fire("bench");
  fire.setEffect(WeaponFireStatic::Hit, {"hit_spark", "", 0.0002f, {0.5f, 3.0f}, false});
  Target target;
  for (auto _ : state) {
    for (int i = 0; i < kHits; ++i) {
      EffectCreate::hitEffect(&fire, &target, 2.0f, vector3(100.0f, 0.0f, static_cast<float>(i % 7)),
                              vector3(0.3f, 0.1f, -1.0f));
    }
    state.PauseTiming();
    manager.fx->ObjectDestroyAll(0);
    fxtest::Particles().clear();
    state.ResumeTiming();
  }
  EffectCreate::setServicesForTests(nullptr);
  state.SetItemsProcessed(state.iterations() * kHits);
}
BENCHMARK(BM_HitEffects);

void BM_PlainObjectCreate(benchmark::State& state) {
  Manager manager;
  for (auto _ : state) {
    for (int i = 0; i < kHits; ++i) benchmark::DoNotOptimize(manager.fx->ObjectCreate("hit_spark", nullptr, 1));
    state.PauseTiming();
    manager.fx->ObjectDestroyAll(0);
    fxtest::Particles().clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kHits);
}
BENCHMARK(BM_PlainObjectCreate);

// Six team colours' trail textures; the step they are made in lasts 0.1 s.
void BM_TrailTexturesOfSixColours(benchmark::State& state) {
  const vector4 colours[6] = {{0.2f, 0.45f, 0.85f, 1}, {0.8f, 0.2f, 0.15f, 1}, {0.25f, 0.65f, 0.3f, 1},
                              {0.85f, 0.65f, 0.15f, 1}, {0.55f, 0.3f, 0.75f, 1}, {0, 0, 0, 1}};
  uint32_t width = 0;
  uint32_t height = 0;
  for (auto _ : state) {
    for (const vector4& c : colours) benchmark::DoNotOptimize(colourizeTrailPixels(c, &width, &height));
  }
}
BENCHMARK(BM_TrailTexturesOfSixColours);

}  // namespace
