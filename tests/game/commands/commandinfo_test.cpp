/*
 * Checks the name tables for commands and orders and the loading of command icons from a Lua file.
 * Each icon test writes its own CommandIcons.lua into a temporary directory that the "data" alias
 * resolves to, then starts the icons up. Start-up hands icon entries to the maker installed
 * through the squadrons' up-calls, and the tests read the results back through commandIconGet.
 */
#include "game/commands/commandinfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "lua/luaconfig.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"
#include "game/squadrons/upcalls.h"

namespace {

// Icons made by a recording maker: each is a number naming the table it was made from.
class CommandIconsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "icons", 10, FilePathHD::Create(m_dir.path().c_str(), SM_Read)));
    made.clear();
    released = 0;
    SquadronsUpCalls calls;
    // The lambdas capture nothing, so they can reach the counters only because those are static;
    // SetUp must therefore reset them for each test.
    calls.makeIcon = [](LuaConfig& config) {
      int frame = 0;
      config.GetInt("frame", frame);
      made.push_back(frame);
      // The pointer really addresses a heap int, so it may only be read back or deleted as an int,
      // never used as a texture.
      return reinterpret_cast<UIGraphicTexture2D*>(new int(frame));
    };
    calls.releaseIcon = [](UIGraphicTexture2D* icon) {
      ++released;
      delete reinterpret_cast<int*>(icon);
    };
    setSquadronsUpCalls(calls);
  }
  void TearDown() override {
    // Runs while the releaser is still installed, so icons left by a test are deleted through it.
    commandIconsShutdown();
    setSquadronsUpCalls({});
    FilePath::RemoveAllAliases();
  }
  // Gives -1 for a missing icon, which no frame number in these tests uses.
  static int frameOf(CommandType type) {
    UIGraphicTexture2D* icon = commandIconGet(type);
    return icon != nullptr ? *reinterpret_cast<int*>(icon) : -1;
  }

  vr2test::TempDir m_dir;
  static inline std::vector<int> made;
  static inline int released = 0;
};

TEST(CommandNames, RowsAndOrderNames) {
  EXPECT_STREQ(commandNameGet(COMMAND_Idle), "Idle");
  EXPECT_STREQ(commandNameGet(COMMAND_MoveToSob), "MoveToSob");
  EXPECT_STREQ(commandNameGet(COMMAND_AttackMove), "AttackMove");
  EXPECT_STREQ(commandNameGet(COMMAND_Parade), "Parade");
  EXPECT_STREQ(commandNameGet(COMMAND_RallyParade), "Parade");
  // A value outside the rows must give an empty string, not null: EXPECT_STREQ tells the two
  // apart.
  EXPECT_STREQ(commandNameGet(static_cast<CommandType>(22)), "");
  EXPECT_STREQ(commandNameGet(static_cast<CommandType>(-1)), "");
  EXPECT_EQ(commandIconGet(static_cast<CommandType>(22)), nullptr);

  EXPECT_STREQ(orderNameGet(0), "NoOrder");
  EXPECT_STREQ(orderNameGet(6), "Idle");
  EXPECT_STREQ(orderNameGet(44), "TempWaypointMove");
  EXPECT_STREQ(orderNameGet(46), "Chat");
  EXPECT_STREQ(orderNameGet(49), "Pause");
  for (int unnamed : {45, 47, 48, 50, 1000, -1}) EXPECT_STREQ(orderNameGet(unnamed), "") << unnamed;
}

TEST_F(CommandIconsTest, KeysMatchTheFirstRowWithoutRegardToCase) {
  m_dir.write("UI/CommandIcons/CommandIcons.lua",
              "icons = { MOVE = { frame = 1 }, parade = { frame = 8 }, Nothing = { frame = 99 } }\n");
  ASSERT_TRUE(commandIconsStartup());
  EXPECT_EQ(frameOf(COMMAND_Move), 1);
  EXPECT_EQ(frameOf(COMMAND_Parade), 8);
  // The second "Parade" row never gets an icon, and a key naming no row makes none.
  EXPECT_EQ(commandIconGet(COMMAND_RallyParade), nullptr);
  EXPECT_EQ(commandIconGet(COMMAND_Idle), nullptr);
  EXPECT_EQ(made.size(), 2u);

  ASSERT_TRUE(commandIconsShutdown());
  EXPECT_EQ(released, 2);
  EXPECT_EQ(commandIconGet(COMMAND_Move), nullptr);
}

TEST_F(CommandIconsTest, TheWalkEndsAtTheFirstEntryThatIsNoTable) {
  // Which of the two entries the walk meets first is the interpreter's to say.
  m_dir.write("UI/CommandIcons/CommandIcons.lua", "icons = { Attack = 5, Guard = { frame = 9 } }\n");
  // A separate interpreter loads the same file to learn which key comes first. If it is Attack,
  // the number 5 ends the walk before Guard, so -1 is expected; otherwise Guard already has its
  // icon, 9.
  LuaConfig probe("");
  ASSERT_TRUE(probe.LoadFile("data:UI\\CommandIcons\\CommandIcons.lua"));
  probe.PushTable("icons");
  LuaConfig::Iterator first;
  ASSERT_TRUE(probe.NextEntry(first));
  probe.PopTable();

  ASSERT_TRUE(commandIconsStartup());
  EXPECT_EQ(frameOf(COMMAND_Guard), first.key == "Attack" ? -1 : 9);
  EXPECT_EQ(commandIconGet(COMMAND_Attack), nullptr);
}

TEST_F(CommandIconsTest, AMissingOrBrokenFileLeavesTheIconsEmptyAndStartUpGoesOn) {
  // The missing case must come first, because the file written for the second, which lacks its
  // closing brace, stays in the directory.
  for (const char* contents : {static_cast<const char*>(nullptr), "icons = { Move = { frame = 1 }"}) {
    if (contents != nullptr) m_dir.write("UI/CommandIcons/CommandIcons.lua", contents);
    // A fresh capture for each pass keeps the first report from satisfying the second check.
    vr2test::ReportCapture reports;
    EXPECT_TRUE(commandIconsStartup());
    EXPECT_TRUE(reports.contains("CommandIcons.lua")) << (contents ? contents : "missing");
    EXPECT_EQ(commandIconGet(COMMAND_Move), nullptr);
  }
  EXPECT_TRUE(made.empty());
}

}  // namespace

TEST_F(CommandIconsTest, WithoutAMakerTheIconsStayEmptyWithATrace) {
  m_dir.write("UI/CommandIcons/CommandIcons.lua", "icons = { Move = { frame = 1 } }\n");
  commandIconsShutdown();
  setSquadronsUpCalls({});
  vr2test::ReportCapture reports;
  EXPECT_TRUE(commandIconsStartup());
  EXPECT_TRUE(reports.contains("SquadronsUpCalls.makeIcon: not in this build"))
      << ::testing::PrintToString(reports.lines());
  EXPECT_EQ(commandIconGet(COMMAND_Move), nullptr);
}
