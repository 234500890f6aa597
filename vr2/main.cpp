// Voidreach 2: the program entry.
#include <cstdio>
#include <memory>
#include <string>

#include "app/applua.h"
#include "app/appcalls.h"
#include "app/appobj.h"
#include "app/appsystems.h"
#include "app/badge.h"
#include "app/frontend.h"
#include "app/frontendstandin.h"
#include "app/gamesettings.h"
#include "app/luarulesystem.h"
#include "app/savegame/gameio.h"
#include "core/archive/archive.h"
#include "core/debug.h"
#include "core/largepages.h"
#include "core/localizer.h"
#include "fx/fxinstall.h"
#include "fx/fxmanager.h"
#include "fx/lodfx.h"
#include "game/ai/aiinstall.h"
#include "game/commands/commandinfo.h"
#include "game/commands/formhyperspacegatecommand.h"
#include "game/commands/hyperspacemanager.h"
#include "game/hud/mainscreen.h"
#include "game/hud/luasensor.h"
#include "game/hud/mainui.h"
#include "game/hud/screens/hudscreensinstall.h"
#include "game/hud/subtitle.h"
#include "game/hud/upcalls.h"
#include "game/players/player.h"
#include "game/players/upcalls.h"
#include "game/script/fleets/fleetcalls.h"
#include "game/script/fleets/fleetsinstall.h"
#include "game/script/fx/luafx.h"
#include "game/script/groups/luagroups.h"
#include "frontend/luamenusupport.h"
#include "game/script/gameio/luagameio.h"
#include "game/script/levels/levelcalls.h"
#include "game/script/levels/levelinstall.h"
#include "game/script/universe/luauniverse.h"
#include "game/sensors/eventpointers/eventpointers.h"
#include "game/sensors/fogofwar.h"
#include "game/sensors/overlay/overlayinstall.h"
#include "game/sensors/pings/luaping.h"
#include "game/sensors/pings/pings.h"
#include "game/sensors/selector.h"
#include "game/sensors/seltarg.h"
#include "game/sensors/upcalls.h"
#include "game/session/gameobj.h"
#include "game/session/simulationinstall.h"
#include "game/session/uiproxy.h"
#include "game/session/upcalls.h"
#include "game/shipfx/enginetrails.h"
#include "game/shipfx/shipfxinstall.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/tactics.h"
#include "game/squadrons/upcalls.h"
#include "game/view/autolod.h"
#include "game/view/background/background.h"
#include "game/view/camera/camerainstall.h"
#include "game/view/cursor/cursor.h"
#include "game/view/debug/renderdebug.h"
#include "game/view/debug/renderinfo.h"
#include "game/view/movierecorder.h"
#include "game/view/dotmanager.h"
#include "game/view/gamerender.h"
#include "game/view/gamerender3d.h"
#include "game/view/lighting.h"
#include "game/view/navlights/navlightmanager.h"
#include "game/view/passes/shippass.h"
#include "game/view/rendermodel/rendermodel.h"
#include "game/view/scenesetup.h"
#include "game/view/uigraphic/uigraphic.h"
#include "game/view/upcalls.h"
#include "game/view/viewer.h"
#include "game/view/visuals/shipdrawing.h"
#include "game/view/visuals/simvis.h"
#include "game/weapons/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "lua/localedir/localizerdirectory.h"
#include "lua/sctglobals.h"
#include "model/mesh/meshfactory.h"
#include "model/text/textinstall.h"
#include "render/image.h"
#include "render/rgldevice.h"
#include "render/rndtable.h"
#include "render/screenshot.h"
#include "render/stateblockmanager.h"
#include "render/upcalls.h"
#include "sound/soundhost.h"
#include "ui/elements/elementsinstall.h"
#include "ui/region/regioninstall.h"
#include "ui/screens/screensinstall.h"
#include "ui/screens/upcalls.h"
#include "ui/widgets/upcalls.h"
#include "ui/widgets/widgetsinstall.h"
#include "ui/render/fontsystemview.h"
#include "ui/render/uidirectrenderer.h"
#include "ui/render/uisound.h"
#include "vr2/matchview.h"
#include "vr2/scriptedplay.h"
#include "vr2/chatterinstall.h"
#include "vr2/soundinstall.h"
#include "lualib.h"
#include "base/cmdline.h"
#include "platform/openal/openal.h"
#include "platform/conin.h"
#include "platform/entry.h"
#include "platform/movie/video.h"
#include "platform/platinterface.h"
#include "platform/sysinput.h"
#include "platform/upcalls.h"
#include "lua/upcalls.h"

namespace {

// The program's reports go to standard error, one line each.
void writeReport(const char** lines, unsigned long count, unsigned long) {
  for (unsigned long i = 0; i < count; ++i) std::fprintf(stderr, "%s\n", lines[i]);
}

// The composition root: the start-up rows and calls of systems that exist in this build.
void installSystems() {
  AppCall::BuiltinSourceCreate.install([] { return std::shared_ptr<FilePath::Source>(std::make_shared<BuiltinSource>()); });
  AppCall::GetRubric.install([] { return GameSettings::Started() ? int(GameSettings::Instance()->getGameRubric()) : 0; });
  AppCall::SetRubric.install([](int rubric) {
    if (GameSettings::Started()) GameSettings::Instance()->setGameRubric(rubric);
  });
  AppCall::GameStarted.install(GameSettings::Started);
  AppCall::LoadGame.install([](const char* path) { return GameIO::i() != nullptr ? GameIO::i()->loadGame(path) : 1; });
  AppCall::AddPlayer.install([](int slot, int id, int type, const wchar_t* name) {
    if (GameSettings::Started()) GameSettings::Instance()->addPlayer(slot, id, static_cast<PlayerSlotType>(type), name);
  });
  AppSystemInstall<bool()>(CallName::Localizer_Initialize, Localizer::Initialize);
  AppSystemInstall<bool()>(CallName::Localizer_Shutdown, Localizer::Shutdown);
  AppSystemInstall<bool()>(CallName::LocalizerDirectory_Restart, LocalizerDirectory::Restart);
  AppSystemInstall<bool()>(CallName::LocalizerDirectory_Shutdown, LocalizerDirectory::Shutdown);
  // Every game system below the scene, as the headless tools install them too.
  SimulationInstall();
  // The world's calls into the view: mesh-carrying models carry their render model (markers,
  // effect animations and events), and an object's closest zoom distance follows the view's
  // field.
  WorldUpCalls world = worldUpCalls();
  renderModelFillUpCalls(world);
  // Models read their navigation lights and objects carry them.
  navLightsFillWorldUpCalls(world);
  cameraFillUpCalls(world);
  screensFillWorldUpCalls(world);
  // The objects the view draws get their picking shapes from the selection layer.
  selTargFillUpCalls(world);
  // The command interface fades the screen back when the world asks.
  mainUIFillWorldUpCalls(world);
  // The world keeps the mission scripts' event pointers.
  eventPointersFillWorldUpCalls(world);
  // The world's patches, one-shot plays, level music and pause go to the sound manager.
  soundFillWorldUpCalls(world);
  // The world's request to change the local player goes to the match.
  world.changeLocalPlayer = [](int index) {
    if (GameObj* game = GameObj::Instance()) game->ChangeLocalPlayer(index);
  };
  setWorldUpCalls(world);
  // Fleet files switch speech through the sound manager.
  FleetCalls fleets = fleetCalls();
  soundFillFleetCalls(fleets);
  setFleetCalls(fleets);
  // The object-script state's tweaks of the command interface and the subtitles, and the
  // camera tuning of the scripting start-up.
  LuaUpCalls lua = luaUpCalls();
  mainUIFillLuaUpCalls(lua);
  lua.registerRenderDebugTweaks = &gameRenderDebugRegisterTweaks;
  Subtitle::fillUpCalls(lua);
  cameraFillUpCalls(lua);
  setLuaUpCalls(lua);
  // The command interface: its named calls, the row "Campaign"'s save preparation and its
  // tweaks in the object-script state; it tells the selection layer whether an interface
  // element took the mouse, and the screens tell it when a text input has the focus.
  mainUIInstall();
  SensorsUpCalls sensors = sensorsUpCalls();
  mainUIFillSensorsUpCalls(sensors);
  sensorsFillStrikeGroupUpCalls(sensors);
  hudFillSubSystemUpCalls(sensors);
  setSensorsUpCalls(sensors);
  // The main game screen: the game module row "Main Screen", the region the in-game front end
  // shows, and its script libraries; it draws the match's scene.
  mainScreenInstall();
  // The in-game screens of the command interface: the build-queue menu, the chat, subtitle and
  // speech-recall screens and the taskbar.
  hudScreensInstall();
  WidgetsUpCalls widgets = widgetsUpCalls();
  hudScreensFillWidgetsUpCalls(widgets);
  setWidgetsUpCalls(widgets);
  Subtitle::install();
  HudUpCalls hud = hudUpCalls();
  hudScreensFillHudUpCalls(hud);
  hud.autoLODEndFrame = [] {
    if (AutoLOD* lod = AutoLOD::Instance()) lod->EndFrame();
  };
  soundFillHudUpCalls(hud);
  // Orders to whole strike groups keep them; clicks on a member select its group.
  hudFillStrikeGroupUpCalls(hud);
  // A special-attack order reaches the ships whose type has the chosen special attack.
  hudFillSpecialAttackUpCalls(hud);
  // The subsystems' overlays, mouse entry and modifier spheres.
  hudFillSubSystemUpCalls(hud);
  // The disc's hyperspace cost of the selected ships.
  hud.hyperspaceCost = &HyperspaceManager::costOfHyperspacingShips;
  // A gate is offered only to a player who can pay for setting it up.
  hud.gateCost = [](const Squadron* squadron) -> int64_t {
    return FormHyperspaceGateCommand::costOfSettingUpGate(squadron).raw;
  };
  // Hyperspace orders only while the local player's hyperspace is switched on.
  hud.mayHyperspace = [] {
    const Player* local = universe != nullptr ? universe->getCurrentPlayer() : nullptr;
    return local == nullptr || local->getHyperspacing();
  };
  hud.lensFlareSetColourMultiplier = fxLensFlareSetColourMultiplier;
  hud.lensFlareRender = fxLensFlareRender;
  hud.renderInfoOverlay = [] { renderInfoOverlay(0); };
  setHudUpCalls(hud);
  // The render statistics text's counters of the engine trails, the interface and the effects.
  RenderInfoUpCalls renderInfo;
  renderInfo.engineTrailPoolStats = [](uint32_t& used, uint32_t& free) {
    if (EngineTrailManager::i() == nullptr) return false;
    EngineTrailManager::i()->getPoolStats(used, free);
    return true;
  };
  renderInfo.uiStatCount = [] { return static_cast<int>(UIDirectRenderer::GetStat().size()); };
  renderInfo.uiStat = [](int index, const char*& name, int& count, float& ms) {
    const std::vector<UIDirectRenderer::StatEntry>& stats = UIDirectRenderer::GetStat();
    if (index < 0 || index >= static_cast<int>(stats.size())) return false;
    name = stats[index].name.c_str();
    count = stats[index].count;
    ms = stats[index].time;
    return true;
  };
  renderInfo.effectStats = [](float cull[2], int counts[4]) {
    if (CullFX* culling = CullFX::Instance()) {
      cull[0] = culling->GetStat(0);
      cull[1] = culling->GetStat(1);
    }
    if (FXManager* effects = FXManager::Instance()) {
      FXManager::Stats stats;
      effects->StatsGet(stats);
      counts[0] = static_cast<int>(stats.objectCount);
      counts[1] = static_cast<int>(stats.renderCount);
      counts[2] = static_cast<int>(stats.distCull);
      counts[3] = static_cast<int>(stats.shaderApply);
    }
    return true;
  };
  setRenderInfoUpCalls(renderInfo);
  ScreensUpCalls screens = screensUpCalls();
  mainUIFillScreensUpCalls(screens);
  setScreensUpCalls(screens);
  // Objects' visuals: the factory's makers, the game rows, the viewer's switch and alpha.
  visualsInstall();
  ViewUpCalls view;
  visualsFillViewUpCalls(view);
  // Ships take their level of detail and render alphas from the automatic level of detail.
  autoLODFillViewUpCalls(view);
  // Ships drawn as dots advance their navigation lights; hyperspace dims them.
  navLightsFillViewUpCalls(view);
  // The visuals' sounds: patches, positional plays, emitters and the nearest drawn ship.
  soundFillViewUpCalls(view);
  // The player's light option sets the effects' maximum light priority.
  fxFillViewUpCalls(view);
  // Ships cast as many shadows as the graphics options allow.
  shipPassFillViewUpCalls(view);
  // The waypoint manager's arrow and paths, and the viewer's list of way points.
  HudUpCalls waypointHud = hudUpCalls();
  mainUIFillWaypointUpCalls(waypointHud, view);
  // The sensors view: its toggle, step and world plane, and how objects look while it is on.
  mainUIFillSensorsViewUpCalls(waypointHud, view);
  setHudUpCalls(waypointHud);
  setViewUpCalls(view);
  // Ships are drawn by the view's ship drawing.
  ShipsUpCalls ships = shipsUpCalls();
  shipDrawingFillUpCalls(ships);
  // The mouse entering a subsystem plays an interface sound.
  hudFillShipsUpCalls(ships);
  // A salvaged ship leaves the local player's selection.
  ships.removeFromSelection = [](Ship& ship) {
    if (MainUI::isCreated()) MainUI::i()->selector().removeFromSelected(&ship);
  };
  setShipsUpCalls(ships);
  PlayersUpCalls badges = playersUpCalls();
  shipDrawingFillUpCalls(badges);
  setPlayersUpCalls(badges);
  // Missiles are drawn with their owner's team colour, and as dots when far.
  WeaponsUpCalls missiles = weaponsUpCalls();
  shipDrawingFillUpCalls(missiles);
  setWeaponsUpCalls(missiles);
  // The fog of war sits above the session, so the program puts it into the world step.
  FogOfWar::install();
  // The sound engine's host draws its random numbers from the sound's own stream: its timer
  // threads must not reach into the game's streams, which a load replaces and a save reads.
  // The overlays: the tactical overlay's start-up row, the game rows "ATI" and
  // "OrderFeedBackManager", the profile's fade calls; the squadrons draw their overlays and the
  // holds their rally points through them.
  overlayInstall();
  // The pings: the game rows "Ping" and "PingSaveRestore" and the saved pings' kinds.
  PingManager::install();
  SquadronsUpCalls overlaySquadrons = squadronsUpCalls();
  overlayFillSquadronsUpCalls(overlaySquadrons);
  // A ship that leaves for hyperspace leaves the local player's selection.
  overlaySquadrons.removeFromSelected = [](Sob* sob) {
    if (MainUI* ui = MainUI::i()) ui->selector().removeFromSelected(sob);
  };
  // A camera focused on a ship that goes inside its carrier moves to the carrier.
  cameraFillUpCalls(overlaySquadrons);
  setSquadronsUpCalls(overlaySquadrons);
  ShipsUpCalls overlayShips = shipsUpCalls();
  overlayFillShipsUpCalls(overlayShips);
  setShipsUpCalls(overlayShips);
  // The profile's options set the interface volume.
  UI::UISoundManager::Install();
  // The interface draws its text with the font system.
  UIFontSystemView::Install();
  // The command and tactics icons are texture graphics made from their files' tables.
  SquadronsUpCalls iconSquadrons = squadronsUpCalls();
  iconSquadrons.makeIcon = &makeUIGraphicTexture2D;
  iconSquadrons.releaseIcon = [](UIGraphicTexture2D* icon) { delete icon; };
  setSquadronsUpCalls(iconSquadrons);
  // The viewer's game row and the dot sprites' application row.
  viewerModulesInstall();
  AppSystemInstall<bool()>(CallName::DotManagerStartup, [] { return DotManagerStartup() != 0; });
  AppSystemInstall<bool()>(CallName::DotManagerShutdown, [] { return DotManagerShutdown() != 0; });
  AppSystemInstall<bool()>(CallName::GameInit_ResetStateBlockVar, stateBlockResetVariables);
  AppSystemInstall<bool(LuaConfig*)>(CallName::AppLua_Initialize, AppLua::Initialize);
  AppSystemInstall<void(LuaConfig*)>(CallName::AppLua_Shutdown, [](LuaConfig* state) { AppLua::Shutdown(state); });
  AppSystemInstall<void(float)>(CallName::AppLua_Run, [](float) { AppLua::Run(); });
  // The game's script libraries join the global state while a match runs.
  AppSystemInstall<bool()>(CallName::GameLua_Initialize, GameLua::Initialize);
  AppSystemInstall<bool()>(CallName::GameLua_Shutdown, GameLua::Shutdown);
  LuaRuleSystemInstallAppCalls();
  AppSystemInstall<bool(const char*)>(CallName::CampaignMan_SetCampaign, CampaignMan::SetCampaign);
  AppSystemInstall<bool()>(CallName::ScreenShot_Initialize, ScreenShot::Initialize);
  AppSystemInstall<void(LuaLibrary&, LuaConfig&)>(CallName::ScreenShot_BindToLua, ScreenShot::BindToLua);
  // The render core makes and starts the model layer's drawables and the font system; the
  // application sets the fonts up and brackets 2-D drawing through the text library's calls.
  RenderUpCalls render;
  meshFillUpCalls(render);
  textFillUpCalls(render);
  setRenderUpCalls(render);
  textInstallAppCalls();
  // Until the game's view and main screen exist, captures show a known pattern.
  ScreenShot::InstallStandInScene();
  AppSystemInstall<bool()>(CallName::coninStartup, coninStartup);
  AppSystemInstall<bool()>(CallName::coninShutdown, coninShutdown);
  // The game renderer front: command-line display settings, the table and the window.
  AppSystemInstall<void()>(CallName::gameRendererCommandLineSetup, gameRendererCommandLineSetup);
  AppSystemInstall<bool(unsigned int)>(CallName::gameRendererLoad, gameRendererLoad);
  AppSystemInstall<bool()>(CallName::gameRendererClose, gameRendererClose);
  AppSystemInstall<bool(unsigned int, const char*, const char*)>(
      CallName::gameRendererOpenWindow,
      [](unsigned int instance, const char* title, const char*) { return gameRendererOpenWindow(instance, title, 0); });
  AppSystemInstall<bool()>(CallName::gameRendererAttachToWindow, gameRendererAttachToWindow);
  AppSystemInstall<bool()>(CallName::gameRendererDetachFromWindow, gameRendererDetachFromWindow);
  AppSystemInstall<bool()>(CallName::gameRendererCloseWindow, gameRendererCloseWindow);
  AppSystemInstall<unsigned int()>(CallName::gameRendererGetWidth, gameRendererGetWidth);
  AppSystemInstall<unsigned int()>(CallName::gameRendererGetHeight, gameRendererGetHeight);
  // The game renderer front's render managers and frames, the scene's render resources for
  // the application and for each game, and the player's lighting detail.
  AppSystemInstall<bool()>(CallName::gameRendererStartup, gameRendererStartup);
  AppSystemInstall<bool()>(CallName::gameRendererShutdown, gameRendererShutdown);
  AppSystemInstall<bool()>(CallName::gameRenderStartupApp, gameRenderStartupApp);
  AppSystemInstall<bool()>(CallName::gameRenderShutdownApp, gameRenderShutdownApp);
  AppSystemInstall<bool()>(CallName::gameRenderStartupGame, gameRenderStartupGame);
  AppSystemInstall<bool()>(CallName::gameRenderShutdownGame, gameRenderShutdownGame);
  AppSystemInstall<void(int)>(CallName::LightLOD_Set, LightOption::SetLOD);
  // The region tree: its start-up row, the frame tasks' work, accelerators and mouse reports.
  regionInstall();
  elementsInstall();
  // The game camera: its tuning, the command's game row, the scene's and the viewer's camera;
  // until the in-game interface exists, the program drives and draws it while a match runs.
  cameraCommandInstall();
  matchViewInstall();
  // The match's calls upward: it builds the chosen level, places every player's starting
  // fleet at its start point, and the camera focuses on the local fleet once it is placed.
  SessionUpCalls session;
  session.loadLevel = LevelLoadChosen;
  // The local player's order feedback between sending an order and its execution.
  UIProxy::fillSessionUpCalls(session);
  session.levelMaxPlayers = LevelChosenMaxPlayers;
  fleetsFillSessionUpCalls(session);
  cameraFillSessionUpCalls(session);
  // Computer players for the computer slots this machine hosts, and the local player's proxy.
  aiFillSessionUpCalls(session);
  // The local role moved to another slot: the interface attaches it and clears the selection.
  session.localPlayerChanged = &MainUI::localPlayerChanged;
  setSessionUpCalls(session);
  // The level's backdrop: its loader, the light animation's game row.
  backgroundInstall();
  // The game row "AutoLOD" and the profile's switch of it.
  autoLODInstall();
  // The application row "NavLight".
  navLightsInstall();
  // The scene frame's calls: the scene's services, the camera's step and the backdrop.
  SceneFrameUpCalls scene;
  gameRenderFillSceneUpCalls(scene);
  cameraCommandFillSceneUpCalls(scene);
  backgroundFillSceneUpCalls(scene);
  navLightsFillSceneUpCalls(scene);
  mainUIFillSceneUpCalls(scene);
  visualsFillSceneUpCalls(scene);
  shipPassFillSceneUpCalls(scene);
  // The effects: advanced by the frame's game time and drawn with the scene.
  fxFillSceneUpCalls(scene);
  shipfxFillSceneUpCalls(scene);
  overlayFillSceneUpCalls(scene);
  setSceneFrameUpCalls(scene);
  RenderModelUpCalls renderModels;
  shipfxFillRenderModelUpCalls(renderModels);
  setRenderModelUpCalls(renderModels);
  // The game's own mouse cursor, drawn at the end of each frame.
  cursorInstall();
  // The movie recorder's row and the entries of its script functions.
  movieRecorderInstall();
  AppSystemInstall<bool(unsigned int, const char*)>(
      CallName::WindowInterface_registerInstance, [](unsigned int instance, const char* name) {
        WindowInterface* window = WindowInterface::i();
        return window != nullptr && window->registerInstance(instance, name);
      });
  // Keys and mouse: the input rows and the calls the application makes into them.
  AppSystemInstall<bool()>(CallName::InputInterface_initialize, [] { return InputInterface::i()->initialize(); });
  AppSystemInstall<bool()>(CallName::InputInterface_denitialize, [] { return InputInterface::i()->denitialize(); });
  AppSystemInstall<bool()>(CallName::SysInputInterface_Initialize, [] { return SysInputInterface::i()->Initialize(); });
  AppSystemInstall<void(unsigned int, SystemKeyFunc)>(
      CallName::SysInput_SetSystemKeyCB,
      [](unsigned int key, SystemKeyFunc callback) { SysInputInterface::i()->SetSystemKeyCB(static_cast<int>(key), callback); });
  // Movie playback: the row "video interface" starts and stops its factory.
  AppSystemInstall<bool()>(CallName::VideoInterface_InitInterface, VideoInterface::InitInterface);
  AppSystemInstall<bool()>(CallName::VideoInterface_ExitInterface, VideoInterface::ExitInterface);
  AppSystemInstall<void(bool)>(CallName::SysInput_WindowClip, [](bool clip) { SysInputInterface::i()->WindowClip(clip); });
  AppSystemInstall<void(bool)>(CallName::InputInterface_acquireInput, [](bool on) { InputInterface::i()->acquireInput(on); });
  AppSystemInstall<void(bool)>(CallName::InputInterface_setActive, [](bool on) { InputInterface::i()->setActive(on); });
  // The front-end flow and the scripted front end; until the interface exists its screens and
  // the intro are stand-ins that trace what they are asked.
  FrontEndInstall();
  FrontEndInstallStandIns();
  // The sound manager: the row "Sound Engine"'s calls and task, the game rows' music, the
  // profile's volumes and the interface's sounds (its front-end music replaces the stand-in's).
  soundInstall();
  chatterInstall();
  // The level manager and the game rules library; a match builds the chosen level.
  LevelsInstall();
  // A level's sensors camera limits go to the sensors view.
  LevelCalls levels = levelCalls();
  levels.setSensorsManagerCameraDistances = mainUISetSensorsCameraDistances;
  setLevelCalls(levels);
  // The sensors view's and the pings' script functions.
  luaSensorLibraryInstall();
  luaPingLibraryInstall();
  // The script functions of saved and recorded games and the game switches.
  gameIOLibrariesInstall();
  // The front end's script functions of the screens' buttons (the subtitle mode).
  luaMenuSupportInstall();
  luaFXLibraryInstall();
  // The named groups' script functions, opened in the game's script state while a game runs.
  luaGroupLibrariesInstall();
  // The universe library's event pointer functions, opened in the game's script state as well.
  luaUniverseLibraryInstall();
  // The effects manager: the start-up row "FX", which takes the effects' tuning and the wind, and
  // the end of a game's scene.
  fxInstall();
  // The view's effect calls answer through the manager; weapons, deaths and ships show their
  // effects through the effect creation, and player slots take the colours of "teamcolour.lua".
  shipfxInstall();
  AppSystemInstall<bool(const char*, float*, int)>(CallName::ITweak_GetValue, [](const char* name, float* values, int count) {
    return ITweak::i() != nullptr && ITweak::i()->GetValue(name, values, count);
  });
  // The screens and their manager take over the stand-ins' screen calls.
  screensInstall();
  // The widgets' element types and style kinds, and the interface's script library.
  widgetsInstall();
  AppCall::RndCanUse.install([](int cap) { return gl.canUse == nullptr || gl.canUse(static_cast<BooleanCap>(cap), false); });
  AppCall::RndHighQualityHS.install([] { return g_highqualityHS; });
  // The profile's shadow count and hyperspace quality go to the graphics options.
  shipPassInstall();
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything fills the heap: the match's objects then lie on large pages.
  ReserveLargePageHeap();
  // The argument vector lives as long as the process, so the command line keeps it as is.
  CmdLine::Setup(argc, argv);
  dbOutputHandlerAdd(writeReport);
  if (CmdLine::Exist("noWarnings")) dbSetWarningToTracefAux(true);
  dbSilentErrors(CmdLine::Exist("silentErrors"));
  dbSetWarningID();
  // Every Lua state of the program takes its memory from the pool "Lua".
  LuaUsePoolAllocator();

  // Archives written with another table-of-contents key open when it is named here.
  std::string archiveKey;
  if (CmdLine::Get(ARCHIVE_KEY_OPTION, archiveKey) && !Archive::SetTOCKey(archiveKey.c_str())) {
    std::fprintf(stderr, "vr2: -%s needs exactly %d printable characters\n", ARCHIVE_KEY_OPTION,
                 static_cast<int>(ARCHIVE_KEY_LENGTH));
    return 2;
  }

  installSystems();
  // A script that plays the game names its files from where the program was started.
  std::string scriptError;
  if (!scriptedPlaySetup(scriptError)) {
    std::fprintf(stderr, "vr2: %s\n", scriptError.c_str());
    return 2;
  }
  // The sound engine's host services live as long as the program; the sound manager hands
  // them to the engine.
  static seInterfaceFuncImpl s_soundHost;
  seInterfaceFuncImpl::SetInstance(&s_soundHost);
  // The image module registers "image"; the render core will start it once it exists.
  imageStartup();
  // The application object lives until the program exits; it moves to its working folder.
  static AppObjStatic s_app(std::make_unique<AppObj>());
  // The entry runs the application object and sizes the renderer's window as the launcher
  // chose, and binds OpenAL (the streamed-audio device's output) at start-up. Window focus
  // takes and releases the input lock.
  PlatformUpCalls platform;
  platform.appInstance = [] { return static_cast<AppInterface*>(AppObj::Instance()); };
  platform.setRenderWidth = [](unsigned width) { gameRendererSetWidth(width); };
  platform.setRenderHeight = [](unsigned height) { gameRendererSetHeight(height); };
  platform.windowFocus = &SetInputLock;
  platform.bindOpenAL = &OpenAL_CFM_Init;
  platform.unbindOpenAL = &OpenAL_CFM_DeInit;
  setPlatformUpCalls(platform);
  const int status = PlatMain(argc, argv);
  // A scripted run whose script failed ends with a failing status.
  return status == 0 && AppObj::Instance() && AppObj::Instance()->QuitFailed() ? 1 : status;
}
