// uiview: shows interface screens from a data folder. It mounts the folder as "data", loads a
// screen map (--map <file> [--section <table>]) or one screen file (--screen <file> --name <n>),
// activates the screens named by --show, feeds the mouse and key events of an event file
// (--events: one per line, "move x y", "press x y", "release x y", "key k", "frame"), draws one
// frame and, with --shot, writes it as a TGA picture. File names are data-tree names
// ("data:ui\\map.lua"). Texts draw in the folder's "UI/Font/default.qcf" as the font "default"
// when it has one; a folder with "UI/NewUI/UISettings.lua" has its style sheet made before the
// screens, as the program's start-up does. Exit status 0 when everything named was found and
// written. With --list, each shown element of the shown screens is written to that file, one
// a line: its depth below the screen's root, its name, its box on the virtual screen (x y width height), its background colour
// (red green blue alpha) and the length of the text it shows.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/keybinding.h"
#include "app/screenmap.h"
#include "base/cmdline.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/streams/replacementfile.h"
#include "game/view/gamerender.h"
#include "platform/entry.h"
#include "lua/luaconfig.h"
#include "model/text/fontsystem.h"
#include "model/text/textinstall.h"
#include "render/core.h"
#include "render/image.h"
#include "render/rndtable.h"
#include "render/upcalls.h"
#include "ui/region/region.h"
#include "ui/render/fontsystemview.h"
#include "ui/render/uidirectrenderer.h"
#include "ui/elements/stylesheet.h"
#include "ui/screens/screen.h"
#include "ui/screens/screenmanager.h"
#include "ui/screens/screensinstall.h"
#include "ui/widgets/text.h"
#include "ui/widgets/textbutton.h"
#include "ui/widgets/textinput.h"
#include "ui/widgets/widgetsinstall.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

struct Options {
  std::string data, map, section = "Screens", screen, name, events, shot, list;
  std::vector<std::string> show;
};

void writeReport(const char** lines, unsigned long count, unsigned long) {
  for (unsigned long i = 0; i < count; ++i) std::fprintf(stderr, "%s\n", lines[i]);
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (arg == "--data") o.data = value;
    else if (arg == "--map") o.map = value;
    else if (arg == "--section") o.section = value;
    else if (arg == "--screen") o.screen = value;
    else if (arg == "--name") o.name = value;
    else if (arg == "--show") o.show.push_back(value);
    else if (arg == "--events") o.events = value;
    else if (arg == "--shot") o.shot = value;
    else if (arg == "--list") o.list = value;
    else return false;
  }
  return !o.data.empty() && (!o.map.empty() || (!o.screen.empty() && !o.name.empty()));
}

bool loadMap(UI::NewUIScreenManager& manager, const Options& o) {
  LuaConfig state("");
  KeyBindingList::BindKeyDefines(state);
  if (!state.LoadFile(o.map.c_str())) {
    std::fprintf(stderr, "uiview: cannot run %s\n", o.map.c_str());
    return false;
  }
  state.PushGlobalTable();
  ScreenMap map;
  const bool read = LoadScreenMapFromSection(state, map, o.section.c_str());
  state.PopTable();
  if (!read) {
    std::fprintf(stderr, "uiview: %s has no table %s\n", o.map.c_str(), o.section.c_str());
    return false;
  }
  manager.LoadScreenMap(ScreenInfoListFromMap(map));
  return true;
}

bool feedEvents(UI::NewUIScreenManager& manager, const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "uiview: cannot read %s\n", path.c_str());
    return false;
  }
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb) || verb[0] == '#') continue;
    UI::EventInfo info;
    if (verb == "frame") {
      manager.UpdateFunction(1.0f / 60.0f);
      continue;
    }
    if (verb == "key") {
      int key = 0;
      words >> key;
      info.m_key = static_cast<unsigned char>(key);
      manager.HandleEvent(UI::eKeyPressed, info);
      manager.HandleEvent(UI::eKeyReleased, info);
      continue;
    }
    int x = 0, y = 0;
    if (!(words >> x >> y)) {
      std::fprintf(stderr, "uiview: bad event line '%s'\n", line.c_str());
      return false;
    }
    info.m_position = {x, y};
    if (verb == "move") {
      manager.HandleEvent(UI::eMouseMoved, info);
      manager.HandleEvent(UI::eMouseEnter, info);
    } else if (verb == "press") {
      info.m_button.m_buttons = 1;
      manager.HandleEvent(UI::eMousePressed, info);
    } else if (verb == "release") {
      manager.HandleEvent(UI::eMouseReleased, info);
    } else {
      std::fprintf(stderr, "uiview: unknown event '%s'\n", verb.c_str());
      return false;
    }
  }
  return true;
}

bool writeShot(const std::string& path) {
  std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
  gl.getPixels(0, 0, kWidth, kHeight, rgbaPixels, 8, pixels.data());
  ReplacementFile out(path.c_str());
  if (!out.IsOpen() || !imageWriteTarga(out, kWidth, kHeight, pixels.data()) || !out.Commit()) {
    std::fprintf(stderr, "uiview: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// The length of the text an element shows: a label's, a text button's (radio buttons and text
// list items are text buttons) or an input's; 0 for other elements.
size_t shownText(const UI::InterfaceElement& element) {
  if (const auto* input = dynamic_cast<const UI::NewTextInput*>(&element)) return input->m_input.size();
  if (const auto* label = dynamic_cast<const UI::NewTextLabel*>(&element)) return label->m_text.GetWrappedText().size();
  if (const auto* button = dynamic_cast<const UI::TextButton*>(&element)) return button->m_text.GetWrappedText().size();
  return 0;
}

void listElements(std::ostream& out, const UI::InterfaceElement& element, int depth) {
  if (!element.m_visible) return;
  const Rect_i box = element.GetAbsoluteDimensions();
  const Color_4b colour = element.m_backgroundColor;
  out << depth << ' ' << element.m_name << ' ' << box.x << ' ' << box.y << ' ' << box.width << ' ' << box.height << ' '
      << int(colour.r) << ' ' << int(colour.g) << ' ' << int(colour.b) << ' ' << int(colour.a) << ' '
      << shownText(element) << '\n';
  for (const UI::InterfaceElement* child : element.m_children) listElements(out, *child, depth + 1);
}

bool writeList(UI::NewUIScreenManager& manager, const Options& o) {
  std::ofstream out(o.list);
  for (const std::string& name : o.show)
    if (const UI::NewUIScreen* screen = manager.FindScreen(name.c_str(), false))
      if (screen->m_rootElement != nullptr) listElements(out, *screen->m_rootElement, 0);
  if (!out) std::fprintf(stderr, "uiview: cannot write %s\n", o.list.c_str());
  return static_cast<bool>(out);
}

// The font system with the data folder's default font, when it has one; texts stay undrawn
// otherwise.
void startFonts(const std::string& data) {
  FontSystem* fonts = FontSystem::instance();
  const std::filesystem::path file = std::filesystem::path(data) / "UI" / "Font" / "default.qcf";
  if (fonts == nullptr || !std::filesystem::exists(file)) return;
  fonts->setResolution(kWidth, kHeight);
  static const FontSystem::FontNameMap names{{"default", "data:UI\\Font\\default.qcf"}};
  fonts->setFontNameMap(&names);
  if (!fonts->loadBitmapFont("default")) std::fprintf(stderr, "uiview: cannot load %s\n", file.string().c_str());
}

// The interface's normalised screen: 0 to 1 across, 0 at the bottom; black behind.
void prepareFrame() {
  gl.setClearColour(vector4{0, 0, 0, 1});
  gl.clearBuffers(7);
  UIDirectRenderer::SetUpScreen();
  gl.setTextureUnitMode(modulateMode);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: uiview --data <folder> (--map <file> [--section <table>] | --screen <file> --name <name>)\n"
                 "              [--show <name>]... [--events <file>] [--shot <out.tga>] [--list <out.txt>]\n");
    return 2;
  }
  static const char* const programArgs[] = {"uiview"};
  CmdLine::Setup(1, programArgs);
  dbOutputHandlerAdd(writeReport);
  if (!FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(o.data.c_str(), SM_Read))) {
    std::fprintf(stderr, "uiview: cannot mount %s\n", o.data.c_str());
    return 1;
  }
  LuaConfig global("");
  LuaSetGlobalState(&global);

  g_fullscreen = false;
  g_windowWidth = kWidth;
  g_windowHeight = kHeight;
  g_windowDepth = 32;
  const unsigned int instance = 1, extra = 0;
  const bool window = gameRendererLoad(0) && gameRendererOpenWindow(instance, "uiview", extra) &&
                      gameRendererAttachToWindow();
  if (!window) {
    std::fprintf(stderr, "uiview: no window could be opened\n");
    return 1;
  }
  // The render core starts the font system, which the interface's texts are drawn with.
  RenderUpCalls render;
  textFillUpCalls(render);
  setRenderUpCalls(render);
  UIFontSystemView::Install();
  Core::startup();
  Core::setTable(&gl);
  startFonts(o.data);

  regStartup();
  screensInstall();
  widgetsInstall();
  // A tree with interface settings has its style sheet, made before the screens as at start-up.
  const bool styled = FilePath::GetFileType(UI::StyleSheet::kSettingsFile, SM_Read) == FILEPATH_TYPE_FILE;
  if (styled) UI::StyleSheet::Create();
  UI::NewUIScreenManager::Create();
  UI::NewUIScreenManager& manager = *UI::NewUIScreenManager::i();
  bool ok = !o.map.empty() ? loadMap(manager, o)
                           : manager.LoadScreen(o.screen.c_str(), o.name.c_str(), "UIScreen", true) != nullptr;
  manager.Flush();
  for (const std::string& name : o.show) {
    if (manager.FindScreen(name.c_str(), true) == nullptr) ok = false;
    manager.ActivateScreen(name.c_str(), UI::ePopup);
  }
  manager.Flush();
  if (ok && !o.events.empty()) ok = feedEvents(manager, o.events);
  manager.UpdateFunction(1.0f / 60.0f);
  prepareFrame();
  UI::NewUIScreenManager::DrawFunction();
  if (ok && !o.shot.empty()) ok = writeShot(o.shot);
  if (ok && !o.list.empty()) ok = writeList(manager, o);

  UI::NewUIScreenManager::Destroy();
  if (styled) UI::StyleSheet::Destroy();
  regShutdown();
  Core::shutdown();
  Core::setTable(nullptr);
  gameRendererDetachFromWindow();
  gameRendererCloseWindow();
  gameRendererClose();
  LuaSetGlobalState(nullptr);
  return ok ? 0 : 1;
}
