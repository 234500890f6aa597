/*
 * Exercises a scheduler that calls global Lua functions by name each time RunRules is given a time
 * step. Init makes the Rule_ functions available to scripts, which use them to add, time and
 * remove rules; Shutdown drops the rules and takes the functions away again. The tests run short
 * scripts and read their effect back from Lua globals. Further tests cover saving and restoring
 * rules, damaged save data and the same system reached through the named application calls.
 */
#include "app/luarulesystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "lua/luaconfig.h"
#include "lua/luasteps.h"
#include "support/report_capture.h"

namespace {

// A state whose rule functions count their calls in the global "hits" and note each call's
// name in "seen".
class RuleSystemTest : public ::testing::Test {
 protected:
  // Init comes first because the scripts in the tests call the Rule_ functions it registers.
  void SetUp() override {
    m_rules.Init(&m_lua);
    ASSERT_TRUE(run("hits = 0 seen = '' function tick() hits = hits + 1 seen = seen .. 't' end "
                    "function tock() hits = hits + 1 seen = seen .. 'o' end"));
  }
  void TearDown() override { m_rules.Shutdown(); }
  bool run(const std::string& text) { return m_lua.RunString(text.c_str(), false); }
  int hits() {
    // A count is never negative, so -1 shows that the global could not be read.
    int n = -1;
    m_lua.GetInt("hits", n);
    return n;
  }
  std::string seen() {
    std::string s;
    m_lua.GetString("seen", s);
    return s;
  }
  bool exists(const char* name) {
    // Rule_Exists can only be asked from a script, so its answer goes through a global that is
    // then read as a number.
    run(std::string("exists = Rule_Exists('") + name + "')");
    int n = -1;
    m_lua.GetInt("exists", n);
    return n == 1;
  }

  // Declared before m_rules, and so destroyed after it, because the rule system is given a pointer
  // to this state.
  LuaConfig m_lua{""};
  LuaRuleSystem m_rules;
};

// Each run advances 0.1 s, so 0.5 is due on runs 5 and 10. Adding 0.1f repeatedly is not exact,
// yet 3.0 must fall on run 30 and not one later. An interval shorter than the step, such as 0.05,
// is due on every run.
TEST_F(RuleSystemTest, IntervalsRunOnTheirSteps) {
  struct Case {
    float interval;
    int runs;
    std::vector<int> due;  // the runs (from 1) that call the rule
  };
  const Case cases[] = {
      {0.2f, 6, {2, 4, 6}},
      {0.3f, 6, {3, 6}},
      {0.5f, 10, {5, 10}},
      {3.0f, 90, {30, 60, 90}},
      {0.1f, 3, {1, 2, 3}},
      {0.05f, 3, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    // Drops the rule of the previous case, which would otherwise go on calling tick.
    m_rules.Shutdown();
    m_rules.Init(&m_lua);
    ASSERT_TRUE(run("hits = 0 Rule_AddInterval('tick', " + std::to_string(c.interval) + ")"));
    std::vector<int> due;
    for (int k = 1; k <= c.runs; ++k) {
      // A run is noted when the counter moves, whatever the number of calls within it.
      const int before = hits();
      m_rules.RunRules(0.1f);
      if (hits() != before) due.push_back(k);
    }
    EXPECT_EQ(due, c.due) << "interval " << c.interval;
  }
}

// With no time passed, a plain rule is not called, but the two with intervals of 0 and -1 are. The
// run of 0.1 then adds "too" in the order the rules were added, while the rule with interval 1 is
// still waiting.
TEST_F(RuleSystemTest, ARunOfNoTimeCallsOnlyIntervalRulesOfNoInterval) {
  ASSERT_TRUE(run("Rule_Add('tick') Rule_AddInterval('tock', 0) Rule_AddInterval('tock', -1) Rule_AddInterval('tick', 1)"));
  m_rules.RunRules(0.0f);
  EXPECT_EQ(seen(), "oo");
  m_rules.RunRules(0.1f);
  EXPECT_EQ(seen(), "ootoo");
}

// Rule_Remove only marks a rule; the next run takes it out of the list without calling it. The
// second tick has no mark, so it is the one rule left.
TEST_F(RuleSystemTest, RemovedRulesStayUntilTheNextRun) {
  ASSERT_TRUE(run("Rule_Add('tick') Rule_Add('tick') Rule_Add('tock')"));
  m_rules.RunRules(0.1f);
  EXPECT_EQ(seen(), "tto") << "a name added twice runs twice";
  ASSERT_TRUE(run("Rule_Remove('tick') Rule_Remove('tock')"));
  EXPECT_TRUE(exists("tock")) << "seen until the next run";
  m_rules.RunRules(0.1f);
  EXPECT_EQ(seen(), "ttot") << "one remove takes only the first of a name";
  EXPECT_TRUE(exists("tick"));
  EXPECT_FALSE(exists("tock"));
  EXPECT_EQ(m_rules.RuleCount(), 1u);
}

// The adder runs first, marks itself and tick, and appends tock. The walk then drops tick and goes
// on to tock, which leaves adder and tock in the list. RunRules therefore has to cope with the
// list growing and changing while a rule is being called.
TEST_F(RuleSystemTest, ARuleAddedOrRemovedByARule) {
  ASSERT_TRUE(run("function adder() seen = seen .. 'a' Rule_Remove('adder') Rule_Add('tock') Rule_Remove('tick') end "
                  "Rule_Add('adder') Rule_Add('tick')"));
  m_rules.RunRules(0.1f);
  EXPECT_EQ(seen(), "ao") << "the added rule runs in the same run, the removed one is not called";
  EXPECT_TRUE(exists("adder")) << "a rule that removed itself goes at the next run";
  EXPECT_FALSE(exists("tick")) << "removed before the walk reached it";
  EXPECT_EQ(m_rules.RuleCount(), 2u);
  m_rules.RunRules(0.1f);
  EXPECT_EQ(seen(), "aoo");
  EXPECT_FALSE(exists("adder"));
}

TEST_F(RuleSystemTest, BadNamesAndFunctions) {
  // No Lua function has this name either, so the rule is accepted but adds nothing to "seen"
  // below.
  const std::string longest(LuaRuleSystem::kMaxNameLength, 'n');
  m_rules.Rule_Add(longest.c_str());
  m_rules.Rule_Add((longest + "n").c_str());
  m_rules.Rule_Add("");
  m_rules.Rule_Add(nullptr);
  m_rules.Rule_Remove(nullptr);
  EXPECT_EQ(m_rules.RuleCount(), 1u) << "256 characters are accepted, 257 ignored";
  // A global that is no function is skipped; a failing function fails only its own call.
  ASSERT_TRUE(run("notafunction = 3 function broken() error('no') end Rule_Add('notafunction') Rule_Add('broken') "
                  "Rule_Add('tick')"));
  vr2test::ReportCapture reports;
  m_rules.RunRules(0.1f);
  EXPECT_EQ(seen(), "t");
  EXPECT_FALSE(run("Rule_Add(1, 2)")) << "the binding refuses a wrong argument count";
}

// The rules run every step: a rule that never ends is stopped at the per-call budget, the
// rules after it still run, and files the state loads later keep the state's own budget.
TEST_F(RuleSystemTest, ARuleThatNeverEndsIsStoppedAtThePerCallBudget) {
  // spin is added first, so the "t" from tick proves that the run went on after the stop.
  ASSERT_TRUE(run("function spin() while 1 do end end Rule_Add('spin') Rule_Add('tick')"));
  vr2test::ReportCapture reports;
  m_rules.RunRules(0.1f);
  EXPECT_EQ(seen(), "t");
  EXPECT_TRUE(reports.contains("script stopped after " + std::to_string(LuaSteps::kFrameCall) + " steps"))
      << ::testing::PrintToString(reports.lines());
  // The smaller budget applies only while a rule is called and has to be put back even when the
  // call was cut short.
  EXPECT_EQ(LuaGetStepBudget(m_lua.GetState()), LuaSteps::kLoad);
}

TEST_F(RuleSystemTest, ShutdownReleasesTheFunctions) {
  ASSERT_TRUE(run("Rule_Add('tick')"));
  m_rules.Shutdown();
  EXPECT_EQ(m_rules.RuleCount(), 0u);
  EXPECT_EQ(m_lua.GetType("Rule_Add"), LuaConfig::LT_NIL);
  // Init must work again after Shutdown; it also gives TearDown a running system to close.
  m_rules.Init(&m_lua);
}

// Runs once per stream format, since both must carry the elapsed time and the removal mark.
TEST_F(RuleSystemTest, SaveKeepsTimesAndRemovedRules) {
  for (SaveStreamWriteMode mode : {SSWM_Text, SSWM_Binary}) {
    m_rules.Shutdown();
    m_rules.Init(&m_lua);
    ASSERT_TRUE(run("seen = '' Rule_AddInterval('tick', 0.5) Rule_Add('tock') Rule_Remove('tock')"));
    m_rules.RunRules(0.2f);
    // The first tock was dropped by the run above. This one is marked but not yet dropped, so it
    // is still in the list when it is saved.
    ASSERT_TRUE(run("Rule_Add('tock') Rule_Remove('tock')"));
    SaveGameData out(nullptr, SM_Write, SST_Memory, mode);
    out.beginSaving(ST_Deterministic);
    ASSERT_TRUE(m_rules.save(&out, ST_Deterministic));

    LuaRuleSystem back;
    back.Init(&m_lua);
    back.Rule_Add("tock");  // a rule the loading script made first stays in front
    SaveGameData in(out.stream()->bytes(), mode, "rules.sav");
    ASSERT_TRUE(back.restore(&in)) << in.failure();
    // The three are the tock added here, the restored tick and the restored tock that is marked as
    // removed.
    EXPECT_EQ(back.RuleCount(), 3u);
    // Both systems use the same Lua state, and closing the first must not stop the rules of the
    // second.
    m_rules.Shutdown();
    back.RunRules(0.2f);
    EXPECT_EQ(seen(), "o") << "0.4 s of 0.5: not yet due; the removed rule is dropped";
    // The 0.2 s saved plus two runs of 0.2 s make 0.6, which passes the interval of 0.5, so tick
    // follows tock.
    back.RunRules(0.2f);
    EXPECT_EQ(seen(), "oot");
    EXPECT_EQ(back.RuleCount(), 2u);
    back.Shutdown();
  }
}

TEST_F(RuleSystemTest, ForgedCountsFailTheRestore) {
  m_rules.Rule_Add("tick");
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Normal);
  ASSERT_TRUE(m_rules.save(&out, ST_Normal));
  const std::vector<uint8_t> saved = out.stream()->bytes();
  const std::string text(saved.begin(), saved.end());
  // The record "LuaRule:" begins with the name's length; the count and a line end of four
  // bytes each come before it.
  const std::size_t record = text.find("LuaRule:");
  ASSERT_NE(record, std::string::npos);
  struct Case {
    std::size_t at;
    const char* message;
  };
  // The count begins 8 bytes before the record's name, and the rule's name length directly follows
  // its 8 characters. Putting 0x7F there claims at least 127 where the data holds one rule and a
  // name of four letters.
  const Case cases[] = {
      {record - 8, "rule count"},
      {record + 8, "name length"},
  };
  for (const Case& c : cases) {
    // Starts from the intact bytes each time, so only one field is wrong per case.
    std::vector<uint8_t> bytes = saved;
    bytes[c.at] = 0x7F;
    LuaRuleSystem back;
    SaveGameData in(bytes, SSWM_Binary, "rules.sav");
    vr2test::ReportCapture reports;
    EXPECT_FALSE(back.restore(&in)) << c.message;
    EXPECT_TRUE(reports.contains(c.message)) << c.message;
    // A failed restore must leave no rule behind.
    EXPECT_EQ(back.RuleCount(), 0u);
  }
}

TEST(AppRuleSystem, TheGlobalStateRunsItsRulesThroughTheNamedCalls) {
  // The named calls used below need their handlers installed first.
  ASSERT_TRUE(LuaRuleSystemInstallAppCalls());
  LuaConfig state("");
  AppCall::LuaRuleSystemInit(&state);
  ASSERT_TRUE(state.RunString("hits = 0 function tick() hits = hits + 1 end Rule_AddInterval('tick', 0.2)", false));
  for (int k = 0; k < 4; ++k) AppCall::LuaRuleSystemRunRules(0.1f);
  int hits = 0;
  state.GetInt("hits", hits);
  // Four runs of 0.1 s with an interval of 0.2 are due on the second and fourth.
  EXPECT_EQ(hits, 2);
  // Goes before AppSystemUninstallAll because the shutdown is itself a named call, and before the
  // local state is destroyed.
  AppCall::LuaRuleSystemShutdown();
  EXPECT_EQ(state.GetType("Rule_Add"), LuaConfig::LT_NIL);
  AppSystemUninstallAll();
}

}  // namespace
