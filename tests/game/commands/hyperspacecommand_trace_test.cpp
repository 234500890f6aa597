// Trace fixture "hyperspacecommands": the real jump and gate commands over 1,200 steps.
// Ten squadrons jump across the map, one of them through an enemy inhibitor's sphere and one
// off the map and back; two gate frigates hold a gate and four squadrons pass it, two each
// way. The same run gives the same trace twice, and a run saved and loaded while squadrons are
// in transit goes on with the same trace.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/dettrace.h"
#include "support/save_image.h"
#include "tests/game/commands/hyperspace_fixture.h"

namespace squadtest {
namespace {

constexpr int kJumpers = 10;
constexpr int kUsers = 4;
constexpr int kSteps = 1200;
constexpr int kSaveAt = 140;  // the gate's users and several jumpers are in transit
constexpr int kOffMap = 9;    // the jumper that leaves the map
constexpr int kBlocked = 3;   // the jumper whose way crosses the inhibitor

// The squadrons keep the name they are given, not a copy: the names live as long as the run.
const char* const kJumperNames[] = {"jumper0", "jumper1", "jumper2", "jumper3", "jumper4",
                                    "jumper5", "jumper6", "jumper7", "jumper8", "jumper9"};
const char* const kUserNames[] = {"user0", "user1", "user2", "user3"};
std::string JumperName(int i) { return kJumperNames[i]; }
std::string UserName(int i) { return kUserNames[i]; }

Squadron* Named(const std::string& name) {
  for (int player = 0; player < 3; ++player) {
    const Player* owner = universe->getPlayer(player);
    for (const PlayerSquadronList* list : {owner->getAwakeSquadrons(), owner->getSleepingSquadrons()})
      for (uint32_t i = 0; list != nullptr && i < list->size(); ++i)
        if (list->at(i)->getName() == name) return list->at(i);
  }
  return nullptr;
}

vector3 JumperStart(int i) { return vector3(static_cast<float>(i) * 400.0f, 0.0f, 0.0f); }
vector3 JumperGoal(int i) { return vector3(static_cast<float>(i) * 400.0f, 0.0f, 8000.0f); }
const vector3 kNearEnd(-3000.0f, 0.0f, 0.0f);
const vector3 kFarEnd(-3000.0f, 0.0f, 10000.0f);

class HyperspaceCommandRun : public HyperspaceCommandTest {
 protected:
  void Build() {
    SetResources(0, RU::fromInt(100000).raw);
    for (int i = 0; i < kJumpers; ++i) At("Jumper", 0, JumperStart(i), kJumperNames[i]);
    // On the blocked jumper's way, half way across.
    InhibitorShip(1, vector3(JumperStart(kBlocked).x, 0.0f, 4000.0f));
    At("Gate", 0, kNearEnd, "near");
    At("Gate", 0, kFarEnd, "far");
    // Two users wait beside each end, inside the gate's radius.
    for (int i = 0; i < kUsers; ++i) {
      const vector3 end = i < 2 ? kNearEnd : kFarEnd;
      At("Traveller", 0, end + vector3(-250.0f - 150.0f * static_cast<float>(i % 2), 0.0f, 0.0f), kUserNames[i]);
    }
  }

  static void Orders(int step) {
    if (step == 1) {
      Squadron* nearEnd = Named("near");
      Squadron* farEnd = Named("far");
      nearEnd->orderFormHyperspaceGateCommand(farEnd, 0, Command::CO_Player);
      farEnd->orderFormHyperspaceGateCommand(nearEnd, 0, Command::CO_Player);
    }
    for (int i = 0; i < kJumpers; ++i) {
      Squadron* squadron = Named(JumperName(i));
      if (squadron == nullptr) continue;
      if (step == 10 + 15 * i) {
        if (i == kOffMap)
          squadron->orderOffMapHyperspaceCommand(0, Command::CO_Player, true);
        else
          Jump(squadron, JumperGoal(i));
      }
      // The off-map jumper comes back beside its start.
      if (i == kOffMap && step == 600) {
        if (auto* jump = Active<HyperSpaceCommand>(squadron))
          jump->bringOnMap(JumperStart(i) + vector3(0.0f, 0.0f, 1500.0f), true);
      }
    }
    // The users go one after another, the first two through the near end, the others the far.
    for (int i = 0; i < kUsers; ++i) {
      if (step != 20 + 10 * i) continue;
      Squadron* user = Named(UserName(i));
      const Squadron* gate = Named(i < 2 ? "near" : "far");
      user->orderHyperspaceViaGateCommand(gate->getFirstShip()->getSobID(), 0, Command::CO_Player);
    }
  }

  static void TraceStep(vr2test::DetTrace& trace, int step) {
    trace.Step(static_cast<uint32_t>(step));
    trace.Add(static_cast<uint32_t>(manager()->groups().size()));
    trace.Add(static_cast<uint32_t>(Resources(0)));
    for (const std::string& name : Names()) {
      const Squadron* squadron = Named(name);
      if (squadron == nullptr) continue;
      const Command* command = squadron->getActiveCommand();
      trace.Add(command != nullptr ? static_cast<uint32_t>(command->getCommandType()) : 0xffffffffu);
      trace.Add(static_cast<uint32_t>(squadron->isInHyperspace() ? 1 : 0));
      for (Formation* formation : squadron->getFormations()) trace.Add(formation->getPosition());
      for (Sob* ship : squadron->getShips()) {
        trace.Add(ship->getPosition());
        trace.Add(ship->getCurrentHealth());
      }
    }
  }

  /// Every squadron of the run, in a fixed order.
  static std::vector<std::string> Names() {
    std::vector<std::string> names = {"near", "far"};
    for (int i = 0; i < kJumpers; ++i) names.push_back(JumperName(i));
    for (int i = 0; i < kUsers; ++i) names.push_back(UserName(i));
    return names;
  }
  /// Steps from first to last - 1 (the squadrons' commands, then the manager, 0.1 s each),
  /// tracing each step.
  static void Run(vr2test::DetTrace& trace, int first, int last) {
    for (int step = first; step < last; ++step) {
      Orders(step);
      for (const std::string& name : Names())
        if (Squadron* squadron = Named(name)) squadron->update(0.1f);
      manager()->update(0.1f);
      TraceStep(trace, step);
    }
  }

  void NewWorld() {
    NewGame();
    ASSERT_TRUE(Universe::Startup());
    std::vector<Universe::SlotInfo> slots(3);
    slots[1].team = 1;
    ASSERT_TRUE(universe->allocateAndAddPlayers(slots));
  }
};

// The pinned digest of the whole run.
constexpr const char* kPinned = "c7e3ebfc3c17d52bc1a8d38720520f01";

TEST_F(HyperspaceCommandRun, TenJumpersAndFourGateUsersCrossTheMap) {
  Build();
  StatusLog log;
  const int32_t before = Resources(0);
  vr2test::DetTrace trace("hyperspacecommands", kPinned);
  Run(trace, 0, kSteps);
  // Every jumper but the blocked one came out at its goal (the off-map one where it was brought
  // back) and went back to idling; the blocked one stopped at the inhibitor's sphere.
  for (int i = 0; i < kJumpers; ++i) {
    SCOPED_TRACE(JumperName(i));
    const Squadron* squadron = Named(JumperName(i));
    ASSERT_NE(squadron, nullptr);
    EXPECT_EQ(Active<HyperSpaceCommand>(squadron), nullptr);
    EXPECT_FALSE(squadron->isInHyperspace());
    const vector3 at = squadron->getMainFormation()->getPosition();
    if (i == kBlocked) {
      EXPECT_LT(at.z, 4000.0f);
    } else if (i == kOffMap) {
      EXPECT_LT((at - (JumperStart(i) + vector3(0.0f, 0.0f, 1500.0f))).length(), 300.0f);
    } else {
      EXPECT_LT((at - JumperGoal(i)).length(), 300.0f);
    }
  }
  // Each user came out beside the other end.
  for (int i = 0; i < kUsers; ++i) {
    SCOPED_TRACE(UserName(i));
    const Squadron* user = Named(UserName(i));
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(Active<HyperSpaceViaGateCommand>(user), nullptr);
    EXPECT_LT((user->getMainFormation()->getPosition() - (i < 2 ? kFarEnd : kNearEnd)).length(), 1200.0f);
  }
  // The gate stayed open; the player paid for the jumps and the gate.
  EXPECT_EQ(Active<FormHyperspaceGateCommand>(Named("near"))->getState(), FormHyperspaceGateCommand::Open);
  EXPECT_LT(Resources(0), before);
  int stops = 0;
  for (int32_t kind : log.kinds) stops += kind == 3 ? 1 : 0;
  EXPECT_GE(stops, 1);
}

// Saved and loaded while squadrons are in transit, the run goes on as before.
TEST_F(HyperspaceCommandRun, ASaveAndLoadInTransitChangesNothing) {
  Build();
  vr2test::DetTrace straight("hyperspacecommands_straight");
  Run(straight, 0, kSteps);

  NewWorld();
  Build();
  vr2test::DetTrace resumed("hyperspacecommands_resumed");
  Run(resumed, 0, kSaveAt);
  EXPECT_FALSE(manager()->groups().empty());
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  NewGame();
  SaveGameData data(image, SSWM_Binary, "hyperspacecommands.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  EXPECT_FALSE(manager()->groups().empty());
  Run(resumed, kSaveAt, kSteps);
  EXPECT_EQ(resumed.text(), straight.text());
}

}  // namespace
}  // namespace squadtest
