// Trace fixture "hyperspace": 20 squadrons of 3 ships jump on and off the map for 600 steps
// across 3 inhibitor ships of an enemy and 2 map volumes that block jumps, under a fake
// hyperspace command. Each step runs the world's step (its hyperspace stage is the manager's).
// The same run gives the same trace twice, and a run saved and loaded in the middle of the
// jumps goes on with the same trace.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/world/sob/volume.h"
#include "support/dettrace.h"
#include "support/save_image.h"
#include "tests/game/commands/hyperspace_fixture.h"

namespace squadtest {
namespace {

constexpr int kSquadrons = 20;
constexpr int kSteps = 600;
constexpr int kSaveAt = 300;

using HyperspaceTrace = HyperspaceTest;

std::string NameOf(int i) { return "jumper" + std::to_string(i); }

Squadron* Named(const std::string& name) {
  for (int player = 0; player < 3; ++player) {
    const Player* owner = universe->getPlayer(player);
    for (const PlayerSquadronList* list : {owner->getAwakeSquadrons(), owner->getSleepingSquadrons()})
      for (uint32_t i = 0; list != nullptr && i < list->size(); ++i)
        if (list->at(i)->getName() == name) return list->at(i);
  }
  return nullptr;
}

// What happens to squadron i at a step: a jump (the first wave out, the second back), leaving
// the map, or coming back onto it.
void Orders(HyperspaceManager& manager, int step) {
  for (int i = 0; i < kSquadrons; ++i) {
    Squadron* squadron = Named(NameOf(i));
    if (squadron == nullptr || squadron->getShips().empty()) continue;
    const float x = static_cast<float>(i) * 300.0f;
    const float transit = 2.0f + static_cast<float>(i % 4);
    const bool offMap = i % 5 == 4;
    if (step == 10 + i * 10) {
      if (offMap) {
        manager.hyperspaceOffMap(squadron);
      } else {
        squadron->addCommand(new FakeJump(squadron, vector3(x + static_cast<float>(i % 3 - 1) * 500.0f, 0.0f, 6000.0f),
                                          transit));
        manager.hyperspaceSquadron(squadron);
      }
    }
    if (offMap && step == 160 + i * 10) manager.hyperspaceOnMap(squadron);
    if (!offMap && step == 280 + i * 2 && !squadron->isInHyperspace()) {
      squadron->addCommand(new FakeJump(squadron, vector3(x, 200.0f, 0.0f), transit));
      manager.hyperspaceSquadron(squadron);
    }
  }
}

void TraceStep(vr2test::DetTrace& trace, const HyperspaceManager& manager, int step) {
  trace.Step(static_cast<uint32_t>(step));
  trace.Add(static_cast<uint32_t>(manager.groups().size()));
  trace.Add(static_cast<uint32_t>(manager.getInhibitors().size()));
  for (int i = 0; i < kSquadrons; ++i) {
    Squadron* squadron = Named(NameOf(i));
    if (squadron == nullptr) continue;
    trace.Add(static_cast<uint32_t>(squadron->isInHyperspace() ? 1 : 0));
    for (Formation* formation : squadron->getFormations()) trace.Add(formation->getPosition());
    for (Sob* ship : squadron->getShips()) {
      trace.Add(ship->getPosition());
      trace.Add(ship->getCurrentHealth());
    }
  }
}

class HyperspaceRun : public HyperspaceTrace {
 protected:
  void SetUp() override {
    HyperspaceTrace::SetUp();
    InstallFakeJumpFactory();
  }
  void Build() {
    // On the paths of the squadrons 0, 7 and 12, where they cross z = 2500.
    for (int i : {0, 7, 12}) {
      const float x = static_cast<float>(i) * 300.0f + static_cast<float>(i % 3 - 1) * 500.0f * (2500.0f / 6000.0f);
      InhibitorShip(1, vector3(x, 0.0f, 2500.0f));
    }
    auto* sphere = new Sphere("Blocked", vector3(1200.0f, 0.0f, 4000.0f), 400.0f, true);
    auto* box = new AxisAlignBox("Wall", 4000.0f, 5200.0f, -500.0f, 500.0f, 3000.0f, 3200.0f, true);
    for (Volume* volume : {static_cast<Volume*>(sphere), static_cast<Volume*>(box)}) {
      universe->addAwakeSob(volume);
      volume->setHyperspaceable(false);
    }
    for (int i = 0; i < kSquadrons; ++i) Jumper(0, vector3(static_cast<float>(i) * 300.0f, 0.0f, 0.0f), NameOf(i).c_str());
  }
  /// Steps from first to last - 1, tracing each step into trace.
  static void Run(vr2test::DetTrace& trace, int first, int last) {
    for (int step = first; step < last; ++step) {
      Orders(*manager(), step);
      universe->simulate();
      TraceStep(trace, *manager(), step);
    }
  }
};

// The pinned digest of the whole run.
constexpr const char* kPinned = "dd6ebb2647ecce208e2a425a4b6e634f";

TEST_F(HyperspaceRun, TwentySquadronsJumpAcrossInhibitors) {
  Build();
  StatusLog log;
  vr2test::DetTrace trace("hyperspace", kPinned);
  Run(trace, 0, kSteps);
  // The inhibitor ships stopped the squadrons whose paths they stand on.
  for (int i : {0, 7, 12}) {
    bool stopped = false;
    for (size_t e = 0; e < log.kinds.size(); ++e) stopped = stopped || (log.kinds[e] == 3 && log.squadrons[e] == Named(NameOf(i)));
    EXPECT_TRUE(stopped) << NameOf(i);
  }
  // Jumps ended both ways: some squadrons were stopped and damaged, some arrived.
  int damaged = 0, arrived = 0;
  for (int i = 0; i < kSquadrons; ++i) {
    const Squadron* squadron = Named(NameOf(i));
    ASSERT_NE(squadron, nullptr);
    const auto* jump = dynamic_cast<const FakeJump*>(squadron->getActiveCommand());
    if (jump == nullptr) continue;
    damaged += jump->m_drops > 0 ? 1 : 0;
    arrived += jump->m_exits > 0 ? 1 : 0;
  }
  EXPECT_GT(damaged, 0);
  EXPECT_GT(arrived, 0);
}

// Saved and loaded while groups travel (on the map and off it), the run goes on as before.
TEST_F(HyperspaceRun, ASaveAndLoadDuringTheJumpsChangesNothing) {
  Build();
  vr2test::DetTrace straight("hyperspace_straight");
  Run(straight, 0, kSteps);

  NewGame();
  ASSERT_TRUE(Universe::Startup());
  std::vector<Universe::SlotInfo> slots(3);
  slots[1].team = 1;
  ASSERT_TRUE(universe->allocateAndAddPlayers(slots));
  Build();
  vr2test::DetTrace resumed("hyperspace_resumed");
  Run(resumed, 0, kSaveAt);
  EXPECT_FALSE(manager()->groups().empty());
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  NewGame();
  SaveGameData data(image, SSWM_Binary, "hyperspace.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  ASSERT_NE(manager(), nullptr);
  EXPECT_FALSE(manager()->groups().empty());
  Run(resumed, kSaveAt, kSteps);
  EXPECT_EQ(resumed.text(), straight.text());
}

}  // namespace
}  // namespace squadtest
