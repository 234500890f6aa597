/*
 * Drives the front end from a Lua script: the script's callbacks decide whether a game starts, and
 * the functions bound for it choose the level, the players and the rules. startup makes the
 * instance, and the first StartFrontEnd prepares the Lua state. From then on OnBefore leads
 * through the callbacks to a start request, while OnAfter, run when a game returns, either goes
 * round again or quits. m_phase links the two sides: a load function called by the script sets it
 * to PhaseGame, which makes OnBefore stop early.
 */
#include "app/scriptedfe.h"

#include <filesystem>

#include "app/appcalls.h"
#include "app/appobj.h"
#include "app/gamesettings.h"
#include "app/playerprofileman.h"
#include "core/debug.h"
#include "core/localizer.h"
#include "lua/luabinding.h"
#include "lua/luaconfig.h"
#include "lua/luaerror.h"
#include "lua/luasteps.h"

namespace {

std::unique_ptr<ScriptedFE> s_instance;

constexpr int kRubricCampaign = 1;
constexpr int kScriptedRubricSkirmish = 2;
constexpr const wchar_t* kProfileName = L"ScriptedFE";
constexpr const wchar_t* kHumanName = L"NoName";

void quit(bool failure) {
  if (AppObj* app = AppObj::Instance()) app->Quit(failure);
}

}  // namespace

// Holds the handle of each function InitLua binds, so that the functions stay callable for as long
// as the script can run.
struct ScriptedFE::Bindings {
  std::vector<LuaBinding::Obj> handles;
};

// Builds the new instance before any earlier one is destroyed. True does not mean that the script
// exists: the file is first looked for when StartFrontEnd calls InitLua.
bool ScriptedFE::startup(const char* file) {
  if (!file) return false;
  s_instance = std::make_unique<ScriptedFE>(file);
  return true;
}

void ScriptedFE::shutdown() { s_instance.reset(); }
bool ScriptedFE::isActive() { return s_instance != nullptr; }
// Null before startup and after shutdown.
ScriptedFE* ScriptedFE::i() { return s_instance.get(); }

// The path is stored with a three-character prefix, which failure traces show and InitLua cuts off
// again.
ScriptedFE::ScriptedFE(const char* file)
    : m_scriptPath(std::string("..\\") + file),
      m_lua(std::make_unique<LuaConfig>("ScriptedFE")),
      m_bindings(std::make_unique<Bindings>()) {}

ScriptedFE::~ScriptedFE() {
  // The bindings leave the state while it is still open.
  m_bindings.reset();
  m_lua.reset();
}

void ScriptedFE::StartFrontEnd(FEStartupCode code) {
  dbTracef("GAME -- Beginning FE");
  if (!m_initialised) {
    // Set before the attempt, so that InitLua runs at most once per instance, whether it succeeds
    // or not.
    m_initialised = true;
    if (!InitLua()) {
      dbTracef("FE -- (script error) failed to initialize");
      quit(true);
      return;
    }
    // Has to come before the callbacks, because OnBefore quits with a failure when there is no
    // valid profile.
    AppObj::EnsureCurrentProfile(kProfileName);
  }
  switch (code) {
    case FE_AppStart:
      OnBefore();
      break;
    case FE_GameReturn:
      OnAfter();
      break;
    default:
      quit(false);
      break;
  }
}

void ScriptedFE::ShutdownFrontEnd() { dbTracef("GAME -- Ending FE"); }

// Prepares the Lua state and loads the script last, so that the step budget, libraries, constants
// and bound functions are all in place by then. False when the script is missing or does not load.
bool ScriptedFE::InitLua() {
  LuaConfig* c = m_lua.get();
  LuaSetStepBudget(c->GetState(), LuaSteps::kStartUp);
  c->RegisterDefaultLibs(LuaConfig::kLibBase | LuaConfig::kLibIo | LuaConfig::kLibString | LuaConfig::kLibMath);
  c->SetNumber("PT_HUMAN", PST_Human);
  c->SetNumber("PT_AI", PST_Computer);
  c->SetNumber("PT_MISSING", PST_Open);
  c->SetNumber("PT_CLOSED", PST_Closed);
  // SetPlayerRaceID stores the number it is given unchanged, so these constants are the values
  // that end up in a slot's race.
  c->SetNumber("Race_Ulmoreth", 1);
  c->SetNumber("Race_Droth", 2);

  // Ties a member function of this object to a name in the script. The handle has to be kept in
  // m_bindings, which the destructor empties before it closes the state.
  auto bind = [&](const char* name, auto function, const char* usage) {
    m_bindings->handles.push_back(LuaBinding::Bind(c, name, this, function, usage));
  };
  bind("GetMPScenarioCount", &ScriptedFE::GetMPScenarioCount, "GetMPScenarioCount()");
  bind("GetMPScenarioName", &ScriptedFE::GetMPScenarioName, "GetMPScenarioName(index)");
  bind("SetSkirmishLevel", &ScriptedFE::SetSkirmishLevel, "SetSkirmishLevel(levelName)");
  bind("SetSkirmishLoad", &ScriptedFE::SetSkirmishLoad, "SetSkirmishLoad(saveFile)");
  bind("SetCampaignLevel", &ScriptedFE::SetCampaignLevel, "SetCampaignLevel(campaign, levelName)");
  bind("SetCampaignLevelIndex", &ScriptedFE::SetCampaignLevelIndex, "SetCampaignLevelIndex(campaign, levelIndex)");
  bind("SetCampaignLoad", &ScriptedFE::SetCampaignLoad, "SetCampaignLoad(saveFile)");
  bind("SetRecordedGame", &ScriptedFE::SetRecordedGame, "SetRecordedGame(file)");
  bind("GetPlayerLocalIndex", &ScriptedFE::GetPlayerLocalIndex, "GetPlayerLocalIndex()");
  bind("GetPlayerCount", &ScriptedFE::GetPlayerCount, "GetPlayerCount()");
  bind("SetPlayerToHuman", &ScriptedFE::SetPlayerToHuman, "SetPlayerToHuman(slot)");
  bind("SetPlayerToAI", &ScriptedFE::SetPlayerToAI, "SetPlayerToAI(slot)");
  bind("SetPlayerTeam", &ScriptedFE::SetPlayerTeam, "SetPlayerTeam(slot, team)");
  bind("SetPlayerColour", &ScriptedFE::SetPlayerColour, "SetPlayerColour(slot, colour)");
  bind("SetPlayerName", &ScriptedFE::SetPlayerName, "SetPlayerName(slot, name)");
  bind("SetPlayerRaceID", &ScriptedFE::SetPlayerRaceID, "SetPlayerRaceID(slot, race)");
  bind("SetPlayerReady", &ScriptedFE::SetPlayerReady, "SetPlayerReady(slot)");
  bind("SetGameType", &ScriptedFE::SetGameType, "SetGameType(gameRulesName)");
  bind("SetGameOption", &ScriptedFE::SetGameOption, "SetGameOption(optionName, value)");

  // The script lies beside the working folder, where the alias "bin" leads.
  const std::string file = "bin:" + m_scriptPath.substr(3);
  if (!FilePath::FileExists(file.c_str())) {
    // The alias "bin" is the folder above the working folder.
    std::error_code error;
    // The error_code form reports a failure without throwing, which leaves the folder empty in the
    // trace. Normalising resolves the dots: from /games/demo/bin the trace shows /games/demo/.
    const std::filesystem::path folder = std::filesystem::absolute("..", error).lexically_normal();
    dbTracef("FE -- (script error) the script '%s' does not exist in %s", m_scriptPath.substr(3).c_str(),
             folder.c_str());
    return false;
  }
  return c->LoadFile(file.c_str());
}

// Keeps two results apart: the return value says whether the call worked, and answer what the
// script replied. The reply is read as a number, 0 for no and anything else for yes; answer is
// unchanged when the call fails.
bool ScriptedFE::callCallback(const char* name, bool& answer) {
  LuaBinding::Call<double> call;
  if (!call.Execute(m_lua.get(), name)) return false;
  answer = call.GetResult() != 0.0;
  return true;
}

// format must hold exactly one %s, which takes the script's path.
void ScriptedFE::scriptFailure(const char* format) {
  dbTracef(format, m_scriptPath.c_str());
  quit(true);
}

bool ScriptedFE::OnBefore() {
  // Also clears a PhaseGame left by a load during SCRIPT_After, which the check further down would
  // otherwise take for one made by SCRIPT_Before.
  m_phase = PhaseBefore;
  bool answer = false;
  if (!callCallback("SCRIPT_Before", answer)) {
    scriptFailure("FE -- (script error) 'SCRIPT_Before' failure (%s)");
    return false;
  }
  if (!answer) {
    quit(false);
    return false;
  }
  PlayerProfileMan* profiles = PlayerProfileMan::Instance();
  if (!profiles || !profiles->ProfileIsValid()) {
    dbTracef("FE -- (script error) started with no valid player profile");
    quit(true);
    return false;
  }
  // The script loaded a game itself.
  if (m_phase == PhaseGame) return true;
  m_phase = PhaseConnect;
  LuaBinding::Call<void> connect;
  if (!connect.Execute(m_lua.get(), "SCRIPT_Connect")) {
    scriptFailure("FE -- (script error) 'SCRIPT_Connect' failure (%s)");
    return false;
  }
  // Unlike the two callbacks before it, this one does not stop the start when it fails: its result
  // is not read.
  LuaBinding::Call<void> gameStart;
  gameStart.Execute(m_lua.get(), "SCRIPT_GameStart");
  m_phase = PhaseGame;
  if (AppObj* app = AppObj::Instance()) app->Request(AppObj::RequestStartGame);
  return true;
}

// A nonzero answer from SCRIPT_After begins the next round with SCRIPT_Before; zero ends the
// program normally. The result says only that the callback ran, not how that next round went.
bool ScriptedFE::OnAfter() {
  m_phase = PhaseAfter;
  bool answer = false;
  if (!callCallback("SCRIPT_After", answer)) {
    scriptFailure("FE -- (script error) 'SCRIPT_After' failure (%s)");
    return false;
  }
  if (answer) {
    OnBefore();
  } else {
    quit(false);
  }
  return true;
}

// ---- the script's functions ---------------------------------------------------------------

namespace {

// Relies on LuaRaiseError not returning: the pointer is dereferenced right after it.
GameSettings& settingsFor(lua_State* L, const char* caller) {
  GameSettings* settings = GameSettings::Instance();
  if (!settings) LuaRaiseError(L, "%s: no game settings (call SetGameType first)", caller);
  return *settings;
}

// Rejects negative slots here, before callers cast the number to unsigned long, where -1 would
// become a huge value.
void checkSlotRange(lua_State* L, const char* caller, int slot) {
  if (slot < 0 || slot >= GameSettings::MAX_PLAYERS) {
    LuaRaiseError(L, "%s: slot %d out of range (0 to %d)", caller, slot, GameSettings::MAX_PLAYERS - 1);
  }
}

}  // namespace

// Checks a slot twice: against the fixed limit, then against the current player count. With a
// count of 2, slot 2 may pass the first check but has no info and raises the second error.
GamePlayerInfo& ScriptedFE::slotInfo(const char* caller, int slot) {
  lua_State* L = m_lua->GetState();
  checkSlotRange(L, caller, slot);
  GameSettings& settings = settingsFor(L, caller);
  GamePlayerInfo* info = settings.GetGPInfoFromPlayerID(static_cast<unsigned long>(slot));
  if (!info) LuaRaiseError(L, "%s: slot %d is not below the player count %lu", caller, slot, settings.getMaxPlayers());
  return *info;
}

int ScriptedFE::GetMPScenarioCount() { return static_cast<int>(m_mpScenarios.size()); }

// Indexes start at 0, so three scenarios take 0 to 2. The returned text belongs to m_mpScenarios
// and lasts only until SetGameType replaces the list.
const char* ScriptedFE::GetMPScenarioName(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_mpScenarios.size()) {
    LuaRaiseError(m_lua->GetState(), "GetMPScenarioName: index %d out of range (%zu scenarios)", index,
                  m_mpScenarios.size());
  }
  return m_mpScenarios[static_cast<size_t>(index)].first.c_str();
}

void ScriptedFE::SetSkirmishLevel(const char* level) {
  // Raises the script error for missing settings before the level is touched.
  settingsFor(m_lua->GetState(), "SetSkirmishLevel").setGameRubric(kScriptedRubricSkirmish);
  AppCall::SetLevelByName(level);
}

bool ScriptedFE::SetSkirmishLoad(const char* file) {
  VidedududFrontEnd::SetDefaultLevel();
  const bool loaded = AppCall::LoadGame(file) == 0;
  // Tells OnBefore that the game came from a save, so it skips SCRIPT_Connect, SCRIPT_GameStart
  // and the start request.
  m_phase = PhaseGame;
  return loaded;
}

void ScriptedFE::SetCampaignLevel(const char* campaign, const char* level) {
  AppCall::SetCampaign(campaign);
  settingsFor(m_lua->GetState(), "SetCampaignLevel").setGameRubric(kRubricCampaign);
  AppCall::SetCampaignLevel(level);
}

void ScriptedFE::SetCampaignLevelIndex(const char* campaign, int index) {
  AppCall::SetCampaign(campaign);
  settingsFor(m_lua->GetState(), "SetCampaignLevelIndex").setGameRubric(kRubricCampaign);
  AppCall::CampaignSetLevelIndex(index);
}

bool ScriptedFE::SetCampaignLoad(const char* file) {
  const bool loaded = AppCall::LoadGame(file) == 0;
  m_phase = PhaseGame;
  return loaded;
}

void ScriptedFE::SetRecordedGame(const char* file) { AppCall::RecorderLoadRecordedGame(file, false); }

int ScriptedFE::GetPlayerLocalIndex() { return settingsFor(m_lua->GetState(), "GetPlayerLocalIndex").GetLocalPlayerIndex(); }

// Gives the same limit slotInfo tests against: a count of 4 means slots 0 to 3.
int ScriptedFE::GetPlayerCount() {
  return static_cast<int>(settingsFor(m_lua->GetState(), "GetPlayerCount").getMaxPlayers());
}

// Checks only the fixed slot range, not the player count, and leaves filling the slot to
// addPlayer. The player gets a fixed name, which SetPlayerName can replace afterwards.
void ScriptedFE::SetPlayerToHuman(int slot) {
  checkSlotRange(m_lua->GetState(), "SetPlayerToHuman", slot);
  settingsFor(m_lua->GetState(), "SetPlayerToHuman").addPlayer(static_cast<unsigned long>(slot), 0, PST_Human, kHumanName);
}

void ScriptedFE::SetPlayerToAI(int slot) {
  GamePlayerInfo& info = slotInfo("SetPlayerToAI", slot);
  info.slotType = PST_Computer;
  info.networkId = 0;
  // Instance() cannot be null here, since slotInfo has already raised an error in that case. This
  // overwrites the slot's team, so a script that wants a particular one calls SetPlayerTeam
  // afterwards.
  info.team = GameSettings::Instance()->findUnusedTeam();
}

void ScriptedFE::SetPlayerTeam(int slot, int team) { slotInfo("SetPlayerTeam", slot).team = team; }

void ScriptedFE::SetPlayerColour(int, int) {}

void ScriptedFE::SetPlayerName(int slot, const char* name) {
  GamePlayerInfo& info = slotInfo("SetPlayerName", slot);
  wchar_t text[LOCALIZER_BUFFER_SIZE];
  // The script's text goes through the localizer first, so the slot stores the converted wide text
  // rather than the argument itself.
  Localizer::ConvertLocIDToLocalized(name, text, LOCALIZER_BUFFER_SIZE);
  info.SetFullName(text);
}

void ScriptedFE::SetPlayerRaceID(int slot, int race) { slotInfo("SetPlayerRaceID", slot).race = race; }

void ScriptedFE::SetPlayerReady(int) {}

// Comes before the functions that use settingsFor, whose error message asks for this call. An
// unknown rules name is only traced, and the restart still goes ahead. The scenario list is
// fetched anew each time, so earlier indexes may no longer fit.
void ScriptedFE::SetGameType(const char* rules) {
  MD5Hash id;
  if (!AppCall::GameRulesGetGuid(rules, &id)) dbTracef("FE -- no game rules named '%s'", rules);
  GameSettings::Restart(id);
  m_mpScenarios = AppCall::LevelManagerMultiplayerLevels();
}

// Name and value are both passed on as text, with no check here of either.
void ScriptedFE::SetGameOption(const char* option, const char* value) {
  settingsFor(m_lua->GetState(), "SetGameOption").setSetting(option, value);
}
