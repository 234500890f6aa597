// Tactics: retaliation levels from the tactics script, which is data the object scripts survive
// without; the icons; and the staggered scan steps.

#include "game/squadrons/tactics.h"
#include "game/squadrons/retaliation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/appsystems.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/world/itweak.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "lua/luaconfig.h"
#include "lua/sct.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"
#include "game/squadrons/upcalls.h"

namespace {

// The cast lets a test pass a number no tactic uses, such as the 3 for which the icon lookup gives
// null.
SquadronTactics T(int32_t t) { return static_cast<SquadronTactics>(t); }

// Reads the levels in the order of tactics 0, 1 and 2, so after a reset the list is {0, 1, 3}.
std::vector<int32_t> Levels() { return {getRetaliationLevelFor(T(0)), getRetaliationLevelFor(T(1)), getRetaliationLevelFor(T(2))}; }

class TacticsTest : public ::testing::Test {
 protected:
  // Both folders answer to "data", so a file a test writes into m_dir is found by the same path a
  // shipped one would be.
  void SetUp() override {
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "sct", 10,
                                   FilePathHD::Create(VR2_SOURCE_DIR "/tests/lua/fixtures/sct", SM_Read)));
    ASSERT_TRUE(FilePath::AddAlias("data", "temp", 20, FilePathHD::Create(m_dir.path().c_str(), SM_Read)));
    tacticsResetLevels();
  }
  // The icons are shut down while the test's table is still set, because their release goes
  // through its releaseIcon. Emptying the table first would leave icons made by makeIcon without
  // the function that can delete them.
  void TearDown() override {
    sctDenitialize();
    sctSetLoadRow("Tactics Tweaks", nullptr, nullptr);
    tacticsIconsShutdown();
    setSquadronsUpCalls({});
    AppSystemUninstallAll();
    ITweak::shutdown();
    tacticsResetLevels();
    FilePath::RemoveAllAliases();
  }

  vr2test::TempDir m_dir;
};

TEST_F(TacticsTest, TheScriptSetsTheLevelsAndABrokenOneKeepsTheDefaults) {
  const char* const kWarning = "Warning: tactics.lua did not load correctly!";
  struct Case {
    const char* script;  // null: no file
    bool loads;
    std::vector<int32_t> levels;
  };
  // The global is spelled AgressiveRetaliation, with one g; setting it to 2 moves entry 0 from 0
  // to 2. The third script names one level only, so the other two stay at 0 and 3. The last two
  // fail in different ways, one while being parsed and one while running, and must end alike.
  for (const Case& c : {Case{nullptr, false, {0, 1, 3}},
                        Case{"AgressiveRetaliation = 2\nDefensiveRetaliation = 0\nPassiveRetaliation = 1\n", true, {2, 0, 1}},
                        Case{"DefensiveRetaliation = 2\n", true, {0, 2, 3}},
                        Case{"AgressiveRetaliation = = 2\n", false, {0, 1, 3}},
                        Case{"error('no tactics today')\n", false, {0, 1, 3}}}) {
    SCOPED_TRACE(c.script != nullptr ? c.script : "(none)");
    // The levels outlive a case. Without the reset the {2, 0, 1} of the second script could show
    // through in the third, which sets only the middle one.
    tacticsResetLevels();
    if (c.script != nullptr) {
      m_dir.write("scripts/tactics.lua", c.script);
    } else {
      // Removing a file that does not exist is no error here, which the first case relies on.
      std::filesystem::remove(m_dir.path() / "scripts/tactics.lua");
    }
    vr2test::ReportCapture capture;
    EXPECT_EQ(tacticsInit(), c.loads);
    EXPECT_EQ(Levels(), c.levels);
    EXPECT_EQ(capture.contains(kWarning), !c.loads);
  }
}

// The object scripts' load list would stop the program for a row that fails; the tactics row
// never does.
TEST_F(TacticsTest, ABrokenScriptCostsOnlyTheWarningWhenTheObjectScriptsStart) {
  tacticsInstall();  // the application's start-up rows are not part of this program
  WorldUpCalls world;
  avoidanceFillUpCalls(world);
  EXPECT_TRUE(world.avoidanceResponse.filled());
  m_dir.write("scripts/tactics.lua", "PassiveRetaliation = 0\n");
  ASSERT_TRUE(sctInitialize());
  EXPECT_EQ(Levels(), (std::vector<int32_t>{0, 1, 0}));
  sctDenitialize();

  m_dir.write("scripts/tactics.lua", "PassiveRetaliation = {\n");
  // The first load left the passive level at 0, so without this reset the {0, 1, 3} below would
  // not hold even if the broken script changed nothing.
  tacticsResetLevels();
  vr2test::ReportCapture capture;
  EXPECT_TRUE(sctInitialize());
  EXPECT_TRUE(capture.contains("Warning: tactics.lua did not load correctly!"));
  EXPECT_FALSE(capture.contains("Error initializing global variables"));
  EXPECT_EQ(Levels(), (std::vector<int32_t>{0, 1, 3}));
}

TEST_F(TacticsTest, IconsMatchTheirKeysWithoutRegardToCase) {
  // Static, so that the release function can reach it without a capture; cleared because it then
  // survives a repeated run of the test.
  static std::vector<int> released;
  released.clear();
  SquadronsUpCalls calls;
  calls.makeIcon = [](LuaConfig& config) {
    int frame = -1;
    config.GetInt("frame", frame);
    // The icon is really a heap int holding the frame number. It may be passed round and compared
    // but not used as a texture, and only the matching releaseIcon below can delete it.
    return reinterpret_cast<UIGraphicTexture2D*>(new int(frame));
  };
  calls.releaseIcon = [](UIGraphicTexture2D* icon) {
    released.push_back(*reinterpret_cast<int*>(icon));
    delete reinterpret_cast<int*>(icon);
  };
  setSquadronsUpCalls(calls);
  auto frameOf = [](int32_t t) {
    UIGraphicTexture2D* icon = tacticsIconGet(T(t));
    return icon != nullptr ? *reinterpret_cast<int*>(icon) : -1;
  };
  // Without the file the start-up goes on with no icons.
  EXPECT_TRUE(tacticsIconsStartup());
  EXPECT_EQ(frameOf(0), -1);

  // The first key differs from the third in its capital, yet both match. No key names tactic 1,
  // which therefore has no icon, and Other belongs to no tactic, so two icons are released at the
  // end, not three.
  m_dir.write("UI/TacticsIcons/TacticsIcons.lua",
              "icons = { Aggressive = { frame = 1 }, passive = { frame = 3 }, Other = { frame = 9 } }\n");
  EXPECT_TRUE(tacticsIconsStartup());
  EXPECT_EQ(frameOf(0), 1);
  EXPECT_EQ(frameOf(1), -1);
  EXPECT_EQ(frameOf(2), 3);
  EXPECT_EQ(tacticsIconGet(T(3)), nullptr);
  EXPECT_TRUE(tacticsIconsShutdown());
  EXPECT_EQ(frameOf(0), -1);
  EXPECT_EQ(released.size(), 2u);
}

TEST_F(TacticsTest, ScanStepsAreStaggeredByIdAndAPeriodOfZeroScansEveryStep) {
  // The file has to be there before ITweak starts. It gives no time for Guard, whose period is
  // then the 20 checked at the end.
  m_dir.write("scripts/tuning.lua",
              "TimingInfo = { idleScanningForRetaliationTargetsTiming = 0, moveScanningForRetaliationTargetsTiming = 10 }\n");
  ASSERT_TRUE(ITweak::initialize());
  tacticsInit();  // a new game's settings: the scan warnings are given again
  // A period of 10 with serial 3 scans on steps 7, 17, 27 ...
  std::vector<uint32_t> steps;
  for (uint32_t frame = 0; frame < 30; ++frame)
    if (tacticsIsScanStep(TacticsScan::Move, frame, 3)) steps.push_back(frame);
  // A step scans when step plus serial is a multiple of the period: 7 + 3 = 10, 17 + 3 = 20. In
  // the wrapping case below, 0xFFFFFFFF + 11 becomes 10 in 32 bits and scans; a 64-bit sum would
  // end in 6 and would not.
  EXPECT_EQ(steps, (std::vector<uint32_t>{7, 17, 27}));
  // Wrapping the step counter keeps the phase (unsigned arithmetic).
  EXPECT_TRUE(tacticsIsScanStep(TacticsScan::Move, 0xFFFFFFFFu, 11));

  vr2test::ReportCapture capture;
  for (uint32_t frame = 0; frame < 5; ++frame) EXPECT_TRUE(tacticsIsScanStep(TacticsScan::Idle, frame, 7));
  int warnings = 0;
  for (const std::string& line : capture.lines())
    if (line.find("idleScanningForRetaliationTargetsTiming") != std::string::npos) ++warnings;
  // Five scans with the zero period give one warning between them, not one each.
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(tacticsScanPeriod(TacticsScan::Guard), 20u);
}

}  // namespace

TEST_F(TacticsTest, WithoutAMakerTheIconsStayEmptyWithATrace) {
  m_dir.write("UI/TacticsIcons/TacticsIcons.lua", "icons = { Aggressive = { frame = 1 } }\n");
  setSquadronsUpCalls({});
  // The capture has to be in place before the start-up, since an unfilled slot traces only on its
  // first call.
  vr2test::ReportCapture capture;
  EXPECT_TRUE(tacticsIconsStartup());
  EXPECT_TRUE(capture.contains("SquadronsUpCalls.makeIcon: not in this build"))
      << ::testing::PrintToString(capture.lines());
  EXPECT_EQ(tacticsIconGet(T(0)), nullptr);
}
