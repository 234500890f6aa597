#pragma once
// The application object: the one owner of what outlives a game (build information, the two
// ini files, the global Lua state, the result of the last game, the locale), the frame loop,
// and the application requests the rest of the program posts (start the application, start,
// load or leave a game, restart).
//
// Main thread only. Requests are performed after the tasks of the frame in which they were
// posted, at most one per frame; a request posted before the pending one ran replaces it.
// Failures: a failing start-up row ends Run with its error text; a failed game start or load
// returns to the front end. Nothing here is fatal.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platinterface.h"

class ConfigFile;
class KeyBindingList;
class LuaConfig;
class StatMonitor;

/// The result of the last game, read by the front end.
struct GameResult {
  int32_t resultCode = 0;  ///< 9: a saved game failed to load
  bool scenarioSuccess = false;
  int32_t gameType = 0;
  int32_t multiplayerOutcome = 0;
  std::wstring text;

  bool GetScenarioSuccess() const { return scenarioSuccess; }
  void SetScenarioSuccess(bool success) { scenarioSuccess = success; }
};

/// Longest data path, terminator included.
inline constexpr int APP_DATA_PATH_SIZE = 1024;

/// What the build says about itself; the data path is filled when the data tree is found.
struct BuildInfo {
  const char* buildName;
  const char* builder;
  char dataPath[APP_DATA_PATH_SIZE];
};

class AppObj : public AppInterface {
 public:
  /// Request codes, as posted (3 is not used).
  enum RequestType : int32_t {
    RequestNone = 0,
    RequestAppStart = 1,
    RequestStartGame = 2,
    RequestLoadGame = 4,
    RequestLeaveGame = 5,
    RequestRestart = 6,
  };
  /// Application states.
  enum AppState : int32_t {
    StateNothing = 0,
    StateFrontEnd = 1,
    StateInGame = 2,
  };

  /// Longest command line, request file and profile name kept, terminators included.
  static constexpr int CMDLINE_SIZE = 1024;
  static constexpr int REQUEST_FILE_SIZE = 1024;
  static constexpr int PROFILE_NAME_SIZE = 256;

  /// Makes the working folder workingFolder (null: "bin/release" below the program's folder),
  /// opens "..\local.ini" and "..\vr2.ini" there, creates the global Lua state (registered
  /// with LuaSetGlobalState) and becomes the instance; RequestAppStart is pending.
  explicit AppObj(const char* workingFolder = nullptr);
  ~AppObj() override;
  AppObj(const AppObj&) = delete;
  AppObj& operator=(const AppObj&) = delete;

  /// The live application object, or null.
  static AppObj* Instance();

  /// Starts the application list, runs frames until the quit event or a closed window, and
  /// shuts the list down (again and again while restarts are asked for). Null after a normal
  /// end, else the start-up error text.
  const char* Run() override;

  /// Stores request as pending, replacing one not yet performed.
  void Request(RequestType request);
  /// Stores request with file only when the file exists (and its name fits); otherwise nothing.
  void Request(RequestType request, const char* file);
  /// Performs the pending request and clears it.
  void DoTransition();
  /// Starts a game from the options "load" (a skirmish level) or "startingLevel" (a campaign
  /// level); true when one was started.
  bool StartGameUsingCmdLineOptions();

  /// Bodies of the rows "Start App" and "Start AppSystems"; each true.
  bool Setup();
  bool Cleanup();
  bool SetupSystems();
  bool CleanupSystems();

  /// When no profile is current: creates one named name when there is none at all, then makes
  /// the first one current.
  static void EnsureCurrentProfile(const wchar_t* name);

  /// Posts the quit event; the frame loop ends at the next event pump. With failure the
  /// program ends with a failing exit status.
  void Quit(bool failure = false);
  /// Whether Quit was called, and whether one asked for a failing exit status.
  bool QuitPosted() const;
  bool QuitFailed() const;

  const char* GetLocale() const;
  void SetLocale(const char* locale);
  StatMonitor* GetStatMonRender();
  GameResult& GetGameResult();
  LuaConfig* GetGlobalLuaState();
  BuildInfo& GetBuildInfo();
  ConfigFile& GetLocalSettings();
  ConfigFile& GetSharedSettings();
  AppState GetAppState() const;
  RequestType GetPendingRequest() const;
  /// The file of the pending load request; empty when there is none.
  const char* GetRequestFile() const;
  /// The key bindings in use, which the player edits.
  KeyBindingList& GetKeyBindingList();
  /// The key bindings of the binding file.
  KeyBindingList& GetDefaultKeyBindingList();
  /// Clears the bindings in use and copies the defaults into them.
  void RestoreDefaultKeyBindings();

  /// The user interface's key-binder hook: out gets format with the key text of bindId's
  /// binding (at most outLength characters); without a binding, the format with no key text.
  static void KeyBinderCallBack(int bindId, const wchar_t* format, wchar_t* out, unsigned long outLength);

 private:
  void Transition_AppStart();
  void Transition_StartGame();
  void Transition_LoadGame();

  struct Data;
  std::unique_ptr<Data> m_data;
};

/// Destroys the program's application object at exit.
class AppObjStatic {
 public:
  explicit AppObjStatic(std::unique_ptr<AppObj> app) : m_app(std::move(app)) {}

 private:
  std::unique_ptr<AppObj> m_app;
};

/// Start-up row "AppMem": both only return true.
class AppMem {
 public:
  static bool Startup();
  static bool Shutdown();
};
