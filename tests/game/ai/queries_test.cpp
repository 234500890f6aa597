// The script's player queries and the library "luacpu" that steers computer players from
// outside.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "game/ai/cpumanagers.h"
#include "game/ai/cpuplayerquery.h"
#include "game/ai/cputarget.h"
#include "game/ai/luacpulib.h"
#include "game/world/sob/volume.h"
#include "lua/lualibrary.h"
#include "support/report_capture.h"
#include "tests/game/ai/ai_fixture.h"
#include "tests/game/ai/fleet_fixture.h"

namespace aitest {
namespace {

// Script expressions are run here against a small world, and their answers are checked for two
// things: the queries about players and the library that steers computer players. The query tests
// place wings for some players, run a pass and compare each expression's number with one worked
// out from those wings. The library tests keep two script states apart: the fixture's own, which
// makes the calls, and the computer player's, which the calls reach into. Static pointers tell the
// library's lookups which computer player and which named group exist, so they are set before a
// script runs and cleared on teardown.
class QueryTest : public FleetTest {
 protected:
  void SetUp() override {
    FleetTest::SetUp();
    // The query is built on common, so it comes after the base set-up and is released before the
    // base teardown.
    query = std::make_unique<CpuPlayerQuery>(common);
  }
  void TearDown() override {
    query.reset();
    FleetTest::TearDown();
  }
  std::unique_ptr<CpuPlayerQuery> query;
};

// Player 0 is its own ally, so player_ally finds its own wing of 30. Players 1 and 2 are both
// enemies: the larger of 30 and 0 is 30, the smaller 0, the sum 30. Players 1 and 2 share one
// enemy, yet their threat differs (0 and 30), as only player 1 has a wing of its own.
TEST_F(QueryTest, SelectorsAndFolds) {
  // Player 0 alone; 1 and 2 allied with each other. Player 1 has a fighter worth 30.
  Own("Wing30", {0, 0, 0});
  Wing("Wing30", 1, {0, 0, 9000});
  Pass();
  struct Row {
    const char* expression;
    double expected;
  };
  // The rows for indexes 5 to 7 show what each fold gives over nobody: INT_MIN for the largest,
  // INT_MAX for the smallest and 0 for the sum. A script that compares the answer must expect
  // these values.
  const Row rows[] = {
      {"PlayersTotal()", 3},
      {"Player_Self()", 0},
      {"PlayersAlive(player_all)", 3},
      {"PlayersMilitary_Total(player_enemy, player_max)", 30},
      {"PlayersMilitary_Total(player_enemy, player_min)", 0},
      {"PlayersMilitary_Total(player_enemy, player_total)", 30},
      {"PlayersMilitary_Fighter(player_ally, player_total)", 30},
      {"PlayersMilitary_Threat(1, player_max)", 0},
      {"PlayersMilitary_Threat(2, player_max)", 30},
      {"PlayersPopulation(1, player_min)", 1},
      {"PlayersPopulation(1, player_max)", 1},
      {"PlayersPopulation(32, player_total)", 2},
      {"PlayersPopulation(player_all, player_total)", 2},
      {"PlayersMilitaryPopulation(player_all, player_total)", 2},
      {"PlayersUnitTypeCount(-1, player_total, 6)", 0},
      // An index without a player selects nobody.
      {"PlayersMilitary_Total(6, player_max)", INT_MIN},
      {"PlayersMilitary_Total(7, player_total)", 0},
      {"PlayersMilitary_Total(5, player_min)", INT_MAX},
      {"Player_IsEnemy(0)", 0},
      {"Player_IsEnemy(1)", 1},
      {"Player_IsEnemy(3)", 0},
      {"Player_IsEnemy(-1)", 0},
  };
  // A double holds INT_MIN and INT_MAX exactly, so comparing for equality is sound for the empty
  // folds too.
  for (const Row& row : rows) EXPECT_EQ(Number(row.expression), row.expected) << row.expression;
}

TEST_F(QueryTest, NoEnemyFoldsToTheEmptyAnswers) {
  // 0x7 sets the bits of players 0, 1 and 2, so player 0 has no enemy left. Player 1's wing then
  // counts under player_ally, which the last check confirms with 30.
  PlayerAt(0)->setAllies(0x7);
  Wing("Wing30", 1, {0, 0, 9000});
  Pass();
  EXPECT_EQ(Number("PlayersMilitary_Total(player_enemy, player_max)"), INT_MIN);
  EXPECT_EQ(Number("PlayersMilitary_Total(player_enemy, player_total)"), 0);
  EXPECT_EQ(Number("PlayersMilitary_Total(player_enemy, player_min)"), INT_MAX);
  EXPECT_EQ(Number("PlayersMilitary_Total(player_ally, player_max)"), 30);
}

// A fourth player, so that a single index and the bits of the selector numbers differ: index 3
// read as bits would be players 0 and 1.
class FourPlayerQueryTest : public QueryTest {
 protected:
  size_t worldPlayers() const override { return 4; }
};

// A fold over one player gives the same number whichever fold is asked for: three wings, worth 3 *
// 30 = 90. Read as bits, 3 would select two players with one wing each, and the population would
// come out as 1, 1 and 2.
TEST_F(FourPlayerQueryTest, ASingleIndexSelectsThatPlayer) {
  PlayerAt(3)->setAllies(1u << 3);
  Own("Wing30", {0, 0, 0});
  Wing("Wing30", 1, {0, 0, 9000});
  Wing("Wing30", 3, {0, 0, 9000});
  Wing("Wing30", 3, {0, 0, 9500});
  Wing("Wing30", 3, {0, 0, 9900});
  Pass();
  for (const char* kind : {"player_min", "player_max", "player_total"}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(Number((std::string("PlayersPopulation(3, ") + kind + ")").c_str()), 3);
    EXPECT_EQ(Number((std::string("PlayersMilitary_Total(3, ") + kind + ")").c_str()), 90);
  }
  // Players 1, 2 and 3 are the enemies, with 1 + 0 + 3 squadrons.
  EXPECT_EQ(Number("PlayersPopulation(player_enemy, player_total)"), 4);
  EXPECT_EQ(Number("Player_IsEnemy(3)"), 1);
  // Index 4 is the first one past the four players and is nobody's enemy.
  EXPECT_EQ(Number("Player_IsEnemy(4)"), 0);
}

// Player 1 is the one computer player the library can find; any other index gets a null lookup,
// which is how the tests reach the answers for a human slot.
class LuaCpuTest : public AiTest {
 protected:
  void SetUp() override {
    AiTest::SetUp();
    s_cpu = &Cpu(1);
    // The lambda captures nothing, so it reaches the computer player through the static s_cpu,
    // which has to be set first.
    LuaCPULib::setLookupForTests([](unsigned long player) -> CpuPlayer* {
      return player == 1 ? s_cpu : nullptr;
    });
    global.RegisterDefaultTypes();
    global.RegisterDefaultLibs(LuaConfig::kLibBase);
    ASSERT_TRUE(LuaLibMan::RegisterLibrary(global, LuaCPULib::kName));
  }
  void TearDown() override {
    // The library leaves the script state and the lookups are cleared before the base teardown, so
    // neither static pointer is carried into the next test.
    LuaLibMan::DeRegisterLibrary(global, LuaCPULib::kName);
    LuaCPULib::setSobGroupLookupForTests(nullptr);
    s_group = nullptr;
    LuaCPULib::setLookupForTests(nullptr);
    s_cpu = nullptr;
    AiTest::TearDown();
  }
  // Evaluates an expression by assigning it to the script global "probe" and reading that back as
  // a number; -999 comes back if nothing is written to n. The check is an EXPECT because gtest's
  // ASSERT macros need a function that returns void.
  double Value(const std::string& expression) {
    EXPECT_TRUE(global.RunString(("probe = " + expression).c_str(), false)) << expression;
    double n = -999;
    global.GetDouble("probe", n);
    return n;
  }

  /// Names the group "wing" for the group functions.
  static void NameGroup(const SquadronList* group) {
    // Only the pointer is kept: the list must outlive the script calls that name it, and a second
    // call replaces the first group. Any name but "wing" finds no group.
    s_group = group;
    LuaCPULib::setSobGroupLookupForTests([](const char* name) -> const SquadronList* {
      return std::string(name) == "wing" ? s_group : nullptr;
    });
  }

  static inline VR2CpuPlayer* s_cpu = nullptr;
  static inline const SquadronList* s_group = nullptr;
  LuaConfig global{""};
};

TEST_F(LuaCpuTest, FindsOnlyComputerPlayers) {
  EXPECT_EQ(Value("TT_Refinery + kNumModes"), 10);
  EXPECT_EQ(Value("CPU_Exist(0)"), 0) << "a human slot";
  EXPECT_EQ(Value("CPU_Exist(1)"), 1);
  EXPECT_EQ(Value("CPU_GetDebugFlag(0)"), 0);
  EXPECT_EQ(Value("CPU_IsDebugFlagSet(0, 1)"), 0);
  // Flag value 6 is 4 + 2, so the test for 4 below finds it set. Mode 3 is set before the refused
  // 8, so an unchanged mode can be told from one that was never set.
  ASSERT_TRUE(global.RunString("CPU_SetDebugFlag(1, 6) CPU_SetDebugMode(1, 3) CPU_SetDebugMode(1, 8)", false));
  EXPECT_EQ(Value("CPU_IsDebugFlagSet(1, 4)"), 1);
  EXPECT_EQ(s_cpu->getDebugMode(), 3) << "mode 8 changes nothing";
  ASSERT_TRUE(global.RunString("CPU_Enable(1, 0)", false));
  EXPECT_FALSE(s_cpu->IsEnabled());
  ASSERT_TRUE(global.RunString("CPU_EnableAll(1)", false));
  EXPECT_TRUE(s_cpu->IsEnabled());
}

TEST_F(LuaCpuTest, ReadsAndRunsInTheComputerPlayersState) {
  ASSERT_TRUE(global.RunString("CPU_DoString(1, \"n = 5 s = 'first' t = 'second'\")", false));
  EXPECT_EQ(Value("CPU_GetVar(1, 'n')"), 5);
  EXPECT_EQ(Value("CPU_GetVar(1, 's')"), 0) << "a string is no number";
  EXPECT_EQ(Value("CPU_GetVar(0, 'n')"), 0) << "no computer player";
  ASSERT_TRUE(global.RunString("a = CPU_GetVarString(1, 's') b = CPU_GetVarString(1, 't') "
                               "c = CPU_GetVarString(1, 'n')",
                               false));
  std::string a, b;
  EXPECT_TRUE(global.GetString("a", a));
  EXPECT_TRUE(global.GetString("b", b));
  EXPECT_EQ(a, "first") << "a later call leaves an earlier answer alone";
  EXPECT_EQ(b, "second");
  EXPECT_EQ(global.GetType("c"), LuaConfig::LT_NIL) << "a number is no string";
  // A script error in the computer player's state is reported there; the caller goes on.
  vr2test::ReportCapture reports;
  // The error is raised inside the computer player's state while the fixture's state is in the
  // middle of its own script; the assignment after the call shows that script was not cut short.
  EXPECT_TRUE(global.RunString("CPU_DoString(1, 'error(\"broken\")') after = 1", false));
  EXPECT_EQ(Value("after"), 1);
  // So is a file that does not load, missing or broken; one that loads runs there.
  m_dir.write("AI/broken.lua", "this is not a script\n");
  m_dir.write("AI/good.lua", "fromFile = 7\n");
  // The two failing files come before the good one, so fromFile and later get their values only if
  // neither failure stops what follows.
  EXPECT_TRUE(global.RunString("CPU_DoFile(1, 'Data:AI/missing.lua') CPU_DoFile(1, 'Data:AI/broken.lua') "
                               "CPU_DoFile(1, 'Data:AI/good.lua') later = 2",
                               false));
  EXPECT_EQ(Value("later"), 2);
  EXPECT_EQ(Value("CPU_GetVar(1, 'fromFile')"), 7);
}

TEST_F(LuaCpuTest, UnknownGroupsAndVolumesChangeNothing) {
  vr2test::ReportCapture reports;
  // Cleared first, so that the empty list at the end speaks for these calls alone.
  s_fleetCalls.clear();
  ASSERT_TRUE(global.RunString("CPU_AddSobGroup(1, 'wing')", false));
  EXPECT_TRUE(reports.contains("CPU_AddSobGroup: could not find sobgroup (wing)"));
  ASSERT_TRUE(global.RunString("CPU_RemoveSobGroup(1, 'wing')", false));
  EXPECT_TRUE(reports.contains("CPU_RemoveSobGroup: could not find sobgroup (wing)"));
  EXPECT_EQ(Value("CPU_AddDefendSobGroup(1, 'wing', 5)"), 0);
  EXPECT_TRUE(reports.contains("CPU_AddDefendSobGroup: could not find sobgroup (wing)"));
  // 0 stands for no target here: the targets made in the other tests have ids from 1 up.
  EXPECT_EQ(Value("CPU_AddDefendTarget(1, 'nowhere', 5)"), 0);
  EXPECT_EQ(Value("CPU_AddDefendTarget(0, 'nowhere', 5)"), 0);
  ASSERT_TRUE(global.RunString("CPU_RemoveResourceBlob(1, 'nowhere') CPU_RemoveDefendTarget(1, 7)", false));
  EXPECT_TRUE(s_fleetCalls.empty()) << "no squadron was handed over or taken away";
  EXPECT_TRUE(s_cpu->getFleetCommand()->GetDefendTargetList().empty());
}

// The foreign squadron sits in the middle, so a loop that stopped at it would hand over one
// squadron instead of two.
TEST_F(LuaCpuTest, NamedGroupsHandOverOnlyThePlayersSquadrons) {
  // A group of player 0's squadron between two of player 1's.
  SquadronList wing(SquadronList::SL_NoObserve);
  Squadron* first = NewSquadron("Fighter", 1);
  wing.push_back(first);
  wing.push_back(NewSquadron("Fighter", 0));
  wing.push_back(NewSquadron("Fighter", 1));
  NameGroup(&wing);
  struct Row {
    const char* call;
    std::vector<std::string> fleetCalls;
  };
  // Two calls are expected for a group of three, one for each squadron of player 1. Player 0 has
  // no computer player, so its row expects none, although one squadron in the group is its own.
  const Row rows[] = {{"CPU_AddSobGroup(1, 'wing')", {"AddSquadron 1", "AddSquadron 1"}},
                      {"CPU_RemoveSobGroup(1, 'wing')", {"RemoveSquadron 1", "RemoveSquadron 1"}},
                      {"CPU_AddSobGroup(0, 'wing')", {}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.call);
    s_fleetCalls.clear();
    ASSERT_TRUE(global.RunString(row.call, false));
    EXPECT_EQ(s_fleetCalls, row.fleetCalls);
  }
  EXPECT_EQ(wing.size(), 3u) << "the group itself stays as it was";
  // The group's first squadron is defended; asking again changes its priority, not its id.
  const TargetList& targets = s_cpu->getFleetCommand()->GetDefendTargetList();
  // targets is a reference to the fleet's own list, so it shows each later script call without
  // being fetched again.
  const double id = Value("CPU_AddDefendSobGroup(1, 'wing', 5)");
  ASSERT_GE(id, 1);
  EXPECT_EQ(Value("CPU_AddDefendSobGroup(1, 'wing', 8)"), id);
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].targetSquadron(), first);
  EXPECT_EQ(targets[0].priority(), 8);
  EXPECT_EQ(targets[0].type(), 3);
  EXPECT_FLOAT_EQ(targets[0].radius(), 6000.0f);
  EXPECT_EQ(Value("CPU_AddDefendSobGroup(0, 'wing', 5)"), 0) << "no computer player";
  // A group without squadrons gives no target.
  const SquadronList empty(SquadronList::SL_NoObserve);
  // The empty group takes over the name "wing"; the target made from the earlier group stays in
  // the list.
  NameGroup(&empty);
  EXPECT_EQ(Value("CPU_AddDefendSobGroup(1, 'wing', 5)"), 0);
  EXPECT_EQ(targets.size(), 1u);
}

TEST_F(LuaCpuTest, DefendTargetsAtVolumes) {
  universe->addAwakeSob(new PointNamespace::Point("Home", vector3(100.0f, 0.0f, 200.0f), false));
  // The volume is called "Home" and asked for as 'HOME': case does not matter in the lookup.
  const double id = Value("CPU_AddDefendTarget(1, 'HOME', 7)");
  ASSERT_GE(id, 1);
  const TargetList& targets = s_cpu->getFleetCommand()->GetDefendTargetList();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].id(), static_cast<uint32_t>(id));
  EXPECT_TRUE(targets[0].isPosition());
  EXPECT_EQ(targets[0].getPosition(), vector3(100.0f, 0.0f, 200.0f));
  EXPECT_EQ(targets[0].priority(), 7);
  EXPECT_EQ(targets[0].type(), 3);
  // A target at a volume starts with a radius of 4000, where one on a squadron starts with 6000.
  EXPECT_FLOAT_EQ(targets[0].radius(), 4000.0f);
  // The id is cast to int because std::to_string would write a double as "1.000000". The radius
  // call names the target by its id; the priority call passes 3, the value type() gave above, and
  // then the new priority 2.
  ASSERT_TRUE(global.RunString(("CPU_SetDefendTargetRadius(1, " + std::to_string(static_cast<int>(id)) +
                                ", 900) CPU_SetDefendTargetPriority(1, 3, 2)")
                                   .c_str(),
                               false));
  EXPECT_FLOAT_EQ(targets[0].radius(), 900.0f);
  EXPECT_EQ(targets[0].priority(), 2);
  ASSERT_TRUE(global.RunString(("CPU_RemoveDefendTarget(1, " + std::to_string(static_cast<int>(id)) + ")").c_str(), false));
  EXPECT_TRUE(targets.empty());
}

TEST_F(LuaCpuTest, ResourceBlobsGoInsideAVolumeBySize) {
  // The radius follows the volume's shape: a sphere's own, a box's three sizes as one length,
  // 1000 for any other.
  struct Recorder : CpuResourceManager {
    using CpuResourceManager::CpuResourceManager;
    // Records the sphere instead of removing anything, so the test sees just what the library
    // worked out from the volume.
    void removeBlobsInSphere(const vector3& centre, float radius) override {
      centres.push_back(centre);
      radii.push_back(radius);
    }
    std::vector<vector3> centres;
    std::vector<float> radii;
  };
  Recorder recorder(s_cpu->getCommon());
  // The recorder is a local of this test, so the player's own manager is kept here and put back at
  // the end.
  CpuResourceManager* const own = s_cpu->getCommon().m_resourceManager;
  s_cpu->getCommon().m_resourceManager = &recorder;
  universe->addAwakeSob(new Sphere("Field", vector3(10.0f, 20.0f, 30.0f), 2500.0f, false));
  universe->addAwakeSob(new AxisAlignBox("Belt", 0.0f, 300.0f, 0.0f, 400.0f, 100.0f, 100.0f, false));
  universe->addAwakeSob(new PointNamespace::Point("Rock", vector3(-5.0f, 0.0f, 5.0f), false));
  struct Row {
    const char* volume;
    vector3 centre;
    float radius;
  };
  // The box measures 300 by 400 with no extent on its third axis, so its length is the root of
  // 90000 + 160000, which is 500. The point has no size and gets 1000. Two of the names differ in
  // case from the volumes they find.
  const Row rows[] = {{"field", {10.0f, 20.0f, 30.0f}, 2500.0f},
                      {"BELT", {0.0f, 0.0f, 100.0f}, 500.0f},
                      {"Rock", {-5.0f, 0.0f, 5.0f}, 1000.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.volume);
    // Emptied for each row, so that exactly one recorded sphere belongs to the call below.
    recorder.radii.clear();
    recorder.centres.clear();
    ASSERT_TRUE(global.RunString((std::string("CPU_RemoveResourceBlob(1, '") + row.volume + "')").c_str(), false));
    ASSERT_EQ(recorder.radii.size(), 1u);
    EXPECT_FLOAT_EQ(recorder.radii[0], row.radius);
    EXPECT_EQ(recorder.centres[0], row.centre);
  }
  // An unknown volume or a player without a computer player removes nothing.
  recorder.radii.clear();
  ASSERT_TRUE(global.RunString("CPU_RemoveResourceBlob(1, 'nowhere') CPU_RemoveResourceBlob(0, 'field')", false));
  EXPECT_TRUE(recorder.radii.empty());
  s_cpu->getCommon().m_resourceManager = own;
}

}  // namespace
}  // namespace aitest
