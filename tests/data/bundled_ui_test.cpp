// The interface's bundled files as the program reads them: the style sheet, the string table
// and the sound map, from the packed archives, through the interface's own loaders, with no
// warning and no trace of a missing style, attribute or name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/localizer.h"
#include "game/hud/subtitle.h"
#include "data/bundled_fixture.h"
#include "lua/localedir/localizerdirectory.h"
#include "lua/luaconfig.h"
#include "support/report_capture.h"
#include "ui/elements/stringtable.h"
#include "ui/elements/stylesheet.h"
#include "ui/render/uisound.h"
#include "ui/widgets/widgetsinstall.h"

namespace {

using namespace bundledtest;

// What the interface's loaders write when the data lacks something or cannot be read.
bool Complains(const vr2test::ReportCapture& capture, std::string& line) {
  for (const std::string& text : capture.lines()) {
    for (const char* sign : {"ailed", "not found", "does not exist", "invalid", "Bad ", "no patch", "already exists"}) {
      if (text.find(sign) != std::string::npos) {
        line = text;
        return true;
      }
    }
  }
  return false;
}

TEST_F(BundledData, TheStyleSheetBuildsEveryStyleAndEveryDefault) {
  widgetsInstall();
  vr2test::ReportCapture capture;
  ASSERT_TRUE(UI::StyleSheet::Create());
  UI::StyleSheet* sheet = UI::StyleSheet::Current();
  ASSERT_NE(sheet, nullptr);
  for (int kind = 0; kind < UI::StyleSheet::kKindCount; ++kind) {
    const auto k = static_cast<UI::StyleSheet::Kind>(kind);
    EXPECT_NE(sheet->DefaultStyle(k), nullptr) << UI::StyleSheet::KindName(k);
    EXPECT_GE(sheet->StyleCount(k), 1u) << UI::StyleSheet::KindName(k);
  }
  // Every attribute the styles and screens name resolves.
  for (const char* name : {"PanelColor", "BorderColor", "TextColor", "HighlightColor", "ButtonColor", "FieldColor"})
    EXPECT_NE(sheet->FindAttribute(name), nullptr) << name;
  std::string line;
  EXPECT_FALSE(Complains(capture, line)) << line;
  UI::StyleSheet::Destroy();
}

TEST_F(BundledData, TheStringTableHoldsTheQuestionsInTheLocalesWords) {
  ASSERT_TRUE(LocalizerDirectory::Restart());
  vr2test::ReportCapture capture;
  ASSERT_TRUE(UI::StringTable::Create());
  // The names the interface's code asks for, each resolved to a localised text, not to its id.
  for (const char* name : {"ExitMsg", "RestartMsg", "RetireMsg"}) {
    std::wstring text;
    EXPECT_TRUE(UI::StringTable::i()->GetString(name, text)) << name;
    EXPECT_FALSE(text.empty()) << name;
    EXPECT_NE(text[0], L'$') << name;
  }
  std::string line;
  EXPECT_FALSE(Complains(capture, line)) << line;
  UI::StringTable::Destroy();
}

TEST_F(BundledData, TheSoundMapNamesTheProgramsSoundsWithPatchesOfTheTree) {
  vr2test::ReportCapture capture;
  UI::UISoundManager::Startup();
  UI::UISoundManager* sounds = UI::UISoundManager::Instance();
  // The names the game's keys and the ship subsystems' mouse-over play.
  for (const char* name : {"SFX_ATIToggle", "SFX_BuildMenuONOFF", "SFX_LaunchMenuONOFF", "SFX_ResearchMenuONOFF",
                           "SFX_ButtonEnter", "SFX_ButtonClick"})
    EXPECT_TRUE(sounds->HasPatch(name)) << name;
  std::string line;
  EXPECT_FALSE(Complains(capture, line)) << line;
  UI::UISoundManager::Shutdown();

  // Each patch names a coded sound of the tree.
  LuaConfig map("");
  ASSERT_TRUE(map.LoadFile(UI::UISoundManager::kSoundMap));
  LuaConfig::Iterator entry;
  int patches = 0;
  while (map.NextEntry(entry)) {
    if (entry.type != LuaConfig::LT_TABLE) continue;
    map.PushTable(entry.key.c_str());
    std::string file;
    const bool named = map.GetString("filename", file);
    map.PopTable();
    if (!named) continue;  // the interpreter's own tables
    EXPECT_FALSE(ReadTreeFile(file + ".nmx").empty()) << entry.key << ": " << file;
    ++patches;
  }
  EXPECT_GE(patches, 6);
}

}  // namespace

namespace {

using namespace bundledtest;

TEST_F(BundledData, TheSubtitleFileDefinesEveryRegionAndTheThemesThePlayUses) {
  vr2test::ReportCapture capture;
  ASSERT_EQ(Subtitle::startSystem(), 1);
  Subtitle& subtitles = *Subtitle::instance();
  for (int region = 0; region < Subtitle::kRegions; ++region)
    EXPECT_TRUE(subtitles.GetRegion(region)->defined) << region;
  // The time counter's, the cards' and the messages' themes, and the speakers' with their icons.
  for (int theme : {0, 1, 2, 3, 13, 15}) {
    const vector4& colour = subtitles.GetTheme(theme)->colour;
    EXPECT_FALSE(colour.x == 1.0f && colour.y == 1.0f && colour.z == 1.0f) << theme << " keeps the default white";
  }
  int icons = 0;
  for (int theme = 0; theme < Subtitle::kThemes; ++theme)
    for (int i = 0; i < subtitles.GetTheme(theme)->iconCount; ++i, ++icons)
      EXPECT_NE(subtitles.GetTheme(theme)->icons[i], nullptr) << theme << " " << i;
  EXPECT_GE(icons, 4);
  // The speakers' icons are pictures of the tree.
  for (const char* icon : {"fleetcommand0", "fleetcommand1", "intelligence0", "intelligence1", "tarncaptain0",
                           "veliccaptain0"})
    EXPECT_FALSE(ReadTreeFile(std::string("Data:UI/SpeechIcons/") + icon + ".tga").empty()) << icon;
  EXPECT_FALSE(capture.contains("Can't load subtitle config file!"));
  Subtitle::endSystem();
}

}  // namespace

namespace {

using namespace bundledtest;

// Large screenshots draw the logo in their corner, and draw nothing there while it is missing.
TEST_F(BundledData, TheScreenshotLogoIsAPictureOfTheTree) {
  const std::vector<uint8_t> logo = ReadTreeFile("Data:UI/logo.tga");
  ASSERT_GE(logo.size(), 18u);
  EXPECT_EQ(logo[12] | logo[13] << 8, 32);  // width
  EXPECT_EQ(logo[14] | logo[15] << 8, 32);  // height
}

}  // namespace
