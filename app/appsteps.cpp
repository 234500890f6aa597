/*
 * Brings up and takes down the window, sound, input, images, fonts, region tasks, user interface
 * and effects, as pairs of steps that return false on failure. The work itself goes through the
 * AppCall entries; what is kept here is the little the steps share. SetupAppInstance must come
 * before OpenAndShowWindow, which uses its handle, and the renderer must know its size before
 * LoadFonts chooses a font map by it. The sound task and the font map live from their start step
 * to the matching shut-down step.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/appdata.h"
#include "app/appinit.h"
#include "app/appobj.h"
#include "app/task.h"
#include "core/debug.h"
#include "lua/luaconfig.h"
#include "platform/entry.h"
#include "platform/platinterface.h"

unsigned int g_appInstance = 0;
void* g_imageInterface = nullptr;
CursorBackup g_cursorBackup;

namespace {

constexpr const char* kClassTitle = "vr2";
constexpr const char* kWindowTitle = "Voidreach2";
constexpr unsigned int kRendererLoadFlags = 3;
constexpr int kArchivePriority = 50;
constexpr const char* kFontMapScript = "locale:fontmap.lua";
constexpr unsigned long kFontTextSize = 1024;
constexpr float kDefaultFOV = 55.0f;

Task* s_soundTask = nullptr;
// Owned here, while the font system is handed the bare pointer; UnloadFonts therefore withdraws
// that pointer before freeing the map.
std::unique_ptr<FontNameMap> s_fontNameMap;

// The region system's per-frame work as the application's tasks.
class RegionTask : public Task {
 public:
  explicit RegionTask(AppSystem<void(float)>& work) : m_work(work) {}
  int32_t taskFunction(float elapsed) override {
    m_work(elapsed);
    return 0;
  }

 private:
  // A reference, not a copy: each frame calls what the entry holds at that moment, and the entry
  // must outlive the task.
  AppSystem<void(float)>& m_work;
};

RegionTask s_regUpdate(AppCall::RegionUpdate);
RegionTask s_regDraw(AppCall::RegionDraw);

// The N of a name "FontMap<N>" (digits only, at most nine).
bool fontMapNumber(const char* name, int& number) {
  constexpr size_t kPrefix = 7;
  if (std::strncmp(name, "FontMap", kPrefix) != 0) return false;
  const char* digits = name + kPrefix;
  const size_t count = std::strlen(digits);
  // Nine digits at most keep the number within an int. "FontMap1024" gives 1024; "FontMap",
  // "FontMap-5" and "FontMap12a" are refused.
  if (count == 0 || count > 9 || std::strspn(digits, "0123456789") != count) return false;
  number = std::atoi(digits);
  return true;
}

// Reads the chosen table into map; false with the reason traced when an entry is no text.
bool readFontMap(LuaConfig& script, const char* table, FontNameMap& map) {
  script.PushTable(table);
  LuaConfig::Iterator entry;
  bool ok = true;
  while (ok && script.NextEntry(entry)) {
    char file[kFontTextSize];
    if (entry.type != LuaConfig::LT_STRING || !script.GetString(entry.key.c_str(), file, sizeof file)) {
      dbTracef("Cannot read '%s': %s.%.64s is no text of at most %lu characters", kFontMapScript, table,
               entry.key.c_str(), kFontTextSize - 1);
      ok = false;
      break;
    }
    map[entry.key] = file;
  }
  // Reached after a bad entry too, so each PushTable is matched by one PopTable.
  script.PopTable();
  // All or nothing: entries read before the bad one are dropped.
  if (!ok) map.clear();
  return ok;
}

}  // namespace

namespace AppInitNS {

bool SetupAppInstance() {
  MainInterface* main = MainInterface::i();
  const auto handle = static_cast<unsigned int>(reinterpret_cast<uintptr_t>(main ? main->getInstanceHandle() : nullptr));
  if (!AppCall::WindowRegisterInstance(handle, kClassTitle)) return false;
  // Stored only after the class is registered, so a failed step leaves the old value.
  g_appInstance = handle;
  return true;
}

bool ShutdownAppInstance() {
  g_appInstance = 0;
  return true;
}

bool StartupRenderer() { return AppCall::GameRendererLoad(kRendererLoadFlags); }

bool OpenAndShowWindow() {
  if (!AppCall::GameRendererOpenWindow(g_appInstance, kWindowTitle, kClassTitle)) {
    // Marks a window that could not be opened; a failed attach below returns false without setting
    // it.
    g_gamerenderFailed = true;
    return false;
  }
  return AppCall::GameRendererAttachToWindow();
}

// Detaches first; if that fails, the window is left open.
bool CloseWindow() {
  if (!AppCall::GameRendererDetachFromWindow()) return false;
  return AppCall::GameRendererCloseWindow();
}

// Needs a live AppObj with its locale set, as the speech archive is named after it: "English"
// gives "EnglishSpeech.big". Both archives are added before the sound manager starts. A missing
// sound task does not fail the step.
bool StartupSoundManager() {
  std::error_code error;
  const std::string working = std::filesystem::current_path(error).string();
  char folder[1024];
  std::snprintf(folder, sizeof folder, "%s", working.c_str());
  char speech[1024];
  std::snprintf(speech, sizeof speech, "%sSpeech.big", AppObj::Instance()->GetLocale());
  AddArchive(speech, kArchivePriority);
  AddArchive("Music.big", kArchivePriority);
  const bool ok = AppCall::SoundManagerInitialize(folder, true);
  if (ok) {
    s_soundTask = AppCall::SoundTaskStartup();
    if (s_soundTask) s_soundTask->startTask("SoundTask", 1.0f, TaskType_OncePerFrame);
  }
  return ok;
}

bool ShutdownSoundManager() {
  // The task is stopped and forgotten before the sound system behind it goes; after a failed start
  // there is none to stop.
  if (s_soundTask) s_soundTask->stopTask();
  s_soundTask = nullptr;
  AppCall::SoundTaskShutdown();
  AppCall::SoundManagerShutdown();
  return true;
}

bool DebugRenderStartup() {
  AppCall::DebugRenderRegister();
  return true;
}

bool DebugRenderShutdown() {
  AppCall::DebugRenderUnregister();
  return true;
}

bool InputStartup() { return AppCall::InputInitialize(); }
bool InputShutdown() { return AppCall::InputDenitialize(); }
bool SysInStartup() { return AppCall::SysInputInitialize(); }

bool StartupLobby() {
  AppCall::LobbyInitialize();
  return true;
}

bool ShutdownLobby() {
  AppCall::LobbyShutdown();
  return true;
}

bool ImageInterfaceStartup() {
  NamedInterface* registry = NamedInterface::i();
  g_imageInterface = registry ? registry->interfaceFind("image") : nullptr;
  return g_imageInterface != nullptr;
}

// The width, but at most that of a 4:3 picture of the same height, so wide screens do not get
// oversized fonts: 1920 x 1080 gives 1440, 1024 x 768 gives 1024. The product is taken in 64 bits
// so that it cannot overflow.
int FontMapSize(unsigned int width, unsigned int height) {
  return static_cast<int>(std::min<uint64_t>(width, static_cast<uint64_t>(height) * 4 / 3));
}

bool gameRendererLoadFontMap(int size) {
  s_fontNameMap = std::make_unique<FontNameMap>();
  bool ok = false;
  {
    // Outside input: a fresh state, without io, that lives only for this read.
    LuaConfig script("");
    if (!script.LoadFile(kFontMapScript)) {
      dbTracef("Cannot read '%s': the script failed", kFontMapScript);
    } else {
      std::vector<int> numbers;
      char name[kFontTextSize] = "";
      LuaConfig::LuaType type = LuaConfig::LT_NIL;
      while (script.NextEntry(name, sizeof name, &type)) {
        int number = 0;
        if (type == LuaConfig::LT_TABLE && fontMapNumber(name, number)) numbers.push_back(number);
      }
      // The choice below relies on ascending order, as the last number that fits wins. With maps
      // 640, 800 and 1024, size 900 takes 800, size 1440 takes 1024 and size 500 takes 640.
      std::sort(numbers.begin(), numbers.end());
      if (numbers.empty()) {
        // A script without font maps is no failure; the map just stays empty.
        ok = true;
      } else {
        // The largest not above the size; when every map is larger, the smallest.
        int chosen = numbers.front();
        for (int number : numbers) {
          if (number <= size) chosen = number;
        }
        char table[64];
        std::snprintf(table, sizeof table, "FontMap%d", chosen);
        ok = readFontMap(script, table, *s_fontNameMap);
      }
    }
  }
  // Handed over even after a failed read, when the map is empty.
  AppCall::FontSetFontNameMap(s_fontNameMap.get());
  return ok;
}

const FontNameMap* GetFontNameMap() { return s_fontNameMap.get(); }

bool LoadFonts() {
  const unsigned int width = AppCall::GameRendererGetWidth();
  const unsigned int height = AppCall::GameRendererGetHeight();
  AppCall::FontSetResolution(width, height);
  // The result is not used: a failed font map is traced, and only the default font decides whether
  // this step succeeds.
  gameRendererLoadFontMap(FontMapSize(width, height));
  return AppCall::FontLoadBitmapFont("default");
}

bool UnloadFonts() {
  // The font system must not keep a map that is gone.
  AppCall::FontSetFontNameMap(nullptr);
  s_fontNameMap.reset();
  return true;
}

bool StartBasicTasks() {
  s_regUpdate.startTask("RegUpdate", 1.0f, TaskType_OncePerFrame);
  s_regDraw.startTask("RegDraw", 1.0f, TaskType_OncePerFrame);
  return true;
}

// Stops in the reverse order of the start.
bool StopBasicTasks() {
  s_regDraw.stopTask();
  s_regUpdate.stopTask();
  return true;
}

bool StartupUserInterface() {
  if (!AppCall::StyleSheetCreate()) return false;
  return AppCall::ScreenManagerCreate();
}

// Undoes the start in reverse; if the screen manager cannot be destroyed, the style sheet stays.
bool ShutdownUserInterface() {
  if (!AppCall::ScreenManagerDestroy()) return false;
  return AppCall::StyleSheetDestroy();
}

bool FXStartup() {
  if (!AppCall::FXManagerInitialize()) return false;
  AppCall::FXSetAlternateFOV(kDefaultFOV);
  float value = 0.0f;
  // A tweak that cannot be read leaves the effects manager's own setting alone; the last argument
  // is the number of floats wanted.
  if (AppCall::TweakGetValue("FadePointDistance", &value, 1)) AppCall::FXSetFadePointDistance(value);
  if (AppCall::TweakGetValue("MaxPointDistance", &value, 1)) AppCall::FXSetMaxPointDistance(value);
  float wind[3] = {};
  if (AppCall::TweakGetValue("Wind", wind, 3)) AppCall::FXSetWind(wind[0], wind[1], wind[2]);
  return true;
}

bool FXShutdown() { return AppCall::FXManagerShutdown(); }

}  // namespace AppInitNS
