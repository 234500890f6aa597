/*
 * Connects the main game region to the command interface. Mouse events go from mainRegProcess
 * straight to MainUI; keys and script calls meet in MainRegionUserEvent, which checks the event's
 * enable flag and then either hands MainUI a command or runs one of the ms functions below. Those
 * act on the selection's orders, the world's pause and speed, menus, saves and the dialogs. The
 * enable flags, their saved stack and the region pointer are shared static state, set up by
 * Initialize and wound down by Denitialize. mainScreenInstall offers these entry points to the
 * application.
 */
#include "game/hud/mainscreen.h"

#include <array>
#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/appobj.h"
#include "app/appsystems.h"
#include "app/keybinding.h"
#include "app/playerprofile.h"
#include "app/playerprofileman.h"
#include "app/profilegameoptions.h"
#include "app/savegame/gameio.h"
#include "app/task.h"
#include "core/debug.h"
#include "game/hud/luamainui.h"
#include "game/hud/mainui.h"
#include "game/hud/mainuiimpl.h"
#include "game/hud/ordersenders.h"
#include "game/hud/subtitle.h"
#include "game/hud/upcalls.h"
#include "game/players/player.h"
#include "game/sensors/selpredicates.h"
#include "game/session/recorder.h"
#include "game/ships/ship.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"
#include "game/view/camera/cameracommand.h"
#include "game/view/gamerender.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sob.h"
#include "game/world/universe.h"
#include "lua/luaconfig.h"
#include "ui/elements/element.h"
#include "ui/elements/stringtable.h"
#include "ui/region/region.h"
#include "ui/render/uisound.h"
#include "ui/screens/dialog.h"
#include "ui/screens/screenmanager.h"
#include "ui/widgets/text.h"

// Null until Initialize creates the region and again after Denitialize, except across an in-game
// load, which keeps it.
region* MainScreen::m_pMainReg = nullptr;

namespace {

constexpr int32_t kRubricCampaign = 1;
constexpr int32_t kRubricSkirmish = 2;
constexpr int32_t kRubricMultiplayer = 3;
// Cannot be 0, which is a real command: event 1 maps to it.
constexpr int32_t kNoCommand = -1;

std::array<bool, MainScreen::kGameEvents> s_enabled = [] {
  std::array<bool, MainScreen::kGameEvents> all{};
  all.fill(true);
  return all;
}();
// The saved enable states, the last pushed at the back: the ids that were enabled.
std::vector<std::vector<int32_t>> s_saved;
// The exit dialog's remembered pause state; the in-game menu keeps its own.
bool s_exitPaused = false;
// Kept apart because the exit dialog can open while the menu has the world paused. The dialog then
// remembers true for itself, and the menu still restores the state from before it opened.
bool s_menuPaused = false;
// When set, it takes the place of GameIO in saveGame and must likewise return 0 for success.
int (*s_saveForTests)(const char* path, SaveType type) = nullptr;

// The event-to-command table in its stored order; event 31 is listed twice, which changes
// nothing.
struct EventCommand {
  int32_t event;
  int32_t command;
};
// The row of -1 ends the loop in commandMap, so new rows go before it. For example, event 27 gives
// command 1.
constexpr EventCommand kEventCommands[] = {
    {27, 1},  {28, 3},  {30, 2},  {13, 4},  {16, 5},  {17, 6},  {9, 8},   {2, 9},   {31, 22}, {11, 15},
    {15, 14}, {35, 16}, {10, 17}, {14, 24}, {4, 25},  {46, 26}, {48, 27}, {49, 28}, {50, 29}, {51, 30},
    {52, 31}, {53, 32}, {29, 21}, {26, 20}, {24, 18}, {25, 19}, {1, 0},   {22, 10}, {23, 11}, {31, 22},
    {54, 33}, {55, 34}, {68, 35}, {69, 36}, {70, 37}, {71, 39}, {73, 41}, {-1, -1}};

// The command of each event, by id, entered from the table.
std::array<int32_t, MainScreen::kGameEvents> commandMap() {
  std::array<int32_t, MainScreen::kGameEvents> byEvent{};
  byEvent.fill(kNoCommand);
  // Event ids index the array unchecked, so each row's event must lie below kGameEvents.
  for (const EventCommand* row = kEventCommands; row->event != -1; ++row)
    byEvent[static_cast<size_t>(row->event)] = row->command;
  return byEvent;
}
std::array<int32_t, MainScreen::kGameEvents> s_commandOf = commandMap();

using KeyAction = void (*)(int32_t arg);
struct KeyActionRow {
  int32_t event;
  KeyAction action;
};
// No event here is also in kEventCommands. One that was would never reach its action, because
// MainRegionUserEvent tries the command first.
constexpr KeyActionRow kKeyActions[] = {
    {18, msSubtitleOk},     {5, msTacticalOverlay},   {36, msHUD},          {47, msSensorPing},
    {6, msScuttle},         {45, msTactics},          {8, msNextTactic},    {7, msPreviousTactic},
    {44, msPause},          {20, msLaunchManager},    {19, msBuildManager}, {12, msResearchManager},
    {72, msFiltersToggle},  {43, msChat},             {41, msRestartLevel}, {37, msQuickSave},
    {38, msQuickLoad},      {39, msQuickSaveDet},     {40, msQuickLoadDet}, {56, msTurboEnable},
    {67, msSuperTurbo},     {66, msRenderToggle},     {32, msSwitchPlayer}, {33, msScriptReload},
    {34, msShipScriptReload}, {75, msCameraDump},     {21, msInGameMenu},   {74, msInGameExit}};

// The key action of each event, by id.
const std::array<KeyAction, MainScreen::kGameEvents> s_actionOf = [] {
  std::array<KeyAction, MainScreen::kGameEvents> byEvent{};
  // Events without a row keep a null action. Event 0 is in neither table, so it does nothing.
  for (const KeyActionRow& row : kKeyActions) byEvent[static_cast<size_t>(row.event)] = row.action;
  return byEvent;
}();

bool validEvent(int32_t id) { return id >= 0 && id < MainScreen::kGameEvents; }

int32_t rubric() { return AppCall::GetRubric(); }
bool playingBack() { return RecorderPlayingBack(); }
// A networked game: multiplayer, and not a recording played back.
bool networked() { return rubric() == kRubricMultiplayer && !playingBack(); }
// Also true while a multiplayer recording plays back, unlike networked(). Callers choose by
// whether playback should count.
bool multiplayer() { return rubric() == kRubricMultiplayer; }

// Without a local player the answer is 0, which is also a valid player index.
uint32_t screenLocalPlayerIndex() {
  const Player* player = selLocalPlayer();
  return player != nullptr ? static_cast<uint32_t>(player->getPlayerIndex()) : 0u;
}

Selection& selected() { return MainUI::i()->selector().getSelected(); }

SquadronList selectedSquadrons() {
  SquadronList squadrons(SquadronList::SL_NoObserve);
  squadrons.convert(selected());
  return squadrons;
}

void playSound(const char* name) {
  if (UI::UISoundManager* sounds = UI::UISoundManager::Instance()) sounds->PlaySound(name);
}

// Without a universe the world counts as running.
bool worldPaused() { return universe != nullptr && universe->isPaused(); }
void pauseWorld(bool paused) {
  if (universe != nullptr) universe->pauseUniverse(paused);
}

// Returns 0 for success. A missing GameIO answers 1, so callers report it like any failed save.
int saveGame(const char* path, SaveType type) {
  if (s_saveForTests != nullptr) return s_saveForTests(path, type);
  GameIO* io = GameIO::i();
  return io != nullptr ? io->saveGame(path, type) : 1;
}

void request(AppObj::RequestType what, const char* file = nullptr) {
  AppObj* app = AppObj::Instance();
  if (app == nullptr) return;
  if (file != nullptr)
    app->Request(what, file);
  else
    app->Request(what);
}

UI::NewUIScreenManager* screens() { return UI::NewUIScreenManager::i(); }

// Sends the tactics of the first selected ship's squadron, stepped by step and wrapped into
// 0 to 2.
void stepTactics(int32_t step) {
  // Only the first ship with a squadron sets the value, but the order goes to every selected
  // squadron, so a mixed selection ends up with one tactic. With three tactics, 0 stepped by -1
  // becomes 2, and 2 stepped by +1 becomes 0.
  for (Sob* sob : selected()) {
    Ship* ship = sob->getShipPtr();
    Squadron* squadron = ship != nullptr ? ship->getSquadron() : nullptr;
    // Selected objects that are not ships, and ships without a squadron, are passed over.
    if (squadron == nullptr) continue;
    int32_t tactics = squadron->getTactics() + step;
    if (tactics < 0) tactics = NUMBER_SquadronTactics - 1;
    if (tactics >= NUMBER_SquadronTactics) tactics = 0;
    OrderSenders::i().sendSetTactics(selectedSquadrons(), tactics, screenLocalPlayerIndex());
    return;
  }
}

// Toggles a menu for arguments 1 and 2 (2 with its sound), else shows its next ship.
void menuKey(int32_t arg, const char* sound, const UpCall<void()>& toggle, const UpCall<void()>& next) {
  if (arg == 2) playSound(sound);
  if (arg == 1 || arg == 2)
    toggle();
  else
    next();
}

}  // namespace

// ---- life --------------------------------------------------------------------------------------

int32_t MainScreen::Initialize() {
  GameIO* io = GameIO::i();
  // Denitialize tests the same condition, so the region and its key bindings outlive a load made
  // from within a game. The camera, player, command map and enable flags below are set up again
  // either way.
  const bool loadingInGame = io != nullptr && io->loadGameIsLoadingInGame();
  if (!loadingInGame && m_pMainReg == nullptr) {
    m_pMainReg = regChildAlloc(nullptr, kUserID, 0.0f, 0.0f, 1.0f, 1.0f, 0, kFilter, false);
    // Shown by the in-game front end once its screens are up.
    regSetDisabled(m_pMainReg, true);
    regSetVisibility(m_pMainReg, false);
    regFunctionSet(m_pMainReg, mainRegProcess);
    regLuaFunctionSet(m_pMainReg, mainRegLuaProcess);
    regDrawFunctionSet(m_pMainReg, mainRegDraw);
    // Must follow the creation of the region, since ResetKeyBindings does nothing without one.
    if (AppObj* app = AppObj::Instance()) ResetKeyBindings(app->GetKeyBindingList());
  }
  if (g_pCameraCommand != nullptr && g_pViewportState != nullptr) {
    const viewportState& view = *g_pViewportState;
    g_pCameraCommand->setupCamera(view.verticalFOV, view.aspect, view.nearClip, view.farClip);
  }
  // A null player is passed when there is no universe.
  MainUI::i()->attachCurrentPlayer(universe != nullptr ? universe->getCurrentPlayer() : nullptr);
  s_commandOf = commandMap();
  // A new game starts with every event on, whatever a script switched off in the last one. The
  // saved stack is not touched here; Denitialize empties it.
  EnableAllGameEvents(true);
  return 1;
}

int32_t MainScreen::Denitialize() {
  // Empties the stack so that states a script pushed and never popped do not carry over into the
  // next game.
  PopAllEnabledGameEvents();
  GameIO* io = GameIO::i();
  if (!(io != nullptr && io->loadGameIsLoadingInGame()) && m_pMainReg != nullptr) {
    regRegionDelete(m_pMainReg);
    m_pMainReg = nullptr;
  }
  // Comes after the region is deleted, because mainRegProcess uses MainUI without testing that it
  // exists.
  MainUI::release();
  return 1;
}

void MainScreen::EnableMainRegion() {
  // Before Initialize there is no region, and the call has no effect.
  if (m_pMainReg == nullptr) return;
  regSetDisabled(m_pMainReg, false);
  regSetVisibility(m_pMainReg, true);
}

void MainScreen::ResetKeyBindings(const KeyBindingList& bindings) {
  if (m_pMainReg != nullptr) bindings.executeBindings(m_pMainReg);
}

// ---- game events -------------------------------------------------------------------------------

void MainScreen::MainRegionUserEvent(int32_t event, int32_t data1, int32_t data2) {
  // A bad id is traced and dropped here, while EnableGameEvent and IsGameEventEnabled throw on
  // one.
  if (!validEvent(event)) {
    dbTracef("MainScreen: game event %d is not one of 0 to %d; ignored", event, kGameEvents - 1);
    return;
  }
  const size_t id = static_cast<size_t>(event);
  if (!s_enabled[id]) return;
  // A command goes to MainUI with both values and does not pass the allCommandsDisabled test
  // below, which guards the key actions only.
  if (s_commandOf[id] != kNoCommand) {
    MainUI::i()->uiCommand(s_commandOf[id], data1, data2);
    return;
  }
  if (MainUI::i()->allCommandsDisabled()) return;
  if (KeyAction action = s_actionOf[id]) action(data1);
}

bool MainScreen::EnableGameEvent(int32_t id, bool enabled) {
  // at() throws std::out_of_range for a bad id; a negative one becomes a huge index through the
  // cast. The plain index on the next line relies on this check.
  const bool previous = s_enabled.at(static_cast<size_t>(id));
  s_enabled[static_cast<size_t>(id)] = enabled;
  return previous;
}

bool MainScreen::IsGameEventEnabled(int32_t id) { return s_enabled.at(static_cast<size_t>(id)); }

void MainScreen::EnableAllGameEvents(bool enabled) { s_enabled.fill(enabled); }

// Saves the ids that are on and leaves the flags as they are, so a script pushes first and then
// disables what it wants.
void MainScreen::PushEnabledGameEvents() {
  std::vector<int32_t> ids;
  for (int32_t id = 0; id < kGameEvents; ++id)
    if (s_enabled[static_cast<size_t>(id)]) ids.push_back(id);
  s_saved.push_back(std::move(ids));
}

// A pop switches the saved ids on and switches nothing off. If event 5 is on at the push and
// disabled afterwards, the pop enables it again; an event enabled since the push stays on. Returns
// 1 when nothing is saved, which ends the loop in PopAllEnabledGameEvents.
int32_t MainScreen::PopEnabledGameEvents() {
  if (s_saved.empty()) return 1;
  for (int32_t id : s_saved.back()) s_enabled[static_cast<size_t>(id)] = true;
  s_saved.pop_back();
  return 0;
}

// Afterwards every event that was on at any of the pushes is on, since each pop only adds.
void MainScreen::PopAllEnabledGameEvents() {
  while (PopEnabledGameEvents() == 0) {
  }
}

size_t MainScreen::SavedEnableStates() { return s_saved.size(); }

bool MainScreen::Is3DSceneVisible() { return !hudUpCalls().animaticRenderingExclusively(); }

// Answers from the table alone; whether the event is enabled plays no part.
int32_t MainScreen::CommandOf(int32_t event) {
  return validEvent(event) ? s_commandOf[static_cast<size_t>(event)] : kNoCommand;
}

bool MainScreen::HasKeyAction(int32_t event) { return validEvent(event) && s_actionOf[static_cast<size_t>(event)]; }

void MainScreen::setSaveGameForTests(int (*save)(const char* path, SaveType type)) { s_saveForTests = save; }

// ---- the region ---------------------------------------------------------------------------------

unsigned int mainRegProcess(region*, int, unsigned int event, int data1, int data2) {
  MainUI& ui = *MainUI::i();
  switch (event) {
    case RPE_HoldLeft:
    case RPE_DoubleHoldLeft: ui.holdLeft(); break;
    case RPE_HoldRight:
    case RPE_DoubleHoldRight: ui.holdRight(); break;
    case RPE_PressLeft: ui.pressLeft(); break;
    // A second quick press of the right or middle button counts as an ordinary press. Only the
    // left button has double-click handling of its own.
    case RPE_PressRight:
    case RPE_DoublePressRight: ui.pressRight(); break;
    case RPE_PressCentre:
    case RPE_DoublePressCentre: ui.pressMiddle(); break;
    case RPE_ReleaseLeft: ui.releaseLeft(); break;
    case RPE_ReleaseRight:
    case RPE_DoubleReleaseRight: ui.releaseRight(); break;
    case RPE_DoublePressLeft: ui.doublePressLeft(); break;
    case RPE_DoubleReleaseLeft: ui.doubleReleaseLeft(); break;
    // For key events data1 is the game event id and data2 its argument, so they move up one place.
    // Down, up and repeat are treated alike here; which of them arrives is decided by the binding.
    case RPE_KeyDown:
    case RPE_KeyUp:
    case RPE_KeyRepeat: MainScreen::MainRegionUserEvent(data1, data2, 0); break;
    default: break;
  }
  return 0;
}

// Runs the text in the application's global Lua state, and does nothing without an application, a
// state or a command.
void mainRegLuaProcess(region*, const char* command) {
  AppObj* app = AppObj::Instance();
  LuaConfig* state = app != nullptr ? app->GetGlobalLuaState() : nullptr;
  if (state != nullptr && command != nullptr) state->RunString(command, false);
}

void mainRegDraw(region*) {
  // The region can outlast the interface during an in-game load, so drawing has to test for it.
  // The end-of-frame call below runs in either case.
  if (MainUI::isCreated()) MainUI::i()->drawMainScreen();
  hudUpCalls().autoLODEndFrame();
}

// ---- key actions --------------------------------------------------------------------------------

void msSubtitleOk(int32_t) {
  Subtitle* subtitles = Subtitle::instance();
  if (subtitles == nullptr) return;
  subtitles->skip();
  subtitles->ResetContinuous();
}

void msTacticalOverlay(int32_t) {
  hudUpCalls().tacticalOverlayIncrement();
  playSound("SFX_ATIToggle");
}

void msHUD(int32_t) { hudUpCalls().taskbarToggle(); }

void msSensorPing(int32_t) {
  const SquadronList squadrons = selectedSquadrons();
  // No order is sent for an empty selection.
  if (!squadrons.empty()) OrderSenders::i().sendSensorPingOrder(squadrons, screenLocalPlayerIndex());
}

// Takes no command from the table, so unlike the table's events it is held back while all commands
// are disabled.
void msScuttle(int32_t) { MainUI::i()->uiCommand(MUI_ScuttleCommand, 0, 0); }

// Sends the argument as it stands; the wrapping into range is done only in stepTactics.
void msTactics(int32_t arg) {
  const SquadronList squadrons = selectedSquadrons();
  if (!squadrons.empty()) OrderSenders::i().sendSetTactics(squadrons, arg, screenLocalPlayerIndex());
}

// Next counts down: 2, 1, 0 and then 2 again. msPreviousTactic counts up.
void msNextTactic(int32_t) { stepTactics(-1); }

void msPreviousTactic(int32_t) { stepTactics(+1); }

void msPause(int32_t) {
  // The order carries the wanted state, the opposite of the present one, and no pause screen is
  // shown from here.
  if (networked()) {
    // The world pauses when the order executes.
    OrderSenders::i().sendPauseUniverse(!worldPaused(), screenLocalPlayerIndex());
    return;
  }
  // The world is changed first because the pause screen is given the state that results. Without a
  // universe that is false.
  pauseWorld(!worldPaused());
  hudUpCalls().showPauseScreen(worldPaused());
}

void msLaunchManager(int32_t arg) {
  menuKey(arg, "SFX_LaunchMenuONOFF", hudUpCalls().launchMenuToggle, hudUpCalls().launchMenuNextShip);
}

void msBuildManager(int32_t arg) {
  menuKey(arg, "SFX_BuildMenuONOFF", hudUpCalls().buildMenuToggle, hudUpCalls().buildMenuNextShip);
}

// There is no next-ship step for this menu: every argument toggles it, and 2 adds the sound.
void msResearchManager(int32_t arg) {
  if (arg == 2) playSound("SFX_ResearchMenuONOFF");
  hudUpCalls().researchMenuToggle();
}

void msFiltersToggle(int32_t) { hudUpCalls().filtersMenuToggle(); }

void msChat(int32_t) {
  if (networked()) hudUpCalls().chatToggle();
}

void msRestartLevel(int32_t) {
  if (!playingBack() && !multiplayer()) request(AppObj::RequestStartGame);
}

void msQuickSave(int32_t) {
  if (playingBack()) return;
  // The campaign saves through its own call, whose outcome is not looked at here. A multiplayer
  // game matches neither branch and saves nothing.
  if (rubric() == kRubricCampaign) {
    hudUpCalls().campaignSaveGame("quick.sav");
  } else if (rubric() == kRubricSkirmish && saveGame("player:quick.sav", ST_Normal) != 0) {
    dbTracef("\nsaveGame: ** FAILED **");
  }
}

// The paths must stay in step with msQuickSave: a skirmish reads back the same "player:quick.sav"
// that was written there.
void msQuickLoad(int32_t) {
  if (playingBack()) return;
  if (rubric() == kRubricCampaign)
    request(AppObj::RequestLoadGame, "campaign:quick.sav");
  else if (rubric() == kRubricSkirmish)
    request(AppObj::RequestLoadGame, "player:quick.sav");
}

// Unlike msQuickSave it does not tell campaign from skirmish; both write the one file that
// msQuickLoadDet reads.
void msQuickSaveDet(int32_t) {
  if (playingBack() || multiplayer()) return;
  dbTracef(saveGame("player:quickdet.sav", ST_Deterministic) == 0 ? "\nsaveGame: Success!!"
                                                                   : "\nsaveGame: ** FAILED **");
}

void msQuickLoadDet(int32_t) {
  if (!playingBack() && !multiplayer()) request(AppObj::RequestLoadGame, "player:quickdet.sav");
}

void msTurboEnable(int32_t arg) {
  if (multiplayer() || universe == nullptr || !universe->isSpeedTurboEnabled()) return;
  // Arguments 1 to 4 give factors of 0.5, 1, 1.5 and 2; others are ignored.
  if (arg >= 1 && arg <= 4) universe->multiplySpeed(static_cast<float>(arg) * 0.5f);
}

// 0 flips the state, 1 switches it off, and other arguments change nothing.
void msSuperTurbo(int32_t arg) {
  if (arg == 0)
    taskSuperTurbo(!taskSuperTurbo());
  else if (arg == 1)
    taskSuperTurbo(false);
}

void msRenderToggle(int32_t) {
  // The setter returns the old state, so it is called once to learn it and again to set the
  // opposite. If rendering was on, both calls pass false; if it was off, the second passes true.
  const bool was = regSetRenderingEnabled(false);
  regSetRenderingEnabled(!was);
}

void msSwitchPlayer(int32_t) {
  // Allowed when playing back any recording, multiplayer included, but not in a live multiplayer
  // game.
  if (universe == nullptr || (!playingBack() && multiplayer())) return;
  universe->switchCurrentPlayer();
  // The interface keeps its own current player and has to be told of the switch.
  MainUI::i()->attachCurrentPlayer(universe->getCurrentPlayer());
}

void msScriptReload(int32_t) {
  hudUpCalls().reloadSobStatics();
  hudUpCalls().reloadObjectScripts();
}

void msShipScriptReload(int32_t) { hudUpCalls().reloadSobStatics(); }

// Traces the camera's position, target and angles; the orbit is printed with its sign reversed.
void msCameraDump(int32_t) {
  if (g_pCameraCommand == nullptr) return;
  const CameraVQ& camera = g_pCameraCommand->getCamera();
  const vector3 position = camera.getPosition();
  const vector3& target = camera.getTarget();
  dbTracef("Camera info: pos    = ( %f, %f, %f )", position.x, position.y, position.z);
  dbTracef("             target = ( %f, %f, %f )", target.x, target.y, target.z);
  dbTracef("             rot    = ( %f, %f, %f )", camera.getDeclination(), -camera.getOrbit(), camera.getRoll());
}

// Opens the menu or closes it, depending on whether it is active. Closing undoes what opening
// changed: panning, mouse-over and, outside a networked game, the pause.
void msInGameMenu(int32_t) {
  UI::NewUIScreenManager* manager = screens();
  UI::NewUIScreen* menu = manager != nullptr ? manager->FindScreen("InGameMenu", false) : nullptr;
  if (menu == nullptr) return;
  MainUI& ui = *MainUI::i();
  if (menu->m_active) {
    ui.enableMainUI(true);
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    PlayerProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
    if (profile != nullptr) ui.enableMousePanning(profile->GetOptions().GetGameplayOptions().enablePan);
    ui.enablePanning(ui.getSavedPanningFlag());
    ui.enableMouseOver(true);
    // A networked world is left alone both here and on opening, because there a pause goes out as
    // an order, as in msPause.
    if (!networked()) pauseWorld(s_menuPaused);
    manager->DeactivateScreen(menu);
  } else {
    // Read before the world is paused, or closing the menu would always leave it paused.
    s_menuPaused = worldPaused();
    if (!networked()) pauseWorld(true);
    menu->m_rootElement->SetEnabled(true);
    manager->ActivateScreen(menu, UI::ePopup);
    // enablePanning's result is kept as the saved flag, which the closing branch hands back to it.
    ui.setSavedPanningFlag(ui.enablePanning(false));
    ui.enableMouseOver(false);
  }
  manager->Flush();
}

void msInGameExitOnCancel() {
  if (!networked()) pauseWorld(s_exitPaused);
}

void msInGameExit(int32_t) {
  UI::NewUIScreenManager* manager = screens();
  auto* dialog = manager != nullptr ? dynamic_cast<UI::UIDialog*>(manager->FindScreen("YesNoDialog", false)) : nullptr;
  if (dialog == nullptr) return;
  // The dialog is looked up by name and used again, so handlers from an earlier opening are
  // removed first. Otherwise they would pile up and one answer would run them all.
  dialog->DisconnectSlots();
  dialog->m_acceptSignal.push_back([](UI::InterfaceElement*) {
    if (AppObj* app = AppObj::Instance()) app->Quit();
  });
  dialog->m_cancelSignal.push_back([](UI::InterfaceElement*) { msInGameExitOnCancel(); });
  std::wstring text;
  auto* label = dynamic_cast<UI::NewTextLabel*>(dialog->FindNamedElement("m_lblMessage"));
  // If the label or the text is missing, the dialog still opens with the message it already had.
  if (label != nullptr && UI::StringTable::i() != nullptr && UI::StringTable::i()->GetString("ExitMsg", text))
    label->SetText(text.c_str(), true);
  if (!networked()) {
    // Stored before pausing, so that msInGameExitOnCancel can put back the state from before the
    // dialog.
    s_exitPaused = worldPaused();
    pauseWorld(true);
  }
  dialog->m_rootElement->SetEnabled(true);
  manager->ActivateScreen(dialog, UI::ePopup);
  MainUI::i()->resetCommand();
}

// ---- installation --------------------------------------------------------------------------------

void mainScreenInstall() {
  // The integer results become bool for the application: nonzero means success.
  AppSystemInstall<bool()>(CallName::MainScreen_Initialize, [] { return MainScreen::Initialize() != 0; });
  AppSystemInstall<bool()>(CallName::MainScreen_Denitialize, [] { return MainScreen::Denitialize() != 0; });
  AppSystemInstall<void()>(CallName::MainScreen_EnableMainRegion, MainScreen::EnableMainRegion);
  mainUILibrariesInstall();
}
