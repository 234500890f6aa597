// The object-script states: creation with set-up lists, selection and the state stack,
// start-up and shut-down with the tweak lists, and running script files.

#include "lua/sct.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "core/initlist/initlist.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "lua/luaconfig_libs.h"
#include "lua/luaerror.h"
#include "lua/luaraw.h"
#include "lua/luasteps.h"
#include "lua/luavector.h"
#include "lua/sctglobals.h"
#include "lua/upcalls.h"

SctStateConfig sctStateConfigs[SCT_STATE_COUNT];
SctStateConfig* gpSctState = nullptr;
lua_State* gpLuaState = nullptr;

namespace {

std::vector<SctStateConfig*> gpOldStateStack;

// Base set-up lists of states 0 to 3.
const uint8_t sctBaseConfigGenericLoad[] = {6, 0, 1, 2, 3, 5, SCT_SETUP_END};
const uint8_t sctBaseConfigObjectLoad[] = {6, 0, 4, SCT_SETUP_END};
const uint8_t sctBaseConfigWeaponLoad[] = {6, 4, SCT_SETUP_END};
const uint8_t sctBaseConfigWeaponFireLoad[] = {6, 4, SCT_SETUP_END};
const uint8_t* const sctBaseStateConfigs[SCT_STATE_COUNT] = {sctBaseConfigGenericLoad, sctBaseConfigObjectLoad,
                                                             sctBaseConfigWeaponLoad, sctBaseConfigWeaponFireLoad};

InitItem s_initRows[] = {
    {"UI Tweakables", sglUIRegisterTweaks, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
InitItem s_loadRows[] = {
    {"UI Tweakables", sglUILoad, nullptr, nullptr, nullptr},
    {"Camera Tweakables", sglCameraStartup, sglCameraShutdown, nullptr, nullptr},
    {"Damage Tweaks", nullptr, nullptr, nullptr, nullptr},
    {"Tactics Tweaks", nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
InitList sctVarsInitModule{0, s_initRows};
InitList sctVarsLoadModule{0, s_loadRows};

// The message of the last failed run that was asked to report, and of a failed tweak list.
std::string s_lastError;
std::string s_lastScriptError;  // the interpreter's message of the last run that failed
std::string s_tweakError;

// Starts a tweak list from its first row; false, with the runner's text kept, when a row fails.
bool startupTweaks(InitList& list) {
  list.count = 0;
  const char* error = initStartupSystems(list, nullptr);
  if (error == nullptr) return true;
  if (s_tweakError.empty()) s_tweakError = error;
  return false;
}

// Shuts a tweak list down; false (with a trace) when a row failed to shut down.
bool shutdownTweaks(InitList& list) {
  const char* error = initShutdownSystems(list);
  if (error != nullptr) dbTracef("%s", error);
  return error == nullptr;
}

void sctConfLuaLib() { LuaConfigLibs::OpenBase(gpLuaState); }
void sctConfLuaMathLib() { LuaConfigLibs::OpenMath(gpLuaState); }
void sctConfBasicGlobals() { sbgInitialize(); }
void sctConfMatVec() { smvInitialize(); }
// The object-definition set-up of states 1 to 3 (set-up index 4).
void sctConfObjectLoad() { luaUpCalls().objectLoadInit(); }
void sctConfTweakables() { startupTweaks(sctVarsInitModule); }
void sctConfErrorLuaLib() {
  LuaConfigLibs::OpenMinimalIo(gpLuaState);
  LuaConfigLibs::OpenMinimalBase(gpLuaState);
}

void (*const sctBasicConfigs[SCT_SETUP_COUNT])() = {sctConfLuaLib,     sctConfLuaMathLib, sctConfBasicGlobals,
                                                    sctConfMatVec,     sctConfObjectLoad, sctConfTweakables,
                                                    sctConfErrorLuaLib};
void (*sctConfigSetups[SCT_SETUP_COUNT])() = {};

void resetConfig(SctStateConfig& config) {
  config.state = nullptr;
  config.tags.clear();
  config.setupList.clear();
  config.classTableRef = 0;
  config.classBases.clear();
  config.fields.clear();
  config.textCapacities.clear();
}

void makeCurrent(SctStateConfig* config) {
  gpSctState = config;
  gpLuaState = config != nullptr ? config->state : nullptr;
}

bool s_initialized = false;

}  // namespace

SctCallingState::SctCallingState(lua_State* L)
    : m_config(sctConfigOf(L)), m_savedConfig(gpSctState), m_savedState(gpLuaState) {
  if (m_config != nullptr) makeCurrent(m_config);
}

SctCallingState::~SctCallingState() {
  if (m_config == nullptr) return;
  gpSctState = m_savedConfig;
  gpLuaState = m_savedState;
}

SctStateConfig* sctConfigOf(lua_State* L) {
  if (L == nullptr) return nullptr;
  for (SctStateConfig& config : sctStateConfigs)
    if (config.state == L) return &config;
  return nullptr;
}

lua_State* sctCreateNewState(int number, const uint8_t* setupList) {
  dbAssert(number >= 0 && number < SCT_STATE_COUNT && setupList != nullptr);
  SctStateConfig* savedConfig = gpSctState;

  SctStateConfig& config = sctStateConfigs[number];
  std::vector<uint8_t> list;
  for (const uint8_t* p = setupList;; ++p) {
    list.push_back(*p);
    if (*p == SCT_SETUP_END) break;
  }
  config.tags.clear();
  config.classBases.clear();
  config.fields.clear();
  config.textCapacities.clear();
  gpSctState = &config;

  lua_State* L = lua_open(0);
  if (L == nullptr) dbFatalf("sctCreateNewState: cannot open a Lua state");
  config.state = L;
  gpLuaState = L;
  LuaSetStepBudget(L, LuaSteps::kLoad);

  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setglobal(L, "ClassTable");
  config.classTableRef = lua_ref(L, 1);
  lua_getref(L, config.classTableRef);
  lua_pushstring(L, "_generated_");
  lua_pushnumber(L, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  lua_pushnumber(L, 1);
  lua_setglobal(L, "VR2_FullPath");

  // Runs before any library is open: only ClassTable and VR2_FullPath exist.
  sctScriptRun("data:scripts\\utilityFunctions.lua", true);

  for (uint8_t index : list) {
    if (index == SCT_SETUP_END) break;
    dbAssert(index < SCT_SETUP_COUNT);
    if (sctConfigSetups[index] != nullptr) sctConfigSetups[index]();
  }

  gpSctState = savedConfig;
  gpLuaState = savedConfig != nullptr ? savedConfig->state : nullptr;
  return L;
}

bool sctSetState(int number) {
  dbAssert(number >= 0 && number < SCT_STATE_COUNT);
  SctStateConfig& config = sctStateConfigs[number];
  bool created = false;
  if (config.state == nullptr) {
    if (config.setupList.empty()) config.setupList.assign(1, SCT_SETUP_END);
    sctCreateNewState(number, config.setupList.data());
    created = true;
  }
  gpOldStateStack.push_back(gpSctState);
  makeCurrent(&config);
  return created;
}

void sctResetState() {
  if (gpLuaState != nullptr) lua_settop(gpLuaState, 0);
  if (gpOldStateStack.empty()) dbFatalf("sctResetState: no earlier state to return to");
  SctStateConfig* previous = gpOldStateStack.back();
  gpOldStateStack.pop_back();
  makeCurrent(previous);
}

bool sctForceState(lua_State* L) {
  gpOldStateStack.push_back(gpSctState);
  SctStateConfig* config = sctConfigOf(L);
  if (config == nullptr) {
    dbFatalf("sctForceState : State not found");
    return false;
  }
  makeCurrent(config);
  return true;
}

bool sctInitialize() {
  // A reload closes the states of the earlier start-up first, while their configurations
  // still name them, so that the collectors of script-made values find their state.
  if (s_initialized) sctDenitialize();

  for (int k = SCT_STATE_COUNT - 1; k >= 0; --k) {
    SctStateConfig& config = sctStateConfigs[k];
    resetConfig(config);
    for (const uint8_t* p = sctBaseStateConfigs[k];; ++p) {
      config.setupList.push_back(*p);
      if (*p == SCT_SETUP_END) break;
    }
  }
  for (int i = 0; i < SCT_SETUP_COUNT; ++i)
    if (sctBasicConfigs[i] != nullptr) sctConfigSetups[i] = sctBasicConfigs[i];
  s_initialized = true;
  s_lastError.clear();
  s_tweakError.clear();

  // The generic state and its tuning are start-up data the game cannot run without: a script
  // of theirs that fails to run, or a tweak row that fails, fails the start-up with the message.
  sctCreateNewState(SCT_STATE_GENERIC, sctStateConfigs[SCT_STATE_GENERIC].setupList.data());
  gpOldStateStack.push_back(gpSctState);
  makeCurrent(&sctStateConfigs[SCT_STATE_GENERIC]);
  const bool ok = s_lastError.empty() && s_tweakError.empty() && startupTweaks(sctVarsLoadModule);
  sctResetState();
  if (ok) return true;

  std::string message = "Script Init: Error initializing global variables. " + s_tweakError + s_lastError;
  dbTracef("%s", message.c_str());
  sctDenitialize();
  initSetFailureReason(message.c_str());
  return false;
}

const char* sctGetLastError() { return s_lastError.c_str(); }

const std::string& sctLastScriptError() { return s_lastScriptError; }

bool sctDenitialize() {
  bool ok = shutdownTweaks(sctVarsInitModule);
  ok = shutdownTweaks(sctVarsLoadModule) && ok;

  for (SctStateConfig& config : sctStateConfigs) {
    if (config.state == nullptr) continue;
    gpOldStateStack.push_back(gpSctState);
    makeCurrent(&config);
    lua_State* L = config.state;
    lua_unref(L, config.classTableRef);
    // Raw, so that no tag method of the values they held takes part.
    lua_pushnil(L);
    LuaRawSetGlobal(L, "ClassTable");
    lua_pushnil(L);
    LuaRawSetGlobal(L, "TypesTable");
    lua_close(L);
    config.state = nullptr;
    gpLuaState = nullptr;
    sctResetState();
  }
  for (SctStateConfig& config : sctStateConfigs) resetConfig(config);
  s_initialized = false;
  return ok;
}

bool sctScriptRun(const char* path, bool fatal) {
  if (path == nullptr || gpLuaState == nullptr) return false;
  char fullPath[FILEPATH_SIZE];
  if (std::strchr(path, ':') == nullptr) {
    if (!FilePath::MakePath(fullPath, "data", "", path, "")) return false;
  } else {
    if (std::strlen(path) >= sizeof(fullPath)) return false;
    std::strcpy(fullPath, path);
  }

  int result = 0;
  std::string scriptError;
  s_lastScriptError.clear();
  {
    ByteStreamProxy stream = FilePath::OpenStream(fullPath, SM_Read);
    if (!stream) return false;
    unsigned long length = stream->GetLen();
    if (length == 0) return true;

    std::array<char, 8192> fixed;
    std::unique_ptr<char[]> heap;
    char* buffer = fixed.data();
    if (length > fixed.size()) {
      heap.reset(new (std::nothrow) char[length]);
      buffer = heap.get();
    }
    // A file that cannot be read whole is treated as one that cannot be opened.
    if (buffer == nullptr || stream->Read(buffer, length) != length) {
      result = LUA_ERRFILE;
    } else {
      // Named after the file, so that the interpreter's messages name it with the line.
      const std::string chunkName = std::string("@") + fullPath;
      LuaErrorCapture capture(gpLuaState);
      result = lua_dobuffer(gpLuaState, buffer, length, chunkName.c_str());
      scriptError = capture.Message();
    }
  }
  if (result == 0) return true;
  s_lastScriptError = scriptError;
  if (!fatal) return false;

  char reason[FILEPATH_SIZE + 64];
  switch (result) {
    case LUA_ERRRUN: std::snprintf(reason, sizeof(reason), "LUA_ERRRUN: error while running the chunk"); break;
    case LUA_ERRFILE: std::snprintf(reason, sizeof(reason), "LUA_ERRFILE: error opening the file %s", fullPath); break;
    case LUA_ERRSYNTAX:
      std::snprintf(reason, sizeof(reason), "LUA_ERRSYNTAX: syntax error during precompilation");
      break;
    case LUA_ERRMEM:
      std::snprintf(reason, sizeof(reason), "LUA_ERRMEM: memory allocation error (_ERRORMESSAGE not called)");
      break;
    case LUA_ERRERR:
      std::snprintf(reason, sizeof(reason), "LUA_ERRERR: error while running _ERRORMESSAGE (_ERRORMESSAGE not called)");
      break;
    default: std::snprintf(reason, sizeof(reason), "Unknown return code from lua_dofile"); break;
  }
  // Fails the run, never the program: the caller decides what the failed load means.
  s_lastError = std::string(fullPath) + ": " + reason;
  if (!scriptError.empty()) s_lastError += ": " + scriptError;
  dbTracef("%s", s_lastError.c_str());
  return false;
}

void sctRegister(const char* name, lua_CFunction func) {
  lua_pushcfunction(gpLuaState, func);
  LuaRawSetGlobal(gpLuaState, name);
}

bool sctRegisterGlobal(const char* name, void* address, int tag, uint32_t capacity, const char* typeName,
                       const char* description) {
  (void)typeName;
  (void)description;
  lua_State* L = gpLuaState;
  auto text = gpSctState->tags.find(ST_STRING);
  if (text != gpSctState->tags.end() && text->second == tag && tag != 0) {
    if (capacity == 0) dbFatalf("sctRegisterGlobal: text global %s has no buffer size", name);
    gpSctState->textCapacities[address] = capacity;
  }
  // Raw, so that a tag method of an earlier value of the global takes no part.
  lua_pushusertag(L, address, tag);
  LuaRawSetGlobal(L, name);
  return true;
}

bool sctSetLoadRow(const char* name, bool (*startup)(), bool (*shutdown)()) {
  if (name == nullptr) return false;
  for (InitItem* row = s_loadRows; row->name != nullptr; ++row) {
    if (std::strcmp(row->name, name) != 0) continue;
    row->startup = startup;
    row->shutdown = shutdown;
    return true;
  }
  return false;
}

