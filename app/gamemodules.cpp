/*
 * Starts, stops, saves and restores the parts of a running game from one ordered table. A row
 * holds a module name and up to four functions, with null where a module has nothing to do. Rows
 * of other systems go through the named entries in Row, which answer true until a real function is
 * installed, so the table can run whichever systems exist. GameObjInit passes the same list object
 * to the init list's four functions. Startup and restore also pass LoadingUpdateCallback, which
 * keeps the loading screen and the lobby going meanwhile.
 */
#include "app/gamemodules.h"

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "app/playerprofile.h"
#include "app/playerprofileman.h"
#include "app/profilegameoptions.h"
#include "app/savegame/gameio.h"
#include "core/initlist/appseam.h"

namespace {

// Rows of other systems, by the name of their function; each stand-in succeeds.
namespace Row {
// The explicit true matters: an entry left with its default answer would return false, and a row
// without a real function would then report failure. The entries are built during static
// initialisation, whose order between source files is not fixed, so an install by name belongs
// after the program's start-up of globals. They need static storage as well, because the row
// functions take their addresses as template arguments.
AppSystem<bool()> fn_GameInit__startSyncChecking{CallName::GameInit_startSyncChecking, true};
AppSystem<bool()> fn_GameInit__stopSyncChecking{CallName::GameInit_stopSyncChecking, true};
// This pair is inverted on purpose of its row: entering the game stops the front-end music, and
// leaving the game starts it again.
AppSystem<bool()> fn_GameInit__musicStopFE{CallName::GameInit_musicStopFE, true};
AppSystem<bool()> fn_GameInit__musicStartFE{CallName::GameInit_musicStartFE, true};
// The two halves of Selection sit in different rows. Restoring is the third row, "Select Restore",
// while saving (save_Selection__saveStatics) is the eighth, "Sob Select". Moving one row does not
// move the other, so check both when changing the order.
AppSystem<bool(SaveGameData*)> restore_Selection__restoreStatics{CallName::Selection_restoreStatics, true};
// This pair fills the first of two rows called "Campaign"; Campaign_GameSave and
// Campaign_GameRestore fill the second, with the savegame and sound rows between them. Row names
// are therefore not unique and cannot serve as keys.
AppSystem<bool(SaveGameData*, SaveType)> save_muiSavePrepare{CallName::muiSavePrepare, true};
AppSystem<bool(SaveGameData*)> restore_muiRestorePrepare{CallName::muiRestorePrepare, true};
AppSystem<bool()> fn_GameInit__soundEnterGame{CallName::GameInit_soundEnterGame, true};
AppSystem<bool()> fn_GameInit__soundLeaveGame{CallName::GameInit_soundLeaveGame, true};
// A save entry takes the data and the save type, a restore entry only the data. An installer using
// the wrong one of the two is refused by the signature check when it runs, not by the compiler, so
// its return value or the trace is the place to notice it.
AppSystem<bool(SaveGameData*, SaveType)> save_Campaign__GameSave{CallName::Campaign_GameSave, true};
AppSystem<bool(SaveGameData*)> restore_Campaign__GameRestore{CallName::Campaign_GameRestore, true};
AppSystem<bool(SaveGameData*, SaveType)> save_Selection__saveStatics{CallName::Selection_saveStatics, true};
// Startup and shutdown are independent entries. Installing just one leaves the other answering
// true without doing any work, so a system should install both halves together.
AppSystem<bool()> fn_FogOfWarVis__Startup{CallName::FogOfWarVis_Startup, true};
AppSystem<bool()> fn_FogOfWarVis__Shutdown{CallName::FogOfWarVis_Shutdown, true};
AppSystem<bool()> fn_SimVis__startup{CallName::SimVis_startup, true};
AppSystem<bool()> fn_SimVis__shutdown{CallName::SimVis_shutdown, true};
// An entry with no function installed traces on its first call only. A second game in the same
// session passes such rows silently; install and uninstall make the trace available again.
AppSystem<bool()> fn_engineTrailStartup{CallName::engineTrailStartup, true};
AppSystem<bool()> fn_engineTrailShutdown{CallName::engineTrailShutdown, true};
AppSystem<bool()> fn_gameRenderStartupGame{CallName::gameRenderStartupGame, true};
AppSystem<bool()> fn_gameRenderShutdownGame{CallName::gameRenderShutdownGame, true};
// BattleScar is an example of a row that uses all four columns, and so needs four installs. Its
// save and restore functions are called directly before those of the "IDMap" row in the table, if
// the columns are read from top to bottom.
AppSystem<bool()> fn_BattleScarManager__startup{CallName::BattleScarManager_startup, true};
AppSystem<bool()> fn_BattleScarManager__shutdown{CallName::BattleScarManager_shutdown, true};
AppSystem<bool(SaveGameData*, SaveType)> save_BattleScarManager__saveSingleton{CallName::BattleScarManager_saveSingleton, true};
AppSystem<bool(SaveGameData*)> restore_BattleScarManager__restoreSingleton{CallName::BattleScarManager_restoreSingleton, true};
AppSystem<bool()> fn_TeamColourRegistry__Startup{CallName::TeamColourRegistry_Startup, true};
AppSystem<bool()> fn_TeamColourRegistry__Shutdown{CallName::TeamColourRegistry_Shutdown, true};
AppSystem<bool(SaveGameData*, SaveType)> save_TeamColourRegistry__SaveSingleton{CallName::TeamColourRegistry_SaveSingleton, true};
AppSystem<bool(SaveGameData*)> restore_TeamColourRegistry__RestoreSingleton{CallName::TeamColourRegistry_RestoreSingleton, true};
AppSystem<bool()> fn_PhysicsEngine__startup{CallName::PhysicsEngine_startup, true};
AppSystem<bool()> fn_PhysicsEngine__shutdown{CallName::PhysicsEngine_shutdown, true};
AppSystem<bool(SaveGameData*, SaveType)> save_PhysicsEngine__saveStatics{CallName::PhysicsEngine_saveStatics, true};
AppSystem<bool(SaveGameData*)> restore_PhysicsEngine__restoreStatics{CallName::PhysicsEngine_restoreStatics, true};
// The nebula and dust cloud managers have their rows ahead of "Universe" and far ahead of "Load
// Level", so their startup functions should not count on level content being there.
AppSystem<bool()> fn_NebulaGroupManager__startup{CallName::NebulaGroupManager_startup, true};
AppSystem<bool()> fn_NebulaGroupManager__shutdown{CallName::NebulaGroupManager_shutdown, true};
AppSystem<bool(SaveGameData*, SaveType)> save_NebulaGroupManager__saveStatics{CallName::NebulaGroupManager_saveStatics, true};
AppSystem<bool(SaveGameData*)> restore_NebulaGroupManager__restoreStatics{CallName::NebulaGroupManager_restoreStatics, true};
AppSystem<bool()> fn_DustCloudGroupManager__startup{CallName::DustCloudGroupManager_startup, true};
AppSystem<bool()> fn_DustCloudGroupManager__shutdown{CallName::DustCloudGroupManager_shutdown, true};
AppSystem<bool(SaveGameData*, SaveType)> save_DustCloudGroupManager__saveStatics{CallName::DustCloudGroupManager_saveStatics, true};
AppSystem<bool(SaveGameData*)> restore_DustCloudGroupManager__restoreStatics{CallName::DustCloudGroupManager_restoreStatics, true};
AppSystem<bool()> fn_ReactiveFleet__initialise{CallName::ReactiveFleet_initialise, true};
AppSystem<bool()> fn_ReactiveFleet__shutdown{CallName::ReactiveFleet_shutdown, true};
// The row "Sob Statics" has a startup function only, and it stands directly before "SobID".
// Anything it sets up that needs releasing has to be released elsewhere.
AppSystem<bool()> fn_staticInit{CallName::staticInit, true};
AppSystem<bool()> fn_SobID__Initialize{CallName::SobID_Initialize, true};
AppSystem<bool()> fn_SobID__Shutdown{CallName::SobID_Shutdown, true};
AppSystem<bool(SaveGameData*, SaveType)> save_SobID__saveStatics{CallName::SobID_saveStatics, true};
AppSystem<bool(SaveGameData*)> restore_SobID__restoreStatics{CallName::SobID_restoreStatics, true};
AppSystem<bool()> fn_OrderFeedbackManager__Initialize{CallName::OrderFeedbackManager_Initialize, true};
AppSystem<bool()> fn_OrderFeedbackManager__Finalize{CallName::OrderFeedbackManager_Finalize, true};
AppSystem<bool()> fn_GameEventSys__Initialize{CallName::GameEventSys_Initialize, true};
AppSystem<bool()> fn_GameEventSys__Shutdown{CallName::GameEventSys_Shutdown, true};
// Has no startup or shutdown here, only the row "StatLoggingSaveRestore". Starting and stopping
// statistics belongs to the separate row "StatRecording" further down.
AppSystem<bool(SaveGameData*, SaveType)> save_StatLogging__Save{CallName::StatLogging_Save, true};
AppSystem<bool(SaveGameData*)> restore_StatLogging__Restore{CallName::StatLogging_Restore, true};
AppSystem<bool()> fn_SoundEventHandler__initialise{CallName::SoundEventHandler_initialise, true};
AppSystem<bool()> fn_SoundEventHandler__shutDown{CallName::SoundEventHandler_shutDown, true};
AppSystem<bool()> fn_Universe__Startup{CallName::Universe_Startup, true};
AppSystem<bool()> fn_Universe__Shutdown{CallName::Universe_Shutdown, true};
AppSystem<bool(SaveGameData*, SaveType)> save_Universe__Save{CallName::Universe_Save, true};
AppSystem<bool(SaveGameData*)> restore_Universe__Restore{CallName::Universe_Restore, true};
// PingManager is split over two rows. Saving and restoring come right after "Universe", while
// startup and shutdown are in the row "Ping", ten rows later. Code in the restore function cannot
// take the table position of the startup row as proof that it comes first.
AppSystem<bool(SaveGameData*, SaveType)> save_PingManager__SaveModule{CallName::PingManager_SaveModule, true};
AppSystem<bool(SaveGameData*)> restore_PingManager__RestoreModule{CallName::PingManager_RestoreModule, true};
// Used in the shutdown column only, so the dump belongs to the end of a game. Its row stands right
// after those of Universe and its pings.
AppSystem<bool()> fn_PlayBalanceStats__Dump{CallName::PlayBalanceStats_Dump, true};
// One entry serves as both startup and shutdown of "RandomStream", so a single install covers both
// and the seeds are reset on entering and on leaving a game. A function installed here must be fit
// to run twice per game.
AppSystem<bool()> fn_resetAllRandomStreamsSeeds{CallName::resetAllRandomStreamsSeeds, true};
AppSystem<bool(SaveGameData*, SaveType)> save_saveAllRandomStreams{CallName::saveAllRandomStreams, true};
AppSystem<bool(SaveGameData*)> restore_restoreAllRandomStreams{CallName::restoreAllRandomStreams, true};
AppSystem<bool()> fn_ccStartup{CallName::ccStartup, true};
AppSystem<bool()> fn_ccShutdown{CallName::ccShutdown, true};
AppSystem<bool()> fn_viewStartup{CallName::viewStartup, true};
AppSystem<bool()> fn_viewShutdown{CallName::viewShutdown, true};
AppSystem<bool(SaveGameData*, SaveType)> save_viewSave{CallName::viewSave, true};
AppSystem<bool(SaveGameData*)> restore_viewRestore{CallName::viewRestore, true};
AppSystem<bool()> fn_UniverseInterp__Startup{CallName::UniverseInterp_Startup, true};
AppSystem<bool()> fn_UniverseInterp__Shutdown{CallName::UniverseInterp_Shutdown, true};
AppSystem<bool()> fn_MainScreen__Initialize{CallName::MainScreen_Initialize, true};
AppSystem<bool()> fn_MainScreen__Denitialize{CallName::MainScreen_Denitialize, true};
AppSystem<bool()> fn_smStartup{CallName::smStartup, true};
AppSystem<bool()> fn_smShutdown{CallName::smShutdown, true};
AppSystem<bool()> fn_ATIStartup{CallName::ATIStartup, true};
AppSystem<bool()> fn_ATIShutdown{CallName::ATIShutdown, true};
AppSystem<bool()> fn_PingManager__Startup{CallName::PingManager_Startup, true};
AppSystem<bool()> fn_PingManager__Shutdown{CallName::PingManager_Shutdown, true};
AppSystem<bool()> fn_sensorsBlobsStartup{CallName::sensorsBlobsStartup, true};
AppSystem<bool()> fn_sensorsBlobsShutdown{CallName::sensorsBlobsShutdown, true};
// Only the stop half is a named entry. The start half of the row is the plain function
// startGameTasksPreInGame, which cannot be replaced by an install.
AppSystem<bool()> fn_GameInit__stopGameTasks{CallName::GameInit_stopGameTasks, true};
AppSystem<bool()> fn_GameInit__RenderPreLevel{CallName::GameInit_RenderPreLevel, true};
// "Load Level" has two ways in: this entry in the startup column for a new level, and
// restore_GameInit__initRestoreLevel in the restore column for a saved one. It has neither a
// shutdown nor a save function, so unloading is left to other rows.
AppSystem<bool()> fn_GameInit__initLoadLevel{CallName::GameInit_initLoadLevel, true};
AppSystem<bool(SaveGameData*)> restore_GameInit__initRestoreLevel{CallName::GameInit_initRestoreLevel, true};
AppSystem<bool()> fn_Recorder__startRecorderInGame{CallName::Recorder_startRecorderInGame, true};
AppSystem<bool()> fn_Recorder__shutdownRecorderInGame{CallName::Recorder_shutdownRecorderInGame, true};
// The second row named "SyncChecking". It uses other functions than the first row of the table and
// stands after "Load Level" and "Recorder", so the two must be installed and moved separately.
AppSystem<bool()> fn_SyncChecking__startupInGame{CallName::SyncChecking_startupInGame, true};
AppSystem<bool()> fn_SyncChecking__shutdownInGame{CallName::SyncChecking_shutdownInGame, true};
AppSystem<bool()> fn_intStartup{CallName::intStartup, true};
AppSystem<bool()> fn_intShutdown{CallName::intShutdown, true};
AppSystem<bool(SaveGameData*, SaveType)> save_intSave{CallName::intSave, true};
AppSystem<bool(SaveGameData*)> restore_intRestore{CallName::intRestore, true};
AppSystem<bool()> fn_NISManager__startup{CallName::NISManager_startup, true};
AppSystem<bool()> fn_NISManager__shutdown{CallName::NISManager_shutdown, true};
AppSystem<bool()> fn_ObjectiveList__Startup{CallName::ObjectiveList_Startup, true};
AppSystem<bool()> fn_ObjectiveList__Shutdown{CallName::ObjectiveList_Shutdown, true};
AppSystem<bool(SaveGameData*, SaveType)> save_ObjectiveList__Save{CallName::ObjectiveList_Save, true};
AppSystem<bool(SaveGameData*)> restore_ObjectiveList__Restore{CallName::ObjectiveList_Restore, true};
AppSystem<bool()> fn_BgLightAnim__Startup{CallName::BgLightAnim_Startup, true};
AppSystem<bool()> fn_BgLightAnim__Shutdown{CallName::BgLightAnim_Shutdown, true};
AppSystem<bool()> fn_LuaFXStartup{CallName::LuaFXStartup, true};
AppSystem<bool()> fn_LuaFXShutdown{CallName::LuaFXShutdown, true};
AppSystem<bool()> fn_AutoLOD__Startup{CallName::AutoLOD_Startup, true};
AppSystem<bool()> fn_AutoLOD__Shutdown{CallName::AutoLOD_Shutdown, true};
// Sits in the shutdown column with no startup beside it, so the queue is cleared at the end of a
// game and not at its start.
AppSystem<bool()> fn_GameInit__clearDebugRenderQueue{CallName::GameInit_clearDebugRenderQueue, true};
AppSystem<bool()> fn_GameInit__StartStatRecording{CallName::GameInit_StartStatRecording, true};
AppSystem<bool()> fn_GameInit__StopStatRecording{CallName::GameInit_StopStatRecording, true};
// The AI row stands after "Load Level" and "Objectives" and before "GameLua". It has all four
// functions, so AI state takes part in saved games, while the "GameLua" row saves nothing.
AppSystem<bool()> fn_GameInit__AIInit{CallName::GameInit_AIInit, true};
AppSystem<bool()> fn_GameInit__AIShutdown{CallName::GameInit_AIShutdown, true};
AppSystem<bool(SaveGameData*, SaveType)> save_GameInit__AISave{CallName::GameInit_AISave, true};
AppSystem<bool(SaveGameData*)> restore_GameInit__AIRestore{CallName::GameInit_AIRestore, true};
AppSystem<bool()> fn_GameLua__Initialize{CallName::GameLua_Initialize, true};
AppSystem<bool()> fn_GameLua__Shutdown{CallName::GameLua_Shutdown, true};
AppSystem<bool()> fn_LayMinesCommand__initialiseSpheres{CallName::LayMinesCommand_initialiseSpheres, true};
AppSystem<bool()> fn_LayMinesCommand__shutdownSpheres{CallName::LayMinesCommand_shutdownSpheres, true};
AppSystem<bool()> fn_UI__ShipIcons__Create{CallName::UI_ShipIcons_Create, true};
AppSystem<bool()> fn_UI__ShipIcons__Destroy{CallName::UI_ShipIcons_Destroy, true};
AppSystem<bool()> fn_GameInit__StartupBackgroundFX{CallName::GameInit_StartupBackgroundFX, true};
AppSystem<bool()> fn_GameInit__ShutdownBackgroundFX{CallName::GameInit_ShutdownBackgroundFX, true};
// FrontEndInstall fills these two through AppSystemInstall with the same CallName constants. The
// entries are local to this source file, so the shared name is the only link; a changed constant
// must change for both sides.
AppSystem<bool()> fn_VidedududFrontEnd__StartupInGameFrontend{CallName::VidedududFrontEnd_StartupInGameFrontend, true};
AppSystem<bool()> fn_VidedududFrontEnd__ShutdownInGameFrontend{CallName::VidedududFrontEnd_ShutdownInGameFrontend, true};
// The script row follows "ApplyProfileGameOptions", so in table order the profile's options are
// applied before the script starts.
AppSystem<bool()> fn_GameInit__StartupMoxiScript{CallName::GameInit_StartupMoxiScript, true};
AppSystem<bool()> fn_GameInit__ShutdownMoxiScript{CallName::GameInit_ShutdownMoxiScript, true};
AppSystem<bool(SaveGameData*, SaveType)> save_GameInit__SaveMoxiScript{CallName::GameInit_SaveMoxiScript, true};
AppSystem<bool(SaveGameData*)> restore_GameInit__RestoreMoxiScript{CallName::GameInit_RestoreMoxiScript, true};
AppSystem<bool()> fn_GameInit__musicPlayDefault{CallName::GameInit_musicPlayDefault, true};
AppSystem<bool()> fn_GameInit__musicStop{CallName::GameInit_musicStop, true};
// Another function of the shutdown column alone; the reset happens on leaving a game.
AppSystem<bool()> fn_GameInit__ResetStateBlockVar{CallName::GameInit_ResetStateBlockVar, true};
AppSystem<bool()> fn_AvoidanceBoxes__startup{CallName::AvoidanceBoxes_startup, true};
AppSystem<bool()> fn_AvoidanceBoxes__shutdown{CallName::AvoidanceBoxes_shutdown, true};
// Has a row of its own, the last one, apart from the manager's startup. In table order the groups
// are recomputed after "Load Level" and every other row, so a row added for clouds must go before
// it.
AppSystem<bool()> fn_DustCloudGroupManager__recomputeDustCloudGroups{CallName::DustCloudGroupManager_recomputeDustCloudGroups, true};
}  // namespace Row

// The table holds plain function pointers and an entry is an object, so each entry gets its own
// small function, bound at compile time. The entry is asked at call time, which lets a function
// installed after the table was built take effect.
template <AppSystem<bool(SaveGameData*, SaveType)>* Call>
bool callSave(SaveGameData* data, SaveType type) {
  return (*Call)(data, type);
}
// The restore counterpart of callSave, without a save type. Giving it a save entry does not
// compile, because the entry's signature is part of the template parameter.
template <AppSystem<bool(SaveGameData*)>* Call>
bool callRestore(SaveGameData* data) {
  return (*Call)(data);
}

// The loading screen and the lobby, which keeps working while a game loads.
AppSystem<void(int, int, const wchar_t*)> LoadingScreenUpdate{CallName::LoadingScreenRenderer_UpdateCallback};
// Answers false until installed, so without a lobby system LobbyThink is never reached and leaves
// no trace.
AppSystem<bool()> LobbyExists{CallName::AppObj_HasLobby, false};
AppSystem<void()> LobbyThink{CallName::Lobby_Think};

}  // namespace

namespace GameInit {
// Does nothing and reports success, which gives the "Game Tasks" row a start half beside its stop
// half.
bool startGameTasksPreInGame() { return true; }
}  // namespace GameInit

// Columns are name, startup, shutdown, save and restore. The extra element is the row of nulls
// that ends the list. With more rows than GAME_MODULE_COUNT + 1 the array does not compile; with
// fewer, the remaining elements are filled with nulls without a message, so adjust the count when
// adding or removing a row. GameIO, rgmStartup and ApplyProfileGameOptions are named directly and
// do not pass through the entries, so installs do not affect them.
const InitItem initGameModuleList[GAME_MODULE_COUNT + 1] = {
    {"SyncChecking", AppSystemRow<&Row::fn_GameInit__startSyncChecking>, AppSystemRow<&Row::fn_GameInit__stopSyncChecking>, nullptr, nullptr},
    {"StopCurrentMusic", AppSystemRow<&Row::fn_GameInit__musicStopFE>, AppSystemRow<&Row::fn_GameInit__musicStartFE>, nullptr, nullptr},
    {"Select Restore", nullptr, nullptr, nullptr, callRestore<&Row::restore_Selection__restoreStatics>},
    {"Campaign", nullptr, nullptr, callSave<&Row::save_muiSavePrepare>, callRestore<&Row::restore_muiRestorePrepare>},
    {"Savegame", GameIO::pregame, GameIO::postgame, nullptr, nullptr},
    {"SoundInitDriver", AppSystemRow<&Row::fn_GameInit__soundEnterGame>, AppSystemRow<&Row::fn_GameInit__soundLeaveGame>, nullptr, nullptr},
    {"Campaign", nullptr, nullptr, callSave<&Row::save_Campaign__GameSave>, callRestore<&Row::restore_Campaign__GameRestore>},
    {"Sob Select", nullptr, nullptr, callSave<&Row::save_Selection__saveStatics>, nullptr},
    {"FogOfWarVis", AppSystemRow<&Row::fn_FogOfWarVis__Startup>, AppSystemRow<&Row::fn_FogOfWarVis__Shutdown>, nullptr, nullptr},
    {"SimVis", AppSystemRow<&Row::fn_SimVis__startup>, AppSystemRow<&Row::fn_SimVis__shutdown>, nullptr, nullptr},
    {"Engine Trails", AppSystemRow<&Row::fn_engineTrailStartup>, AppSystemRow<&Row::fn_engineTrailShutdown>, nullptr, nullptr},
    {"InGame Renderer", AppSystemRow<&Row::fn_gameRenderStartupGame>, AppSystemRow<&Row::fn_gameRenderShutdownGame>, nullptr, nullptr},
    {"BattleScar", AppSystemRow<&Row::fn_BattleScarManager__startup>, AppSystemRow<&Row::fn_BattleScarManager__shutdown>, callSave<&Row::save_BattleScarManager__saveSingleton>, callRestore<&Row::restore_BattleScarManager__restoreSingleton>},
    {"IDMap", nullptr, nullptr, GameIO::createIDMap, GameIO::restoreIDMap},
    {"TeamColourRegistry", AppSystemRow<&Row::fn_TeamColourRegistry__Startup>, AppSystemRow<&Row::fn_TeamColourRegistry__Shutdown>, callSave<&Row::save_TeamColourRegistry__SaveSingleton>, callRestore<&Row::restore_TeamColourRegistry__RestoreSingleton>},
    {"PhysicsEngine", AppSystemRow<&Row::fn_PhysicsEngine__startup>, AppSystemRow<&Row::fn_PhysicsEngine__shutdown>, callSave<&Row::save_PhysicsEngine__saveStatics>, callRestore<&Row::restore_PhysicsEngine__restoreStatics>},
    {"NebulaGroupManager", AppSystemRow<&Row::fn_NebulaGroupManager__startup>, AppSystemRow<&Row::fn_NebulaGroupManager__shutdown>, callSave<&Row::save_NebulaGroupManager__saveStatics>, callRestore<&Row::restore_NebulaGroupManager__restoreStatics>},
    {"DustCloudGroupManager", AppSystemRow<&Row::fn_DustCloudGroupManager__startup>, AppSystemRow<&Row::fn_DustCloudGroupManager__shutdown>, callSave<&Row::save_DustCloudGroupManager__saveStatics>, callRestore<&Row::restore_DustCloudGroupManager__restoreStatics>},
    {"reactive fleet", AppSystemRow<&Row::fn_ReactiveFleet__initialise>, AppSystemRow<&Row::fn_ReactiveFleet__shutdown>, nullptr, nullptr},
    {"Sob Statics", AppSystemRow<&Row::fn_staticInit>, nullptr, nullptr, nullptr},
    {"SobID", AppSystemRow<&Row::fn_SobID__Initialize>, AppSystemRow<&Row::fn_SobID__Shutdown>, callSave<&Row::save_SobID__saveStatics>, callRestore<&Row::restore_SobID__restoreStatics>},
    {"OrderFeedBackManager", AppSystemRow<&Row::fn_OrderFeedbackManager__Initialize>, AppSystemRow<&Row::fn_OrderFeedbackManager__Finalize>, nullptr, nullptr},
    {"GameEventSys", AppSystemRow<&Row::fn_GameEventSys__Initialize>, AppSystemRow<&Row::fn_GameEventSys__Shutdown>, nullptr, nullptr},
    {"StatLoggingSaveRestore", nullptr, nullptr, callSave<&Row::save_StatLogging__Save>, callRestore<&Row::restore_StatLogging__Restore>},
    {"GameSoundEventHandler", AppSystemRow<&Row::fn_SoundEventHandler__initialise>, AppSystemRow<&Row::fn_SoundEventHandler__shutDown>, nullptr, nullptr},
    {"Universe", AppSystemRow<&Row::fn_Universe__Startup>, AppSystemRow<&Row::fn_Universe__Shutdown>, callSave<&Row::save_Universe__Save>, callRestore<&Row::restore_Universe__Restore>},
    {"PingSaveRestore", nullptr, nullptr, callSave<&Row::save_PingManager__SaveModule>, callRestore<&Row::restore_PingManager__RestoreModule>},
    {"PlayBalanceStats", nullptr, AppSystemRow<&Row::fn_PlayBalanceStats__Dump>, nullptr, nullptr},
    {"SaveDatabase", nullptr, nullptr, GameIO::saveObjectDatabase, GameIO::restoreObjectDatabase},
    {"RandomStream", AppSystemRow<&Row::fn_resetAllRandomStreamsSeeds>, AppSystemRow<&Row::fn_resetAllRandomStreamsSeeds>, callSave<&Row::save_saveAllRandomStreams>, callRestore<&Row::restore_restoreAllRandomStreams>},
    {"CameraCommand", AppSystemRow<&Row::fn_ccStartup>, AppSystemRow<&Row::fn_ccShutdown>, nullptr, nullptr},
    {"Viewer", AppSystemRow<&Row::fn_viewStartup>, AppSystemRow<&Row::fn_viewShutdown>, callSave<&Row::save_viewSave>, callRestore<&Row::restore_viewRestore>},
    {"UniverseInterp", AppSystemRow<&Row::fn_UniverseInterp__Startup>, AppSystemRow<&Row::fn_UniverseInterp__Shutdown>, nullptr, nullptr},
    {"Main Screen", AppSystemRow<&Row::fn_MainScreen__Initialize>, AppSystemRow<&Row::fn_MainScreen__Denitialize>, nullptr, nullptr},
    {"Sensors Manager", AppSystemRow<&Row::fn_smStartup>, AppSystemRow<&Row::fn_smShutdown>, nullptr, nullptr},
    {"ATI", AppSystemRow<&Row::fn_ATIStartup>, AppSystemRow<&Row::fn_ATIShutdown>, nullptr, nullptr},
    {"Ping", AppSystemRow<&Row::fn_PingManager__Startup>, AppSystemRow<&Row::fn_PingManager__Shutdown>, nullptr, nullptr},
    {"Blobs", AppSystemRow<&Row::fn_sensorsBlobsStartup>, AppSystemRow<&Row::fn_sensorsBlobsShutdown>, nullptr, nullptr},
    {"Game Tasks", GameInit::startGameTasksPreInGame, AppSystemRow<&Row::fn_GameInit__stopGameTasks>, nullptr, nullptr},
    {"Render Pre Level", AppSystemRow<&Row::fn_GameInit__RenderPreLevel>, nullptr, nullptr, nullptr},
    {"Load Level", AppSystemRow<&Row::fn_GameInit__initLoadLevel>, nullptr, nullptr, callRestore<&Row::restore_GameInit__initRestoreLevel>},
    {"Recorder", AppSystemRow<&Row::fn_Recorder__startRecorderInGame>, AppSystemRow<&Row::fn_Recorder__shutdownRecorderInGame>, nullptr, nullptr},
    {"SyncChecking", AppSystemRow<&Row::fn_SyncChecking__startupInGame>, AppSystemRow<&Row::fn_SyncChecking__shutdownInGame>, nullptr, nullptr},
    {"Interpolation", AppSystemRow<&Row::fn_intStartup>, AppSystemRow<&Row::fn_intShutdown>, callSave<&Row::save_intSave>, callRestore<&Row::restore_intRestore>},
    {"NIS", AppSystemRow<&Row::fn_NISManager__startup>, AppSystemRow<&Row::fn_NISManager__shutdown>, nullptr, nullptr},
    {"ResGroupMan", rgmStartup, rgmShutdown, nullptr, nullptr},
    {"Objectives", AppSystemRow<&Row::fn_ObjectiveList__Startup>, AppSystemRow<&Row::fn_ObjectiveList__Shutdown>, callSave<&Row::save_ObjectiveList__Save>, callRestore<&Row::restore_ObjectiveList__Restore>},
    {"BgLightAnim", AppSystemRow<&Row::fn_BgLightAnim__Startup>, AppSystemRow<&Row::fn_BgLightAnim__Shutdown>, nullptr, nullptr},
    {"LuaFX", AppSystemRow<&Row::fn_LuaFXStartup>, AppSystemRow<&Row::fn_LuaFXShutdown>, nullptr, nullptr},
    {"AutoLOD", AppSystemRow<&Row::fn_AutoLOD__Startup>, AppSystemRow<&Row::fn_AutoLOD__Shutdown>, nullptr, nullptr},
    {"DebugRender", nullptr, AppSystemRow<&Row::fn_GameInit__clearDebugRenderQueue>, nullptr, nullptr},
    {"StatRecording", AppSystemRow<&Row::fn_GameInit__StartStatRecording>, AppSystemRow<&Row::fn_GameInit__StopStatRecording>, nullptr, nullptr},
    {"AIInit", AppSystemRow<&Row::fn_GameInit__AIInit>, AppSystemRow<&Row::fn_GameInit__AIShutdown>, callSave<&Row::save_GameInit__AISave>, callRestore<&Row::restore_GameInit__AIRestore>},
    {"GameLua", AppSystemRow<&Row::fn_GameLua__Initialize>, AppSystemRow<&Row::fn_GameLua__Shutdown>, nullptr, nullptr},
    {"MineSpheres", AppSystemRow<&Row::fn_LayMinesCommand__initialiseSpheres>, AppSystemRow<&Row::fn_LayMinesCommand__shutdownSpheres>, nullptr, nullptr},
    {"UIShipIcons", AppSystemRow<&Row::fn_UI__ShipIcons__Create>, AppSystemRow<&Row::fn_UI__ShipIcons__Destroy>, nullptr, nullptr},
    {"BackgroundFX", AppSystemRow<&Row::fn_GameInit__StartupBackgroundFX>, AppSystemRow<&Row::fn_GameInit__ShutdownBackgroundFX>, nullptr, nullptr},
    {"Frontend", AppSystemRow<&Row::fn_VidedududFrontEnd__StartupInGameFrontend>, AppSystemRow<&Row::fn_VidedududFrontEnd__ShutdownInGameFrontend>, nullptr, nullptr},
    {"ApplyProfileGameOptions", GameInit::ApplyProfileGameOptions, nullptr, nullptr, nullptr},
    {"LoadMoxiScript", AppSystemRow<&Row::fn_GameInit__StartupMoxiScript>, AppSystemRow<&Row::fn_GameInit__ShutdownMoxiScript>, callSave<&Row::save_GameInit__SaveMoxiScript>, callRestore<&Row::restore_GameInit__RestoreMoxiScript>},
    {"Default Level Music", AppSystemRow<&Row::fn_GameInit__musicPlayDefault>, AppSystemRow<&Row::fn_GameInit__musicStop>, nullptr, nullptr},
    {"ResetStateBlockVar", nullptr, AppSystemRow<&Row::fn_GameInit__ResetStateBlockVar>, nullptr, nullptr},
    {"Avoidance Boxes", AppSystemRow<&Row::fn_AvoidanceBoxes__startup>, AppSystemRow<&Row::fn_AvoidanceBoxes__shutdown>, nullptr, nullptr},
    {"DustCloudGroups", AppSystemRow<&Row::fn_DustCloudGroupManager__recomputeDustCloudGroups>, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Not const, and shared by the four GameObjInit functions, so whatever the init list records in it
// during one call is seen by the next.
InitList initGameModule{0, initGameModuleList};

// Called by the init list during startup and restore, with the position, the total and a display
// name that go to the loading screen unchanged.
void LoadingUpdateCallback(int32_t index, int32_t total, const wchar_t* name) {
  LoadingScreenUpdate(index, total, name);
  // The lobby gets one turn per callback. A module that works for long between two callbacks holds
  // the lobby up for that time, since nothing else here calls it.
  if (LobbyExists()) LobbyThink();
}

namespace GameObjInit {
// Passes the init list's text result through untouched, as do the other three, so interpreting it
// is up to the caller.
const char* Initialize() { return initStartupSystems(initGameModule, LoadingUpdateCallback); }
// Takes no callback, and neither does Save. The loading screen and the lobby are not updated from
// here during those two.
const char* Shutdown() { return initShutdownSystems(initGameModule); }
const char* Save(SaveGameData* data, SaveType type) { return initSaveSystems(initGameModule, data, type); }
// Goes through the restore column, which is separate from the startup column. A module with a null
// there, such as "GameLua", gets no data back by this route.
const char* Restore(SaveGameData* data) { return initRestoreSystems(initGameModule, data, LoadingUpdateCallback); }
}  // namespace GameObjInit

namespace GameInit {
bool ApplyProfileGameOptions() {
  // Without a current profile the game does not start.
  const PlayerProfileMan* profiles = PlayerProfileMan::Instance();
  // A null manager and a null current profile are treated alike, and the row then fails.
  PlayerProfile* profile = profiles ? profiles->GetCurrentProfile() : nullptr;
  if (!profile) return false;
  // Apply's outcome is not examined; once a profile exists the row reports success.
  profile->GetOptions().Apply();
  return true;
}
}  // namespace GameInit
