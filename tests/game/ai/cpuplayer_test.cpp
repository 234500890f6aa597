/*
 * Drives computer players in steps of 0.1 s and checks their timing, script start, events, saves
 * and log. A test picks or writes a script, starts a player with Cpu(), then acts on it through
 * Think, Lua text or events on the game's bus. Results are read from counters, Lua globals, log
 * lines, captured reports and the fixture's static lists of fleet calls and sent orders. Those
 * lists, like the seed source and the test game time, outlive a single computer player, so tests
 * clear or reset them at the points where older content would spoil a check.
 */
#include "game/ai/cpuplayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/gameoptions.h"
#include "app/gamesettings.h"
#include "app/savegame/savegamedata.h"
#include "game/defs/vr2identify.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "support/report_capture.h"
#include "support/run_paths.h"
#include "tests/game/ai/ai_fixture.h"

namespace aitest {
namespace {

// Two accumulators run side by side, 2 s for decisions and 0.5 s for clean-ups. After 19 calls,
// 1.9 s, three clean-ups have passed (0.5, 1.0, 1.5) and no decision; the 20th call brings both
// the first decision and the fourth clean-up.
TEST_F(AiTest, DecisionsEveryTwoSecondsAndCleanUpsEveryHalf) {
  VR2CpuPlayer& cpu = Cpu(1);
  ASSERT_TRUE(cpu.IsEnabled());
  struct Case {
    int calls;
    bool cinematic;
    bool enabled;
    uint32_t passes;  // decision passes after the calls
    // Both counts are totals since the player was made, not per row, so a row's result depends on
    // the rows before it.
    uint32_t cleanups;
  };
  // Runs of 0.1 s, one after the other on one computer player.
  const Case cases[] = {
      {19, false, true, 0, 3},  {1, false, true, 1, 4},   // the 20th call decides
      {10, true, true, 1, 4},                             // a cinematic: nothing runs
      {20, false, true, 2, 8},                            // the accumulators went on from where they were
      {40, false, false, 2, 8},                           // disabled: nothing
      {20, false, true, 3, 12},                           // enabled again
  };
  int total = 0;
  for (const Case& c : cases) {
    s_cinematic = c.cinematic;
    cpu.Enable(c.enabled);
    // Taken before the calls, to show below that a cinematic or a disabled player doesn't gather
    // time to be used up later.
    const float decision = cpu.decisionTime();
    for (int k = 0; k < c.calls; ++k) cpu.Think(0.1f);
    total += c.calls;
    EXPECT_EQ(cpu.decisionPasses(), c.passes) << "after " << total << " calls";
    EXPECT_EQ(cpu.cleanups(), c.cleanups) << "after " << total << " calls";
    if (c.cinematic || !c.enabled) {
      EXPECT_EQ(cpu.decisionTime(), decision);
    }
  }
}

TEST_F(AiTest, InitLoadsTheDefaultScriptAndLogsTheSeed) {
  // No such script is written, so Init falls back to the default one, whose oninit sets level 1.
  VR2CpuPlayer& cpu = Cpu(2, "data:AI/missing.lua");
  EXPECT_TRUE(cpu.IsEnabled());
  EXPECT_EQ(cpu.getLevelOfDifficulty(), 1) << "the default script's oninit ran";
  const std::vector<std::string> lines = LogLines("ailog2.");
  ASSERT_FALSE(lines.empty());
  // The line holds hours, minutes and seconds, the player in brackets, then the text; 1234 comes
  // from the fixture's seed source.
  EXPECT_EQ(lines[0], " 0: 0: 0(2): RandSeed: 1234");
  EXPECT_EQ(Number(cpu, "Race_Droth"), 2);
  EXPECT_EQ(Number(cpu, "LT_TABLE"), 4);
}

// Every copy of a match seeds its computer players alike: from the match's own random seed
// (which the peers share and a save keeps), never from the clock.
TEST_F(AiTest, TheSeedIsTheMatchsRandomSeed) {
  // Removes the fixture's fixed 1234, so the player finds its seed the way it does in a game.
  VR2CpuPlayer::setSeedSource(nullptr);
  const char* expected[] = {" 0: 0: 0(0): RandSeed: 0", " 0: 0: 0(1): RandSeed: 424242"};
  // The pass without a match must come first, as the settings made in the second pass remain until
  // the end of the test. Without them the seed is 0.
  for (int withMatch = 0; withMatch < 2; ++withMatch) {
    if (withMatch == 1) {
      uint8_t digest[16] = {1};
      ASSERT_TRUE(GameSettings::Restart(MD5Hash(digest)));
      GameSettings::Instance()->setRandomSeed(424242u);
    }
    // The pass number is also the player's index, so each pass writes and reads a log of its own.
    Cpu(withMatch);
    const std::vector<std::string> lines = LogLines("ailog" + std::to_string(withMatch) + ".");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], expected[withMatch]);
  }
  // The settings are global; left in place they would give later tests a match to take a seed
  // from.
  GameSettings::Shutdown();
  GameOptions::Shutdown();
}

TEST_F(AiTest, ScriptFunctionsOfTheState) {
  VR2CpuPlayer& cpu = Cpu(1);
  // Asking for 3 leaves the level at the 1 set by the default script, while 2 is taken below. The
  // global g_LOD shows the level in force both times.
  ASSERT_TRUE(Run(cpu, "setLevelOfDifficulty(3)"));
  EXPECT_EQ(cpu.getLevelOfDifficulty(), 1);
  EXPECT_EQ(Number(cpu, "g_LOD"), 1);
  ASSERT_TRUE(Run(cpu, "setLevelOfDifficulty(2) lod = getLevelOfDifficulty()"));
  EXPECT_EQ(Number(cpu, "g_LOD"), 2);
  EXPECT_EQ(Number(cpu, "lod"), 2);
  // Every draw is now half of the 32-bit range, so RandomRange(10, 20) gives the midpoint 15, and
  // Rand(3) gives 2147483648 % 3 = 2.
  VR2CpuPlayer::setRandomDrawForTests([] { return 0x80000000u; });
  VR2CpuPlayer& fixed = Cpu(0);
  ASSERT_TRUE(Run(fixed, "r = RandomRange(10, 20) z = Rand(0) m = Rand(3) t = gameTime()"));
  EXPECT_EQ(Number(fixed, "r"), 15);
  EXPECT_EQ(Number(fixed, "z"), 0) << "a bound of 0 answers 0";
  EXPECT_EQ(Number(fixed, "m"), 0x80000000u % 3);
  EXPECT_EQ(Number(fixed, "t"), 0);
  // The three flags are plain booleans to the script.
  ASSERT_TRUE(Run(fixed, "cp_processMilitary = 0 was = cp_processResource"));
  EXPECT_EQ(Number(fixed, "was"), 1);
  s_fleetCalls.clear();
  // Twenty calls reach a decision pass, so the missing Update is due to the flag and not to too
  // little time.
  for (int k = 0; k < 20; ++k) fixed.Think(0.1f);
  EXPECT_EQ(std::count(s_fleetCalls.begin(), s_fleetCalls.end(), "Update"), 0) << "military processing is off";
}

TEST_F(AiTest, ABadScriptLeavesItsComputerPlayerIdle) {
  struct Case {
    const char* script;
    const char* message;
  };
  // The scripts fail in turn on syntax, a missing oninit, an oninit that is no function, and one
  // that raises an error. The last is reported with the same message as a missing one.
  const Case cases[] = {
      {"function oninit( end", "CPUPLAYER -- Error in loading AI lua script"},
      {"x = 1", "oninit() function was not found in CPU script"},
      {"oninit = 3", "oninit() function was not found in CPU script"},
      {"function oninit() error('no') end", "oninit() function was not found in CPU script"},
  };
  for (const Case& c : cases) {
    m_dir.write("AI/bad.lua", c.script);
    // Capturing starts before the player is made, because the messages come from Init.
    vr2test::ReportCapture reports;
    VR2CpuPlayer& cpu = Cpu(1, "data:AI/bad.lua");
    EXPECT_FALSE(cpu.IsEnabled()) << c.script;
    EXPECT_TRUE(reports.contains(c.message)) << c.script;
    // 2.5 s is past the first decision of a working player, so zero passes show that it is idle.
    for (int k = 0; k < 25; ++k) cpu.Think(0.1f);
    EXPECT_EQ(cpu.decisionPasses(), 0u);
  }
}

TEST_F(AiTest, EventsOfOwnAlliedAndEnemyPlayers) {
  // Player 1 is allied with 2 and stands against 0, which sets the sides of the three squadrons.
  Cpu(1);
  Squadron* enemy = NewSquadron("Fighter", 0, 3);
  Squadron* ally = NewSquadron("Fighter", 2, 3);
  Squadron* own = NewSquadron("Fighter", 1, 3);
  GameEventSys& bus = *GameEventSys::Instance();
  // Drops whatever calls were made while the squadrons were created.
  s_fleetCalls.clear();
  bus.PublishEvent(GameEvent_AddSquadronToPlayer(PlayerAt(2), ally, false));
  EXPECT_TRUE(s_fleetCalls.empty()) << "an ally's squadron makes no call";
  bus.PublishEvent(GameEvent_AddSquadronToPlayer(PlayerAt(0), enemy, false));
  bus.PublishEvent(GameEvent_HyperspaceStatus(PlayerAt(0), 0, enemy));
  bus.PublishEvent(GameEvent_HyperspaceStatus(PlayerAt(0), 2, enemy));
  bus.PublishEvent(GameEvent_HyperspaceStatus(PlayerAt(0), 1, enemy));
  bus.PublishEvent(GameEvent_RemoveSquadronFromPlayer(PlayerAt(0), enemy));
  bus.PublishEvent(GameEvent_HyperspaceStatus(PlayerAt(1), 0, own));
  bus.PublishEvent(GameEvent_RemoveSquadronFromPlayer(PlayerAt(1), own));
  // The number is the squadron's player. The enemy's five events give four calls, one of them
  // passing without any; the own squadron's two give HyperspaceOut and RemoveSquadron.
  EXPECT_EQ(s_fleetCalls, (std::vector<std::string>{"AddEnemySquadron 0", "RemoveAttackTarget 0", "AddEnemySquadron 0",
                                                    "RemoveAttackTarget 0", "HyperspaceOut 1", "RemoveSquadron 1"}));
}

TEST_F(AiTest, SaveRoundTripsTheScriptStateAndFlags) {
  m_dir.write("AI/later.lua", "function oninit() end function later() return 7 end");
  VR2CpuPlayer& cpu = Cpu(1, "data:AI/later.lua");
  ASSERT_TRUE(Run(cpu, "plan = { wave = 3, names = { 'a', 'b' } } cp_processMilitary = 0"));
  // Disabled before saving, since a fresh player is enabled: the flag checked at the end can then
  // come only from the save.
  cpu.Enable(false);
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Normal);
  ASSERT_TRUE(cpu.Save(&out, ST_Normal));

  VR2CpuPlayer& back = Cpu(1, "data:AI/later.lua");
  // A different plan in the second player makes sure that the values read afterwards were
  // restored.
  ASSERT_TRUE(Run(back, "plan = 0"));
  SaveGameData in(out.stream()->bytes(), SSWM_Binary, "cpu.sav");
  ASSERT_TRUE(back.Restore(&in)) << in.failure() << in.failurePlace();
  ASSERT_TRUE(Run(back, "wave = plan.wave second = plan.names[2] f = later() m = cp_processMilitary r = cp_processResource"));
  EXPECT_EQ(Number(back, "wave"), 3);
  std::string second;
  back.getLuaConfig()->GetString("second", second);
  EXPECT_EQ(second, "b");
  EXPECT_EQ(Number(back, "f"), 7) << "functions the script defined survive";
  EXPECT_EQ(Number(back, "m"), 0);
  // Only the military flag was cleared, so a 1 here shows that the flags are kept separately.
  EXPECT_EQ(Number(back, "r"), 1);
  EXPECT_FALSE(back.IsEnabled());
}

TEST_F(AiTest, ADeterministicSaveSkipsComputerPlayers) {
  VR2CpuPlayer& cpu = Cpu(1);
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Deterministic);
  // Save answers true although the computer player leaves nothing in the bytes: skipping is not a
  // failure.
  ASSERT_TRUE(cpu.Save(&out, ST_Deterministic));
  out.endSaving();
  const std::vector<uint8_t>& bytes = out.stream()->bytes();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("VR2CpuPlayer"), std::string::npos);
  // Set after the save, this must outlast the restore: with nothing stored, Restore succeeds and
  // leaves the state alone.
  ASSERT_TRUE(Run(cpu, "keep = 5"));
  SaveGameData in(bytes, SSWM_Binary, "cpu.sav");
  ASSERT_TRUE(cpu.Restore(&in)) << in.failure() << in.failurePlace();
  EXPECT_EQ(Number(cpu, "keep"), 5);
}

TEST_F(AiTest, ASavedStateRunsAsDataOnly) {
  VR2CpuPlayer& cpu = Cpu(1);
  struct Case {
    const char* text;
    bool restores;
  };
  const Case cases[] = {
      {"x = 4 t = { 1, 'two', { 3 } }", true},
      {"x = 9 Rule_Add('evil')", false},  // any call fails the restore
      {"x = 9 write('out')", false},
      {"x = = 1", false},
      {"x = 9 while 1 do end", false},  // stopped by the step budget
      {"oninit = 5 _LuaConfigName = 'other' x = 6", true},  // functions and the program's globals stay
  };
  for (const Case& c : cases) {
    // Sets a known value before each case. Several failing texts assign x = 9 before the part that
    // fails, so finding 1 afterwards shows that a failed restore changes nothing, not even what
    // ran before the error.
    ASSERT_TRUE(Run(cpu, "x = 1"));
    std::string error;
    const std::string text = c.text;
    EXPECT_EQ(CpuRestoreScriptState(*cpu.getLuaConfig(), text.data(), text.size(), &error), c.restores) << c.text;
    if (!c.restores) {
      EXPECT_EQ(Number(cpu, "x"), 1) << c.text;
    }
  }
  // The last text sets x to 6 and also tries to replace oninit and the config's name: the plain
  // value is taken, the other two stay as they were.
  EXPECT_EQ(Number(cpu, "x"), 6);
  EXPECT_EQ(cpu.getLuaConfig()->GetType("oninit"), LuaConfig::LT_FUNCTION);
  EXPECT_EQ(std::string(cpu.getLuaConfig()->GetName()), VR2CpuPlayer::kDefaultScript);
}

TEST_F(AiTest, ForgedStateLengthFailsTheRestore) {
  VR2CpuPlayer& cpu = Cpu(1);
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Normal);
  ASSERT_TRUE(cpu.Save(&out, ST_Normal));
  std::vector<uint8_t> bytes = out.stream()->bytes();
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t at = text.find("m_state:");
  ASSERT_NE(at, std::string::npos);
  // "m_state:" has 8 characters, so this overwrites the first byte after the label and makes the
  // stored length claim more than the stream holds.
  bytes[at + 8] = 0x7F;
  SaveGameData in(bytes, SSWM_Binary, "cpu.sav");
  vr2test::ReportCapture reports;
  EXPECT_FALSE(cpu.Restore(&in));
  EXPECT_NE(in.failure().find("larger than the bytes left"), std::string::npos) << in.failure();
}

TEST_F(AiTest, TheLogLine) {
  VR2CpuPlayer& cpu = Cpu(1);
  CpuCommon& common = cpu.getCommon();
  // 3725.9 s is 1 h (3600), 2 min (120) and 5.9 s; the fraction is dropped, which gives " 1: 2:
  // 5".
  CpuCommon::setGameTimeForTests([] { return 3725.9f; });
  common.aiprintf("at %d", 5);
  // The percent sign must come out as written: aitrace takes plain text, where aiprintf above
  // takes a format.
  common.aitrace("50% done");
  // The last two lines, after the seed and the type ids the build manager published.
  const std::vector<std::string> lines = LogLines("ailog1.");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 2], " 1: 2: 5(1): at 5");
  EXPECT_EQ(lines.back(), " 1: 2: 5(1): 50% done");
  // The fixture's TearDown doesn't reset this clock, so the test does it.
  CpuCommon::setGameTimeForTests(nullptr);
  // An object that was never given a player or a log must accept both calls quietly; the check is
  // that they return.
  CpuCommon closed;
  closed.aiprintf("nothing");
  closed.aitrace("nothing");
}

}  // namespace
}  // namespace aitest

namespace aitest {
namespace {

// The frames at which a computer player whose rule draws on its stream cancels builds.
std::vector<int> CancelFrames(VR2CpuPlayer& cpu, BuildQueue& queue, Ship* carrier) {
  std::vector<int> frames;
  // 400 frames of 0.1 s make 40 s, or 20 decision passes in which the rule can draw.
  for (int frame = 0; frame < 400; ++frame) {
    cpu.Think(0.1f);
    for (const auto& order : AiTest::s_sent) {
      // The orders only reach the sink, so the match's part is played here: the order is carried
      // out, then the player is told that it arrived.
      order->Execute();
      cpu.OrderReceived(*order);
      frames.push_back(frame);
    }
    AiTest::s_sent.clear();
  }
  while (!queue.getJobs().empty()) BuildOrder(0, carrier->getSobID(), queue.getJobs()[0]->m_id, false).Execute();
  // The jobs left over were cancelled just above, so the next run starts from an empty queue. A
  // frame appears once for each order sent in it.
  return frames;
}

TEST_F(AiTest, TheSameSeedSendsTheSameOrders) {
  // The rule draws from 0, 1 and 2 and asks for a cancellation on 0, so the frames of the orders
  // mirror the random stream.
  m_dir.write("AI/dice.lua",
              "function oninit() Rule_Add('dice') end\n"
              "function dice() if Rand(3) == 0 then RemoveLeastNeededItem() end end\n");
  std::vector<std::vector<int>> runs;
  for (uint32_t seed : {7u, 7u, 8u}) {
    // A lambda without captures can read a static local, which lets the seed source follow the
    // loop.
    static uint32_t s_seed;
    s_seed = seed;
    VR2CpuPlayer::setSeedSource([] { return s_seed; });
    Queue(0).UpdateWhatJobsCanBeDone();
    // Each run gets the same eight fighters, so differences between runs come from the seed.
    for (int k = 0; k < 8; ++k) BuildOrder(0, m_carriers[0]->getSobID(), FighterId(), true).Execute();
    runs.push_back(CancelFrames(Cpu(0, "data:AI/dice.lua"), Queue(0), m_carriers[0]));
    // Removes this run's player before the next one is made for the same side.
    m_cpus.clear();
  }
  // Without this, two empty runs would pass as equal.
  EXPECT_FALSE(runs[0].empty());
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_NE(runs[0], runs[2]) << "another seed, other choices";
}

// The bundled script starts for a computer player of each playable race without a trace line,
// finds its race's table, and its rules then run without one either.
TEST_F(BundledAiTest, TheBundledScriptStartsForEachRaceWithoutATrace) {
  for (int player : {0, 1}) {
    SCOPED_TRACE(player == 0 ? "Tarn" : "Velic");
    vr2test::ReportCapture reports;
    VR2CpuPlayer& cpu = Cpu(player);
    EXPECT_TRUE(cpu.IsEnabled());
    ASSERT_TRUE(Run(cpu, "own = 0 if RaceTables[getRace()] then own = 1 end"));
    EXPECT_EQ(Number(cpu, "own"), 1);
    for (int k = 0; k < 300; ++k) cpu.Think(0.1f);
    // 30 s at one decision every 2 s.
    EXPECT_EQ(cpu.decisionPasses(), 15u);
    // front() is evaluated only when the check fails, and then there is at least one line.
    EXPECT_TRUE(reports.lines().empty()) << reports.lines().front();
  }
}

// A script error inside one rule is reported and the computer player goes on with its other
// rules: the bundled script with a military rule that fails and a build rule that counts its
// runs.
TEST_F(BundledAiTest, AnErrorInOneRuleLeavesTheOthersRunning) {
  // Each replacement ends by opening a function under an unused name, which takes over the old
  // body, so the script still parses.
  const struct {
    const char* file;
    const char* rule;
    const char* replacement;
  } replaced[] = {
      {"military.lua", "function militaryrule()", "function militaryrule() local none = nil; none() end function unused()"},
      {"economy.lua", "function buildrule()", "buildRuns = 0 function buildrule() buildRuns = buildRuns + 1 end function unusedbuild()"},
  };
  for (const auto& r : replaced) {
    std::ifstream in(std::string(vr2test::SourcePath()) + "/data/AI/" + r.file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string copy = text.str();
    const size_t at = copy.find(r.rule);
    // If the bundled script no longer contains this text, the test stops here instead of running
    // the script unchanged.
    ASSERT_NE(at, std::string::npos) << r.rule;
    copy.replace(at, std::string(r.rule).size(), r.replacement);
    // Overwrites the copy the fixture put in the data folder, which must happen before Cpu() loads
    // it.
    m_dir.write(std::string("AI/") + r.file, copy);
  }
  vr2test::ReportCapture reports;
  VR2CpuPlayer& cpu = Cpu(0);
  ASSERT_TRUE(cpu.IsEnabled());
  // 7 s: the broken rule has run once (at 6 s), the build rule once (at 4 s).
  for (int k = 0; k < 70; ++k) cpu.Think(0.1f);
  EXPECT_FALSE(reports.lines().empty()) << "the broken rule is reported";
  const double before = Number(cpu, "buildRuns");
  EXPECT_GE(before, 1);
  // 30 s more: the broken rule fails again, the build rule goes on every 4 s.
  for (int k = 0; k < 300; ++k) cpu.Think(0.1f);
  EXPECT_TRUE(cpu.IsEnabled());
  // 30 s at one run every 4 s is 7.5, so at least 7 whole runs fit wherever the interval stood at
  // the start.
  EXPECT_GE(Number(cpu, "buildRuns") - before, 7);
}

}  // namespace
}  // namespace aitest
