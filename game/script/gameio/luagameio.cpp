#include "game/script/gameio/luagameio.h"

#include "game/session/recorder.h"
#include "game/world/universe.h"
#include "lua/luabinding.h"

namespace {

void recordGame(bool on) {
  if (universe == nullptr) GameRecorder::i().enableRecorder(on);
}

void saveRecordedGame() {
  if (universe != nullptr && GameRecorder::exists() && GameRecorder::i().isRecording())
    GameRecorder::i().snapshot(universe->getFrameCount(), false);
}

void recorderSwitchPlayer() {
  if (GameRecorder::exists() && GameRecorder::i().isPlayingBack()) GameRecorder::i().requestSwitchPlayer();
}

LuaGameIOLib s_gameIO;
LuaGameMiscLib s_gameMisc;

}  // namespace

LuaGameIOLib::LuaGameIOLib() { LuaLibMan::AddLibrary(kName, this); }
LuaGameIOLib::~LuaGameIOLib() { LuaLibMan::RemLibrary(kName, this); }
LuaGameIOLib& LuaGameIOLib::instance() { return s_gameIO; }

bool LuaGameIOLib::Register(LuaConfig& config) {
  LuaConfig* c = &config;
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "RecordGame", &recordGame, "RecordGame(on)"));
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
                     LuaBinding::Bind(c, "RecorderSwitchPlayer", &recorderSwitchPlayer, "RecorderSwitchPlayer()"));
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
