#pragma once
// The application's start-up list: 75 named rows started in order by AppInit::Startup and
// shut down in reverse by AppInit::Shutdown, through the list runners of core/initlist. Rows
// of systems outside the application call them through the registry of named functions
// (app/appsystems.h) under the system's own function name ("Localizer::Initialize",
// "sctInitialize", ...), so they stand in until their system is installed. The names are
// display texts, not keys: two rows are called "Game Renderer".
//
// Main thread only. A failing row ends the start with "Error starting up <name>. "; the rows
// started before it are shut down again.

#include <cstdint>

#include "app/appcalls.h"
#include "core/initlist/initlist.h"

/// The application's table, ending with a row whose name is null.
extern const InitItem initModuleList[];
/// The application's list over initModuleList.
extern InitList initModule;

namespace AppInit {
/// Starts the application list; on success restarts the task clocks. Null, or the error text.
const char* Startup();
/// Shuts the application list down. Null, or the error text.
const char* Shutdown();
}  // namespace AppInit

/// Looks up the system input and dialog services, registers the system-key callbacks (the
/// console key 192, the mouse buttons) and hands the registry to the debug console. True.
bool setupInterfaces();

/// Row "Command line": the switches that act before anything else starts. True.
bool commandLineEngineProcess();

/// The profiler's memory hook: both counters stay 0. Row "TestMem" only returns true.
class TestMem {
 public:
  virtual ~TestMem() = default;
  virtual unsigned long getNumberOfAllocations() const { return m_allocations; }
  virtual unsigned long getNumberOfBytesAllocated() const { return m_bytes; }
  /// The one instance, the profiler's hook.
  static TestMem& Instance();
  static bool Startup();
  static bool Shutdown();

 private:
  unsigned long m_allocations = 0;
  unsigned long m_bytes = 0;
};

/// Row "Profiling": both only return true.
bool ProfileSystemStartup();
bool ProfileSystemShutdown();

/// The application instance handle of row "App Instance"; 0 outside it.
extern unsigned int g_appInstance;
/// The interface "image" kept by row "imageInterface"; null before it.
extern void* g_imageInterface;
/// The cursor position remembered when the application was deactivated.
struct CursorBackup {
  float x = 0.0f;
  float y = 0.0f;
};
extern CursorBackup g_cursorBackup;

/// The application's own rows (the rest are named calls).
namespace AppInitNS {
bool AppObj_setupsystems();
bool AppObj_cleanupsystems();
bool SetupDebugLogfile();
bool ShutdownDebugLogFile();
/// Row "Localizer": also makes the localiser the source of localised texts while it runs.
bool StartLocalizer();
bool StopLocalizer();
/// Row "KeyBindings": reads the table "keys" of the binding file into the default bindings and
/// copies them into the bindings in use. True, also when the file does not load.
bool InitKeybindings();
bool AppObj_setup();
bool AppObj_cleanup();
/// Gives the main interface the activation handlers (the event pump never calls them).
bool StartupOsMainCallbacks();
void ActivateApp(uint32_t value);
void DeactivateApp(uint32_t value);
bool DisplayBuildInfo();

// Rows of the window, renderer, sound, debug drawing, input, lobby, image, fonts, basic tasks,
// user interface and effects; each calls its system through the registry.
bool SetupAppInstance();
bool ShutdownAppInstance();
bool StartupRenderer();
/// Opens the game window and attaches the renderer; a window that does not open sets
/// g_gamerenderFailed.
bool OpenAndShowWindow();
bool CloseWindow();
/// Mounts the locale's speech archive and the music archive, then starts the sound manager.
bool StartupSoundManager();
bool ShutdownSoundManager();
bool DebugRenderStartup();
bool DebugRenderShutdown();
bool InputStartup();
bool InputShutdown();
bool SysInStartup();
bool StartupLobby();
bool ShutdownLobby();
/// Keeps the named interface "image"; false when there is none.
bool ImageInterfaceStartup();
bool LoadFonts();
bool UnloadFonts();
/// The font-map size of a width x height renderer: the smaller of the width and height x 4 / 3.
int FontMapSize(unsigned int width, unsigned int height);
/// Reads the table "FontMap<N>" of "locale:fontmap.lua" with the largest N not above size (the
/// smallest when all are) into the program's font name map and hands it to the font system.
/// False, the map left empty, when the script fails or an entry of the table is no text.
bool gameRendererLoadFontMap(int size);
/// The program's font name map; null outside the "LoadFont" row.
const FontNameMap* GetFontNameMap();
/// Starts the region system's update task "RegUpdate", then its draw task "RegDraw".
bool StartBasicTasks();
bool StopBasicTasks();
bool StartupUserInterface();
bool ShutdownUserInterface();
bool FXStartup();
bool FXShutdown();
bool StartupFrontEnd();
bool StopFrontEnd();
bool ApplyProfileGameOptions();
}  // namespace AppInitNS
