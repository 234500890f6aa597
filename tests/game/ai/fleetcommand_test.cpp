// The fleet command: sorting squadrons into groups, readiness, attacks on the script's word,
// merging and breaking groups, its script functions and its saved chunk.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "game/ai/cpufleetcommand.h"
#include "game/ai/cpuhelper.h"
#include "game/ai/cputarget.h"
#include "game/defs/vr2identify.h"
#include "lua/luaconfig.h"
#include "tests/game/ai/fleet_fixture.h"

namespace aitest {
namespace {

TEST_F(FleetTest, SortsOwnSquadrons) {
  Squadron* collector = Own("Collector", {0, 0, 0});
  Squadron* refinery = Own("Refinery", {100, 0, 0});
  Own("Wing30", {200, 0, 0});
  (void)collector;
  // Only the refinery is defended; only the fighter gets a group.
  ASSERT_EQ(fleet->GetDefendTargetList().size(), 1u);
  const BaseTarget& target = fleet->GetDefendTargetList()[0];
  EXPECT_EQ(target.targetSquadron(), refinery);
  EXPECT_EQ(target.type(), TT_Refinery);
  EXPECT_EQ(target.priority(), 6);
  EXPECT_FLOAT_EQ(target.radius(), 6000.0f);
  ASSERT_EQ(fleet->groups().size(), 1u);
  EXPECT_EQ(fleet->groups()[0]->type(), CpuSquadGroup::Military);
  // A refinery leaving by hyperspace stops being defended, and is again when it arrives.
  fleet->HyperspaceSquadron(refinery, true);
  EXPECT_TRUE(fleet->GetDefendTargetList().empty());
  fleet->HyperspaceSquadron(refinery, false);
  EXPECT_EQ(fleet->GetDefendTargetList().size(), 1u);
  fleet->RemoveSquadron(refinery);
  EXPECT_TRUE(fleet->GetDefendTargetList().empty());
}

TEST_F(FleetTest, ReadyByCountOrValue) {
  for (int k = 0; k < 4; ++k) Own("Wing30", {static_cast<float>(k * 10), 0, 0});
  Pass();
  ASSERT_EQ(fleet->groups().size(), 1u) << "the four merge into one group";
  // The group's value is measured at the next pass.
  Pass();
  EXPECT_EQ(MilitaryTotal(fleet->groups()[0]->value), 120);
  EXPECT_FALSE(fleet->groups()[0]->ready());
  Own("Wing30", {50, 0, 0});
  Pass();
  Pass();
  ASSERT_EQ(fleet->groups().size(), 1u);
  EXPECT_TRUE(fleet->groups()[0]->ready());
  EXPECT_EQ(fleet->groups()[0]->getState(), CpuSquadGroup::Defend) << "a ready idle group defends";
}

TEST_F(FleetTest, AttackNowSendsTheScriptsShare) {
  fleet->cp_minSquadGroupSize = 1;
  for (int k = 0; k < 4; ++k) Own("Wing30", {static_cast<float>(k * 20000), 0, 0});
  EXPECT_EQ(Number("GetChosenEnemy()"), -1);
  ASSERT_TRUE(lua.RunString("cp_attackPercent = 50 AttackNow()", false));
  EXPECT_TRUE(fleet->attackNowFlag());
  Pass();
  EXPECT_EQ(CountState(CpuSquadGroup::Attack), 2);
  EXPECT_EQ(CountState(CpuSquadGroup::Defend), 2);
  EXPECT_FALSE(fleet->attackNowFlag());
}

TEST_F(FleetTest, MergingTable) {
  struct Case {
    const char* what;
    unsigned long maxSize;
    unsigned long maxValue;
    float apart;
    size_t groups;
  };
  const Case cases[] = {
      {"5000 apart merge", 13, 300, 5000.0f, 1},
      {"6000 apart stay", 13, 300, 6000.0f, 2},
      {"more squadrons than the largest group", 1, 300, 5000.0f, 2},
      {"more value than the largest group", 13, 59, 5000.0f, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fleet.reset();
    fleet = std::make_unique<CpuFleetCommand>(common);
    common.m_fleetCommand = fleet.get();
    fleet->cp_maxGroupSize = c.maxSize;
    fleet->cp_maxGroupValue = c.maxValue;
    Squadron* a = Own("Wing30", {0, 0, 0});
    Squadron* b = Own("Wing30", {c.apart, 0, 0});
    Pass();
    EXPECT_EQ(fleet->groups().size(), c.groups);
    a->anesthetize();
    b->anesthetize();
  }
}

TEST_F(FleetTest, FarSquadronLeavesItsGroup) {
  Squadron* a = Own("Wing30", {0, 0, 0});
  Squadron* b = Own("Wing30", {100, 0, 0});
  Pass();
  ASSERT_EQ(fleet->groups().size(), 1u);
  for (Sob* ship : b->getShips()) {
    ship->setPosition({10001, 0, 0});
    ship->changedPosition();
  }
  Pass();
  // The merged group is led by b's squadron (a joined it); a, now more than 10000 from the lead
  // ship, is sorted into a group of its own.
  ASSERT_EQ(fleet->groups().size(), 2u);
  EXPECT_EQ(fleet->groups()[0]->getLeadSquadron(), b);
  EXPECT_EQ(fleet->groups()[1]->getLeadSquadron(), a);
}

TEST_F(FleetTest, GatesNeedTwo) {
  EXPECT_EQ(fleet->FindHyperspaceGateForPath({0, 0, 0}, {100000, 0, 0}, 100.0f), nullptr);
  vector3 out;
  EXPECT_FALSE(fleet->GetBestDefendPosition({0, 0, 0}, out, 8000.0f));
  EXPECT_FALSE(fleet->GetSafeRetreatPos({0, 0, 0}, out));
  // A zero-length path adds no threat.
  CounterValue threat;
  fleet->CalcThreatToTarget({5, 5, 5}, {5, 5, 5}, threat);
  EXPECT_EQ(threat, CounterValue{});
}

TEST_F(FleetTest, ThreatAlongThePath) {
  Wing("Picket", 1, {10000, 3000, 0});
  Wing("Picket", 1, {10000, 30000, 0});
  blobs->Update();
  CounterValue threat;
  fleet->CalcThreatToTarget({0, 0, 0}, {8000, 0, 0}, threat);
  EXPECT_EQ(threat.frigateValue, 3) << "only the blob within 5500 of the path, which runs 4000 past its end";
}

TEST_F(FleetTest, SaveRoundTrip) {
  fleet->cp_attackPercent = 40.0f;
  fleet->cp_overrideChooseEnemy = 1;
  Squadron* refinery = Own("Refinery", {0, 0, 0});
  Squadron* fighter = Own("Wing30", {0, 0, 0});
  Squadron* gone = Own("Refinery", {0, 0, 0});
  fleet->AddDefendTarget(vector3{1, 2, 3}, 3, TT_Script);
  Squadron* enemyRefinery = Wing("Refinery", 1, {9000, 0, 0});
  fleet->AddEnemySquadron(enemyRefinery);
  ASSERT_EQ(fleet->GetAttackTargetList().size(), 1u);
  EXPECT_EQ(fleet->GetAttackTargetList()[0].priority(), 15);
  fleet->groups()[0]->SendOrderRequest(CpuSquadGroup::Defend);
  ASSERT_TRUE(lua.RunString("AttackNow()", false));

  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Normal);
  ASSERT_TRUE(fleet->save(&out, ST_Normal));
  delete gone;

  CpuFleetCommand back(common);
  SaveGameData in(out.stream()->bytes(), SSWM_Binary, "fleet.sav");
  ASSERT_TRUE(back.restore(&in)) << in.failure() << in.failurePlace();
  EXPECT_FLOAT_EQ(back.cp_attackPercent, 40.0f);
  EXPECT_EQ(back.cp_overrideChooseEnemy, 1);
  EXPECT_TRUE(back.attackNowFlag());
  ASSERT_EQ(back.groups().size(), 1u);
  EXPECT_EQ(back.groups()[0]->getLeadSquadron(), fighter);
  EXPECT_EQ(back.groups()[0]->getState(), CpuSquadGroup::Defend);
  ASSERT_EQ(back.GetDefendTargetList().size(), 3u);
  EXPECT_EQ(back.GetDefendTargetList()[0].targetSquadron(), refinery);
  EXPECT_EQ(back.GetAttackTargetList().size(), 1u);
  EXPECT_EQ(back.GetChosenEnemy(), -1);
  // The refinery that is gone disappears at the next clean-up; the point stays.
  back.CleanUp();
  EXPECT_EQ(back.GetDefendTargetList().size(), 2u);
}

// The enemy the goal target belongs to is kept; an index the match has no player for is not.
TEST_F(FleetTest, ChosenEnemyRestoresOnlyWithinThePlayers) {
  Own("Wing30", {0, 0, 0});
  fleet->AddEnemySquadron(Wing("Refinery", 2, {9000, 0, 0}));
  Wing("Wing30", 2, {9000, 0, 100});  // its guard, the target's threat
  Pass();
  ASSERT_EQ(fleet->groups().size(), 1u);
  ASSERT_EQ(fleet->GetAttackTargetList().size(), 1u);
  EXPECT_EQ(MilitaryTotal(fleet->GetAttackTargetList()[0].threat()), 30);
  ASSERT_NE(fleet->GetCurrentAttackTarget(*fleet->groups()[0]), nullptr);
  ASSERT_EQ(fleet->GetChosenEnemy(), 2);
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Normal);
  ASSERT_TRUE(fleet->save(&out, ST_Normal));
  std::vector<uint8_t> bytes = out.stream()->bytes();
  {
    CpuFleetCommand back(common);
    SaveGameData in(bytes, SSWM_Binary, "fleet.sav");
    ASSERT_TRUE(back.restore(&in)) << in.failure();
    EXPECT_EQ(back.GetChosenEnemy(), 2);
  }
  // The index follows the goal's id, the previous goal's (none) and the marine defend target's
  // (none), and precedes the group count (1).
  const uint32_t goal = fleet->GetAttackTargetList()[0].id();
  std::vector<uint8_t> saved;
  for (uint32_t v : {goal, 0u, 0u, 2u, 1u})
    for (int k = 0; k < 4; ++k) saved.push_back(static_cast<uint8_t>(v >> (8 * k)));
  auto at = std::search(bytes.begin(), bytes.end(), saved.begin(), saved.end());
  if (at == bytes.end()) {
    for (auto word = saved.begin(); word != saved.end(); word += 4) std::reverse(word, word + 4);
    at = std::search(bytes.begin(), bytes.end(), saved.begin(), saved.end());
  }
  ASSERT_NE(at, bytes.end());
  ASSERT_EQ(std::search(at + 1, bytes.end(), saved.begin(), saved.end()), bytes.end()) << "the index is ambiguous";
  for (int k = 12; k < 16; ++k) at[k] = at[k] == 2 ? 3 : at[k];  // player 3 of a match of three
  CpuFleetCommand back(common);
  SaveGameData in(bytes, SSWM_Binary, "fleet.sav");
  ASSERT_TRUE(back.restore(&in)) << in.failure();
  EXPECT_EQ(back.GetChosenEnemy(), -1);
  EXPECT_EQ(back.groups().size(), 1u);
}

}  // namespace
}  // namespace aitest
