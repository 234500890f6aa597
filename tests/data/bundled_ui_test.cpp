// The interface's bundled files as the program reads them: the style sheet, the string table
// and the sound map, from the packed archives, through the interface's own loaders, with no
// warning and no trace of a missing style, attribute or name.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/localizer.h"
#include "game/hud/mainuiimpl.h"
#include "game/sensors/overlay/ati.h"
#include "game/sensors/overlay/atisobs.h"
#include "game/sensors/overlay/orderfeedback.h"
#include "game/sensors/overlay/tacticaloverlay.h"
#include "game/sensors/pieplate.h"
#include "game/session/order.h"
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
      {"data:UI\\NewUI\\Taskbar.lua", "NewTaskbar"},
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
  // Styles and elements name a "font"; the overlays' text graphics name theirs as levels.
  const std::regex font("font = \"([A-Za-z0-9_]+)\"|text = \\{ LODs = \\{ 0, \"([A-Za-z0-9_]+)\"");
  for (const char* file : {"data:UI\\NewUI\\Styles\\Voidreach.lua", "data:UI\\NewUI\\ChatScreen.lua",
                           "data:UI\\NewUI\\ChatFloating.lua", "data:UI\\NewUI\\BuildQueueMenu.lua",
                           "data:UI\\NewUI\\Demo\\WidgetDemo.lua", "data:UI\\ATI\\ATI.lua",
                           "data:UI\\SensorsManager\\Blobs.lua", "data:UI\\Pings\\Pings.lua"}) {
    const std::vector<uint8_t> bytes = ReadTreeFile(file);
    ASSERT_FALSE(bytes.empty()) << file;
    const std::string text(bytes.begin(), bytes.end());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), font); it != std::sregex_iterator(); ++it)
      fonts.insert((*it)[(*it)[1].matched ? 1 : 2].str());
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

namespace {

using namespace bundledtest;

// The overlay flags of the sensors view, the blobs and the pings, by name, as their templates
// name them; the in-world overlays' own flags are the program's.
const ATIVisFlag kSensorsFlags[] = {{"SVF_Above", 1}, {"SVF_Below", 2}, {"SVF_FlashOff", 4}, {"", 0}};
const ATIVisFlag kBlobFlags[] = {{"BVF_ResourceTO", 1},   {"BVF_FriendlyTO", 2},  {"BVF_EnemyTO", 4},   {"BVF_BlobName", 8},
                                 {"BVF_MouseOver", 16},   {"BVF_MouseOverFoot", 32}, {"BVF_MovementMode", 64},
                                 {"BVF_Foreground", 128}, {"BVF_Inside", 256},   {"BVF_RUCount", 512}, {"", 0}};
const ATIVisFlag kPingFlags[] = {
    {"PVF_Pinging", 1},        {"PVF_Release", 2},         {"PVF_SensorsManager", 4}, {"PVF_MainGameView", 8},
    {"PVF_Label", 16},         {"PVF_MouseOver", 32},      {"PVF_MouseOverFoot", 64}, {"PVF_MovementMode", 128},
    {"PVF_BattleGood", 256},   {"PVF_BattleBad", 512},     {"PVF_PingSize", 1024},    {"PVF_RadiusSize", 2048},
    {"PVF_Description0", 4096}, {"PVF_Description1", 8192}, {"PVF_Description2", 16384}, {"PVF_Description3", 32768},
    {"", 0}};

// The keys an overlay item reads beside its graphic and placement.
const std::set<std::string> kItemKeys = {"floatParam",    "colourParam", "stringParam", "positionParam", "scaleParam",
                                         "graphicParam",  "placement2D", "placement3D", "mesh",          "text",
                                         "texture"};
const char* const kMaskKeys[] = {"visibility",    "visibility0",   "visibility1",   "visibility2",  "visibility3",
                                 "invisibility",  "invisibility0", "invisibility1", "invisibility2", "invisibility3"};

// One kind of template file: the keys its templates read besides their items, the parameters
// its drawing fills, and which of its keys name sound patches.
struct TemplateKind {
  std::set<std::string> keys;
  int parameters;
  std::set<std::string> patches;
};

// Checks the template table name of the current table: each key is one the kind reads or an
// item; each item binds only parameters the drawing fills, names only registered flags and
// makes its graphic; the patches are sounds of the tree. The overlay loader then builds one
// item per item table.
void ExpectTemplate(LuaConfig& lua, const char* name, const TemplateKind& kind, std::vector<std::string>& faults) {
  const std::string where = std::string(lua.GetName()) + " " + name;
  if (lua.GetType(name) != LuaConfig::LT_TABLE) {
    faults.push_back(where + ": no template");
    return;
  }
  lua.PushTable(name);
  LuaConfig::Iterator entry;
  size_t items = 0;
  while (lua.NextEntry(entry)) {
    const std::string at = where + "." + entry.key;
    if (entry.type != LuaConfig::LT_TABLE || kind.keys.count(entry.key) != 0) {
      if (kind.keys.count(entry.key) == 0) faults.push_back(at + ": a key the template does not read");
      std::string patch;
      if (kind.patches.count(entry.key) != 0 && lua.GetString(entry.key.c_str(), patch) &&
          ReadTreeFile(patch + ".nmx").empty())
        faults.push_back(at + ": no sound " + patch);
      continue;
    }
    ++items;
    lua.PushTable(entry.key.c_str());
    LuaConfig::Iterator field;
    while (lua.NextEntry(field))
      if (kItemKeys.count(field.key) == 0) faults.push_back(at + "." + field.key + ": a key items do not read");
    for (const char* param : {"floatParam", "colourParam", "stringParam", "positionParam", "scaleParam", "graphicParam"}) {
      int index = -1;
      if (lua.GetInt(param, index) && (index < 0 || index >= kind.parameters))
        faults.push_back(at + "." + param + ": no such parameter");
    }
    const char* placement = lua.GetType("placement2D") == LuaConfig::LT_TABLE ? "placement2D" : "placement3D";
    if (lua.GetType(placement) != LuaConfig::LT_TABLE) faults.push_back(at + ": no placement");
    else {
      lua.PushTable(placement);
      for (const char* mask : kMaskKeys) {
        if (lua.GetType(mask) != LuaConfig::LT_TABLE) continue;
        lua.PushTable(mask);
        LuaConfig::Iterator flag;
        std::string flagName;
        uint32_t value = 0;
        while (lua.NextEntry(flag))
          if (flag.type == LuaConfig::LT_STRING && lua.GetString(flag.key.c_str(), flagName) &&
              !ATIVisFlagLookup(flagName.c_str(), value))
            faults.push_back(at + "." + mask + ": no flag " + flagName);
        lua.PopTable();
      }
      lua.PopTable();
    }
    lua.PopTable();
  }
  lua.PopTable();
  const ATITemplate overlay(lua, name);
  if (overlay.items2D().size() + overlay.items3D().size() != items) faults.push_back(where + ": items left out");
  for (const ATIItem2D& item : overlay.items2D())
    if (item.graphic == nullptr) faults.push_back(where + "." + item.name + ": no graphic");
  for (const ATIItem3D& item : overlay.items3D())
    if (item.graphic == nullptr) faults.push_back(where + "." + item.name + ": no graphic");
}

// The globals a file sets that a bare state lacks, with the types of their values.
std::map<std::string, LuaConfig::LuaType> OwnGlobals(LuaConfig& lua) {
  LuaConfig bare("");
  std::set<std::string> builtIn;
  LuaConfig::Iterator entry;
  while (bare.NextEntry(entry)) builtIn.insert(entry.key);
  std::map<std::string, LuaConfig::LuaType> own;
  entry = LuaConfig::Iterator();
  while (lua.NextEntry(entry))
    if (builtIn.count(entry.key) == 0) own[entry.key] = entry.type;
  return own;
}

// The sensors view's tuning with its world plane, the blobs' seven templates and the pings' four
// are overlay templates of the tree: every key is one their owners read (a misspelt key would
// quietly keep its default), every flag a registered one, every graphic made from the tree.
TEST_F(BundledData, TheSensorsBlobAndPingFilesHoldTemplatesTheirOwnersRead) {
  const std::set<std::string> tuning = {
      "smTwkBlinkTime", "smTwkZoomTime", "smTwkZoomMainView", "smTwkZoomOutDistance", "smTwkMinZoomOutDistance",
      "smTwkMaxZoomOutDistance", "smTwkNearClipPlane", "smTwkFarClipPlane", "smTwkFocusCull",
      "smTwkMaxMovementDistance", "smTwkWidescreen", "smTwkBlinkOnFraction", "smTwkBlinkTransitionTime",
      "smTwkHighlightMaxAlpha", "friendlyPixelColour", "alliedPixelColour", "enemyPixelColour", "neutralPixelColour",
      "friendlyPixelSize", "alliedPixelSize", "enemyPixelSize", "missilePixelSize", "missilePixelColour",
      "miscPixelSize", "miscPixelColour", "worldPlaneColour", "worldLineColour", "worldPlaneToWorldBoundSize",
      "horizonToCameraZoom", "letterboxAspect", "worldGraphics"};
  const TemplateKind worldPlane{{}, 6, {}};
  const TemplateKind blob{{"protrude", "borderPadding", "clickable", "bandboxable", "metaSelPriority", "colourNear",
                           "colourFar", "colourMouseOverNear", "colourMouseOverFar", "colourFootNear", "colourFootFar",
                           "colourMouseOverFootNear", "colourMouseOverFootFar", "colourEquatorNear",
                           "colourEquatorFar", "equatorScale", "blobColourCurve", "blobInsideRadius", "RUFormatString"},
                          10,
                          {}};
  const TemplateKind ping{{"minGrowSize", "maxGrowSize", "minWorldSize", "growTime", "pauseTime", "lifespan",
                           "footColour", "mouseOverFootColour", "metaSelPriority", "metaSelPrioritySM",
                           "battleStatusGood", "battleStatusBad", "minWidth", "minHeight", "maxWidth", "maxHeight",
                           "pingSfxPatch", "battleGoodPatch", "battleBadPatch", "emitterSfxPatch"},
                          8,
                          {"pingSfxPatch", "battleGoodPatch", "battleBadPatch", "emitterSfxPatch"}};
  const char* const blobs[] = {"friendlies", "allies", "enemies", "resources", "objective", "unknownEnemy", "battle"};

  for (const ATIVisFlag* table : {ATIVisibilityFlags, kSensorsFlags, kBlobFlags, kPingFlags}) ATIPossibleVisFlagsAdd(table);
  vr2test::ReportCapture capture;
  std::vector<std::string> faults;

  LuaConfig sensors("");
  ASSERT_TRUE(sensors.LoadFile("Data:UI\\SensorsManager\\SensorsManager.lua"));
  for (const auto& [key, type] : OwnGlobals(sensors))
    if (tuning.count(key) == 0) faults.push_back("SensorsManager.lua " + key + ": a key the sensors view does not read");
  ExpectTemplate(sensors, "worldGraphics", worldPlane, faults);

  LuaConfig blobFile("");
  ASSERT_TRUE(blobFile.LoadFile("data:UI\\SensorsManager\\Blobs.lua"));
  for (const auto& [key, type] : OwnGlobals(blobFile)) {
    const bool known = type == LuaConfig::LT_FUNCTION || IndexOf({std::begin(blobs), std::end(blobs)}, key.c_str()) >= 0 ||
                       key == "sbNearestBlob" || key == "sbFarthestBlob" || key == "sbBattlePingSweepTime";
    if (!known) faults.push_back("Blobs.lua " + key + ": a key the blobs do not read");
  }
  for (const char* name : blobs) ExpectTemplate(blobFile, name, blob, faults);

  LuaConfig pings("");
  ASSERT_TRUE(pings.LoadFile("data:UI\\Pings\\Pings.lua"));
  for (const auto& [key, type] : OwnGlobals(pings))
    if (type != LuaConfig::LT_FUNCTION && key != "templates" && key != "PingManagerUpdateRate")
      faults.push_back("Pings.lua " + key + ": a key the pings do not read");
  ASSERT_EQ(pings.GetType("templates"), LuaConfig::LT_TABLE);
  pings.PushTable("templates");
  for (const char* name : {"battle", "hyperspaceIn", "hyperspaceOut", "newShip"}) ExpectTemplate(pings, name, ping, faults);
  pings.PopTable();

  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
  std::string line;
  EXPECT_FALSE(Complains(capture, line)) << line;
  EXPECT_FALSE(capture.contains("Unable to load")) << ::testing::PrintToString(capture.lines());
  for (const ATIVisFlag* table : {ATIVisibilityFlags, kSensorsFlags, kBlobFlags, kPingFlags}) ATIPossibleVisFlagsRemove(table);
}

}  // namespace

namespace {

using namespace bundledtest;

// Each item made its graphic, or takes one from a parameter.
bool AllItemsHaveGraphics(const ATITemplate& overlay) {
  for (const ATIItem2D& item : overlay.items2D())
    if (item.graphic == nullptr && item.graphicParam < 0) return false;
  for (const ATIItem3D& item : overlay.items3D())
    if (item.graphic == nullptr && item.graphicParam < 0) return false;
  return true;
}

// The in-world overlays, the order feedback, the tactical overlay with an icon for every ship
// type's "TOIcon", the movement disc and the selection priorities, through the loaders the game
// starts them with: every template the overlays' start-up reads is there and makes its
// graphics, the disc has its own colours for the orders a skirmish points with, and nothing
// complains.
TEST_F(BundledData, TheOverlayDiscFeedbackPriorityAndTacticalFilesLoadThroughTheirLoaders) {
  vr2test::ReportCapture capture;
  ASSERT_TRUE(ATIStartup());
  const std::pair<const char*, const ATITemplate*> overlays[] = {
      {"friendly", &ATIFriendly},           {"allied", &ATIAllied},
      {"enemy", &ATIEnemy},                 {"resource", &ATIResource},
      {"missilefriendly", &ATIMissileFriendly}, {"missileallied", &ATIMissileAllied},
      {"missileenemy", &ATIMissileEnemy},   {"subsystemFriendly", &ATISubSystemFriendly},
      {"subsystemAllied", &ATISubSystemAllied}, {"subsystemEnemy", &ATISubSystemEnemy},
      {"sphereRangeModifierAllied", &ATISphereModifierFriendly}};
  for (const auto& [name, overlay] : overlays) {
    EXPECT_FALSE(overlay->empty()) << name;
    EXPECT_TRUE(AllItemsHaveGraphics(*overlay)) << name;
  }
  ATIShutdown();

  EXPECT_TRUE(OrderFeedbackManager::Initialize());
  OrderFeedbackManager::Finalize();

  ASSERT_TRUE(toStartup());
  EXPECT_GE(TacticalOverlay::i()->getStages().size(), 4u);
  const std::regex icon("TOIcon = \"([A-Za-z0-9_]+)\"");
  int ships = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kSource / "data" / "Ship")) {
    if (entry.path().extension() != ".ship") continue;
    const std::string text = ReadHostFile(entry.path());
    std::smatch match;
    ++ships;
    ASSERT_TRUE(std::regex_search(text, match, icon)) << entry.path();
    EXPECT_NE(TacticalOverlay::i()->getTacticalIcon(match[1].str().c_str()), nullptr) << match[1].str();
  }
  EXPECT_GE(ships, 8);
  toShutdown();

  const Pieplate disc;
  const PieplateColours& fallback = disc.tuning().colours[OT_NoOrder];
  EXPECT_GT(fallback.inner.w, 0.0f);
  for (const OrderType order : {OT_Move, OT_AttackMove, OT_Hyperspace, OT_SetRallyPoint,
                                OT_LayMines, OT_WaypointMove}) {
    const PieplateColours& own = disc.tuning().colours[order];
    EXPECT_FALSE(own.inner.x == fallback.inner.x && own.inner.y == fallback.inner.y && own.inner.z == fallback.inner.z)
        << orderNameGet(order) << " takes the default colours";
  }

  MainUIImpl priorities(nullptr, nullptr, nullptr);
  EXPECT_TRUE(priorities.parseSelectionPriorities());

  std::string line;
  EXPECT_FALSE(Complains(capture, line)) << line;
  EXPECT_FALSE(capture.contains("Unable to load")) << ::testing::PrintToString(capture.lines());
}

}  // namespace
