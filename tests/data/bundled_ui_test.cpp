// The interface's bundled files as the program reads them: the style sheet, the string table
// and the sound map, from the packed archives, through the interface's own loaders, with no
// warning and no trace of a missing style, attribute or name.

#include <gtest/gtest.h>

#include <regex>
#include <set>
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
#include "ui/region/region.h"
#include "ui/screens/screen.h"
#include "ui/screens/screenmanager.h"
#include "ui/screens/screensinstall.h"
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

namespace {

using namespace bundledtest;

// Every element a screen file describes has a size and lies inside its parent: an element table
// gives "position" and "size" as pairs, and a four-number "size" is ignored, leaving it at 0 x 0.
// The parts widgets make for themselves are not the file's.
void ExpectPlaced(const UI::InterfaceElement& parent, const std::set<std::string>& described, const std::string& file,
                  std::vector<std::string>& misplaced) {
  for (const UI::InterfaceElement* child : parent.m_children) {
    const Rect_i box = child->GetDimensions();
    if (described.count(child->m_name) != 0 &&
        (box.width <= 0 || box.height <= 0 || box.x < 0 || box.y < 0 || box.x + box.width > parent.GetWidth() ||
         box.y + box.height > parent.GetHeight()))
      misplaced.push_back(file + " " + child->m_name);
    ExpectPlaced(*child, described, file, misplaced);
  }
}

// The element names a screen file gives.
std::set<std::string> DescribedNames(const char* file) {
  const std::vector<uint8_t> bytes = ReadTreeFile(file);
  const std::string text(bytes.begin(), bytes.end());
  const std::regex name("name = \"([A-Za-z0-9_]+)\"");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it)
    names.insert((*it)[1].str());
  return names;
}

TEST_F(BundledData, EveryScreenFileLoadsWithEveryElementPlacedInItsParent) {
  widgetsInstall();
  regStartup();
  screensInstall();
  ASSERT_TRUE(UI::StyleSheet::Create());
  ASSERT_TRUE(UI::NewUIScreenManager::Create());
  vr2test::ReportCapture capture;
  const std::pair<const char*, const char*> screens[] = {
      {"data:UI\\NewUI\\ChatScreen.lua", "ChatScreen"},
      {"data:UI\\NewUI\\ChatFloating.lua", "ChatFloating"},
      {"data:UI\\NewUI\\BuildQueueMenu.lua", "BuildQueueMenu"},
      {"data:UI\\NewUI\\Demo\\WidgetDemo.lua", "WidgetDemo"},
  };
  std::vector<std::string> misplaced;
  for (const auto& [file, name] : screens) {
    UI::NewUIScreen screen(name);
    screen.Load(file, name, false);
    EXPECT_EQ(screen.m_filename, file);
    EXPECT_FALSE(screen.m_rootElement->m_children.empty()) << file;
    const std::set<std::string> described = DescribedNames(file);
    EXPECT_GE(described.size(), 3u) << file;
    ExpectPlaced(*screen.m_rootElement, described, file, misplaced);
  }
  EXPECT_TRUE(misplaced.empty()) << ::testing::PrintToString(misplaced);
  // The chat lines over the game float without a face or border of their list.
  UI::NewUIScreen floating("ChatFloating");
  floating.Load("data:UI\\NewUI\\ChatFloating.lua", "ChatFloating", false);
  const UI::InterfaceElement* list = floating.FindNamedElement("listChat");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->m_backgroundColor.a, 0);
  EXPECT_EQ(list->m_borderWidth, 0);
  std::string line;
  EXPECT_FALSE(Complains(capture, line)) << line;
  UI::NewUIScreenManager::Destroy();
  regShutdown();
  UI::StyleSheet::Destroy();
}

}  // namespace

namespace {

using namespace bundledtest;

// Every font a style or a screen of the tree names is mapped to a font file at every screen size,
// so that no text falls back to "default" with the font system's "No mapping for font" message.
TEST_F(BundledData, EveryFontTheInterfaceNamesIsInTheFontMaps) {
  std::set<std::string> fonts;
  const std::regex font("font = \"([A-Za-z0-9_]+)\"");
  for (const char* file : {"data:UI\\NewUI\\Styles\\Voidreach.lua", "data:UI\\NewUI\\ChatScreen.lua",
                           "data:UI\\NewUI\\ChatFloating.lua", "data:UI\\NewUI\\BuildQueueMenu.lua",
                           "data:UI\\NewUI\\Demo\\WidgetDemo.lua", "data:UI\\ATI\\ATI.lua"}) {
    const std::vector<uint8_t> bytes = ReadTreeFile(file);
    ASSERT_FALSE(bytes.empty()) << file;
    const std::string text(bytes.begin(), bytes.end());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), font); it != std::sregex_iterator(); ++it)
      fonts.insert((*it)[1].str());
  }
  EXPECT_TRUE(fonts.count("default") != 0 && fonts.count("title") != 0) << ::testing::PrintToString(fonts);
  LuaConfig maps("");
  ASSERT_TRUE(maps.LoadFile("locale:fontmap.lua"));
  for (const char* size : {"FontMap640", "FontMap1024", "FontMap1600"}) {
    ASSERT_EQ(maps.GetType(size), LuaConfig::LT_TABLE) << size;
    maps.PushTable(size);
    for (const std::string& name : fonts) EXPECT_EQ(maps.GetType(name.c_str()), LuaConfig::LT_STRING) << size << " " << name;
    maps.PopTable();
  }
}

}  // namespace
