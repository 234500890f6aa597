/*
 * Tests the overlay's stages and icons against small Lua files written into a temporary directory,
 * then loads the bundled data tree once through the same calls. The stages are read when an
 * overlay is constructed, while an icon's file is read when its name is first asked for. A test
 * therefore writes its files and sets the command line before the step that reads them. File
 * aliases and the command line are shared by the whole process, so every test sets both anew.
 * Messages count as results too, and the capture has to exist before the call that reports.
 */
#include "game/sensors/overlay/tacticaloverlay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/cmdline.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/sensors/overlay/atisobs.h"
#include "game/sensors/overlay/orderfeedback.h"
#include "support/run_paths.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"
#include "tests/game/sensors/overlay/fake_graphics.h"

namespace {

class TacticalOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Aliases left by an earlier test would otherwise still answer for "data", next to or instead
    // of this test's directory.
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "temp", 10, FilePathHD::Create(dir.path().c_str(), SM_Read)));
    // A command line of the program name alone, so that an option set by one test does not reach
    // the next.
    const char* none[] = {"test"};
    CmdLine::Setup(1, none);
  }
  void TearDown() override { FilePath::RemoveAllAliases(); }

  vr2test::TempDir dir;
  overlaytest::FakeMakers makers;
};

// Five stages despite the name: 0 to 3, then 5. Each stage is the OR of the bits its entries name.
// The names are spelled in upper, lower and mixed case, and the bare 7 is no table: it has to be
// skipped without losing the RallyPointsAll that follows it.
const char* kFourStages =
    "stage0 = { { setting = 'feedbackselection' } }\n"
    "stage1 = { { setting = 'SELECTIONICONS' }, { setting = 'friendly' } }\n"
    "stage2 = { { setting = 'distantTOs' }, 7, { setting = 'RallyPointsAll' } }\n"
    "stage3 = { { setting = 'feedbackalwayson' }, { setting = 'noSuchThing' } }\n"
    "stage5 = { { setting = 'enemy' } }\n";

TEST_F(TacticalOverlayTest, StagesCycleWrapAndChooseAsTheFileAndCommandLineGiveThem) {
  dir.write("UI/Settings.lua", kFourStages);
  vr2test::ReportCapture reports;
  TacticalOverlay overlay("data:UI\\Settings.lua");
  // stage4 is absent, stage5 follows: the stages keep the file's order without gaps.
  EXPECT_EQ(overlay.getStages(), (std::vector<uint32_t>{TO_OrderFeedbackSelection, TO_SelectionIcons | TO_Friendly,
                                                        TO_DistantTOs | TO_RallyPointsAll, TO_OrderFeedbackAlwaysOn,
                                                        TO_Enemy}));
  // An unknown name is left out of its stage with a trace, not the end of the program.
  EXPECT_TRUE(reports.contains("could not resolve noSuchThing into a TO setting"));
  // Construction alone already chooses the first stage.
  EXPECT_EQ(overlay.m_settings, TO_OrderFeedbackSelection);

  struct Step {
    const char* what;
    void (*act)(TacticalOverlay&);
    uint32_t index;
  };
  // The rows run in order on one overlay, so each starts where the last one ended: 0 to 4 by
  // increments, then 4 + 1 wraps to 0. With five stages the highest index is 4, so 5 and
  // 0xFFFFFFFF both fall back to 0 rather than to the last stage.
  const Step steps[] = {
      {"increment", [](TacticalOverlay& o) { o.incrementSetting(); }, 1},
      {"increment", [](TacticalOverlay& o) { o.incrementSetting(); }, 2},
      {"increment", [](TacticalOverlay& o) { o.incrementSetting(); }, 3},
      {"increment", [](TacticalOverlay& o) { o.incrementSetting(); }, 4},
      {"increment past the last wraps", [](TacticalOverlay& o) { o.incrementSetting(); }, 0},
      {"choose 3", [](TacticalOverlay& o) { o.chooseSettingIndex(3); }, 3},
      {"choose past the end", [](TacticalOverlay& o) { o.chooseSettingIndex(5); }, 0},
      {"choose far past the end", [](TacticalOverlay& o) { o.chooseSettingIndex(0xFFFFFFFFu); }, 0},
  };
  for (const Step& step : steps) {
    step.act(overlay);
    EXPECT_EQ(overlay.getSettingIndex(), step.index) << step.what;
    // The index and the settings word have to move together; checking only one would miss a step
    // that forgets the other.
    EXPECT_EQ(overlay.m_settings, overlay.getStages()[step.index]) << step.what;
  }

  // "NoATITOSetting" adds the overlay-off stage after the file's.
  const char* withOption[] = {"test", "-NoATITOSetting"};
  // Must come before the construction of the second overlay, which takes the option into its stage
  // list. The file's five stages plus this one make six, so index 5, which fell back to 0 above,
  // is now valid.
  CmdLine::Setup(2, withOption);
  TacticalOverlay off("data:UI\\Settings.lua");
  ASSERT_EQ(off.getStages().size(), 6u);
  EXPECT_EQ(off.getStages().back(), TO_NoATIAtAll);
  off.chooseSettingIndex(5);
  // Written as a number to pin the value of the bit itself, not just its name.
  EXPECT_EQ(off.m_settings, 64u);
}

TEST_F(TacticalOverlayTest, WithoutASettingsFileThereAreNoStagesAndTheWordStaysZero) {
  vr2test::ReportCapture reports;
  TacticalOverlay overlay("data:UI\\Missing.lua");
  EXPECT_TRUE(overlay.getStages().empty());
  EXPECT_EQ(overlay.m_settings, 0u);
  // A word no stage could have given here. With no stages both calls must leave it alone; a wrap
  // by remainder would divide by a count of zero.
  overlay.m_settings = 0x300;
  overlay.incrementSetting();
  overlay.chooseSettingIndex(2);
  EXPECT_EQ(overlay.m_settings, 0x300u);
  EXPECT_TRUE(reports.contains("data:UI\\Missing.lua did not load"));
}

TEST_F(TacticalOverlayTest, IconsLoadFromTheLowerCasedFileOnceAndAreFoundUnderAnyCase) {
  dir.write("UI/TacticalIcons/frigate.ti",
            "name = 'Frigate'\ndisplayName = 'Frigate class'\nmesh = { size = { 8, 8 } }\n"
            "mouseOverMesh = { size = { 16, 16 } }\n");
  TacticalOverlay overlay("data:UI\\None.lua");
  TacticalIcon* icon = overlay.getTacticalIcon("Frigate");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->getName(), "Frigate");
  EXPECT_EQ(icon->getDisplayName(), "Frigate class");
  ASSERT_NE(icon->getGraphic(), nullptr);
  ASSERT_NE(icon->getMouseOverGraphic(), nullptr);
  vector2 size;
  // The two meshes differ in size, 8 and 16, so a mix-up of the normal and the mouse-over graphic
  // would show here.
  icon->getMouseOverGraphic()->getScale(size);
  EXPECT_EQ(size.x, 16.0f);
  // Found again without the file: it is gone now.
  std::filesystem::remove(dir.path() / "UI/TacticalIcons/frigate.ti");
  // The same pointer under another case proves that the kept icon is returned and the file is not
  // read again.
  EXPECT_EQ(overlay.getTacticalIcon("FRIGATE"), icon);
  EXPECT_EQ(overlay.getTacticalIcon("frigate"), icon);
  // A second icon of the same name replaces the first.
  overlay.addTacticalIcon("FriGate", std::make_unique<TacticalIcon>("x", "y", nullptr, nullptr));
  // The key is the name given to addTacticalIcon, not the icon's own: this one calls itself "x"
  // and still answers to "Frigate".
  EXPECT_EQ(overlay.getTacticalIcon("Frigate")->getName(), "x");
}

TEST_F(TacticalOverlayTest, BadIconNamesAndFilesAnswerNoneWithTheirMessage) {
  dir.write("UI/TacticalIcons/other.ti", "name = 'Carrier'\ndisplayName = 'Carrier'\n");
  dir.write("UI/TacticalIcons/noname.ti", "name = ''\ndisplayName = 'Nameless'\n");
  dir.write("UI/TacticalIcons/nodisplay.ti", "name = 'NoDisplay'\n");
  dir.write("UI/TacticalIcons/broken.ti", "name = 'Broken'\ndisplayName = \n");
  dir.write("secret.ti", "name = '..\\\\secret'\ndisplayName = 'x'\n");
  TacticalOverlay overlay("data:UI\\None.lua");
  struct Case {
    // A std::string because the overlong name is built at run time. A null message means that the
    // row checks only the null answer.
    std::string name;
    const char* message;
  };
  const Case cases[] = {
      {"missing", "Could not load tactical icon file data:UI\\TacticalIcons\\missing.ti"},
      {"broken", "Could not load tactical icon file data:UI\\TacticalIcons\\broken.ti"},
      {"noname", "lw_CreateIcon : Invalid parameter for name"},
      {"nodisplay", "lw_CreateIcon : Invalid parameter for displayed name"},
      // The file names another icon: that one is registered, the name asked for has none.
      {"Other", nullptr},
      {"..\\secret", "is refused"},
      {"../secret", "is refused"},
      {"a..b", "is refused"},
      {"data:secret", "is refused"},
      {"", "is refused"},
      {std::string(1024, 'a'), "is too long"},
  };
  for (const Case& c : cases) {
    // One capture per row, so that a message from an earlier name cannot satisfy a later one.
    vr2test::ReportCapture reports;
    EXPECT_EQ(overlay.getTacticalIcon(c.name.c_str()), nullptr) << c.name.substr(0, 20);
    if (c.message != nullptr) {
      EXPECT_TRUE(reports.contains(c.message)) << c.name.substr(0, 20);
    }
  }
  // There is no carrier.ti: this icon can only come from the "Other" row, whose file registered it
  // under the name it gives.
  EXPECT_NE(overlay.getTacticalIcon("carrier"), nullptr);
  // A name just short of the limit is a file name like any other.
  vr2test::ReportCapture reports;
  // 1023 characters pass the length check that 1024 fail, so the message changes from "is too
  // long" to that of a file that does not exist.
  EXPECT_EQ(overlay.getTacticalIcon(std::string(1023, 'b').c_str()), nullptr);
  EXPECT_TRUE(reports.contains("Could not load tactical icon file"));
}

TEST_F(TacticalOverlayTest, TheStartUpRowMakesTheInstanceAndTheShutDownFreesIt) {
  dir.write("UI/TacticalOverlaySettings.lua", kFourStages);
  // An instance left over from another test would make the checks below pass without toStartup
  // doing anything.
  ASSERT_FALSE(TacticalOverlay::exists());
  EXPECT_TRUE(toStartup());
  ASSERT_TRUE(TacticalOverlay::exists());
  // Five stages show that the start-up read the file written above, though no path was passed to
  // it.
  EXPECT_EQ(TacticalOverlay::i()->getStages().size(), 5u);
  EXPECT_TRUE(toShutdown());
  EXPECT_FALSE(TacticalOverlay::exists());
}

}  // namespace

namespace {

// The bundled files: the stages, an icon for every icon name the bundled ship types give, the
// overlay templates and the order feedback's look.
TEST(BundledOverlayData, LoadsWithEveryStageIconAndTemplate) {
  // This test has no fixture, so it sets up the aliases and the command line itself and clears the
  // aliases at its end.
  FilePath::RemoveAllAliases();
  ASSERT_TRUE(FilePath::AddAlias("data", "tree", 10, FilePathHD::Create(vr2test::DataTreePath(), SM_Read)));
  const char* none[] = {"test"};
  CmdLine::Setup(1, none);
  overlaytest::FakeMakers makers;
  // Made before anything loads, because the loop at the end looks through the messages of all the
  // steps.
  vr2test::ReportCapture reports;
  {
    TacticalOverlay overlay;
    EXPECT_EQ(overlay.getStages().size(), 4u);
    EXPECT_EQ(overlay.m_settings, overlay.getStages()[0]);
    for (const char* name : {"Fighter", "Frigate", "Carrier", "Collector"}) {
      TacticalIcon* icon = overlay.getTacticalIcon(name);
      ASSERT_NE(icon, nullptr) << name;
      EXPECT_NE(icon->getGraphic(), nullptr) << name;
      EXPECT_NE(icon->getMouseOverGraphic(), nullptr) << name;
    }
  }
  // Fills the global templates checked below; after ATIShutdown they are empty again, so all reads
  // of them belong between the two.
  ASSERT_TRUE(ATIStartup());
  // A ship's name, group, command icon, tactical icon, health, load, power, capture and gate cost.
  for (const ATITemplateSobs* t : {&ATIFriendly, &ATIAllied, &ATIEnemy}) {
    EXPECT_EQ(t->items2D().size(), 9u);
    EXPECT_EQ(t->gateCostFormatString, L"%1% RU");
    for (const vector4* c : {&t->cloakColour, &t->defenseFieldColour, &t->EMPColour}) EXPECT_GT(c->w, 0.0f);
  }
  // Resources add their units.
  EXPECT_EQ(ATIResource.items2D().size(), 10u);
  EXPECT_EQ(ATIResource.RUFormatString, L"%1% RU");
  EXPECT_GT(ATIFriendly.tacticalIconColour.w, 0.0f);
  ASSERT_TRUE(ATIShutdown());
  EXPECT_TRUE(ATIFriendly.empty());
  {
    OrderFeedbackManager manager;
    EXPECT_FALSE(orderFeedbackValueGet(0)->showFeedback);
    EXPECT_TRUE(orderFeedbackValueGet(1)->showFeedback);
    EXPECT_GT(orderFeedbackValueGet(2)->headColour.x, orderFeedbackValueGet(1)->headColour.x);
  }
  // Matches on the wording of the messages, so a reworded one would slip through unseen. The tests
  // above pin the same three phrases and would fail first.
  for (const std::string& line : reports.lines()) {
    EXPECT_EQ(line.find("did not load"), std::string::npos) << line;
    EXPECT_EQ(line.find("Could not load"), std::string::npos) << line;
    EXPECT_EQ(line.find("could not resolve"), std::string::npos) << line;
  }
  FilePath::RemoveAllAliases();
}

}  // namespace
