/*
 * Gives Lua scripts two libraries: one for saving, loading and recording games, the other for the
 * many switches and commands of a running match, from health and alliances to camera, sound and
 * control groups. Most functions are thin: they find the object in charge, return quietly when it
 * is absent, and forward the call. Some act directly on this machine, while alliances, pausing and
 * strike groups go out through the send functions. Two static objects register the libraries at
 * construction; Register binds the functions to a script state and DeRegister clears them. The
 * fast-forward flag and the last chosen harvester are the state kept here between calls.
 */
#include "game/script/gameio/luagameio.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/appobj.h"
#include "app/gamesettings.h"
#include "app/savegame/gameio.h"
#include "core/localizer.h"
#include "fx/lodfx.h"
#include "game/hud/draw/hudrender.h"
#include "game/hud/mainui.h"
#include "game/hud/mainuiimpl.h"
#include "game/players/alliance.h"
#include "game/players/player.h"
#include "game/players/prerequisites.h"
#include "game/sensors/overlay/tacticaloverlay.h"
#include "game/sensors/selector.h"
#include "game/sensors/selpredicates.h"
#include "game/session/gameobj.h"
#include "game/session/recorder.h"
#include "game/session/senders.h"
#include "game/session/syncchecking.h"
#include "game/shipfx/engineburns.h"
#include "game/ships/cloud.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/flightmaneuvermanager.h"
#include "game/ships/ship.h"
#include "game/squadrons/command.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"
#include "game/view/autolod.h"
#include "game/view/camera/cameracommand.h"
#include "game/view/camera/cameratuning.h"
#include "game/view/navlights/navlightmanager.h"
#include "game/world/sob/abilitytype.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "lua/luabinding.h"
#include "lua/luaconfig.h"
#include "model/mesh/light.h"
#include "model/mesh/parentmesh.h"
#include "sound/soundmanager.h"
#include "ui/screens/screen.h"
#include "ui/screens/screenmanager.h"

namespace {

// Saves need a running match and the saver.
void saveAs(const char* name, SaveType type) {
  // A missing match, saver or name makes the call a silent no-op; the script gets no result either
  // way. saveGame and saveDetGame differ only in the type they pass here.
  if (GameObj::Instance() != nullptr && GameIO::i() != nullptr && name != nullptr) GameIO::i()->saveGame(name, type);
}

void saveGame(const char* name) { saveAs(name, ST_Normal); }
void saveDetGame(const char* name) { saveAs(name, ST_Deterministic); }

// The main loop loads the game when it performs the request.
void loadGame(const char* name) {
  // Only a request is left here. Loading on the spot would replace the match while one of its own
  // scripts may still be running this call.
  if (AppObj::Instance() != nullptr && name != nullptr) AppObj::Instance()->Request(AppObj::RequestLoadGame, name);
}

void recordGame(bool on) {
  // The switch works only while no world exists, so recording cannot be turned on or off in the
  // middle of a match.
  if (universe == nullptr) GameRecorder::i().enableRecorder(on);
}

void loadRecordedGame(const char* name, bool extreme) {
  // The running match is told to exit first, then the recorder takes over. Outside a match only
  // the second step runs.
  if (GameObj* game = GameObj::Instance()) game->ExitGame();
  GameRecorder::i().loadRecordedGame(name, extreme);
}

void saveRecordedGame() {
  // Needs a world, because the snapshot is stamped with its frame count, and a recorder that is
  // recording rather than playing back. exists() is asked before i(), so a missing recorder is not
  // touched.
  if (universe != nullptr && GameRecorder::exists() && GameRecorder::i().isRecording())
    GameRecorder::i().snapshot(universe->getFrameCount(), false);
}

void recorderSwitchPlayer() {
  if (GameRecorder::exists() && GameRecorder::i().isPlayingBack()) GameRecorder::i().requestSwitchPlayer();
}

// The shared test for the playback controls below; it is false when there is no recorder at all.
bool playingBack() { return GameRecorder::exists() && GameRecorder::i().isPlayingBack(); }

void recorderPauseUniverse(bool paused) {
  // Pausing here acts on the world directly, unlike pauseGame, which sends the pause as an order.
  // The guard therefore limits it to playback.
  if (universe == nullptr || !playingBack()) return;
  universe->pauseUniverse(paused);
  // The pause screen follows the same flag, so it is shown and hidden together with the world's
  // pause.
  worldUpCalls().showPauseScreen(paused);
}

// Kept across matches, as the switch it mirrors.
bool s_fastForward = false;

void recorderFastForwardToggle() {
  // The guard stands before the flip: a press outside playback leaves both the flag and the speed
  // as they were.
  if (universe == nullptr || !playingBack()) return;
  s_fastForward = !s_fastForward;
  // Successive presses during playback alternate the speed: the first sets 4.0, the second 1.0,
  // the third 4.0 again.
  universe->setSpeedMultiple(s_fastForward ? 4.0f : 1.0f);
}

// The drawing switches act on what exists: outside a match there is nothing to switch.
void toggleNavLights(bool on) {
  // exists() is asked first, so switching the lights does not reach for a manager that is not
  // there.
  if (NavLightManager::exists()) NavLightManager::i()->enable(on);
}

void lodSetEnabled(bool on) {
  if (AutoLOD* lod = AutoLOD::Instance()) lod->SetEnabled(on);
}

void lodSetDesiredFPS(float fps) {
  if (AutoLOD* lod = AutoLOD::Instance()) lod->SetDesiredFPS(fps);
}

void lodSetAllowGoblins(bool on) {
  if (AutoLOD* lod = AutoLOD::Instance()) lod->SetAllowGoblins(on);
}

void lodFXForceFull(bool on) {
  if (LodFX* lod = LodFX::Instance()) lod->ForceFull(on);
}

// The pebble layout: a script passes the guard number to switch it on, then lays the pebbles out.
void enablePebbleDistribution(int guard) { EnablePebbleDistribution(guard); }
void pebbleDistribute() { DistributePebbles(); }

// Ids are handed out afresh: types and styles loaded before keep the ids they read.
void reloadFlightManeuvers() { FlightManeuverManager::instance()->reloadManeuvers(); }

// ---- game switches --------------------------------------------------------------------------

constexpr int32_t kRubricCampaign = 1, kRubricSkirmish = 2, kRubricMultiplayer = 3;

// 0 is none of the three rubrics, so without settings multiplayer() is false and no screen mask
// matches in toggleScreenGameRubric.
int32_t gameRubric() { return GameSettings::Instance() != nullptr ? GameSettings::Instance()->getGameRubric() : 0; }
// Cheats and debugging aids would put one machine of a networked game out of step.
bool multiplayer() { return gameRubric() == kRubricMultiplayer; }

unsigned long localPlayer() {
  // Falls back to 0 without settings. That is also a real player index, so a caller cannot tell
  // the two apart and needs its own check that a match exists.
  return GameSettings::Instance() != nullptr ? static_cast<unsigned long>(GameSettings::Instance()->GetLocalPlayerIndex())
                                             : 0;
}

// The interface's selection; null outside a match.
Selector* selector() { return MainUI::isCreated() ? &MainUI::i()->selector() : nullptr; }

// Works behind heal, which passes 1, and setHealth. The fraction is of each object's own maximum:
// 0.5 sets an object with a maximum of 2000 to 1000 and one with 300 to 150. It is not clamped
// here. Multiplayer is refused, since the change is made on this machine alone.
void setSelectedHealth(float fraction) {
  Selector* s = selector();
  if (multiplayer() || s == nullptr) return;
  for (Sob* sob : s->getSelected())
    if (sob != nullptr) sob->setCurrentHealth(fraction * sob->getMaxHealth());
}

void heal() { setSelectedHealth(1.0f); }
void setHealth(float fraction) { setSelectedHealth(fraction); }

void showNISDebug(bool on) { muiShowNISDebug(on); }
void goblinAlphaInterp(bool on) { SobStatic::setGoblinAlphaInterp(on); }
// Writes a global flag: any non-zero number makes the dependency checks count as met, and 0 brings
// the real checks back.
void unlock(int number) { DependencyData::s_dependenciesAlwaysTrue = number != 0; }

void winLose(bool on) {
  if (GameObj* game = GameObj::Instance()) game->setWinLose(on);
}
void win() {
  // win and lose report through the same call and differ only in the flag, true for a mission won
  // and false for one lost.
  if (GameObj* game = GameObj::Instance()) game->setMissionComplete(true);
}
void lose() {
  if (GameObj* game = GameObj::Instance()) game->setMissionComplete(false);
}

void reloadEffectEvents() { staticReloadEvents(); }

void localPlayerToCpu(bool on) {
  GameObj* game = GameObj::Instance();
  // Refused in multiplayer, and pointless without a match.
  if (multiplayer() || game == nullptr) return;
  // The interface is closed to the person at the screen before the hand-over below: right-click
  // commands, drawing and the three mouse buttons go off, so their input does not compete with the
  // computer player's orders.
  if (on && MainUI::isCreated()) {
    MainUI& ui = *MainUI::i();
    ui.disableAllRightClickCommands();
    ui.enableDrawGUI(false);
    ui.enableClickLeft(false);
    ui.enableClickRight(false);
    ui.enableClickMiddle(false);
  }
  game->SetLocalPlayerToCpuPlayer();
}

void maxActiveLights(int count) {
  // Negative counts are raised to 0 before the cast; otherwise -1 would become the largest
  // unsigned value and lift the limit instead of lowering it.
  if (LightManager* lights = LightManager::i()) lights->setMaxActiveLights(static_cast<unsigned>(std::max(count, 0)));
}
void cameraCollision(bool on) {
  if (g_pCameraCommand != nullptr) g_pCameraCommand->useShipCollision(on);
}
void toggleEngineBurns(bool on) { engineBurnDrawToggle(on); }
void toggleGoblins(bool on) { objectToggleGoblins(on); }
void setGoblinTol(float value) { objectGoblinTol(value); }
void setDetailLevel(float value) { objectDetailLevel(value); }
void setMinLOD(float value) { objectMinLOD(value); }

void setOutOfSync(int frame) {
  if (g_syncChecking != nullptr) g_syncChecking->setOutOfSync(frame);
}
void getSyncCheckingLevel() {
  if (g_syncChecking != nullptr) (void)g_syncChecking->getLevel();
}
void statMon(bool on) { g_uiShowStatMonitor = on; }
void statMonLog(bool on) { g_uiStatMonitorLog = on; }
void debugRegionMode(bool) {}
void persistentFeedback(bool on) {
  // The switch travels as an interface command, with 1 for on and 0 for off as its first argument.
  if (MainUI::isCreated()) MainUI::i()->uiCommand(MUI_OrderFeedbackCommand, on ? 1 : 0, 0);
}
void proposeAlliance(const char* textID) {
  wchar_t text[1024];
  Localizer::ConvertLocIDToLocalized(textID, text, 1024);
}

void setAlliance(int a, int b) {
  // One message is sent for each direction, so setAlliance(0, 1) sends 0 to 1 and then 1 to 0.
  sendAlliance(AOA_Form, static_cast<unsigned long>(a), static_cast<unsigned long>(b));
  sendAlliance(AOA_Form, static_cast<unsigned long>(b), static_cast<unsigned long>(a));
}
void breakAlliance(int a, int b) { sendAlliance(AOA_Break, static_cast<unsigned long>(a), static_cast<unsigned long>(b)); }
void sharedVision(int a, int b, bool on) {
  // One message, from a towards b only. For vision both ways a script calls this twice with the
  // players swapped.
  sendAlliance(on ? AOA_ShareVision : AOA_StopVision, static_cast<unsigned long>(a),
               static_cast<unsigned long>(b));
}

void pauseGame(bool on) {
  // Sent as an order in the local player's name rather than applied to the world here.
  if (universe != nullptr) sendPauseUniverse(on, localPlayer());
}

// The distinct squadrons of the selected ships.
SquadronList selectedSquadrons() {
  // Starts empty and is returned empty outside a match; the strike group functions then send
  // nothing.
  SquadronList squadrons;
  Selector* s = selector();
  if (s == nullptr) return squadrons;
  for (Sob* sob : s->getSelected()) {
    // The selection can hold objects that are not ships, and a ship may have no squadron; both are
    // passed over.
    Ship* ship = sob != nullptr ? sob->getShipPtr() : nullptr;
    Squadron* squadron = ship != nullptr ? ship->getSquadron() : nullptr;
    // Each ship of a squadron is a separate selected object, so five selected fighters of one
    // squadron would otherwise enter it five times. The list keeps the order in which squadrons
    // are first met.
    if (squadron != nullptr && !squadrons.contains(squadron)) squadrons.push_back(squadron);
  }
  return squadrons;
}

void formStrikeGroup(int formation) {
  const SquadronList squadrons = selectedSquadrons();
  // An empty list is not sent, so pressing the key with nothing suitable selected costs no order.
  // The formation number is passed on without a check here.
  if (!squadrons.empty()) sendFormStrikeGroup(squadrons, static_cast<uint32_t>(formation), localPlayer());
}
void leaveStrikeGroup() {
  const SquadronList squadrons = selectedSquadrons();
  if (!squadrons.empty()) sendLeaveStrikeGroup(squadrons, localPlayer());
}

void soundReload() {
  if (SoundManager* sound = SoundManager::i()) sound->Reload();
}
void soundToggleMusic() {
  if (SoundManager* sound = SoundManager::i()) sound->ToggleMusic();
}
void soundToggleSpeech() {
  if (SoundManager* sound = SoundManager::i()) sound->ToggleSpeech();
}

// Replaces the whole set of overlay flags, while clearTOSettings takes out only the bits named.
// With TO_Friendly + TO_Enemy (8 + 16) the settings become 24 whatever they were; clearing 8 then
// leaves 16. A script that wants to keep other flags must include them in the mask.
void setTOSettings(int mask) { TacticalOverlay::i()->m_settings = static_cast<uint32_t>(mask); }
void clearTOSettings(int mask) { TacticalOverlay::i()->m_settings &= ~static_cast<uint32_t>(mask); }

// The number argument is not used.
void toggleScreenGameRubric(const char* first, const char* second, int, int mask) {
  UI::NewUIScreenManager* screens = UI::NewUIScreenManager::i();
  UI::NewUIScreen* gate = screens != nullptr ? screens->FindScreen(first, false) : nullptr;
  if (gate == nullptr || gate->m_active) return;
  const int32_t rubric = gameRubric();
  // The mask uses the script constants gr_skirmish 1, gr_campaign 2 and gr_multiplayer 4, which
  // are bits and not the rubric numbers: the campaign is rubric 1 but bit 2, and skirmish is
  // rubric 2 but bit 1. So mask 3 matches the campaign and skirmish, and gr_all (7) matches all
  // three. Keep this test in step with kConstants.
  const bool matches = ((mask & 4) != 0 && rubric == kRubricMultiplayer) ||
                       ((mask & 2) != 0 && rubric == kRubricCampaign) ||
                       ((mask & 1) != 0 && rubric == kRubricSkirmish);
  if (!matches) return;
  UI::NewUIScreen* toggled = screens->FindScreen(second, false);
  if (toggled == nullptr) return;
  // The second screen's own state decides the direction, so repeated calls open and close it in
  // turn.
  if (toggled->m_active)
    screens->DeactivateScreen(toggled);
  else
    screens->ActivateScreen(toggled, UI::ePopup);
}

// Scripts pass the state first and the direction second; the tuning takes them the other way
// round. The directions are the PS_ constants, 0 to 5.
void cameraPanCmd(int state, int direction) {
  // Directions outside the six are ignored.
  if (CameraTuning* tuning = CameraTuning::i()) tuning->SetState(direction, state);
}

bool ownedBy(const Ship& ship, unsigned long player) {
  // A ship without an owner belongs to nobody, so it is left out rather than counted as player
  // 0's.
  return ship.getPlayerOwner() != nullptr && static_cast<unsigned long>(ship.getPlayerOwner()->getPlayerIndex()) == player;
}

// Kept across matches, as the switch it mirrors.
uint32_t s_lastIdleHarvester = 0;

// Steps through the local player's idle harvesters, one per call, by rebuilding the list of
// candidates each time and finding the previous choice in it by id. Nothing is changed when no
// harvester is idle, so the remembered id survives such a call.
void selectNextIdleHarvester() {
  Selector* s = selector();
  if (universe == nullptr || s == nullptr) return;
  const unsigned long local = localPlayer();
  // A variable rather than a plain constant, because the predicate takes its argument by address.
  AbilityType harvest = AB_Harvest;
  std::vector<Sob*> idle;
  for (Sob* sob : universe->getAwakeSobs()) {
    Ship* ship = sob != nullptr ? sob->getShipPtr() : nullptr;
    if (ship == nullptr || !ownedBy(*ship, local)) continue;
    // Tests what the ship can do now, so a ship that normally harvests but is currently unable to
    // is skipped.
    if (!selShipIsCurrentlyAble(sob, &harvest)) continue;
    const Command* command = ship->getSquadron() != nullptr ? ship->getSquadron()->getActiveCommand() : nullptr;
    if (command == nullptr) continue;
    // Parading counts as idle too: such a ship only holds its place and has no work of its own. A
    // ship whose squadron has no active command was already dropped above.
    if (command->getCommandType() == COMMAND_Idle || command->getCommandType() == COMMAND_Parade) idle.push_back(sob);
  }
  if (idle.empty()) return;
  // The first candidate is the default, and it also serves as the wrap-around when the previous
  // choice was the last in the list.
  Sob* chosen = idle.front();
  // With idle ids 11, 14 and 20: a remembered 0 (none yet) gives 11, 11 gives 14, and 20 wraps to
  // 11. If the remembered ship is no longer in the list, the last one, 20, is taken, and the call
  // after that goes on to 11.
  if (s_lastIdleHarvester != 0) {
    // The search is by id and not by pointer, since the ship chosen earlier may have been
    // destroyed between calls.
    const auto last = std::find_if(idle.begin(), idle.end(),
                                   [](const Sob* sob) { return sob->getSobID().getID() == s_lastIdleHarvester; });
    if (last == idle.end())
      chosen = idle.back();
    else if (last + 1 != idle.end())
      chosen = *(last + 1);
  }
  // An id is stored instead of the object, so nothing dangles when the ship dies or the match
  // ends.
  s_lastIdleHarvester = chosen->getSobID().getID();
  // The camera may be missing; the ship is still selected below.
  if (g_pCameraCommand != nullptr) g_pCameraCommand->focus(chosen, true, false);
  Selection only;
  only.push_back(chosen);
  s->moveToSelected(only, nullptr);
}

void clearSelectedFromControlGroups() {
  // Takes the ships out of their control groups only; the selection itself is not emptied here.
  if (Selector* s = selector()) s->removeFromAllHotKeyGroups(s->getSelected());
}

// Works from the ships rather than from the groups: it gathers the local player's awake ships,
// whether selected or not, and takes each out of the groups it is in.
void clearAllControlGroups() {
  Selector* s = selector();
  if (universe == nullptr || s == nullptr) return;
  const unsigned long local = localPlayer();
  Selection ships;
  for (Sob* sob : universe->getAwakeSobs())
    if (sob != nullptr && sob->getShipPtr() != nullptr && ownedBy(*sob->getShipPtr(), local)) ships.push_back(sob);
  s->removeFromAllHotKeyGroups(ships);
}

// A named number that scripts see as a global; double matches the number type Lua uses by default.
struct Constant {
  const char* name;
  double value;
};
// In the order the library sets them.
constexpr Constant kConstants[] = {
    {"gr_skirmish", 1},
    {"gr_campaign", 2},
    {"gr_multiplayer", 4},
    {"gr_all", 7},
    {"TO_SphereModifiers", 1},
    {"TO_SelectionIcons", 2},
    {"TO_Friendly", 8},
    {"TO_Enemy", 16},
    {"TO_Resources", 32},
    {"TO_DistantTOs", 4},
    {"TO_NoATIAtAll", 64},
    {"TO_OrderFeedbackMouseOver", 128},
    {"TO_OrderFeedbackSelection", 256},
    {"TO_OrderFeedbackAlwaysOn", 512},
    {"TO_RallyPointsSelected", 1024},
    {"TO_RallyPointsAll", 2048},
    {"PS_Up", 0},
    {"PS_Down", 1},
    {"PS_Left", 2},
    {"PS_Right", 3},
    {"PS_ModUp", 4},
    {"PS_ModDown", 5},
};

// Constructing these two objects is what registers the libraries, and destroying them at program
// end removes them. They come after the functions and constants they publish.
LuaGameIOLib s_gameIO;
LuaGameMiscLib s_gameMisc;

}  // namespace

LuaGameIOLib::LuaGameIOLib() { LuaLibMan::AddLibrary(kName, this); }
LuaGameIOLib::~LuaGameIOLib() { LuaLibMan::RemLibrary(kName, this); }
LuaGameIOLib& LuaGameIOLib::instance() { return s_gameIO; }

// The last argument of each Bind is the usage text, which shows the arguments in script order;
// change it together with the function's parameters.
bool LuaGameIOLib::Register(LuaConfig& config) {
  LuaConfig* c = &config;
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "SaveGame", &saveGame, "SaveGame(name)"));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "SaveDetGame", &saveDetGame, "SaveDetGame(name)"));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "LoadGame", &loadGame, "LoadGame(name)"));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "RecordGame", &recordGame, "RecordGame(on)"));
  StoreLuaBindingObj(config,
                     LuaBinding::Bind(c, "LoadRecordedGame", &loadRecordedGame, "LoadRecordedGame(name, extreme)"));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "SaveRecordedGame", &saveRecordedGame, "SaveRecordedGame()"));
  return true;
}

bool LuaGameIOLib::DeRegister(LuaConfig& config) {
  // Undoes Register for this script state by clearing the bindings it stored.
  ClearLuaBindingObj(config);
  return true;
}

LuaGameMiscLib::LuaGameMiscLib() { LuaLibMan::AddLibrary(kName, this); }
LuaGameMiscLib::~LuaGameMiscLib() { LuaLibMan::RemLibrary(kName, this); }
LuaGameMiscLib& LuaGameMiscLib::instance() { return s_gameMisc; }

bool LuaGameMiscLib::Register(LuaConfig& config) {
  // The constants go in before the functions, so scripts can write masks such as gr_skirmish +
  // gr_campaign instead of bare numbers.
  for (const Constant& constant : kConstants) config.SetNumber(constant.name, constant.value);
  LuaConfig* c = &config;
  // Shortens the long list below: each binding is stored in this library under the given script
  // state, where DeRegister will look for it. Scripts find a function by the quoted name, which
  // often differs from the C++ one, so renaming the string breaks scripts while renaming the
  // function does not.
  const auto bind = [this, &config](const LuaBinding::Obj& binding) { StoreLuaBindingObj(config, binding); };
  bind(LuaBinding::Bind(c, "showNISDebug", &showNISDebug, "showNISDebug(on)"));
  bind(LuaBinding::Bind(c, "goblinAlphaInterp", &goblinAlphaInterp, "goblinAlphaInterp(on)"));
  bind(LuaBinding::Bind(c, "heal", &heal, "heal()"));
  bind(LuaBinding::Bind(c, "setHealth", &setHealth, "setHealth(fraction)"));
  bind(LuaBinding::Bind(c, "unlock", &unlock, "unlock(number)"));
  bind(LuaBinding::Bind(c, "winLose", &winLose, "winLose(on)"));
  bind(LuaBinding::Bind(c, "win", &win, "win()"));
  bind(LuaBinding::Bind(c, "lose", &lose, "lose()"));
  bind(LuaBinding::Bind(c, "reloadFlightManeuvers", &reloadFlightManeuvers, "reloadFlightManeuvers()"));
  bind(LuaBinding::Bind(c, "ReloadEffectEvents", &reloadEffectEvents, "ReloadEffectEvents()"));
  bind(LuaBinding::Bind(c, "LocalPlayerToCpu", &localPlayerToCpu, "LocalPlayerToCpu(on)"));
  bind(LuaBinding::Bind(c, "toggleNavLights", &toggleNavLights, "toggleNavLights(on)"));
  bind(LuaBinding::Bind(c, "maxActiveLights", &maxActiveLights, "maxActiveLights(count)"));
  bind(LuaBinding::Bind(c, "cameraCollision", &cameraCollision, "cameraCollision(on)"));
  bind(LuaBinding::Bind(c, "toggleEngineBurns", &toggleEngineBurns, "toggleEngineBurns(on)"));
  bind(LuaBinding::Bind(c, "toggleGoblins", &toggleGoblins, "toggleGoblins(on)"));
  bind(LuaBinding::Bind(c, "setGoblinTol", &setGoblinTol, "setGoblinTol(value)"));
  bind(LuaBinding::Bind(c, "setDetailLevel", &setDetailLevel, "setDetailLevel(value)"));
  bind(LuaBinding::Bind(c, "setMinLOD", &setMinLOD, "setMinLOD(value)"));
  bind(LuaBinding::Bind(c, "setOutOfSync", &setOutOfSync, "setOutOfSync(frame)"));
  bind(LuaBinding::Bind(c, "getSyncCheckingLevel", &getSyncCheckingLevel, "getSyncCheckingLevel()"));
  bind(LuaBinding::Bind(c, "statMon", &statMon, "statMon(on)"));
  bind(LuaBinding::Bind(c, "statMonLog", &statMonLog, "statMonLog(on)"));
  bind(LuaBinding::Bind(c, "debugRegionMode", &debugRegionMode, "debugRegionMode(on)"));
  bind(LuaBinding::Bind(c, "persistentFeedback", &persistentFeedback, "persistentFeedback(on)"));
  bind(LuaBinding::Bind(c, "proposeAlliance", &proposeAlliance, "proposeAlliance(textID)"));
  bind(LuaBinding::Bind(c, "setAlliance", &setAlliance, "setAlliance(playerA, playerB)"));
  bind(LuaBinding::Bind(c, "breakAlliance", &breakAlliance, "breakAlliance(playerA, playerB)"));
  bind(LuaBinding::Bind(c, "sharedVision", &sharedVision, "sharedVision(playerA, playerB, on)"));
  // The script name has a leading underscore and the function is called pauseGame here; scripts
  // must use _pause.
  bind(LuaBinding::Bind(c, "_pause", &pauseGame, "_pause(on)"));
  bind(LuaBinding::Bind(c, "formStrikeGroup", &formStrikeGroup, "formStrikeGroup(formation)"));
  bind(LuaBinding::Bind(c, "leaveStrikeGroup", &leaveStrikeGroup, "leaveStrikeGroup()"));
  bind(LuaBinding::Bind(c, "Sound_Reload", &soundReload, "Sound_Reload()"));
  bind(LuaBinding::Bind(c, "Sound_ToggleMusic", &soundToggleMusic, "Sound_ToggleMusic()"));
  bind(LuaBinding::Bind(c, "Sound_ToggleSpeech", &soundToggleSpeech, "Sound_ToggleSpeech()"));
  bind(LuaBinding::Bind(c, "SetTOSettings", &setTOSettings, "SetTOSettings(mask)"));
  bind(LuaBinding::Bind(c, "ClearTOSettings", &clearTOSettings, "ClearTOSettings(mask)"));
  bind(LuaBinding::Bind(c, "RecorderSwitchPlayer", &recorderSwitchPlayer, "RecorderSwitchPlayer()"));
  bind(LuaBinding::Bind(c, "RecorderPauseUniverse", &recorderPauseUniverse, "RecorderPauseUniverse(paused)"));
  bind(LuaBinding::Bind(c, "RecorderFastForwardToggle", &recorderFastForwardToggle, "RecorderFastForwardToggle()"));
  bind(LuaBinding::Bind(c, "LOD_SetEnabled", &lodSetEnabled, "LOD_SetEnabled(on)"));
  bind(LuaBinding::Bind(c, "LOD_SetDesiredFPS", &lodSetDesiredFPS, "LOD_SetDesiredFPS(fps)"));
  bind(LuaBinding::Bind(c, "LOD_SetAllowGoblins", &lodSetAllowGoblins, "LOD_SetAllowGoblins(on)"));
  bind(LuaBinding::Bind(c, "LODFX_ForceFull", &lodFXForceFull, "LODFX_ForceFull(on)"));
  // The script name is spelled with a final k, and scripts have to match it letter for letter.
  bind(LuaBinding::Bind(c, "UI_ToggleScreenGameRubrick", &toggleScreenGameRubric,
                        "UI_ToggleScreenGameRubrick(screen, otherScreen, number, rubricMask)"));
  bind(LuaBinding::Bind(c, "Camera_PanCmd", &cameraPanCmd, "Camera_PanCmd(state, direction)"));
  bind(LuaBinding::Bind(c, "Enable_Pebble_Distribution", &enablePebbleDistribution,
                        "Enable_Pebble_Distribution(guard)"));
  bind(LuaBinding::Bind(c, "Pebble_Distribute", &pebbleDistribute, "Pebble_Distribute()"));
  bind(LuaBinding::Bind(c, "SelectNextIdleHarvester", &selectNextIdleHarvester, "SelectNextIdleHarvester()"));
  bind(LuaBinding::Bind(c, "ClearSelectedFromControlGroups", &clearSelectedFromControlGroups,
                        "ClearSelectedFromControlGroups()"));
  bind(LuaBinding::Bind(c, "ClearAllControlGroups", &clearAllControlGroups, "ClearAllControlGroups()"));
  return true;
}

bool LuaGameMiscLib::DeRegister(LuaConfig& config) {
  ClearLuaBindingObj(config);
  return true;
}

void gameIOLibrariesInstall() {
  // Naming the objects keeps them, and so their registration, in the program.
  (void)LuaGameIOLib::instance();
  (void)LuaGameMiscLib::instance();
}
