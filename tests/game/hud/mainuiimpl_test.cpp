/*
 * Drives the interface's state object directly and reads its fields back after each step: states
 * and command modes, fades, wide screen bars, the camera mode and the settings read from Lua. Time
 * passes only through the seconds given to the update calls, so the slides and fades can be
 * checked against exact fractions. The window size is kept in file-level variables that the
 * installed services read, and a test may change it half way. The script tests write Lua files to
 * a temporary directory, point the "data" alias at it before anything loads, and compare the
 * parsed values. Services, aliases and tunables belong to the whole program, so the fixtures put
 * them back in TearDown.
 */
#include "game/hud/mainuiimpl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/hud/upcalls.h"
#include "game/sensors/pieplate.h"
#include "lua/sct.h"
#include "lua/sctglobals.h"
#include "support/lua_test.h"
#include "support/report_capture.h"
#include "support/run_paths.h"
#include "support/temp_dir.h"
#include "support/ui/fake_ui.h"
#include "lua/upcalls.h"

namespace {

// These are at file level because the service lambdas capture nothing. The services read them at
// each call, so a new size takes effect without installing the services again.
unsigned s_width = 800;
unsigned s_height = 600;
std::vector<float> s_taskbarAlpha;

// Members are built before SetUp runs, so impl is constructed before the window services are
// installed. Tests that need a constructor to see a prepared setting build their own MainUIImpl.
class MainUIImplTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_width = 800;
    s_height = 600;
    s_taskbarAlpha.clear();
    HudUpCalls services;
    services.windowWidth = [] { return s_width; };
    services.windowHeight = [] { return s_height; };
    services.setTaskbarBlackAlpha = [](float alpha) { s_taskbarAlpha.push_back(alpha); };
    setHudUpCalls(services);
  }
  void TearDown() override { setHudUpCalls({}); }

  vr2test::FakeSound sound;
  Pieplate pieplate{PieplateTuning{}};
  Selector selector;
  SensorsManager sensors{nullptr};
  // This has to stay the last member: it is given the addresses of the three objects above, and
  // the sounds it loads while being constructed are recorded by the fake sound.
  MainUIImpl impl{&pieplate, &selector, &sensors};
};

TEST_F(MainUIImplTest, ConstructionSetsEverySwitchAndLoadsTheFiveSounds) {
  EXPECT_EQ(impl.uiState, SELECTION);
  EXPECT_EQ(impl.commandMode, MUI_CM_Normal);
  EXPECT_EQ(impl.mouseOverKind, 5);
  // This is the first value of muiTwkWidescreenAspect, which the constructor copies.
  EXPECT_EQ(impl.wideScreenAspect, 1.85f);
  EXPECT_EQ(impl.sensorsShipDistance, 100000.0f);
  EXPECT_EQ(impl.sensorsBlobDistance, 150000.0f);
  // The constructor also registers the new object with the sensors manager.
  EXPECT_EQ(sensors.mainUIImpl(), &impl);
  for (int i = 0; i < kMainUICommands; ++i) EXPECT_TRUE(impl.enabledCommands.test(i)) << i;
  for (int i = 0; i < kMainUICommandModes; ++i) EXPECT_TRUE(impl.enabledCommandModes.test(i)) << i;
  EXPECT_TRUE(impl.mouseSelectionEnabled && impl.panningEnabled && impl.mousePanningEnabled &&
              impl.mouseOverEnabled && impl.rightClickMenuEnabled && impl.drawGUIEnabled && impl.atiDisplayEnabled);
  const std::vector<std::string> sounds = {
      "data:sound/sfx/ui/game_space/UIE_MoveDiscOn", "data:sound/sfx/ui/game_space/UIE_MoveDiscOff",
      "data:sound/sfx/ui/game_space/letterboxon", "data:sound/sfx/ui/game_space/letterboxoff",
      "data:sound/sfx/ui/game_space/UIE_CommandBadClick"};
  EXPECT_EQ(sound.loaded, sounds);
  EXPECT_TRUE(sound.played.empty());
}

TEST_F(MainUIImplTest, StateChangesPlayTheDiscSounds) {
  const std::string on = "data:sound/sfx/ui/game_space/UIE_MoveDiscOn";
  const std::string off = "data:sound/sfx/ui/game_space/UIE_MoveDiscOff";
  struct Case {
    MUI_States from, to;
    std::vector<std::string> played;
  };
  const Case cases[] = {
      {MOVE, HYPERSPACE, {on}},       // one disc state to another: on again, never off
      {MOVE, SELECTION, {off}},       // leaving the disc
      {SELECTION, MINERADIUS, {on}},  // entering it
      {SELECTION, BANDBOX, {}},       // neither is a disc state
      {WAYPOINT, TEMP_WAYPOINT, {on}},
  };
  for (const Case& c : cases) {
    // The starting state is written straight to the field, because setUIState would play sounds of
    // its own and could change the cursor count.
    impl.uiState = c.from;
    sound.played.clear();
    impl.setUIState(c.to);
    EXPECT_EQ(sound.played, c.played) << c.from << " -> " << c.to;
    EXPECT_EQ(impl.uiState, c.to);
  }
}

TEST_F(MainUIImplTest, TheMineRadiusStateHidesTheCursorWhileItLasts) {
  // Starting from 2 shows that the state adds its own hide to those of others and takes back just
  // that one: 2, 3, 3, 2. The second round would start from a wrong count if the first had leaked
  // one.
  impl.cursorHideCount = 2;
  for (int round = 0; round < 2; ++round) {
    impl.setUIState(MINERADIUS);
    EXPECT_EQ(impl.cursorHideCount, 3);
    impl.setUIState(MINERADIUS);  // staying adds nothing
    EXPECT_EQ(impl.cursorHideCount, 3);
    impl.setUIState(SELECTION);
    EXPECT_EQ(impl.cursorHideCount, 2);
  }
}

TEST_F(MainUIImplTest, CommandModeTransitions) {
  // Both fields are given values that the transition has to clear, so the checks below cannot pass
  // by default.
  impl.specialAttackIndex = 3;
  impl.modifierModeActive = true;
  EXPECT_TRUE(impl.commandModeTransition(MUI_CM_Attack, true, true));
  EXPECT_EQ(impl.commandMode, MUI_CM_Attack);
  EXPECT_EQ(impl.specialAttackIndex, 0);
  EXPECT_TRUE(impl.commandModeLocked);
  EXPECT_FALSE(impl.modifierModeActive);
  EXPECT_TRUE(impl.rememberMode);
  EXPECT_EQ(impl.rememberedMode, MUI_CM_Attack);
  // Not remembering keeps the remembered mode.
  EXPECT_TRUE(impl.commandModeTransition(MUI_CM_Dock, false, false));
  EXPECT_EQ(impl.rememberedMode, MUI_CM_Attack);
  // A disabled mode changes nothing.
  impl.enabledCommandModes.set(MUI_CM_Guard, false);
  // The return value tells the caller about the refusal; the mode stays at Dock from the step
  // before.
  EXPECT_FALSE(impl.commandModeTransition(MUI_CM_Guard, true, true));
  EXPECT_EQ(impl.commandMode, MUI_CM_Dock);
  // Outside the 24 modes is the program's own fault.
  try {
    // Modes run from 0 to 23, so 24 is the first number past the end. The exception comes from the
    // bounds check of the switch lookup and is not turned into a false return.
    impl.commandModeTransition(24, false, false);
    FAIL() << "no throw";
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(error.what(), "index out of range of bitset_fixed::test");
  }
}

TEST_F(MainUIImplTest, EachModeStandsForItsCommandKind) {
  struct Case {
    uint32_t mode;
    int32_t kind;
  };
  // The kinds are written as plain numbers, so a renumbered command shows up here. Normal and
  // Military share kind 0.
  const Case cases[] = {{MUI_CM_Normal, 0},       {MUI_CM_ForceAttack, 2}, {MUI_CM_Harvest, 5},
                        {MUI_CM_Mine, 18},        {MUI_CM_WaypointMove, 7}, {MUI_CM_ShipRelativeMove, 1},
                        {MUI_CM_FormGate, 13},    {MUI_CM_SetRallyObject, 6}, {MUI_CM_Salvage, 19},
                        {MUI_CM_Military, 0}};
  for (const Case& c : cases) {
    impl.commandMode = c.mode;
    EXPECT_EQ(impl.CommandModeToCommand(), c.kind) << kCommandModeNames[c.mode];
  }
}

TEST_F(MainUIImplTest, FadesArriveHoldAndFadeBack) {
  // From 1 to 0 over half a second.
  impl.fadeSet(1.0f);
  EXPECT_EQ(impl.fadeState, 1);
  // The arguments are the level to reach and the seconds to take. A quarter of a second is half
  // the way, so the level is 1 + (0 - 1) * 0.5 = 0.5.
  impl.fadeOut(0.0f, 0.5f);
  EXPECT_FALSE(impl.fadeUpdate(0.25f));
  EXPECT_FLOAT_EQ(impl.fadeLevel, 0.5f);
  // The update returns true just once, on the step that arrives. Later steps return false and hold
  // the level, so a caller can act on the arrival without acting twice.
  EXPECT_TRUE(impl.fadeUpdate(0.25f));
  EXPECT_EQ(impl.fadeLevel, 0.0f);
  EXPECT_EQ(impl.fadeState, 1);
  EXPECT_FALSE(impl.fadeUpdate(0.25f));
  EXPECT_EQ(impl.fadeLevel, 0.0f);

  // A held fade fades back over the fade-back time; only then is there no fade.
  impl.fadeSet(0.8f);
  // False means there is still a fade to undo, and the call starts undoing it. Only with no fade
  // left, in state 0, does it return true.
  EXPECT_FALSE(impl.fadeBack());
  EXPECT_EQ(impl.fadeState, 3);
  // Asking again while the fade is going back must not start it over; the two quarter-second
  // updates below still finish it.
  EXPECT_FALSE(impl.fadeBack());
  EXPECT_FALSE(impl.fadeUpdate(0.25f));
  EXPECT_TRUE(impl.fadeUpdate(0.25f));
  EXPECT_EQ(impl.fadeState, 0);
  EXPECT_TRUE(impl.fadeBack());

  // No time: the next update arrives; a negative time counts as none.
  for (float seconds : {0.0f, -1.0f}) {
    impl.fadeSet(0.0f);
    impl.fadeOut(1.0f, seconds);
    // One short frame is enough to arrive, for a duration of zero and for a negative one alike.
    EXPECT_TRUE(impl.fadeUpdate(0.016f)) << seconds;
    EXPECT_EQ(impl.fadeLevel, 1.0f);
  }
}

TEST_F(MainUIImplTest, WideScreenBarsSlideInContinueAndSlideOut) {
  impl.wideScreenIn(1.0f, 1.85f, false);
  EXPECT_EQ(impl.wideScreenState, 2);
  EXPECT_FALSE(impl.wideScreenUpdate(0.5f));
  EXPECT_FLOAT_EQ(impl.wideScreenValue, 0.5f);
  // 0.5 + 0.6 goes past the full second, and the value is held at exactly 1 instead of 1.1.
  EXPECT_TRUE(impl.wideScreenUpdate(0.6f));
  EXPECT_EQ(impl.wideScreenState, 1);
  EXPECT_EQ(impl.wideScreenValue, 1.0f);
  EXPECT_EQ(s_taskbarAlpha.back(), 1.0f);

  // A wider aspect continues from the present bars: 600 - 800 / a.
  impl.wideScreenIn(1.0f, 2.35f, false);
  EXPECT_EQ(impl.wideScreenState, 2);
  EXPECT_EQ(impl.wideScreenAspect, 2.35f);
  // On 800 x 600 the bars take 167.57 at 1.85 and 259.57 at 2.35. Their ratio is about 0.646, so
  // the new slide starts there and the picture does not jump.
  const float present = 600.0f - 800.0f / 1.85f, wanted = 600.0f - 800.0f / 2.35f;
  EXPECT_FLOAT_EQ(impl.wideScreenTime, present / wanted);
  impl.wideScreenUpdate(1.0f);
  ASSERT_EQ(impl.wideScreenState, 1);
  // A narrower one asks for nothing without force; with it the slide goes on from the bars.
  impl.wideScreenIn(1.0f, 1.85f, false);
  EXPECT_EQ(impl.wideScreenState, 1);
  EXPECT_EQ(impl.wideScreenAspect, 2.35f);
  // The start is the same 0.646 although the present bars are now the larger ones. Dividing them
  // the other way round would give 1.55, past the end of the slide.
  impl.wideScreenIn(1.0f, 1.85f, true);
  EXPECT_EQ(impl.wideScreenState, 2);
  EXPECT_FLOAT_EQ(impl.wideScreenTime, present / wanted);

  // Out while sliding in: from fully in.
  impl.wideScreenOut(2.0f);
  EXPECT_EQ(impl.wideScreenState, 3);
  EXPECT_EQ(impl.wideScreenTime, 0.0f);
  // Half a second of two is a quarter of the way out, so the value falls from 1 to 0.75.
  EXPECT_FALSE(impl.wideScreenUpdate(0.5f));
  EXPECT_FLOAT_EQ(impl.wideScreenValue, 0.75f);
  // Sliding already: another slide is ignored.
  impl.wideScreenIn(1.0f, 1.85f, true);
  EXPECT_EQ(impl.wideScreenState, 3);
  EXPECT_TRUE(impl.wideScreenUpdate(2.0f));
  EXPECT_EQ(impl.wideScreenState, 0);
  EXPECT_EQ(impl.wideScreenValue, 0.0f);

  // While disabled nothing slides.
  impl.wideScreenDisabled = true;
  impl.wideScreenIn(1.0f, 1.85f, false);
  EXPECT_EQ(impl.wideScreenState, 0);
}

TEST_F(MainUIImplTest, BarsOnAWindowWithoutRoomForThemStartFromNothing) {
  struct Case {
    unsigned width, height;
  };
  // 1000 / 1.85 is more than 400 (bars of negative height); 740 / 1.85 is exactly 400.
  for (const Case& c : {Case{1000, 400}, Case{740, 400}}) {
    s_width = c.width;
    s_height = c.height;
    // A fresh object has no bars yet, so each row starts from the same point with its own window
    // size.
    MainUIImpl fresh(&pieplate, &selector, &sensors);
    fresh.wideScreenIn(1.0f, 1.85f, false);
    fresh.wideScreenUpdate(2.0f);
    ASSERT_EQ(fresh.wideScreenState, 1);
    fresh.wideScreenIn(1.0f, 2.35f, false);
    EXPECT_EQ(fresh.wideScreenState, 2) << c.width;
    // At 740 x 400 the present bars are nothing, so the slide starts from 0. At 1000 x 400 both
    // heights are negative, about -140.5 and -25.5, and their plain ratio of 5.5 would lie far
    // outside 0 to 1. The three checks keep the start usable in both cases.
    EXPECT_TRUE(std::isfinite(fresh.wideScreenTime)) << c.width;
    EXPECT_GE(fresh.wideScreenTime, 0.0f) << c.width;
    EXPECT_LE(fresh.wideScreenTime, 1.0f) << c.width;
    fresh.wideScreenUpdate(0.5f);
    EXPECT_GE(fresh.wideScreenBarHeight(), 0.0f) << c.width;
  }
  // Fully in on 800 x 600 at 1.85, half way out: half of 600 - 800 / 1.85.
  s_width = 800;
  s_height = 600;
  impl.wideScreenIn(1.0f, 1.85f, false);
  impl.wideScreenUpdate(1.5f);
  EXPECT_FLOAT_EQ(impl.wideScreenBarHeight(), 600.0f - 800.0f / 1.85f);
  impl.wideScreenOut(1.0f);
  impl.wideScreenUpdate(0.5f);
  EXPECT_FLOAT_EQ(impl.wideScreenBarHeight(), (600.0f - 800.0f / 1.85f) * 0.5f);
  s_width = 1000;
  s_height = 400;
  // The height is worked out from the window as it is at the call, so shrinking it during the
  // slide gives 0 and not a negative height.
  EXPECT_EQ(impl.wideScreenBarHeight(), 0.0f);
}

TEST_F(MainUIImplTest, TheFirstBlobUpdateOfAGameBuildsNothing) {
  impl.updateSensorsBlobs(true);
  EXPECT_TRUE(impl.sensorsBlobs.empty());
  // The call that builds nothing is counted too.
  EXPECT_EQ(impl.blobUpdateCount, 1);
  impl.updateSensorsBlobs(false);
  EXPECT_EQ(impl.blobUpdateCount, 2);
}

TEST_F(MainUIImplTest, TheCameraModeKeepsAndGivesBackTheDiscsModes) {
  impl.uiState = MOVE;
  // Height mode is on before entering, so there is something to keep: entering stores it in
  // restoreHeightMode, turns it off on the disc and turns on the offset mode.
  pieplate.setHeightMode(true);
  impl.enterCameraMode();
  EXPECT_TRUE(impl.inCameraMode);
  EXPECT_TRUE(impl.cameraModeCaptured);
  EXPECT_TRUE(impl.restoreHeightMode);
  EXPECT_FALSE(pieplate.isHeightMode());
  EXPECT_TRUE(pieplate.isOffsetFromOriginMode());
  EXPECT_EQ(impl.motionFunction, &MainUIImpl::uiCameraMotion);
  // If the second call captured again, it would store the height mode that the first call has
  // already turned off, and the player's setting would be lost.
  impl.enterCameraMode();  // once is enough
  impl.leaveCameraMode();
  EXPECT_FALSE(impl.inCameraMode);
  EXPECT_FALSE(impl.cameraModeCaptured);
  EXPECT_EQ(impl.motionFunction, &MainUIImpl::uiNULL);
  EXPECT_FALSE(pieplate.isOffsetFromOriginMode());
}

// Points "data" at a temporary directory so that a test can supply its own scripts. The inherited
// impl was constructed before this alias existed and takes in a script only when a test calls
// parseSelectionPriorities.
class SelectionPrioritiesTest : public MainUIImplTest {
 protected:
  void SetUp() override {
    MainUIImplTest::SetUp();
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "temp", 10, FilePathHD::Create(dir.path().c_str(), SM_Read)));
  }
  void TearDown() override {
    FilePath::RemoveAllAliases();
    MainUIImplTest::TearDown();
  }
  // As a member the directory outlives TearDown, so the alias to it is removed before the
  // directory goes.
  vr2test::TempDir dir;
};

TEST_F(SelectionPrioritiesTest, AFileSetsTheMixesThePrioritiesOfEachModeAndTheModeOrder) {
  dir.write("p.lua",
            "MouseOverMix = { dist2DModifier = 2, priorityMin = 0.5 }\n"
            "BandBoxMix = { depthLogMax = 3 }\n"
            "MouseOverPriorities = {\n"
            "  { mode = MUI_CM_Attack, byOwner = {SOS_Enemy, 4}, byType = {SobType_SubSystem, 3} },\n"
            "  { mode = 30, byOwner = {SOS_Enemy, 9} },\n"
            "  { byOwner = {SOS_Enemy, 9} },\n"
            "  { mode = MUI_CM_Dock, byAbility = {AB_AcceptDocking, 5} },\n"
            "}\n"
            "BandBoxPriorities = { { mode = MUI_CM_Military, byType = {SobType_Ship, 6} } }\n"
            "ModeOrder = { MUI_CM_Harvest, 40, MUI_CM_Attack, -1, MUI_CM_Normal }\n");
  vr2test::ReportCapture reports;
  ASSERT_TRUE(impl.parseSelectionPriorities("data:p.lua"));
  EXPECT_EQ(impl.mouseOverMix.dist2DModifier, 2.0f);
  EXPECT_EQ(impl.mouseOverMix.priorityMin, 0.5f);
  // The script does not mention this field, so it keeps its default of 1; a table in the file
  // changes only the fields it names.
  EXPECT_EQ(impl.mouseOverMix.depthModifier, 1.0f);
  EXPECT_EQ(impl.bandBoxMix.depthLogMax, 3.0f);
  // The script's names become array positions: SOS_Enemy is 2 here, SobType_SubSystem 9 and
  // AB_AcceptDocking 10.
  EXPECT_EQ(impl.mouseOverPriorities[MUI_CM_Attack].byOwner[2], 4.0f);
  EXPECT_EQ(impl.mouseOverPriorities[MUI_CM_Attack].byType[9], 3.0f);
  EXPECT_EQ(impl.mouseOverPriorities[MUI_CM_Dock].byAbility[10], 5.0f);
  EXPECT_EQ(impl.bandBoxPriorities[MUI_CM_Military].byType[0], 6.0f);
  // The entries without a usable mode are skipped, naming the entry; no other mode changed.
  EXPECT_TRUE(reports.contains("MouseOverPriorities[2] has no command mode"));
  EXPECT_TRUE(reports.contains("MouseOverPriorities[3] has no command mode"));
  // The two rejected entries both carried 9 for enemies. Had either been stored under some mode,
  // that mode would no longer have the default of 1.
  for (int mode = 0; mode < kMainUICommandModes; ++mode) {
    if (mode != MUI_CM_Attack) {
      EXPECT_EQ(impl.mouseOverPriorities[mode].byOwner[2], 1.0f) << mode;
    }
  }
  // Numbers outside the modes are skipped with a trace.
  const std::vector<MUI_CommandModes> order = {MUI_CM_Harvest, MUI_CM_Attack, MUI_CM_Normal};
  EXPECT_EQ(impl.modeOrder, order);
  // The positions count from 1 as in Lua and refer to the list as written, so the 40 is entry 2
  // and the -1 is entry 4, even though the kept list is shorter.
  EXPECT_TRUE(reports.contains("ModeOrder[2] is no command mode"));
  EXPECT_TRUE(reports.contains("ModeOrder[4] is no command mode"));
  // The first enabled mode in the order that is wanted wins.
  EXPECT_EQ(impl.voteCommandMode(nullptr, nullptr), MUI_CM_Harvest);
  impl.enabledCommandModes.set(MUI_CM_Harvest, false);
  EXPECT_EQ(impl.voteCommandMode(nullptr, nullptr), MUI_CM_Attack);
  auto onlyNormal = [](uint32_t mode, void*) { return mode == MUI_CM_Normal; };
  // Attack comes earlier in the order and is enabled, but the predicate turns it down, so the vote
  // moves on to Normal.
  EXPECT_EQ(impl.voteCommandMode(onlyNormal, nullptr), MUI_CM_Normal);
}

TEST_F(SelectionPrioritiesTest, AnEmptyOrderVotesNormalAndAMissingOrBrokenFileKeepsTheDefaults) {
  dir.write("empty.lua", "ModeOrder = {}\n");
  dir.write("broken.lua", "MouseOverMix = { dist2DModifier = \n");
  MainUIImpl fresh(&pieplate, &selector, &sensors);
  ASSERT_TRUE(fresh.parseSelectionPriorities("data:empty.lua"));
  // An empty list in the file does replace the order. With nothing to go through, the vote falls
  // back to Normal.
  EXPECT_TRUE(fresh.modeOrder.empty());
  EXPECT_EQ(fresh.voteCommandMode(nullptr, nullptr), MUI_CM_Normal);
  // A script with a syntax error and a path with no file end the same way: false is returned, the
  // path is reported and the mixes keep their values.
  for (const char* path : {"data:broken.lua", "data:missing.lua"}) {
    vr2test::ReportCapture reports;
    EXPECT_FALSE(fresh.parseSelectionPriorities(path)) << path;
    EXPECT_EQ(fresh.mouseOverMix.dist2DModifier, 1.0f) << path;
    EXPECT_TRUE(reports.contains(std::string(path) + " did not load")) << path;
  }
}

TEST_F(SelectionPrioritiesTest, TheBundledFileParses) {
  FilePath::RemoveAllAliases();
  const std::string data = std::string(vr2test::SourcePath()) + "/data";
  ASSERT_TRUE(FilePath::AddAlias("data", "source", 10, FilePathHD::Create(data.c_str(), SM_Read)));
  vr2test::ReportCapture reports;
  // No parse call follows, because the constructor loads the file itself. The alias and the report
  // capture therefore have to be in place before this line.
  MainUIImpl fresh(&pieplate, &selector, &sensors);
  EXPECT_FALSE(fresh.modeOrder.empty());
  EXPECT_FALSE(reports.contains("did not load"));
  EXPECT_FALSE(reports.contains("no command mode"));
  // Without a file this weight is 1, so any other value shows that the bundled priorities arrived.
  EXPECT_NE(fresh.mouseOverPriorities[MUI_CM_Attack].byOwner[2], 1.0f);
  // The mouse and the band box pick as far as the bundled camera goes ("cameraDistanceMax"
  // 40000 in data:ui/camera.lua), the distance a match starts from among them.
  for (const auto* mix : {&fresh.mouseOverMix, &fresh.bandBoxMix}) EXPECT_GT(std::exp(mix->depthLogMax), 40000.0f);
}

}  // namespace

namespace {

class InterfaceTweaksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path fixtures = std::filesystem::path(vr2test::SourcePath()) / "tests/lua/fixtures/sct";
    // The scripts are copied because the test adds its own file beside them, and the source tree
    // must stay as it is.
    std::filesystem::copy(fixtures / "scripts", dir.path() / "scripts");
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "temp", 10, FilePathHD::Create(dir.path().c_str(), SM_Read)));
  }
  void TearDown() override {
    // The Lua state is closed first, while the upcalls and the alias it was started with are still
    // there.
    sctDenitialize();
    setLuaUpCalls({});
    FilePath::RemoveAllAliases();
    // The tunables are the program's; the next test starts from their first values.
    muiTwkWidescreenAspect = 1.85f;
    muiTwkLeftClickSnaps = true;
    muiTwkBandboxColour = vector4{0.0f, 1.0f, 0.0f, 1.0f};
    muiTwkBandboxWidth = 2;
    muiTwkMouseClickSpeed = 3.0f;
  }
  vr2test::TempDir dir;
  Pieplate pieplate{PieplateTuning{}};
  Selector selector;
  SensorsManager sensors{nullptr};
};

TEST_F(InterfaceTweaksTest, TheTweakListExposesTheInterfacesTunablesToTuningScripts) {
  // The file has to exist before sctInitialize, which is what runs it. Its last three lines copy
  // values the program offers into globals of their own, which proves that a script can see them
  // while it runs.
  dir.write("UI/UI.lua",
            "muiTwkWidescreenAspect = 2.35\n"
            "muiTwkLeftClickSnaps = 0\n"
            "muiTwkBandboxColour = {255, 0, 255, 255}\n"
            "muiTwkBandboxWidth = 4\n"
            "muiTwkMouseClickSpeed = 0.5\n"
            "meshSeen = sensorsSphereMesh\n"
            "textureSeen = sensorsSphereTexture\n"
            "selectorSeen = selectorTwkSelectionAreaNeeded\n");
  LuaUpCalls lua;
  // This hook is how the script side gets the interface's list of tunables; it is installed before
  // the initialization that uses it.
  lua.registerInterfaceTweaks = &muiRegisterTweaks;
  setLuaUpCalls(lua);
  ASSERT_TRUE(sctInitialize());
  EXPECT_EQ(muiTwkWidescreenAspect, 2.35f);
  // The script wrote the number 0. Lua itself counts 0 as true, so the false here comes from
  // converting the number to a bool on the C++ side.
  EXPECT_FALSE(muiTwkLeftClickSnaps);
  // Scripts give colours from 0 to 255 and the tunable holds 0 to 1, so {255, 0, 255, 255} becomes
  // {1, 0, 1, 1}.
  EXPECT_EQ(muiTwkBandboxColour, (vector4{1.0f, 0.0f, 1.0f, 1.0f}));
  EXPECT_EQ(muiTwkBandboxWidth, 4);
  EXPECT_EQ(muiTwkMouseClickSpeed, 0.5f);
  // Script state 0 is selected for the reads below and given up again by sctResetState, so the
  // lookups through gpLuaState belong between the two calls.
  sctSetState(0);
  for (const auto& [global, value] : {std::pair{"meshSeen", "ui/meshes/SensorSphere.vod"},
                                      std::pair{"textureSeen", "ui/textures/SensorTexture.tga"}}) {
    lua_getglobal(gpLuaState, global);
    // lua_tostring gives null for a missing global. Stopping here names the global instead of
    // comparing against a null string.
    ASSERT_NE(lua_tostring(gpLuaState, -1), nullptr) << global;
    EXPECT_STREQ(lua_tostring(gpLuaState, -1), value) << global;
    lua_pop(gpLuaState, 1);
  }
  EXPECT_FALSE(std::isnan(vr2test::globalNumber(gpLuaState, "selectorSeen")));
  sctResetState();
  // A new interface frames its bars with the tuned aspect.
  MainUIImpl fresh(&pieplate, &selector, &sensors);
  // The aspect is copied at construction, so the object has to be built after the script has run
  // to pick up 2.35.
  EXPECT_EQ(fresh.wideScreenAspect, 2.35f);
}

}  // namespace
