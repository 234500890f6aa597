/*
 * Equips the application's Lua states with libraries, supplies two libraries of its own, decides
 * where Lua's text output goes and owns the campaign manager. The two library objects are static
 * and enter LuaLibMan when constructed, so a state can later register them by name. AppLua
 * prepares a given state and runs its rule system, while GameLua adds and removes the game's set
 * on the global state held by AppObj.
 */
#include "app/applua.h"

#include <cstdio>

#include "app/appcalls.h"
#include "app/appobj.h"
#include "core/debug.h"
#include "lua/luabinding.h"
#include "lua/luaconfig.h"
#include "lua/lualibrary.h"
#include "lua/upcalls.h"
#include "base/cmdline.h"
#include "platform/console.h"

const char* const kAppLuaLibraries[6] = {"debugrender",    "luagameio",     "luaappmisc",
                                         "LuaMenuSupport", "luaappmainui", "luauserinterface"};
// Keep the bound equal to the number of names: a bound that is too large compiles but fills the
// tail with null pointers, which registerAll would dereference.
const char* const kGameLuaLibraries[23] = {
    "luacampaign", "statlogging",   "luaping",      "luasubtitle",    "luacpu",        "luafx",
    "luanis",      "luanisdebug",   "lualcwatcher", "lualight",       "luasound",      "luaobjectives",
    "luasensor",   "luateamquery",  "luateamactions", "luahyperspace", "luaplayer",     "luauniverse",
    "luarender",   "luagamemisc",   "luacamera",    "luagamemainui",  "luagamesettings"};

bool g_enableBuiltInBadges = false;

namespace {

// Handed to the rule system on each AppLua::Run, however long ago the last call was; ten calls
// advance it by 1.0.
constexpr float kRuleStep = 0.1f;

// Scripts see these three as GR_ constants and compare them with GetGameRubric(), so they must
// agree with what AppCall::GetRubric returns.
constexpr int kGameRubricCampaign = 1;
constexpr int kGameRubricSkirmish = 2;
constexpr int kGameRubricMultiplayer = 3;

// Null before Initialize and after Shutdown. Instance lends out the raw pointer; ownership stays
// here.
std::unique_ptr<CampaignMan> s_campaignMan;

template <size_t N>
void registerAll(LuaConfig& state, const char* const (&names)[N]) {
  for (const char* name : names) {
    if (name[0] != '\0') state.RegisterLibrary(name);
  }
}

template <size_t N>
void deregisterAll(LuaConfig& state, const char* const (&names)[N]) {
  for (const char* name : names) {
    if (name[0] != '\0') state.DeRegisterLibrary(name);
  }
}

// ---- "luaappmisc" ----------------------------------------------------------------------------

void movieRecorderStart(const char* name, float rate) { AppCall::MovieRecorderStart(name, rate); }
void movieRecorderStop() { AppCall::MovieRecorderStop(); }
void movieFileType(int type) { AppCall::MovieFileType(type); }
void movieOverExpose(bool on) { AppCall::MovieOverExpose(on); }
void movieOutputDirectory(const char* folder) { AppCall::MovieOutputDirectory(folder); }

// A library of the application: in the registry under its name while the program is loaded;
// leaving a state drops its bindings there.
class AppLibrary : public LuaLibrary {
 public:
  // The object is entered before the derived constructor has run, so adding it must not lead to a
  // call of Register. The name is kept as a pointer, which suits the string literals passed in.
  explicit AppLibrary(const char* name) : m_name(name) { LuaLibMan::AddLibrary(name, this); }
  ~AppLibrary() override { LuaLibMan::RemLibrary(m_name, this); }
  bool DeRegister(LuaConfig& config) override {
    ClearLuaBindingObj(config);
    return true;
  }

 private:
  const char* m_name;
};

class LuaAppMiscLib : public AppLibrary {
 public:
  LuaAppMiscLib() : AppLibrary("luaappmisc") {}

  bool Register(LuaConfig& config) override {
    // Stores each binding handle under this library and state, where DeRegister finds it to clear
    // it.
    auto keep = [&](const LuaBinding::Obj& handle) { StoreLuaBindingObj(config, handle); };
    LuaConfig* c = &config;
    keep(LuaBinding::Bind(c, "movieRecorderStart", &movieRecorderStart, "movieRecorderStart(name, frameRate)"));
    keep(LuaBinding::Bind(c, "movieRecorderStop", &movieRecorderStop, "movieRecorderStop()"));
    keep(LuaBinding::Bind(c, "movieFileType", &movieFileType, "movieFileType(type)"));
    keep(LuaBinding::Bind(c, "movieOverExpose", &movieOverExpose, "movieOverExpose(on)"));
    keep(LuaBinding::Bind(c, "movieOutputDirectory", &movieOutputDirectory, "movieOutputDirectory(folder)"));
    keep(LuaBinding::Bind(c, "GetVersionInfo", &GetVersionInfo, "GetVersionInfo()"));
    AppCall::ScreenShotBindToLua(*this, config);
    return true;
  }
};

// ---- "luagamesettings" -----------------------------------------------------------------------

int getGameRubric() { return AppCall::GetRubric(); }
const char* getGameSettingAsString(const char*) { return nullptr; }
int getGameSettingAsNumber(const char*) { return 0; }
// Scripts know this as EnableBuildInBadges, spelled unlike the flag it sets; correcting the bound
// name would break them.
void enableBuildInBadges() { g_enableBuiltInBadges = true; }

class LuaGameSettings : public AppLibrary {
 public:
  LuaGameSettings() : AppLibrary("luagamesettings") {}

  bool Register(LuaConfig& config) override {
    config.SetNumber("GR_CAMPAIGN", kGameRubricCampaign);
    config.SetNumber("GR_SKIRMISH", kGameRubricSkirmish);
    config.SetNumber("GR_MULTIPLAYER", kGameRubricMultiplayer);
    auto keep = [&](const LuaBinding::Obj& handle) { StoreLuaBindingObj(config, handle); };
    LuaConfig* c = &config;
    keep(LuaBinding::Bind(c, "GetGameRubric", &getGameRubric, "GetGameRubric()"));
    keep(LuaBinding::Bind(c, "GetGameSettingAsString", &getGameSettingAsString, "GetGameSettingAsString(name)"));
    keep(LuaBinding::Bind(c, "GetGameSettingAsNumber", &getGameSettingAsNumber, "GetGameSettingAsNumber(name)"));
    keep(LuaBinding::Bind(c, "EnableBuildInBadges", &enableBuildInBadges, "EnableBuildInBadges()"));
    return true;
  }
};

// Entered in the library registry while the program is loaded.
LuaAppMiscLib s_appMiscLib;
// Constructed before main and destroyed at exit, as is s_appMiscLib.
LuaGameSettings s_gameSettingsLib;

}  // namespace

const char* GetVersionInfo() {
  // Static, so the returned pointer stays valid after the call; each call rewrites the same text,
  // which begins "Version: 1.1".
  static char s_version[128];
  std::snprintf(s_version, sizeof s_version, "Version: %d.%d (%s %s)  Net: %d", 1, 1, "Patch Build", "November 2003",
                65537);
  return s_version;
}

namespace AppLua {

bool Initialize(LuaConfig* state) {
  state->RegisterDefaultLibs(LuaConfig::kLibBase | LuaConfig::kLibString | LuaConfig::kLibMath);
  state->RegisterDefaultLibs(LuaConfig::kLibIo);
  // Both hooks are set before registerAll so that names bound by the libraries below also become
  // debug console keywords.
  state->SetOnRegister(dbgKeywordAdd);
  state->SetOnClear(dbgKeywordRmv);
  AppCall::LuaRuleSystemInit(state);
  registerAll(*state, kAppLuaLibraries);
  return true;
}

bool Shutdown(LuaConfig* state) {
  // The rule system stops first, while the libraries its rules may use are still registered.
  AppCall::LuaRuleSystemShutdown();
  deregisterAll(*state, kAppLuaLibraries);
  return true;
}

void Run() { AppCall::LuaRuleSystemRunRules(kRuleStep); }

}  // namespace AppLua

namespace GameLua {

bool Initialize() {
  // Without an application object or a global state nothing is registered, and the result is still
  // true.
  if (LuaConfig* state = AppObj::Instance() ? AppObj::Instance()->GetGlobalLuaState() : nullptr)
    registerAll(*state, kGameLuaLibraries);
  return true;
}

bool Shutdown() {
  if (LuaConfig* state = AppObj::Instance() ? AppObj::Instance()->GetGlobalLuaState() : nullptr)
    deregisterAll(*state, kGameLuaLibraries);
  return true;
}

}  // namespace GameLua

namespace AppInitNS {

bool SetupLuaPrintFunction() {
  LuaUpCalls lua = luaUpCalls();
  lua.alert = &App_luaTraceFunc;
  // Alerts are always traced, but ordinary print output is discarded unless luatrace is on the
  // command line.
  lua.print = CmdLine::Exist("luatrace") ? &App_luaTraceFunc : &App_luaPrintFunc;
  setLuaUpCalls(lua);
  return true;
}

// The text goes in as an argument, not as the format, so a percent sign printed by a script is
// harmless.
void App_luaTraceFunc(const char* text) { dbTracefAux("%s", text); }

void App_luaPrintFunc(const char*) {}

}  // namespace AppInitNS

bool CampaignMan::Initialize() {
  // The object exists before the campaign system starts and, in Shutdown, outlives it, so Instance
  // is not null during either call.
  s_campaignMan = std::make_unique<CampaignMan>();
  AppCall::CampaignInitialize();
  return true;
}

bool CampaignMan::Shutdown() {
  AppCall::CampaignShutdown();
  s_campaignMan.reset();
  return true;
}

bool CampaignMan::SetCampaign(const char* name) {
  // The running campaign is closed before the named one starts.
  AppCall::CampaignClose();
  AppCall::CampaignStart(name);
  return true;
}

CampaignMan* CampaignMan::Instance() { return s_campaignMan.get(); }
