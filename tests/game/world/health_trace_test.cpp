// Trace fixture "health": 100 objects damaged and regenerating for 300 steps.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"
#include "support/dettrace.h"
#include "test_sob.h"
#include "tests/game/world/static_creators.h"

namespace {

// Fills in a static passed for reuse or makes a new one. The three values are set on both paths,
// so a reused static regenerates like a fresh one.
SobStatic* RegenStatic(const std::string& name, SobStatic* reuse) {
  SobStatic* s = reuse ? reuse : new SobStatic(name, SobType::Ship);
  s->m_maxHealth = 1000.0f;
  s->m_regenTime = 30.0f;
  s->m_minRegenTime = 20.0f;
  return s;
}

class RegenSob : public vr2test::TestSob {
 public:
  explicit RegenSob(float multiplier) : m_multiplier(multiplier) {}
  float getHealthRegenMultiplier() const override { return m_multiplier; }

 private:
  float m_multiplier;
};

class HealthTrace : public vr2test::SobIDGame {
 protected:
  void SetUp() override {
    SobIDGame::SetUp();
    vr2test::setStaticCreate(SobType::Ship, &RegenStatic);
  }
  // The creator is taken out before the statics are closed, so no later test builds ships through
  // RegenStatic.
  void TearDown() override {
    vr2test::setStaticCreate(SobType::Ship, nullptr);
    staticClose();
    SobIDGame::TearDown();
  }
};

TEST_F(HealthTrace, DamageAndRegeneration) {
  std::vector<std::unique_ptr<RegenSob>> sobs;
  // The multiplier cycles through 0.5, 1.25, 2 and 2.75.
  for (int k = 0; k < 100; ++k) sobs.push_back(std::make_unique<RegenSob>(0.5f + 0.75f * static_cast<float>(k % 4)));
  vr2test::DetTrace trace("health", "107e7b2ea3c352837e304f2a7147f469");
  uint32_t dead = 0;
  for (uint32_t step = 0; step < 300; ++step) {
    trace.Step(step);
    for (int k = 0; k < 100; ++k) {
      RegenSob& sob = *sobs[k];
      // Object k is hit every k % 5 + 1 steps: k = 4 at steps 0, 5, 10. The damage grows with
      // time: k = 6 at step 100 takes 3.7 * 7 + 1 = 26.9.
      if (step % static_cast<uint32_t>(k % 5 + 1) == 0) {
        sob.takeDamage(3.7f * static_cast<float>(k % 7 + 1) + 0.01f * static_cast<float>(step), nullptr, 0,
                       Sob::ByWeapon);
      }
      // Ten objects (0, 11, up to 99) are healed once, after that step's damage and before its
      // update; the trace depends on this order.
      if (k % 11 == 0 && step == 150) sob.increaseHealth(250.0f);
      sob.update(0.1f);
      trace.Add(sob.getCurrentHealth());
    }
  }
  for (const auto& sob : sobs) dead += sob->isDead() ? 1 : 0;
  // The loop ends at step 299, so the death count gets a step of its own.
  trace.Step(300);
  trace.Add(dead);
  // Both outcomes occur: some objects died, others outlasted the damage.
  EXPECT_GT(dead, 0u);
  EXPECT_LT(dead, 100u);
}

}  // namespace
