/*
 * Brings the application up and down through one ordered table of start and stop functions, and
 * supplies small row functions that tie the application object, debug output, localiser, command
 * line and front end to it. AppInit::Startup gives the table to the list runner, which takes the
 * rows from the top, so a row may rely on what the rows above it set up. Systems outside the
 * application are reached through AppSystem objects, which AppSystemRow turns into the plain
 * function pointers the table holds. Rows take no arguments; they share state through singletons
 * such as AppObj, the command line and process-wide hooks such as the init list's upcalls.
 */
#include "app/appinit.h"

#include <string>

#include "app/appcalls.h"
#include "app/appdata.h"
#include "app/applua.h"
#include "app/appobj.h"
#include "app/gameoptions.h"
#include "app/gamesettings.h"
#include "app/keybinding.h"
#include "app/playerprofile.h"
#include "app/playerprofileman.h"
#include "app/profilegameoptions.h"
#include "app/savegame/gameio.h"
#include "app/task.h"
#include "core/debug.h"
#include "core/initlist/appseam.h"
#include "core/initlist/upcalls.h"
#include "core/localizer.h"
#include "base/cmdline.h"
#include "platform/console.h"
#include "platform/platinterface.h"

namespace {

// Rows of other systems, by the name of their function.
namespace RowCall {
// AppSystemRow takes the address of one of these objects as a template argument, which is why they
// are namespace-scope variables with static storage and not entries of a container. Each carries
// its name in the registry and the value true, which is also what a row returns for success. A new
// outside system needs its object here and a row in initModuleList; the object alone starts
// nothing.
AppSystem<bool()> LocalizerDirectory_Restart{CallName::LocalizerDirectory_Restart, true};
AppSystem<bool()> LocalizerDirectory_Shutdown{CallName::LocalizerDirectory_Shutdown, true};
AppSystem<bool()> initAllRandomStreams{CallName::initAllRandomStreams, true};
AppSystem<bool()> shutdownAllRandomStreams{CallName::shutdownAllRandomStreams, true};
AppSystem<bool()> LevelManager_Shutdown{CallName::LevelManager_Shutdown, true};
AppSystem<bool()> GameRulesLibrary_Startup{CallName::GameRulesLibrary_Startup, true};
AppSystem<bool()> GameRulesLibrary_Shutdown{CallName::GameRulesLibrary_Shutdown, true};
AppSystem<bool()> SobFactory_shutdown{CallName::SobFactory_shutdown, true};
AppSystem<bool()> ScreenShot_Initialize{CallName::ScreenShot_Initialize, true};
AppSystem<bool()> TimerMap_Initialize{CallName::TimerMap_Initialize, true};
AppSystem<bool()> TimerMap_Shutdown{CallName::TimerMap_Shutdown, true};
AppSystem<bool()> sctInitialize{CallName::sctInitialize, true};
AppSystem<bool()> sctDenitialize{CallName::sctDenitialize, true};
// Stops row "Renderer", whose start is AppInitNS::StartupRenderer. It is not the partner of
// gameRendererStartup below, which belongs to a later row and is stopped by gameRendererShutdown.
AppSystem<bool()> gameRendererClose{CallName::gameRendererClose, true};
AppSystem<bool()> regStartup{CallName::regStartup, true};
AppSystem<bool()> regShutdown{CallName::regShutdown, true};
AppSystem<bool()> gameRendererStartup{CallName::gameRendererStartup, true};
AppSystem<bool()> gameRendererShutdown{CallName::gameRendererShutdown, true};
AppSystem<bool()> cursorStartup{CallName::cursorStartup, true};
AppSystem<bool()> cursorShutdown{CallName::cursorShutdown, true};
AppSystem<bool()> commandIconsStartup{CallName::commandIconsStartup, true};
AppSystem<bool()> commandIconsShutdown{CallName::commandIconsShutdown, true};
AppSystem<bool()> tacticsIconsStartup{CallName::tacticsIconsStartup, true};
AppSystem<bool()> tacticsIconsShutdown{CallName::tacticsIconsShutdown, true};
AppSystem<bool()> coninStartup{CallName::coninStartup, true};
AppSystem<bool()> coninShutdown{CallName::coninShutdown, true};
AppSystem<bool()> madStartup{CallName::madStartup, true};
AppSystem<bool()> madShutdown{CallName::madShutdown, true};
AppSystem<bool()> MadsSystem_Startup{CallName::MadsSystem_Startup, true};
AppSystem<bool()> MadsSystem_Shutdown{CallName::MadsSystem_Shutdown, true};
AppSystem<bool()> movieRecorderStartup{CallName::movieRecorderStartup, true};
AppSystem<bool()> movieRecorderShutdown{CallName::movieRecorderShutdown, true};
AppSystem<bool()> StatLogging_Initialize{CallName::StatLogging_Initialize, true};
AppSystem<bool()> StatLogging_Shutdown{CallName::StatLogging_Shutdown, true};
AppSystem<bool()> VideoInterface_InitInterface{CallName::VideoInterface_InitInterface, true};
AppSystem<bool()> VideoInterface_ExitInterface{CallName::VideoInterface_ExitInterface, true};
// Differs from gameRendererStartup by little more than a letter, yet is a separate call:
// gameRendererStartup serves row 38 and this one row 51. Both rows show the same display name, so
// an error text naming "Game Renderer" does not tell which of them failed.
AppSystem<bool()> gameRenderStartupApp{CallName::gameRenderStartupApp, true};
AppSystem<bool()> gameRenderShutdownApp{CallName::gameRenderShutdownApp, true};
AppSystem<bool()> Subtitle_startSystem{CallName::Subtitle_startSystem, true};
AppSystem<bool()> Subtitle_endSystem{CallName::Subtitle_endSystem, true};
AppSystem<bool()> Recorder_shutdown{CallName::Recorder_shutdown, true};
AppSystem<bool()> ChatMsg_shutdown{CallName::ChatMsg_shutdown, true};
AppSystem<bool()> Vr2Identify_Initialize{CallName::Vr2Identify_Initialize, true};
AppSystem<bool()> Vr2Identify_Shutdown{CallName::Vr2Identify_Shutdown, true};
AppSystem<bool()> SpecialAttackManager_startup{CallName::SpecialAttackManager_startup, true};
AppSystem<bool()> SpecialAttackManager_shutdown{CallName::SpecialAttackManager_shutdown, true};
AppSystem<bool()> ITweak_initialize{CallName::ITweak_initialize, true};
AppSystem<bool()> ITweak_shutdown{CallName::ITweak_shutdown, true};
AppSystem<bool()> FamilyListMgr_startup{CallName::FamilyListMgr_startup, true};
AppSystem<bool()> FamilyListMgr_shutdown{CallName::FamilyListMgr_shutdown, true};
AppSystem<bool()> DecalRefMeshRegistry_Startup{CallName::DecalRefMeshRegistry_Startup, true};
AppSystem<bool()> DecalRefMeshRegistry_Shutdown{CallName::DecalRefMeshRegistry_Shutdown, true};
AppSystem<bool()> formationPatternManagerStartup{CallName::formationPatternManagerStartup, true};
AppSystem<bool()> formationPatternManagerShutdown{CallName::formationPatternManagerShutdown, true};
AppSystem<bool()> StrikeGroupFormationManager_startup{CallName::StrikeGroupFormationManager_startup, true};
AppSystem<bool()> StrikeGroupFormationManager_shutdown{CallName::StrikeGroupFormationManager_shutdown, true};
AppSystem<bool()> FlightManeuverManager_startup{CallName::FlightManeuverManager_startup, true};
AppSystem<bool()> FlightManeuverManager_shutdown{CallName::FlightManeuverManager_shutdown, true};
AppSystem<bool()> LodFX_Startup{CallName::LodFX_Startup, true};
AppSystem<bool()> LodFX_Shutdown{CallName::LodFX_Shutdown, true};
AppSystem<bool()> navLightStartup{CallName::navLightStartup, true};
AppSystem<bool()> navLightShutdown{CallName::navLightShutdown, true};
AppSystem<bool()> DotManagerStartup{CallName::DotManagerStartup, true};
AppSystem<bool()> DotManagerShutdown{CallName::DotManagerShutdown, true};
AppSystem<bool()> ParadeManager_startup{CallName::ParadeManager_startup, true};
AppSystem<bool()> ParadeManager_shutdown{CallName::ParadeManager_shutdown, true};
AppSystem<bool()> toStartup{CallName::toStartup, true};
AppSystem<bool()> toShutdown{CallName::toShutdown, true};
AppSystem<bool()> staticClose{CallName::staticClose, true};
AppSystem<bool()> dockQueueStartup{CallName::dockQueueStartup, true};
AppSystem<bool()> dockQueueShutdown{CallName::dockQueueShutdown, true};
AppSystem<bool()> StaticModelRegistry_Startup{CallName::StaticModelRegistry_Startup, true};
AppSystem<bool()> StaticModelRegistry_Shutdown{CallName::StaticModelRegistry_Shutdown, true};
AppSystem<bool()> memtracker_GameMemoryUsage_Startup{CallName::memtracker_GameMemoryUsage_Startup, true};
AppSystem<bool()> memtracker_GameMemoryUsage_Shutdown{CallName::memtracker_GameMemoryUsage_Shutdown, true};
}  // namespace RowCall

// The console key and the mouse buttons that the system input hands straight on.
constexpr unsigned int kConsoleKey = 192;
// setupInterfaces registers mouseKey once for each code in this array, so a code added here is
// routed without any other change. The codes are not a continuous range (3 and 5 are absent),
// which is why they are listed and not counted through.
constexpr unsigned int kMouseKeys[] = {0, 1, 2, 4, 6, 7, 248};

// Has the same signature as mouseKey, a function taking the key code, because SetSystemKeyCB
// accepts both. The code is passed through unchanged.
void consoleKey(unsigned int key) { dbgConsoleKeypress(key); }
void mouseKey(unsigned int key) { AppCall::RegionMouseEvent(key); }

// Adapter for the init list's locText upcall, installed by StartLocalizer and taken out by
// StopLocalizer. Returning a std::wstring by value gives the caller a string of its own that does
// not depend on the localiser staying up.
std::wstring localizedText(int32_t id) { return Localizer::GetString(id); }

}  // namespace

// Columns are the display name, the start function, the stop function and two pointers that are
// null in all rows. A null start or stop means there is nothing to do in that direction:
// "LevelManager" has only a stop, "KeyBindings" only a start. Position expresses dependency, and
// since shutdown runs in reverse, moving a row changes both sequences. For example,
// "PlayerProfile" (13) starts before "ApplyProfileGameOptions" (74), which reads the current
// profile. The row of nulls ends the walk, so new rows go above it.
const InitItem initModuleList[] = {
    {"Start AppSystems", AppInitNS::AppObj_setupsystems, AppInitNS::AppObj_cleanupsystems, nullptr, nullptr},  // 1
    {"LogFile", AppInitNS::SetupDebugLogfile, AppInitNS::ShutdownDebugLogFile, nullptr, nullptr},  // 2
    {"Command line", commandLineEngineProcess, nullptr, nullptr, nullptr},  // 3
    {"App Instance", AppInitNS::SetupAppInstance, AppInitNS::ShutdownAppInstance, nullptr, nullptr},  // 4
    {"ArchiveManager", AppInitNS::SetupArchiveManager, AppInitNS::ShutdownArchiveManager, nullptr, nullptr},  // 5
    {"Data path", AppInitNS::SetupDataPath, AppInitNS::CleanupFilePath, nullptr, nullptr},  // 6
    {"AppMem", AppMem::Startup, AppMem::Shutdown, nullptr, nullptr},  // 7
    {"TestMem", TestMem::Startup, TestMem::Shutdown, nullptr, nullptr},  // 8
    {"LuaPrintFunction", AppInitNS::SetupLuaPrintFunction, nullptr, nullptr, nullptr},  // 9
    {"Localizer", AppInitNS::StartLocalizer, AppInitNS::StopLocalizer, nullptr, nullptr},  // 10
    {"LocalizerData", AppSystemRow<&RowCall::LocalizerDirectory_Restart>, AppSystemRow<&RowCall::LocalizerDirectory_Shutdown>, nullptr, nullptr},  // 11
    {"RandomStream", AppSystemRow<&RowCall::initAllRandomStreams>, AppSystemRow<&RowCall::shutdownAllRandomStreams>, nullptr, nullptr},  // 12
    {"PlayerProfile", PlayerProfileMan::Initialize, PlayerProfileMan::Shutdown, nullptr, nullptr},  // 13
    {"KeyBindings", AppInitNS::InitKeybindings, nullptr, nullptr, nullptr},  // 14
    {"LevelManager", nullptr, AppSystemRow<&RowCall::LevelManager_Shutdown>, nullptr, nullptr},  // 15
    {"CampaignMan", CampaignMan::Initialize, CampaignMan::Shutdown, nullptr, nullptr},  // 16
    {"GameOptions", nullptr, GameOptions::Shutdown, nullptr, nullptr},  // 17
    {"GameSettings", nullptr, GameSettings::Shutdown, nullptr, nullptr},  // 18
    {"GameRules", AppSystemRow<&RowCall::GameRulesLibrary_Startup>, AppSystemRow<&RowCall::GameRulesLibrary_Shutdown>, nullptr, nullptr},  // 19
    {"SobFactory", nullptr, AppSystemRow<&RowCall::SobFactory_shutdown>, nullptr, nullptr},  // 20
    {"SaveGameIO", GameIO::startup, GameIO::shutdown, nullptr, nullptr},  // 21
    {"ScreenShot", AppSystemRow<&RowCall::ScreenShot_Initialize>, nullptr, nullptr, nullptr},  // 22
    {"Start App", AppInitNS::AppObj_setup, AppInitNS::AppObj_cleanup, nullptr, nullptr},  // 23
    {"TimerMap", AppSystemRow<&RowCall::TimerMap_Initialize>, AppSystemRow<&RowCall::TimerMap_Shutdown>, nullptr, nullptr},  // 24
    {"Task Manager", taskStartup, taskShutdown, nullptr, nullptr},  // 25
    {"osMainCallback", AppInitNS::StartupOsMainCallbacks, nullptr, nullptr, nullptr},  // 26
    {"Scripting", AppSystemRow<&RowCall::sctInitialize>, AppSystemRow<&RowCall::sctDenitialize>, nullptr, nullptr},  // 27
    {"Renderer", AppInitNS::StartupRenderer, AppSystemRow<&RowCall::gameRendererClose>, nullptr, nullptr},  // 28
    {"Profiling", ProfileSystemStartup, ProfileSystemShutdown, nullptr, nullptr},  // 29
    {"Open Window", AppInitNS::OpenAndShowWindow, AppInitNS::CloseWindow, nullptr, nullptr},  // 30
    {"Sound Engine", AppInitNS::StartupSoundManager, AppInitNS::ShutdownSoundManager, nullptr, nullptr},  // 31
    {"DebugRender", AppInitNS::DebugRenderStartup, AppInitNS::DebugRenderShutdown, nullptr, nullptr},  // 32
    {"Input", AppInitNS::InputStartup, AppInitNS::InputShutdown, nullptr, nullptr},  // 33
    {"System Input", AppInitNS::SysInStartup, nullptr, nullptr, nullptr},  // 34
    {"Region", AppSystemRow<&RowCall::regStartup>, AppSystemRow<&RowCall::regShutdown>, nullptr, nullptr},  // 35
    {"BuildInfo", AppInitNS::DisplayBuildInfo, nullptr, nullptr, nullptr},  // 36
    {"Lobby", AppInitNS::StartupLobby, AppInitNS::ShutdownLobby, nullptr, nullptr},  // 37
    {"Game Renderer", AppSystemRow<&RowCall::gameRendererStartup>, AppSystemRow<&RowCall::gameRendererShutdown>, nullptr, nullptr},  // 38
    {"imageInterface", AppInitNS::ImageInterfaceStartup, nullptr, nullptr, nullptr},  // 39
    {"LoadFont", AppInitNS::LoadFonts, AppInitNS::UnloadFonts, nullptr, nullptr},  // 40
    {"Cursor", AppSystemRow<&RowCall::cursorStartup>, AppSystemRow<&RowCall::cursorShutdown>, nullptr, nullptr},  // 41
    {"CommandIcons", AppSystemRow<&RowCall::commandIconsStartup>, AppSystemRow<&RowCall::commandIconsShutdown>, nullptr, nullptr},  // 42
    {"TacticsIcons", AppSystemRow<&RowCall::tacticsIconsStartup>, AppSystemRow<&RowCall::tacticsIconsShutdown>, nullptr, nullptr},  // 43
    {"Console Input", AppSystemRow<&RowCall::coninStartup>, AppSystemRow<&RowCall::coninShutdown>, nullptr, nullptr},  // 44
    {"Basic Tasks", AppInitNS::StartBasicTasks, AppInitNS::StopBasicTasks, nullptr, nullptr},  // 45
    {"MeshAnimation", AppSystemRow<&RowCall::madStartup>, AppSystemRow<&RowCall::madShutdown>, nullptr, nullptr},  // 46
    {"MadState", AppSystemRow<&RowCall::MadsSystem_Startup>, AppSystemRow<&RowCall::MadsSystem_Shutdown>, nullptr, nullptr},  // 47
    {"movieRecorder", AppSystemRow<&RowCall::movieRecorderStartup>, AppSystemRow<&RowCall::movieRecorderShutdown>, nullptr, nullptr},  // 48
    {"StatLogging", AppSystemRow<&RowCall::StatLogging_Initialize>, AppSystemRow<&RowCall::StatLogging_Shutdown>, nullptr, nullptr},  // 49
    {"video interface", AppSystemRow<&RowCall::VideoInterface_InitInterface>, AppSystemRow<&RowCall::VideoInterface_ExitInterface>, nullptr, nullptr},  // 50
    {"Game Renderer", AppSystemRow<&RowCall::gameRenderStartupApp>, AppSystemRow<&RowCall::gameRenderShutdownApp>, nullptr, nullptr},  // 51
    {"Subtitle", AppSystemRow<&RowCall::Subtitle_startSystem>, AppSystemRow<&RowCall::Subtitle_endSystem>, nullptr, nullptr},  // 52
    {"user interface", AppInitNS::StartupUserInterface, AppInitNS::ShutdownUserInterface, nullptr, nullptr},  // 53
    {"front end", AppInitNS::StartupFrontEnd, AppInitNS::StopFrontEnd, nullptr, nullptr},  // 54
    {"Recorder", nullptr, AppSystemRow<&RowCall::Recorder_shutdown>, nullptr, nullptr},  // 55
    {"ChatMsg", nullptr, AppSystemRow<&RowCall::ChatMsg_shutdown>, nullptr, nullptr},  // 56
    {"Vr2Identify", AppSystemRow<&RowCall::Vr2Identify_Initialize>, AppSystemRow<&RowCall::Vr2Identify_Shutdown>, nullptr, nullptr},  // 57
    {"SpecialAttackStore", AppSystemRow<&RowCall::SpecialAttackManager_startup>, AppSystemRow<&RowCall::SpecialAttackManager_shutdown>, nullptr, nullptr},  // 58
    {"ITweak", AppSystemRow<&RowCall::ITweak_initialize>, AppSystemRow<&RowCall::ITweak_shutdown>, nullptr, nullptr},  // 59
    {"FamilyListMrg", AppSystemRow<&RowCall::FamilyListMgr_startup>, AppSystemRow<&RowCall::FamilyListMgr_shutdown>, nullptr, nullptr},  // 60
    {"FX", AppInitNS::FXStartup, AppInitNS::FXShutdown, nullptr, nullptr},  // 61
    {"DecalRefMeshRegistry", AppSystemRow<&RowCall::DecalRefMeshRegistry_Startup>, AppSystemRow<&RowCall::DecalRefMeshRegistry_Shutdown>, nullptr, nullptr},  // 62
    {"formationPatternManager", AppSystemRow<&RowCall::formationPatternManagerStartup>, AppSystemRow<&RowCall::formationPatternManagerShutdown>, nullptr, nullptr},  // 63
    {"strikeGroupFormationManager", AppSystemRow<&RowCall::StrikeGroupFormationManager_startup>, AppSystemRow<&RowCall::StrikeGroupFormationManager_shutdown>, nullptr, nullptr},  // 64
    {"flightManeuvers", AppSystemRow<&RowCall::FlightManeuverManager_startup>, AppSystemRow<&RowCall::FlightManeuverManager_shutdown>, nullptr, nullptr},  // 65
    {"LodFX", AppSystemRow<&RowCall::LodFX_Startup>, AppSystemRow<&RowCall::LodFX_Shutdown>, nullptr, nullptr},  // 66
    {"NavLight", AppSystemRow<&RowCall::navLightStartup>, AppSystemRow<&RowCall::navLightShutdown>, nullptr, nullptr},  // 67
    {"DotManager", AppSystemRow<&RowCall::DotManagerStartup>, AppSystemRow<&RowCall::DotManagerShutdown>, nullptr, nullptr},  // 68
    {"ParadeManager", AppSystemRow<&RowCall::ParadeManager_startup>, AppSystemRow<&RowCall::ParadeManager_shutdown>, nullptr, nullptr},  // 69
    {"TacticalOverlay", AppSystemRow<&RowCall::toStartup>, AppSystemRow<&RowCall::toShutdown>, nullptr, nullptr},  // 70
    {"Sob Statics", nullptr, AppSystemRow<&RowCall::staticClose>, nullptr, nullptr},  // 71
    {"dockQueue", AppSystemRow<&RowCall::dockQueueStartup>, AppSystemRow<&RowCall::dockQueueShutdown>, nullptr, nullptr},  // 72
    {"StaticModelReg", AppSystemRow<&RowCall::StaticModelRegistry_Startup>, AppSystemRow<&RowCall::StaticModelRegistry_Shutdown>, nullptr, nullptr},  // 73
    {"ApplyProfileGameOptions", AppInitNS::ApplyProfileGameOptions, nullptr, nullptr, nullptr},  // 74
    {"mem memory tracking", AppSystemRow<&RowCall::memtracker_GameMemoryUsage_Startup>, AppSystemRow<&RowCall::memtracker_GameMemoryUsage_Shutdown>, nullptr, nullptr},  // 75
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Startup and Shutdown pass this same object to the runners, so both work on one list and one
// table. Its first field begins at 0.
InitList initModule = {0, initModuleList};

namespace AppInit {

const char* Startup() {
  const char* error = initStartupSystems(initModule, nullptr);
  // A null error means that the whole list came up, the "Task Manager" row included. After a
  // failure the started rows have been shut down again, so the task clocks are left alone.
  if (!error) taskReset();
  return error;
}

const char* Shutdown() { return initShutdownSystems(initModule); }

}  // namespace AppInit

// Copes with a missing interface registry: the two lookups are then skipped, the key callbacks are
// registered all the same, and the debug console is handed a null registry.
bool setupInterfaces() {
  if (NamedInterface* registry = NamedInterface::i()) {
    // Both are started before main; the system input is the one the command-line row uses.
    registry->interfaceGet("SysIn");
    registry->interfaceGet("SysDialog");
  }
  AppCall::SetSystemKeyCB(kConsoleKey, consoleKey);
  // One handler can serve all the buttons because it receives the key code: code 4 reaches
  // RegionMouseEvent as 4.
  for (unsigned int key : kMouseKeys) AppCall::SetSystemKeyCB(key, mouseKey);
  dbgSetupNamedInterface(NamedInterface::i());
  return true;
}

// The renderer's own command-line setup runs unconditionally and first. After it, each switch
// changes one setting if present, and its absence leaves that setting as it was. The row stands
// above the window, renderer and sound rows, so they start with these choices already made.
bool commandLineEngineProcess() {
  AppCall::GameRendererCommandLineSetup();
  if (CmdLine::Exist("quickLoad")) AppCall::QuickLoadSkipLMIP(true);
  // This switch and noInt3 work by turning something off, hence the false arguments: naming
  // freeMouse ends the window clipping, naming noInt3 disables the debug break.
  if (CmdLine::Exist("freeMouse")) AppCall::WindowClip(false);
  if (CmdLine::Exist("noInt3")) dbgEnableInt3(false);
  if (CmdLine::Exist("lowTex")) AppCall::ImageEnableLowTex();
  // The console keeps the name it is given, so it lives as long as the program.
  static char s_debugName[256];
  // Passing sizeof bounds the copy to the 256-byte buffer. When the switch is missing, Get returns
  // false and the console is not enabled here.
  if (CmdLine::Get("debugName", s_debugName, sizeof s_debugName)) dbgConsoleEnable(s_debugName);
  return true;
}

// The instance is built on the first call, which the language makes happen exactly once, and the
// reference stays valid until static objects are destroyed at exit.
TestMem& TestMem::Instance() {
  static TestMem s_instance;
  return s_instance;
}

// The counters have their initial values from the class definition, so the row has nothing to
// prepare. Returning true is still required, since false would end the start at this row.
bool TestMem::Startup() { return true; }
bool TestMem::Shutdown() { return true; }
bool ProfileSystemStartup() { return true; }
bool ProfileSystemShutdown() { return true; }

namespace AppInitNS {

// The comma operator makes the call, drops whatever it yields and returns true, so this row cannot
// stop the start. The same idiom is used in the other AppObj rows except AppObj_setup, and in the
// log file rows.
bool AppObj_setupsystems() { return AppObj::Instance()->SetupSystems(), true; }
bool AppObj_cleanupsystems() { return AppObj::Instance()->CleanupSystems(), true; }
bool InitKeybindings() {
  AppObj* app = AppObj::Instance();
  // The order of the two calls matters: load fills the default list and RestoreDefaultKeyBindings
  // copies from it. Swapped, the bindings in use would be copied from the list as it stood before
  // the file was read.
  app->GetDefaultKeyBindingList().load("locale:scripts/keybindings.lua", "keys");
  app->RestoreDefaultKeyBindings();
  return true;
}

// Unlike its neighbours, this row passes the result on: a false from Setup ends the start at
// "Start App", and the 22 rows above it are undone.
bool AppObj_setup() { return AppObj::Instance()->Setup(); }
bool AppObj_cleanup() { return AppObj::Instance()->Cleanup(), true; }

// From here on debug output also goes to consoleWriteFile, which is why the row stands second:
// traces from later rows are caught. The removal names the same function, because the handler is
// identified by it.
bool SetupDebugLogfile() { return dbOutputHandlerAdd(consoleWriteFile), true; }
bool ShutdownDebugLogFile() { return dbOutputHandlerRmv(consoleWriteFile), true; }

bool StartLocalizer() {
  // Returning before the hook is touched keeps locText from pointing at a localiser that did not
  // start.
  if (!AppCall::LocalizerInitialize()) return false;
  // setInitListUpCalls takes a whole set of hooks, so the current set is fetched, one member is
  // changed and the set is written back. Starting from an empty struct would wipe the hooks
  // installed by others.
  InitListUpCalls calls = initListUpCalls();
  calls.locText = localizedText;
  setInitListUpCalls(calls);
  return true;
}

// Undoes StartLocalizer in the opposite order: the hook is cleared first, so the init list no
// longer asks for localised text by the time the localiser closes. The result of the localiser's
// shutdown becomes the result of the row.
bool StopLocalizer() {
  InitListUpCalls calls = initListUpCalls();
  calls.locText = nullptr;
  setInitListUpCalls(calls);
  return AppCall::LocalizerShutdown();
}

bool StartupOsMainCallbacks() {
  // Without a main interface there is nobody to give the handlers to, and the row still succeeds.
  if (MainInterface* main = MainInterface::i()) {
    main->setActivateCallback(ActivateApp);
    main->setDeactivateCallback(DeactivateApp);
  }
  return true;
}

void ActivateApp(uint32_t) {}

void DeactivateApp(uint32_t) {
  // The position is read while input is still acquired; the calls below give input up.
  AppCall::InputGetCursorPosition(&g_cursorBackup.x, &g_cursorBackup.y);
  AppCall::SoundLostFocus(true, 0);
  AppCall::AcquireInput(false);
  AppCall::SetInputActive(false);
  // With bgSim on the command line the tasks keep running while the application is in the
  // background; otherwise they are all paused.
  if (!CmdLine::Exist("bgSim")) taskPauseAll();
  // Once input is released, letting go of a key may go unnoticed here. Clearing the camera's pan
  // states and the interface's keys keeps a key held at that moment from counting as pressed
  // later.
  AppCall::CameraResetPanStates();
  AppCall::MainUIResetKeys();
}

bool DisplayBuildInfo() {
  const BuildInfo& info = AppObj::Instance()->GetBuildInfo();
  // The %s conversions need null-terminated character strings, so these fields cannot become
  // std::string without adding c_str() here. The same holds for the two lines below.
  dbTracef("Build name: %s\n", info.buildName);
  dbTracef("Built by  : %s\n", info.builder);
  dbTracef("Data path : %s\n", info.dataPath);
  return true;
}

bool StartupFrontEnd() {
  // This buffer lives only until the function returns, unlike the static debugName buffer of the
  // command-line row, so the script name is valid just for the duration of the start.
  char script[1024];
  if (CmdLine::Get("Init", script, sizeof script)) AppCall::ScriptedFEStartup(script);
  // A game requested by command-line options takes the place of the ordinary front end, which
  // opens only if no game was started. The scripted front end above is independent of this choice:
  // with Init given and no game started, both are brought up.
  if (!AppObj::Instance()->StartGameUsingCmdLineOptions()) AppCall::FrontEndStartup(0);
  return true;
}

bool StopFrontEnd() {
  AppCall::FrontEndShutdown(0);
  // The scripted front end is optional, so it is closed only if it is active, and after the
  // ordinary one.
  if (AppCall::ScriptedFEActive()) AppCall::ScriptedFEShutdown();
  return true;
}

bool ApplyProfileGameOptions() {
  const PlayerProfileMan* profiles = PlayerProfileMan::Instance();
  // Either the manager or the current profile may be absent; then no options are applied and the
  // row still succeeds. The late place in the table means that the renderer, sound and interface
  // rows have already run when the options take effect.
  if (PlayerProfile* profile = profiles ? profiles->GetCurrentProfile() : nullptr) profile->GetOptions().Apply();
  return true;
}

}  // namespace AppInitNS
