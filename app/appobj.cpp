/*
 * Owns the application's long-lived state in one Data object and drives the program from start-up
 * to shut-down. Run starts the application list, turns frames until the window closes, a quit
 * arrives or a restart is asked for, and shuts the list down again. Other code leaves a request,
 * which DoTransition performs after the frame's tasks, moving the state between nothing, front end
 * and in game. Setup and SetupSystems, with their clean-up halves, do this object's share of the
 * list's work. The key-binder hook finds the object through s_appObj, which the constructor sets
 * and the destructor clears.
 */
#include "app/appobj.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/appcalls.h"
#include "app/appinit.h"
#include "app/apptext.h"
#include "app/keybinding.h"
#include "app/playerprofileman.h"
#include "app/task.h"
#include "core/configfile.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "core/framestats.h"
#include "core/initlist/appseam.h"
#include "core/initlist/upcalls.h"
#include "lua/luaconfig.h"
#include "platform/alert.h"
#include "base/cmdline.h"
#include "base/tkfile.h"
#include "platform/console.h"
#include "platform/entry.h"
#include "platform/window.h"

namespace {

AppObj* s_appObj = nullptr;

constexpr const char* kBuildName = "Voidreach2";
constexpr const char* kBuilder = "TALVIK";
constexpr const char* kDefaultCampaign = "rudererov";
constexpr const wchar_t* kCmdLineProfile = L"CmdLineFE";
constexpr const wchar_t* kCmdLinePlayer = L"NoName";
constexpr int32_t kAppRubricCampaign = 1;
constexpr int32_t kAppRubricSkirmish = 2;
// The front end's code for a start or stop around a game, and the result of a failed load.
constexpr int kFrontEndAroundGame = 1;
constexpr int32_t kAppResultLoadFailed = 9;
// The step of the application's Lua rules, in seconds.
constexpr float kAppLuaStep = 0.1f;

int32_t settingsRubric() { return AppCall::GetRubric(); }

// Formats the key text into format's "%s" (also "%ls" and "%S"); "%%" gives "%" and
// everything else is copied as it stands: the format comes from interface files, so it is
// never handed to a formatting function.
void formatKeyText(const wchar_t* format, const wchar_t* key, wchar_t* out, unsigned long size) {
  if (!out || size == 0) return;
  unsigned long used = 0;
  auto put = [&](wchar_t c) {
    // One place stays free for the terminator and surplus characters are dropped: with size 8,
    // "Press %s" and the key "Ctrl+A" give "Press C".
    if (used + 1 < size) out[used++] = c;
  };
  // A null format counts as empty. A lone "%" at the end is copied, and p[2] is read only after an
  // "l", so the scan stays inside the text.
  for (const wchar_t* p = format ? format : L""; *p; ++p) {
    if (p[0] == L'%' && p[1] == L'%') {
      put(L'%');
      ++p;
    } else if (p[0] == L'%' && (p[1] == L's' || p[1] == L'S')) {
      for (const wchar_t* k = key; *k; ++k) put(*k);
      ++p;
    } else if (p[0] == L'%' && p[1] == L'l' && p[2] == L's') {
      for (const wchar_t* k = key; *k; ++k) put(*k);
      p += 2;
    } else {
      put(*p);
    }
  }
  out[used] = L'\0';
}

// The program's own working folder, "bin/release" below the program, made when missing. Every
// relative name of the program starts there, so a run that cannot enter it stops rather than
// write into the folder the player started it from.
void enterProgramWorkingFolder() {
  TKPath folder;
  std::error_code error;
  // The result of cd is only a yes or no, so a failure gets an error code here to give the alert
  // below a reason to show.
  if (!folder.cd("bin/release")) {
    error = std::make_error_code(std::errc::filename_too_long);
  } else {
    // An existing folder is no error for create_directories, so later starts pass as well.
    std::filesystem::create_directories(static_cast<const char*>(folder), error);
    if (!error) std::filesystem::current_path(static_cast<const char*>(folder), error);
  }
  if (!error) return;
  const std::string text =
      std::string("Cannot use the working folder '") + static_cast<const char*>(folder) + "': " + error.message();
  platStopAlert(text.c_str());
  std::exit(ENTRY_EXIT_FAILED);
}

}  // namespace

struct AppObj::Data {
  BuildInfo buildInfo{kBuildName, kBuilder, {}};
  std::unique_ptr<ConfigFile> localSettings;
  std::unique_ptr<ConfigFile> sharedSettings;
  std::unique_ptr<StatMonitor> statMonRender;
  std::unique_ptr<LuaConfig> globalLua;
  GameResult gameResult;
  char requestFile[REQUEST_FILE_SIZE] = {};
  RequestType request = RequestNone;
  AppState state = StateNothing;
  std::string locale;
  KeyBindingList keyBindings;
  KeyBindingList defaultKeyBindings;
  bool restart = false;
  bool quitPosted = false;
  bool quitFailed = false;
  // Run hands out the start-up error; the runners' own buffer is reused by the shut-down.
  char startupError[INIT_ERROR_SIZE] = {};
};

// The working folder is set before the ini files, whose names are relative to it: with the default
// "bin/release" they lie in "bin". A given folder that cannot be entered is only traced and the
// run goes on in the current one, whereas a failure with the default folder ends the program.
AppObj::AppObj(const char* workingFolder) : m_data(std::make_unique<Data>()) {
  m_data->globalLua = std::make_unique<LuaConfig>(nullptr);
  LuaSetGlobalState(m_data->globalLua.get());

  // The relative file names of the application start in the working folder.
  if (workingFolder) {
    std::error_code error;
    std::filesystem::current_path(workingFolder, error);
    if (error) dbTracef("Cannot change to the working folder %s", workingFolder);
  } else {
    enterProgramWorkingFolder();
  }
  m_data->request = RequestAppStart;
  m_data->state = StateNothing;
  m_data->requestFile[0] = '\0';
  m_data->localSettings = std::make_unique<ConfigFile>("..\\local.ini");
  m_data->sharedSettings = std::make_unique<ConfigFile>("..\\vr2.ini");
  m_data->statMonRender = std::make_unique<StatMonitor>("RENDER", 0.0f, 0.8f, 0.3f, 0.15f);
  m_data->restart = false;
  AppCall::SetKeyBinder(KeyBinderCallBack);

  s_appObj = this;
  // Read, change one field, write back: the other up-calls stay as they are.
  InitListUpCalls calls = initListUpCalls();
  calls.gameRubric = settingsRubric;
  setInitListUpCalls(calls);
}

// The body runs before m_data is freed, so the global Lua state is withdrawn while it still
// exists. Both checks keep an object that is no longer the registered one from undoing a newer
// registration.
AppObj::~AppObj() {
  if (s_appObj == this) {
    s_appObj = nullptr;
    InitListUpCalls calls = initListUpCalls();
    calls.gameRubric = nullptr;
    setInitListUpCalls(calls);
  }
  if (LuaGetGlobalState() == m_data->globalLua.get()) LuaSetGlobalState(nullptr);
}

AppObj* AppObj::Instance() { return s_appObj; }

// Each turn of the outer loop is one life of the application list, and only a restart gives
// another. Shutdown also follows a failed Startup. The error buffer is emptied on every turn, so
// the text returned belongs to the last one.
const char* AppObj::Run() {
  if (CmdLine::Exist("noWarnings")) dbSetWarningToTracefAux(true);
  dbSetWarningID();

  bool restarted = false;
  for (;;) {
    const char* error = AppInit::Startup();
    m_data->startupError[0] = '\0';
    if (error) {
      std::snprintf(m_data->startupError, sizeof m_data->startupError, "%s", error);
    } else {
      // The list brought the front end back, unless the command line asked for a game.
      if (restarted && m_data->request == RequestNone) m_data->state = StateFrontEnd;
      for (;;) {
        MainInterface* pump = MainInterface::i();
        if (!pump || !pump->processMessages() || QuitCode != 0) break;
        taskDispatch();
        // Runs after the tasks, so a request posted by one of them is performed in the same frame.
        // One posted by the Lua rules below waits for the next frame.
        if (m_data->request != RequestNone) DoTransition();
        if (!taskPaused()) AppCall::AppLuaRun(kAppLuaStep);
        if (m_data->restart) break;
      }
    }
    // A game still open after a quit or restart is left before the list is shut down beneath it.
    if (m_data->state == StateInGame) {
      AppCall::GameObjExitGame();
      m_data->state = StateNothing;
    }
    AppInit::Shutdown();
    if (!m_data->restart) break;
    m_data->restart = false;
    restarted = true;
  }
  return m_data->startupError[0] != '\0' ? m_data->startupError : nullptr;
}

void AppObj::Request(RequestType request) { m_data->request = request; }

void AppObj::Request(RequestType request, const char* file) {
  if (!file || !FilePath::FileExists(file)) return;
  // The name is stored before the request; one that does not fit leaves the pending request as it
  // was.
  if (!appCopyText(m_data->requestFile, sizeof m_data->requestFile, file)) {
    dbTracef("Request file name too long: %.64s...", file);
    return;
  }
  m_data->request = request;
}

void AppObj::DoTransition() {
  const RequestType request = m_data->request;
  // Cleared before the work, so a request posted during the transition is kept for the next frame
  // instead of being wiped afterwards.
  m_data->request = RequestNone;
  switch (request) {
    case RequestAppStart:
      Transition_AppStart();
      break;
    case RequestStartGame:
      if (g_gameranger) AppCall::GRGameBegin();
      Transition_StartGame();
      break;
    case RequestLoadGame:
      Transition_LoadGame();
      break;
    case RequestLeaveGame:
      AppCall::GameObjExitGame();
      AppCall::FrontEndStartup(kFrontEndAroundGame);
      m_data->state = StateFrontEnd;
      break;
    case RequestRestart:
      m_data->restart = true;
      break;
    default:
      break;
  }
}

void AppObj::Transition_AppStart() {
  char line[CMDLINE_SIZE] = {};
  CmdLine::GetEntireString(line, sizeof line);
  dbTracef("CmdLine: %s", line);
  char script[1024];
  if (CmdLine::Get("Init", script, sizeof script)) AppCall::ScriptedFEStartup(script);
  m_data->state = StateFrontEnd;
}

// Closes what is open, shows the loading screen, then starts the game. After a failure the front
// end comes back even when the start came from a running game, since that game has already been
// left.
void AppObj::Transition_StartGame() {
  if (m_data->state == StateInGame) {
    // Carried across the exit, so the new game starts with the rubric chosen for it whatever
    // GameObjExitGame does to the settings.
    const int32_t rubric = AppCall::GetRubric();
    AppCall::GameObjExitGame();
    AppCall::SetRubric(rubric);
  } else if (m_data->state == StateFrontEnd) {
    AppCall::FrontEndShutdown(kFrontEndAroundGame);
  }
  AppCall::GameObjOnPreLoad();

  const std::string level = AppCall::GetLevelFile();
  std::wstring first, second;
  // The campaign texts are asked for only under the campaign rubric; otherwise, or when there are
  // none, the loading screen gets null for both.
  const bool texts = AppCall::GetRubric() == kAppRubricCampaign && AppCall::CampaignLoadingTexts(&first, &second);
  AppCall::ShowLoadingScreen(level.empty() ? nullptr : level.c_str(), texts ? first.c_str() : nullptr,
                             texts ? second.c_str() : nullptr);

  if (AppCall::GameObjStartGame()) {
    m_data->state = StateInGame;
    return;
  }
  AppCall::HideLoadingScreen();
  AppCall::FrontEndStartup(kFrontEndAroundGame);
  m_data->state = StateFrontEnd;
}

void AppObj::Transition_LoadGame() {
  if (m_data->state == StateInGame) {
    AppCall::GameObjExitGame();
  } else if (m_data->state == StateFrontEnd) {
    AppCall::FrontEndShutdown(kFrontEndAroundGame);
  }
  AppCall::ShowLoadingScreen(nullptr, nullptr, nullptr);
  const int result = AppCall::LoadGame(m_data->requestFile);
  // Emptied after success and failure alike, so GetRequestFile names no file once the load has
  // been tried.
  m_data->requestFile[0] = '\0';
  if (result == 0) {
    m_data->state = StateInGame;
    return;
  }
  // Set before the front end starts, so the result is there to read as it comes up.
  m_data->gameResult.resultCode = kAppResultLoadFailed;
  AppCall::HideLoadingScreen();
  AppCall::FrontEndStartup(kFrontEndAroundGame);
  m_data->state = StateFrontEnd;
}

// A valid current profile is left alone. A new one is created only when the count is zero; if that
// fails, the failure is traced and the first profile is still asked for.
void AppObj::EnsureCurrentProfile(const wchar_t* name) {
  PlayerProfileMan* profiles = PlayerProfileMan::Instance();
  if (profiles && profiles->ProfileIsValid()) return;
  if (profiles && profiles->ProfileGetCount() == 0 && !profiles->ProfileCreate(name)) {
    dbTracef("GAME -- Could not create the player profile %ls", name ? name : L"");
  }
  AppCall::SetFirstProfileCurrent();
}

// "load" wins when "startingLevel" is given too. On both paths RestartSettings comes before the
// level, player and rubric are entered, so it cannot undo those choices.
bool AppObj::StartGameUsingCmdLineOptions() {
  char value[1024];
  if (CmdLine::Get("load", value, sizeof value)) {
    EnsureCurrentProfile(kCmdLineProfile);
    AppCall::RestartSettings();
    AppCall::SetRubric(kAppRubricSkirmish);
    // The start then fails and the front end comes back; the player learns why first.
    if (!AppCall::SetLevelByName(value)) dbTracef("GAME -- -load %s: there is no skirmish level of that name", value);
    AppCall::AddPlayer(0, 0, 0, kCmdLinePlayer);
    AppCall::LobbyAutoFillGameSettings();
    AppCall::LobbyAutoSetRaceFromLevel();
    AppCall::LoadScreenMaps();
    Request(RequestStartGame);
    return true;
  }
  if (CmdLine::Get("startingLevel", value, sizeof value)) {
    EnsureCurrentProfile(kCmdLineProfile);
    char campaign[1024];
    if (!CmdLine::Get("campaign", campaign, sizeof campaign)) std::snprintf(campaign, sizeof campaign, "%s", kDefaultCampaign);
    AppCall::RestartSettings();
    AppCall::SetDefaultLevel();
    AppCall::AddPlayer(0, 0, 0, kCmdLinePlayer);
    AppCall::SetCampaign(campaign);
    AppCall::SetRubric(kAppRubricCampaign);
    AppCall::SetCampaignLevel(value);
    AppCall::LoadScreenMaps();
    AppCall::ResumeCampaign();
    return true;
  }
  return false;
}

// Only a failed RaceInit gives false, and it comes first, so nothing else has been set up by then.
// Without a profile manager or a stored CurrentProfile no profile is loaded and the result is
// still true.
bool AppObj::Setup() {
  // The game cannot run without its races.
  if (!AppCall::RaceInit()) return false;
  AppCall::GameSpyIDSetup();
  char profile[PROFILE_NAME_SIZE];
  PlayerProfileMan* profiles = PlayerProfileMan::Instance();
  if (profiles && m_data->localSettings->GetString("CurrentProfile", profile, sizeof profile)) {
    profiles->ProfileLoad(profile);
  }
  return true;
}

// Without a folder from ProfileSave the stored CurrentProfile stays. This has to run before
// CleanupSystems, whose Save writes the local settings; a later change would miss it.
bool AppObj::Cleanup() {
  PlayerProfileMan* profiles = PlayerProfileMan::Instance();
  const char* folder = profiles ? profiles->ProfileSave() : nullptr;
  // A scripted run picks its own profile; the player's next start keeps the one used last.
  std::string script;
  if (folder && !CmdLine::Get("Init", script)) m_data->localSettings->SetString("CurrentProfile", folder);
  AppCall::RaceClear();
  return true;
}

bool AppObj::SetupSystems() {
  setupInterfaces();
  dbgConsoleEnable("DCWindow");
  AppCall::AppLuaInitialize(m_data->globalLua.get());
  AppCall::VR2BoxInitialize(false, 2);
  return true;
}

bool AppObj::CleanupSystems() {
  AppCall::AppLuaShutdown(m_data->globalLua.get());
  m_data->localSettings->Save(nullptr);
  AppCall::VR2BoxShutdown();
  return true;
}

// A failure sticks: a later plain Quit does not clear it. The flags are set even when there is no
// system interface to post the event.
void AppObj::Quit(bool failure) {
  m_data->quitPosted = true;
  if (failure) m_data->quitFailed = true;
  if (SysUtilInterface* util = SysUtilInterface::i()) util->shutdownMessagePost(0);
}

bool AppObj::QuitPosted() const { return m_data->quitPosted; }
bool AppObj::QuitFailed() const { return m_data->quitFailed; }

const char* AppObj::GetLocale() const { return m_data->locale.c_str(); }
void AppObj::SetLocale(const char* locale) { m_data->locale = locale ? locale : ""; }
StatMonitor* AppObj::GetStatMonRender() { return m_data->statMonRender.get(); }
GameResult& AppObj::GetGameResult() { return m_data->gameResult; }
LuaConfig* AppObj::GetGlobalLuaState() { return m_data->globalLua.get(); }
BuildInfo& AppObj::GetBuildInfo() { return m_data->buildInfo; }
ConfigFile& AppObj::GetLocalSettings() { return *m_data->localSettings; }
ConfigFile& AppObj::GetSharedSettings() { return *m_data->sharedSettings; }
AppObj::AppState AppObj::GetAppState() const { return m_data->state; }
AppObj::RequestType AppObj::GetPendingRequest() const { return m_data->request; }
const char* AppObj::GetRequestFile() const { return m_data->requestFile; }
KeyBindingList& AppObj::GetKeyBindingList() { return m_data->keyBindings; }
KeyBindingList& AppObj::GetDefaultKeyBindingList() { return m_data->defaultKeyBindings; }

void AppObj::RestoreDefaultKeyBindings() {
  m_data->keyBindings.clear();
  m_data->defaultKeyBindings.makeCopy(m_data->keyBindings);
}

// The hook stays set after the object is gone, so a missing instance is treated like a missing
// binding: the key text is empty and "Press %s" becomes "Press ".
void AppObj::KeyBinderCallBack(int bindId, const wchar_t* format, wchar_t* out, unsigned long outLength) {
  const KeyBinding* binding = s_appObj ? s_appObj->m_data->keyBindings.findBindId(bindId) : nullptr;
  formatKeyText(format, binding ? binding->comboText.c_str() : L"", out, outLength);
}

bool AppMem::Startup() { return true; }
bool AppMem::Shutdown() { return true; }
