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

/// The application's own rows (the rest are named calls).
namespace AppInitNS {
bool AppObj_setupsystems();
bool AppObj_cleanupsystems();
bool SetupDebugLogfile();
bool ShutdownDebugLogFile();
/// Row "Localizer": also makes the localiser the source of localised texts while it runs.
bool StartLocalizer();
bool StopLocalizer();
bool AppObj_setup();
bool AppObj_cleanup();
/// Gives the main interface the activation handlers (the event pump never calls them).
bool StartupOsMainCallbacks();
void ActivateApp(uint32_t value);
void DeactivateApp(uint32_t value);
bool DisplayBuildInfo();
bool StartupFrontEnd();
bool StopFrontEnd();
bool ApplyProfileGameOptions();
}  // namespace AppInitNS
