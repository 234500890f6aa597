#include "game/script/gameio/luagameio.h"

#include "app/appobj.h"
#include "app/savegame/gameio.h"
#include "fx/lodfx.h"
#include "game/session/gameobj.h"
#include "game/session/recorder.h"
#include "game/ships/cloud.h"
#include "game/ships/flightmaneuvermanager.h"
#include "game/view/autolod.h"
#include "game/view/navlights/navlightmanager.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "lua/luabinding.h"

namespace {

// Saves need a running match and the saver.
void saveAs(const char* name, SaveType type) {
  if (GameObj::Instance() != nullptr && GameIO::i() != nullptr && name != nullptr) GameIO::i()->saveGame(name, type);
}

void saveGame(const char* name) { saveAs(name, ST_Normal); }
void saveDetGame(const char* name) { saveAs(name, ST_Deterministic); }

// The main loop loads the game when it performs the request.
void loadGame(const char* name) {
  if (AppObj::Instance() != nullptr && name != nullptr) AppObj::Instance()->Request(AppObj::RequestLoadGame, name);
}

void recordGame(bool on) {
  if (universe == nullptr) GameRecorder::i().enableRecorder(on);
}

void loadRecordedGame(const char* name, bool extreme) {
  if (GameObj* game = GameObj::Instance()) game->ExitGame();
  GameRecorder::i().loadRecordedGame(name, extreme);
}

void saveRecordedGame() {
  if (universe != nullptr && GameRecorder::exists() && GameRecorder::i().isRecording())
    GameRecorder::i().snapshot(universe->getFrameCount(), false);
}

void recorderSwitchPlayer() {
  if (GameRecorder::exists() && GameRecorder::i().isPlayingBack()) GameRecorder::i().requestSwitchPlayer();
}

bool playingBack() { return GameRecorder::exists() && GameRecorder::i().isPlayingBack(); }

void recorderPauseUniverse(bool paused) {
  if (universe == nullptr || !playingBack()) return;
  universe->pauseUniverse(paused);
  worldUpCalls().showPauseScreen(paused);
}

// Kept across matches, as the switch it mirrors.
bool s_fastForward = false;

void recorderFastForwardToggle() {
  if (universe == nullptr || !playingBack()) return;
  s_fastForward = !s_fastForward;
  universe->setSpeedMultiple(s_fastForward ? 4.0f : 1.0f);
}

// The drawing switches act on what exists: outside a match there is nothing to switch.
void toggleNavLights(bool on) {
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

LuaGameIOLib s_gameIO;
LuaGameMiscLib s_gameMisc;

}  // namespace

LuaGameIOLib::LuaGameIOLib() { LuaLibMan::AddLibrary(kName, this); }
LuaGameIOLib::~LuaGameIOLib() { LuaLibMan::RemLibrary(kName, this); }
LuaGameIOLib& LuaGameIOLib::instance() { return s_gameIO; }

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
  ClearLuaBindingObj(config);
  return true;
}

LuaGameMiscLib::LuaGameMiscLib() { LuaLibMan::AddLibrary(kName, this); }
LuaGameMiscLib::~LuaGameMiscLib() { LuaLibMan::RemLibrary(kName, this); }
LuaGameMiscLib& LuaGameMiscLib::instance() { return s_gameMisc; }

bool LuaGameMiscLib::Register(LuaConfig& config) {
  LuaConfig* c = &config;
  StoreLuaBindingObj(config,
                     LuaBinding::Bind(c, "reloadFlightManeuvers", &reloadFlightManeuvers, "reloadFlightManeuvers()"));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "toggleNavLights", &toggleNavLights, "toggleNavLights(on)"));
  StoreLuaBindingObj(config,
                     LuaBinding::Bind(c, "RecorderSwitchPlayer", &recorderSwitchPlayer, "RecorderSwitchPlayer()"));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "RecorderPauseUniverse", &recorderPauseUniverse,
                                              "RecorderPauseUniverse(paused)"));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "RecorderFastForwardToggle", &recorderFastForwardToggle,
                                              "RecorderFastForwardToggle()"));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "LOD_SetEnabled", &lodSetEnabled, "LOD_SetEnabled(on)"));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "LOD_SetDesiredFPS", &lodSetDesiredFPS, "LOD_SetDesiredFPS(fps)"));
  StoreLuaBindingObj(config,
                     LuaBinding::Bind(c, "LOD_SetAllowGoblins", &lodSetAllowGoblins, "LOD_SetAllowGoblins(on)"));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "LODFX_ForceFull", &lodFXForceFull, "LODFX_ForceFull(on)"));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "Enable_Pebble_Distribution", &enablePebbleDistribution,
                                              "Enable_Pebble_Distribution(guard)"));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "Pebble_Distribute", &pebbleDistribute, "Pebble_Distribute()"));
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
