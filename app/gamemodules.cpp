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
AppSystem<bool()> fn_GameInit__startSyncChecking{"GameInit::startSyncChecking", true};
AppSystem<bool()> fn_GameInit__stopSyncChecking{"GameInit::stopSyncChecking", true};
AppSystem<bool()> fn_GameInit__musicStopFE{"GameInit::musicStopFE", true};
AppSystem<bool()> fn_GameInit__musicStartFE{"GameInit::musicStartFE", true};
AppSystem<bool(SaveGameData*)> restore_Selection__restoreStatics{"Selection::restoreStatics", true};
AppSystem<bool(SaveGameData*, SaveType)> save_muiSavePrepare{"muiSavePrepare", true};
AppSystem<bool(SaveGameData*)> restore_muiRestorePrepare{"muiRestorePrepare", true};
AppSystem<bool()> fn_GameInit__soundEnterGame{"GameInit::soundEnterGame", true};
AppSystem<bool()> fn_GameInit__soundLeaveGame{"GameInit::soundLeaveGame", true};
AppSystem<bool(SaveGameData*, SaveType)> save_Campaign__GameSave{"Campaign::GameSave", true};
AppSystem<bool(SaveGameData*)> restore_Campaign__GameRestore{"Campaign::GameRestore", true};
AppSystem<bool(SaveGameData*, SaveType)> save_Selection__saveStatics{"Selection::saveStatics", true};
AppSystem<bool()> fn_FogOfWarVis__Startup{"FogOfWarVis::Startup", true};
AppSystem<bool()> fn_FogOfWarVis__Shutdown{"FogOfWarVis::Shutdown", true};
AppSystem<bool()> fn_SimVis__startup{"SimVis::startup", true};
AppSystem<bool()> fn_SimVis__shutdown{"SimVis::shutdown", true};
AppSystem<bool()> fn_engineTrailStartup{"engineTrailStartup", true};
AppSystem<bool()> fn_engineTrailShutdown{"engineTrailShutdown", true};
AppSystem<bool()> fn_gameRenderStartupGame{"gameRenderStartupGame", true};
AppSystem<bool()> fn_gameRenderShutdownGame{"gameRenderShutdownGame", true};
AppSystem<bool()> fn_BattleScarManager__startup{"BattleScarManager::startup", true};
AppSystem<bool()> fn_BattleScarManager__shutdown{"BattleScarManager::shutdown", true};
AppSystem<bool(SaveGameData*, SaveType)> save_BattleScarManager__saveSingleton{"BattleScarManager::saveSingleton", true};
AppSystem<bool(SaveGameData*)> restore_BattleScarManager__restoreSingleton{"BattleScarManager::restoreSingleton", true};
AppSystem<bool()> fn_TeamColourRegistry__Startup{"TeamColourRegistry::Startup", true};
AppSystem<bool()> fn_TeamColourRegistry__Shutdown{"TeamColourRegistry::Shutdown", true};
AppSystem<bool(SaveGameData*, SaveType)> save_TeamColourRegistry__SaveSingleton{"TeamColourRegistry::SaveSingleton", true};
AppSystem<bool(SaveGameData*)> restore_TeamColourRegistry__RestoreSingleton{"TeamColourRegistry::RestoreSingleton", true};
AppSystem<bool()> fn_PhysicsEngine__startup{"PhysicsEngine::startup", true};
AppSystem<bool()> fn_PhysicsEngine__shutdown{"PhysicsEngine::shutdown", true};
AppSystem<bool(SaveGameData*, SaveType)> save_PhysicsEngine__saveStatics{"PhysicsEngine::saveStatics", true};
AppSystem<bool(SaveGameData*)> restore_PhysicsEngine__restoreStatics{"PhysicsEngine::restoreStatics", true};
AppSystem<bool()> fn_NebulaGroupManager__startup{"NebulaGroupManager::startup", true};
AppSystem<bool()> fn_NebulaGroupManager__shutdown{"NebulaGroupManager::shutdown", true};
AppSystem<bool(SaveGameData*, SaveType)> save_NebulaGroupManager__saveStatics{"NebulaGroupManager::saveStatics", true};
AppSystem<bool(SaveGameData*)> restore_NebulaGroupManager__restoreStatics{"NebulaGroupManager::restoreStatics", true};
AppSystem<bool()> fn_DustCloudGroupManager__startup{"DustCloudGroupManager::startup", true};
AppSystem<bool()> fn_DustCloudGroupManager__shutdown{"DustCloudGroupManager::shutdown", true};
AppSystem<bool(SaveGameData*, SaveType)> save_DustCloudGroupManager__saveStatics{"DustCloudGroupManager::saveStatics", true};
AppSystem<bool(SaveGameData*)> restore_DustCloudGroupManager__restoreStatics{"DustCloudGroupManager::restoreStatics", true};
AppSystem<bool()> fn_ReactiveFleet__initialise{"ReactiveFleet::initialise", true};
AppSystem<bool()> fn_ReactiveFleet__shutdown{"ReactiveFleet::shutdown", true};
AppSystem<bool()> fn_staticInit{"staticInit", true};
AppSystem<bool()> fn_SobID__Initialize{"SobID::Initialize", true};
AppSystem<bool()> fn_SobID__Shutdown{"SobID::Shutdown", true};
AppSystem<bool(SaveGameData*, SaveType)> save_SobID__saveStatics{"SobID::saveStatics", true};
AppSystem<bool(SaveGameData*)> restore_SobID__restoreStatics{"SobID::restoreStatics", true};
AppSystem<bool()> fn_OrderFeedbackManager__Initialize{"OrderFeedbackManager::Initialize", true};
AppSystem<bool()> fn_OrderFeedbackManager__Finalize{"OrderFeedbackManager::Finalize", true};
AppSystem<bool()> fn_GameEventSys__Initialize{"GameEventSys::Initialize", true};
AppSystem<bool()> fn_GameEventSys__Shutdown{"GameEventSys::Shutdown", true};
AppSystem<bool(SaveGameData*, SaveType)> save_StatLogging__Save{"StatLogging::Save", true};
AppSystem<bool(SaveGameData*)> restore_StatLogging__Restore{"StatLogging::Restore", true};
AppSystem<bool()> fn_SoundEventHandler__initialise{"SoundEventHandler::initialise", true};
AppSystem<bool()> fn_SoundEventHandler__shutDown{"SoundEventHandler::shutDown", true};
AppSystem<bool()> fn_Universe__Startup{"Universe::Startup", true};
AppSystem<bool()> fn_Universe__Shutdown{"Universe::Shutdown", true};
AppSystem<bool(SaveGameData*, SaveType)> save_Universe__Save{"Universe::Save", true};
AppSystem<bool(SaveGameData*)> restore_Universe__Restore{"Universe::Restore", true};
AppSystem<bool(SaveGameData*, SaveType)> save_PingManager__SaveModule{"PingManager::SaveModule", true};
AppSystem<bool(SaveGameData*)> restore_PingManager__RestoreModule{"PingManager::RestoreModule", true};
AppSystem<bool()> fn_PlayBalanceStats__Dump{"PlayBalanceStats::Dump", true};
AppSystem<bool()> fn_resetAllRandomStreamsSeeds{"resetAllRandomStreamsSeeds", true};
AppSystem<bool(SaveGameData*, SaveType)> save_saveAllRandomStreams{"saveAllRandomStreams", true};
AppSystem<bool(SaveGameData*)> restore_restoreAllRandomStreams{"restoreAllRandomStreams", true};
AppSystem<bool()> fn_ccStartup{"ccStartup", true};
AppSystem<bool()> fn_ccShutdown{"ccShutdown", true};
AppSystem<bool()> fn_viewStartup{"viewStartup", true};
AppSystem<bool()> fn_viewShutdown{"viewShutdown", true};
AppSystem<bool(SaveGameData*, SaveType)> save_viewSave{"viewSave", true};
AppSystem<bool(SaveGameData*)> restore_viewRestore{"viewRestore", true};
AppSystem<bool()> fn_UniverseInterp__Startup{"UniverseInterp::Startup", true};
AppSystem<bool()> fn_UniverseInterp__Shutdown{"UniverseInterp::Shutdown", true};
AppSystem<bool()> fn_MainScreen__Initialize{"MainScreen::Initialize", true};
AppSystem<bool()> fn_MainScreen__Denitialize{"MainScreen::Denitialize", true};
AppSystem<bool()> fn_smStartup{"smStartup", true};
AppSystem<bool()> fn_smShutdown{"smShutdown", true};
AppSystem<bool()> fn_ATIStartup{"ATIStartup", true};
AppSystem<bool()> fn_ATIShutdown{"ATIShutdown", true};
AppSystem<bool()> fn_PingManager__Startup{"PingManager::Startup", true};
AppSystem<bool()> fn_PingManager__Shutdown{"PingManager::Shutdown", true};
AppSystem<bool()> fn_sensorsBlobsStartup{"sensorsBlobsStartup", true};
AppSystem<bool()> fn_sensorsBlobsShutdown{"sensorsBlobsShutdown", true};
AppSystem<bool()> fn_GameInit__stopGameTasks{"GameInit::stopGameTasks", true};
AppSystem<bool()> fn_GameInit__RenderPreLevel{"GameInit::RenderPreLevel", true};
AppSystem<bool()> fn_GameInit__initLoadLevel{"GameInit::initLoadLevel", true};
AppSystem<bool(SaveGameData*)> restore_GameInit__initRestoreLevel{"GameInit::initRestoreLevel", true};
AppSystem<bool()> fn_Recorder__startRecorderInGame{"Recorder::startRecorderInGame", true};
AppSystem<bool()> fn_Recorder__shutdownRecorderInGame{"Recorder::shutdownRecorderInGame", true};
AppSystem<bool()> fn_SyncChecking__startupInGame{"SyncChecking::startupInGame", true};
AppSystem<bool()> fn_SyncChecking__shutdownInGame{"SyncChecking::shutdownInGame", true};
AppSystem<bool()> fn_intStartup{"intStartup", true};
AppSystem<bool()> fn_intShutdown{"intShutdown", true};
AppSystem<bool(SaveGameData*, SaveType)> save_intSave{"intSave", true};
AppSystem<bool(SaveGameData*)> restore_intRestore{"intRestore", true};
AppSystem<bool()> fn_NISManager__startup{"NISManager::startup", true};
AppSystem<bool()> fn_NISManager__shutdown{"NISManager::shutdown", true};
AppSystem<bool()> fn_ObjectiveList__Startup{"ObjectiveList::Startup", true};
AppSystem<bool()> fn_ObjectiveList__Shutdown{"ObjectiveList::Shutdown", true};
AppSystem<bool(SaveGameData*, SaveType)> save_ObjectiveList__Save{"ObjectiveList::Save", true};
AppSystem<bool(SaveGameData*)> restore_ObjectiveList__Restore{"ObjectiveList::Restore", true};
AppSystem<bool()> fn_BgLightAnim__Startup{"BgLightAnim::Startup", true};
AppSystem<bool()> fn_BgLightAnim__Shutdown{"BgLightAnim::Shutdown", true};
AppSystem<bool()> fn_LuaFXStartup{"LuaFXStartup", true};
AppSystem<bool()> fn_LuaFXShutdown{"LuaFXShutdown", true};
AppSystem<bool()> fn_AutoLOD__Startup{"AutoLOD::Startup", true};
AppSystem<bool()> fn_AutoLOD__Shutdown{"AutoLOD::Shutdown", true};
AppSystem<bool()> fn_GameInit__clearDebugRenderQueue{"GameInit::clearDebugRenderQueue", true};
AppSystem<bool()> fn_GameInit__StartStatRecording{"GameInit::StartStatRecording", true};
AppSystem<bool()> fn_GameInit__StopStatRecording{"GameInit::StopStatRecording", true};
AppSystem<bool()> fn_GameInit__AIInit{"GameInit::AIInit", true};
AppSystem<bool()> fn_GameInit__AIShutdown{"GameInit::AIShutdown", true};
AppSystem<bool(SaveGameData*, SaveType)> save_GameInit__AISave{"GameInit::AISave", true};
AppSystem<bool(SaveGameData*)> restore_GameInit__AIRestore{"GameInit::AIRestore", true};
AppSystem<bool()> fn_GameLua__Initialize{"GameLua::Initialize", true};
AppSystem<bool()> fn_GameLua__Shutdown{"GameLua::Shutdown", true};
AppSystem<bool()> fn_LayMinesCommand__initialiseSpheres{"LayMinesCommand::initialiseSpheres", true};
AppSystem<bool()> fn_LayMinesCommand__shutdownSpheres{"LayMinesCommand::shutdownSpheres", true};
AppSystem<bool()> fn_UI__ShipIcons__Create{"UI::ShipIcons::Create", true};
AppSystem<bool()> fn_UI__ShipIcons__Destroy{"UI::ShipIcons::Destroy", true};
AppSystem<bool()> fn_GameInit__StartupBackgroundFX{"GameInit::StartupBackgroundFX", true};
AppSystem<bool()> fn_GameInit__ShutdownBackgroundFX{"GameInit::ShutdownBackgroundFX", true};
AppSystem<bool()> fn_VidedududFrontEnd__StartupInGameFrontend{"VidedududFrontEnd::StartupInGameFrontend", true};
AppSystem<bool()> fn_VidedududFrontEnd__ShutdownInGameFrontend{"VidedududFrontEnd::ShutdownInGameFrontend", true};
AppSystem<bool()> fn_GameInit__StartupMoxiScript{"GameInit::StartupMoxiScript", true};
AppSystem<bool()> fn_GameInit__ShutdownMoxiScript{"GameInit::ShutdownMoxiScript", true};
AppSystem<bool(SaveGameData*, SaveType)> save_GameInit__SaveMoxiScript{"GameInit::SaveMoxiScript", true};
AppSystem<bool(SaveGameData*)> restore_GameInit__RestoreMoxiScript{"GameInit::RestoreMoxiScript", true};
AppSystem<bool()> fn_GameInit__musicPlayDefault{"GameInit::musicPlayDefault", true};
AppSystem<bool()> fn_GameInit__musicStop{"GameInit::musicStop", true};
AppSystem<bool()> fn_GameInit__ResetStateBlockVar{"GameInit::ResetStateBlockVar", true};
AppSystem<bool()> fn_AvoidanceBoxes__startup{"AvoidanceBoxes::startup", true};
AppSystem<bool()> fn_AvoidanceBoxes__shutdown{"AvoidanceBoxes::shutdown", true};
AppSystem<bool()> fn_DustCloudGroupManager__recomputeDustCloudGroups{"DustCloudGroupManager::recomputeDustCloudGroups", true};
}  // namespace Row

template <AppSystem<bool(SaveGameData*, SaveType)>* Call>
bool callSave(SaveGameData* data, SaveType type) {
  return (*Call)(data, type);
}
template <AppSystem<bool(SaveGameData*)>* Call>
bool callRestore(SaveGameData* data) {
  return (*Call)(data);
}

// The loading screen and the lobby, which keeps working while a game loads.
AppSystem<void(int, int, const wchar_t*)> LoadingScreenUpdate{"LoadingScreenRenderer::UpdateCallback"};
AppSystem<bool()> LobbyExists{"AppObj::HasLobby", false};
AppSystem<void()> LobbyThink{"Lobby::Think"};

}  // namespace

namespace GameInit {
bool startGameTasksPreInGame() { return true; }
}  // namespace GameInit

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

InitList initGameModule{0, initGameModuleList};

void LoadingUpdateCallback(int32_t index, int32_t total, const wchar_t* name) {
  LoadingScreenUpdate(index, total, name);
  if (LobbyExists()) LobbyThink();
}

namespace GameObjInit {
const char* Initialize() { return initStartupSystems(initGameModule, LoadingUpdateCallback); }
const char* Shutdown() { return initShutdownSystems(initGameModule); }
const char* Save(SaveGameData* data, SaveType type) { return initSaveSystems(initGameModule, data, type); }
const char* Restore(SaveGameData* data) { return initRestoreSystems(initGameModule, data, LoadingUpdateCallback); }
}  // namespace GameObjInit

namespace GameInit {
bool ApplyProfileGameOptions() {
  // Without a current profile the game does not start.
  const PlayerProfileMan* profiles = PlayerProfileMan::Instance();
  PlayerProfile* profile = profiles ? profiles->GetCurrentProfile() : nullptr;
  if (!profile) return false;
  profile->GetOptions().Apply();
  return true;
}
}  // namespace GameInit
