#include "lua/luaconfig.h"
#include "lua/luasteps.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>

#include "core/debug.h"
#include "core/filepath.h"
#include "core/streams/ramstream.h"
#include "lauxlib.h"
#include "lua/luabinding.h"
#include "lua/luaconfig_data.h"
#include "lua/luaconfig_libs.h"
#include "lua/luaconfig_numbers.h"
#include "lua/lualibrary.h"
#include "lua/luaraw.h"

void (*g_luaConfigReleaseLibrary)(LuaConfig& config, LuaLibrary* library) = nullptr;

namespace {

// The C side's own record of which LuaConfig owns which interpreter state. Only looked up,
// never walked, so its order does not matter.
std::unordered_map<lua_State*, LuaConfig*>& Owners() {
  static std::unordered_map<lua_State*, LuaConfig*> owners;
  return owners;
}

LuaConfig* s_globalState = nullptr;

// Registry key of the table of tags AddTag created, by name: the program's record, which a
// script that rewrites _tagTable cannot change.
constexpr const char* kProgramTagsKey = "LuaConfig program tags";

constexpr int kLibBase = LuaConfig::kLibBase;
constexpr int kLibIo = LuaConfig::kLibIo;
constexpr int kLibString = LuaConfig::kLibString;
constexpr int kLibMath = LuaConfig::kLibMath;
constexpr int kLibDebug = LuaConfig::kLibDebug;

// Working buffer of the bare-name test of RunString: 2047 characters, "();" and a terminator.
constexpr size_t kBareNameChars = 2047;
// Scripts up to this size are read on the stack.
constexpr unsigned long kStackScriptBytes = 8192;
// Larger scripts are refused rather than handed to an interpreter that counts in 32 bits.
constexpr unsigned long kMaxScriptBytes = 0x7FFFFFFF;

bool runStream(LuaConfig& config, ByteStream& stream, const char* chunkName);

// ---- functions visible to scripts in every state ---------------------------------------------

int alertTrace(lua_State* L) {
  const char* message = luaL_check_string(L, 1);
  dbTracef("LUA '%s' -- %s", LuaConfig::GetConfigName(L), message);
  return 0;
}

int functionSetError(lua_State* L) {
  if (lua_type(L, 1) != LUA_TSTRING) return 0;
  if (lua_iscfunction(L, 3)) {
    lua_getglobals(L);
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return 0;
  }
  char message[256];
  std::snprintf(message, sizeof message, "Cannot overwrite function %s", lua_tostring(L, 1));
  LuaConfigLibs::Print(message);
  return 0;
}

int dofilepath(lua_State* L) {
  if (!lua_isstring(L, 1)) lua_error(L, "dofilepath missing argument");
  lua_getglobals(L);
  lua_pushstring(L, "_LuaConfig");
  lua_rawget(L, -2);
  const bool hasSelf = lua_isuserdata(L, -1);
  lua_pop(L, 2);
  // The state is looked up on the C side; the script-visible global is never dereferenced.
  LuaConfig* config = LuaConfig::FromState(L);
  if (!hasSelf || config == nullptr) lua_error(L, "dofilepath missing self");
  const std::string path = lua_tostring(L, 1);
  lua_pushnumber(L, config->LoadFile(path.c_str()) ? 1 : 0);
  return 1;
}

// ---- bound program variables -------------------------------------------------------------------

// The variable behind the userdata argument 2, checked against the tag its kind was given in
// this state, so that a script calling a handler directly cannot aim it at other memory.
template <class T>
T* boundVariable(lua_State* L, int32_t LuaConfig::Data::*tagField) {
  LuaConfig* config = LuaConfig::FromState(L);
  const bool valid = config != nullptr && lua_isuserdata(L, 2) && lua_touserdata(L, 2) != nullptr &&
                     lua_tag(L, 2) == LuaConfig::FromStateData(L)->*tagField;
  if (!valid) luaL_argerror(L, 2, "bound variable expected");
  return static_cast<T*>(lua_touserdata(L, 2));
}

int getglobal_int(lua_State* L) {
  lua_pushnumber(L, *boundVariable<int>(L, &LuaConfig::Data::m_intTag));
  return 1;
}
int setglobal_int(lua_State* L) {
  int* variable = boundVariable<int>(L, &LuaConfig::Data::m_intTag);
  *variable = LuaNumbers::ToInt(luaL_check_number(L, 3));
  return 0;
}
int getglobal_ulong(lua_State* L) {
  lua_pushnumber(L, double(*boundVariable<unsigned long>(L, &LuaConfig::Data::m_ulongTag)));
  return 1;
}
int setglobal_ulong(lua_State* L) {
  unsigned long* variable = boundVariable<unsigned long>(L, &LuaConfig::Data::m_ulongTag);
  *variable = LuaNumbers::ToULong(luaL_check_number(L, 3));
  return 0;
}
int getglobal_float(lua_State* L) {
  lua_pushnumber(L, *boundVariable<float>(L, &LuaConfig::Data::m_floatTag));
  return 1;
}
int setglobal_float(lua_State* L) {
  float* variable = boundVariable<float>(L, &LuaConfig::Data::m_floatTag);
  *variable = static_cast<float>(luaL_check_number(L, 3));
  return 0;
}
int getglobal_bool(lua_State* L) {
  lua_pushnumber(L, *boundVariable<bool>(L, &LuaConfig::Data::m_boolTag) ? 1 : 0);
  return 1;
}
int setglobal_bool(lua_State* L) {
  bool* variable = boundVariable<bool>(L, &LuaConfig::Data::m_boolTag);
  *variable = luaL_check_number(L, 3) != 0;
  return 0;
}

// Installs func (null: nil) as the tag method of event for tag; the stack is kept as found
// whatever the interpreter leaves behind.
void setTagMethod(lua_State* L, int tag, const char* event, lua_CFunction func) {
  const int top = lua_gettop(L);
  if (func != nullptr)
    lua_pushcfunction(L, func);
  else
    lua_pushnil(L);
  lua_settagmethod(L, tag, event);
  lua_settop(L, top);
}

}  // namespace

// ---- construction and identity ---------------------------------------------------------------------

LuaConfig::LuaConfig(const char* name) : m_data(std::make_unique<Data>()) {
  lua_State* L = lua_open(0);
  dbAssert(L != nullptr);
  m_data->m_state = L;
  Owners()[L] = this;
  LuaSetStepBudget(L, LuaSteps::kLoad);

  lua_newtable(L);
  lua_setglobal(L, "_tagTable");
  // The global table stays below everything as the current table for the state's whole life.
  lua_getglobals(L);
  lua_pushstring(L, "_LuaConfig");
  lua_pushusertag(L, this, 0);
  lua_rawset(L, -3);
  lua_pushstring(L, "_LuaConfigName");
  lua_pushstring(L, name != nullptr ? name : "");
  lua_rawset(L, -3);

  LuaConfigLibs::OpenMinimalBase(L);
  LuaConfigLibs::OpenMinimalIo(L);
  RegisterCFunc("function_set_error", functionSetError);
  RegisterCFunc("_ALERT", alertTrace);
  RegisterCFunc("dofilepath", dofilepath);
  // Only now, so that the registrations above may replace the libraries' functions.
  FunctionOverwriteProtection(true);
  if ((m_data->m_openedLibs & kLibMath) == 0) LuaConfigLibs::OpenMath(L);
  m_data->m_openedLibs |= kLibMath;
  ClearFunction("exit");
}

LuaConfig::~LuaConfig() {
  // A copy: releasing a library may change the state's list.
  const smallvector<LuaLibrary*, 10> libraries = m_data->m_libraries;
  for (LuaLibrary* library : libraries) {
    if (g_luaConfigReleaseLibrary != nullptr) g_luaConfigReleaseLibrary(*this, library);
  }
  // Handles and libraries that outlive the state must not reach it: their bindings are dead
  // from here on, and releasing them later only frees them.
  LuaBinding::CloseBindings(this);
  LuaLibMan::ForgetState(*this);
  lua_State* L = m_data->m_state;
  lua_settop(L, 0);
  lua_close(L);
  Owners().erase(L);
  if (s_globalState == this) s_globalState = nullptr;
}

lua_State* LuaConfig::GetState() const { return m_data->m_state; }

const char* LuaConfig::GetName() const { return GetConfigName(m_data->m_state); }

const char* LuaConfig::GetConfigName(lua_State* L) {
  // A number name has no text in the state; its text is kept here until the next call.
  static std::string numberName;
  if (L == nullptr) return "";
  LuaRawGetGlobal(L, "_LuaConfigName");
  const char* name = "";
  if (lua_type(L, -1) == LUA_TSTRING) {
    name = lua_tostring(L, -1);  // held by the global table
  } else if (lua_type(L, -1) == LUA_TNUMBER) {
    numberName = lua_tostring(L, -1);
    name = numberName.c_str();
  }
  lua_pop(L, 1);
  return name;
}

LuaConfig* LuaConfig::FromState(lua_State* L) {
  const auto found = Owners().find(L);
  return found != Owners().end() ? found->second : nullptr;
}

LuaConfig::Data* LuaConfig::FromStateData(lua_State* L) {
  LuaConfig* config = FromState(L);
  return config != nullptr ? config->m_data.get() : nullptr;
}

namespace {

// Opens the libraries of the mask in its one upvalue, base last.
int openLibraries(lua_State* L) {
  const int kept = static_cast<int>(lua_tonumber(L, lua_gettop(L)));
  lua_settop(L, 0);
  if (kept & kLibIo) LuaConfigLibs::OpenIo(L);
  if (kept & kLibString) LuaConfigLibs::OpenString(L);
  if (kept & kLibMath) LuaConfigLibs::OpenMath(L);
  if (kept & kLibDebug) LuaConfigLibs::OpenDebug(L);
  if (kept & kLibBase) LuaConfigLibs::OpenBase(L);
  return 0;
}

}  // namespace

void LuaConfig::RegisterDefaultLibs(int mask) {
  lua_State* L = m_data->m_state;
  const int kept = mask & ~m_data->m_openedLibs;
  if (kept != 0) {
    // In a protected call: the libraries enter their functions as globals, which runs any
    // "setglobal" tag method a script has installed. Its error leaves a library part open.
    lua_pushnumber(L, kept);
    lua_pushcclosure(L, openLibraries, 1);
    if (lua_call(L, 0, 0) != 0) dbTracef("LUA '%s' -- a script stopped the opening of libraries", GetName());
  }
  m_data->m_openedLibs |= kept;
  ClearFunction("exit");
}

// ---- the current table ------------------------------------------------------------------------------

bool LuaConfig::CurrentTable(const char* field) {
  lua_State* L = m_data->m_state;
  if (lua_istable(L, -1)) return true;
  Data& data = *m_data;
  if (data.m_hasDataError) return false;
  DataError& error = data.m_dataError;
  error.file = !data.m_lastFile.empty() ? data.m_lastFile : GetName();
  // The path starts again after each push of the global table, which pushes an empty name.
  error.tablePath.clear();
  for (const std::string& name : data.m_tablePath) {
    if (name.empty()) {
      error.tablePath.clear();
      continue;
    }
    if (!error.tablePath.empty()) error.tablePath += '.';
    error.tablePath += name;
  }
  error.field = field != nullptr ? field : "";
  error.expected = "table";
  const int type = lua_type(L, -1);
  error.found = type == LUA_TNONE ? "nothing" : lua_typename(L, type);
  error.message = error.file + ": " + (error.tablePath.empty() ? "the current table" : "'" + error.tablePath + "'") +
                  " is " + error.found + " where a table was expected, reading field '" + error.field + "'";
  data.m_hasDataError = true;
  dbTracef("LUA '%s' -- %s", GetName(), error.message.c_str());
  return false;
}

const LuaConfig::DataError* LuaConfig::GetDataError() const {
  return m_data->m_hasDataError ? &m_data->m_dataError : nullptr;
}

void LuaConfig::ClearDataError() {
  m_data->m_hasDataError = false;
  m_data->m_dataError = DataError();
}

void LuaConfig::PushTable(const char* name) {
  lua_State* L = m_data->m_state;
  if (CurrentTable(name)) {
    lua_pushvarname(L, name);
    lua_rawget(L, -2);
  } else {
    lua_pushnil(L);
  }
  m_data->m_tablePath.emplace_back(name != nullptr ? name : "");
}

LuaConfig::LuaType LuaConfig::GetType(const char* name) {
  if (!CurrentTable(name)) return LT_NIL;
  lua_State* L = m_data->m_state;
  lua_pushvarname(L, name);
  lua_rawget(L, -2);
  const int type = lua_type(L, -1);
  lua_pop(L, 1);
  return static_cast<LuaType>(type);
}

void LuaConfig::PushTableEx(const char* name) {
  if (lua_istable(m_data->m_state, -1) && GetType(name) != LT_TABLE) AddTable(name);
  PushTable(name);
}

void LuaConfig::PushGlobalTable() {
  lua_getglobals(m_data->m_state);
  m_data->m_tablePath.emplace_back();
}

void LuaConfig::PopTable() {
  lua_State* L = m_data->m_state;
  if (!m_data->m_tablePath.empty()) {
    m_data->m_tablePath.pop_back();
  } else if (!lua_istable(L, -1)) {
    // A pop without its push: the program has lost track of its own stack.
    dbFatalf("LUA -- incorrect use of PushTable/PopTable");
  }
  lua_settop(L, -2);
}

void LuaConfig::AddTable(const char* name) {
  if (!CurrentTable(name)) return;
  lua_State* L = m_data->m_state;
  lua_pushvarname(L, name);
  lua_newtable(L);
  lua_rawset(L, -3);
}

void lua_pushvarname(lua_State* L, const char* name) {
  if (name == nullptr) name = "";
  if (name[0] >= '0' && name[0] <= '9') {
    // The leading digits as a decimal int; the rest of the name is ignored.
    long long value = 0;
    for (const char* p = name; *p >= '0' && *p <= '9' && value <= 0x7FFFFFFF; ++p) value = value * 10 + (*p - '0');
    lua_pushnumber(L, double(value > 0x7FFFFFFF ? 0x7FFFFFFF : value));
  } else {
    lua_pushstring(L, name);
  }
}

// ---- running code -------------------------------------------------------------------------------------

bool LuaConfig::RunString(const char* text, bool bareName) {
  if (text == nullptr) return false;
  lua_State* L = m_data->m_state;
  std::string call;
  // A text longer than the test's buffer cannot be a bare name; it runs whole, never cut.
  if (bareName && std::strlen(text) <= kBareNameChars && std::strpbrk(text, "(=") == nullptr &&
      lua_istable(L, -1)) {
    lua_pushvarname(L, text);
    lua_rawget(L, -2);
    if (lua_isfunction(L, -1)) {
      call = text;
      call += "();";
    }
    lua_pop(L, 1);
  }
  const int status = lua_dostring(L, call.empty() ? text : call.c_str());
  if (m_data->m_autoCollect) lua_setgcthreshold(L, 0);
  return status == 0;
}

bool LuaConfig::RunBuffer(const char* buffer, unsigned long length) {
  if (buffer == nullptr && length != 0) return false;
  return lua_dobuffer(m_data->m_state, buffer != nullptr ? buffer : "", length, nullptr) == 0;
}

bool LuaConfig::LoadFile(const char* path) {
  if (path == nullptr) return false;
  lua_State* L = m_data->m_state;
  if (GetName()[0] == '\0') {
    lua_pushstring(L, path);
    LuaRawSetGlobal(L, "_LuaConfigName");
  }
  m_data->m_lastFile = path;
  ByteStreamProxy stream = FilePath::OpenStream(path, SM_Read);
  if (!stream) return false;
  // Named after the file, so that the interpreter's messages name it with the line.
  const std::string chunkName = std::string("@") + path;
  if (!runStream(*this, *stream, chunkName.c_str())) return false;
  if (m_data->m_autoCollect) lua_setgcthreshold(L, 0);
  return true;
}

bool LuaConfig::Load(ByteStream* stream, long length) {
  if (stream == nullptr || length < 0) return false;
  return LuaConfigSave::LoadLua(*this, *stream);
}

namespace {

// LoadLua with a chunk name for the interpreter's messages.
bool runStream(LuaConfig& config, ByteStream& stream, const char* chunkName) {
  const unsigned long length = stream.GetLen();
  if (length == 0) return true;
  lua_State* L = config.GetState();
  if (length > kMaxScriptBytes) {
    dbTracef("LUA '%s' -- '%s' is too large to run (%lu bytes)", config.GetName(), stream.GetStreamName(), length);
    return false;
  }
  if (auto* ram = dynamic_cast<RamStream*>(&stream); ram != nullptr && ram->GetBuffer() != nullptr &&
                                                      length <= ram->GetCapacity()) {
    return lua_dobuffer(L, reinterpret_cast<const char*>(ram->GetBuffer()), length, chunkName) == 0;
  }
  char stackBuffer[kStackScriptBytes];
  std::unique_ptr<char[]> heapBuffer;
  char* buffer = stackBuffer;
  if (length > kStackScriptBytes) {
    heapBuffer.reset(new (std::nothrow) char[length]);
    if (!heapBuffer) {
      dbTracef("LUA '%s' -- no memory to read '%s' (%lu bytes)", config.GetName(), stream.GetStreamName(), length);
      return false;
    }
    buffer = heapBuffer.get();
  }
  // Only bytes that were read run: a stream that ends early fails instead of running whatever
  // the buffer held.
  unsigned long got = 0;
  while (got < length) {
    const unsigned long n = stream.Read(buffer + got, length - got);
    if (n == 0) break;
    got += n;
  }
  if (got != length) {
    dbTracef("LUA '%s' -- short read of '%s' (%lu of %lu bytes)", config.GetName(), stream.GetStreamName(), got,
             length);
    return false;
  }
  return lua_dobuffer(L, buffer, length, chunkName) == 0;
}

}  // namespace

bool LuaConfigSave::LoadLua(LuaConfig& config, ByteStream& stream) { return runStream(config, stream, ""); }

// ---- C functions ------------------------------------------------------------------------------------------

void LuaConfig::RegisterCFunc(const char* name, lua_CFunction func) { RegisterCFunc(name, func, 0, nullptr); }

void LuaConfig::RegisterCFunc(const char* name, lua_CFunction func, unsigned long count, void* const* upvalues) {
  lua_State* L = m_data->m_state;
  for (unsigned long i = 0; i < count; ++i) lua_pushusertag(L, upvalues[i], 0);
  lua_pushcclosure(L, func, int(count));
  // Raw: a script's "setglobal" tag method of the old value's type must not run here, outside
  // any protected call. Overwrite protection lets C functions through anyway.
  LuaRawSetGlobal(L, name);
  if (m_data->m_onRegister != nullptr) m_data->m_onRegister(name);
}

void LuaConfig::ClearFunction(const char* name) {
  if (!CurrentTable(name)) return;
  lua_State* L = m_data->m_state;
  lua_pushvarname(L, name);
  lua_rawget(L, -2);
  const bool present = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (!present) return;
  lua_pushvarname(L, name);
  lua_pushnil(L);
  lua_rawset(L, -3);
  if (m_data->m_onClear != nullptr) m_data->m_onClear(name);
}

void LuaConfig::ClearVariable(const char* name) { ClearFunction(name); }

void LuaConfig::FunctionOverwriteProtection(bool on) {
  lua_State* L = m_data->m_state;
  const int top = lua_gettop(L);
  if (on) {
    LuaRawGetGlobal(L, "function_set_error");
    // A script may have replaced the handler while protection was off; the program's own
    // handler stands in, since a tag method must be a function.
    if (!lua_isfunction(L, -1)) {
      lua_pop(L, 1);
      lua_pushcfunction(L, functionSetError);
    }
  } else {
    lua_pushnil(L);
  }
  lua_settagmethod(L, LUA_TFUNCTION, "setglobal");
  lua_settop(L, top);
}

void LuaConfig::SetOnRegister(HookFunc hook) { m_data->m_onRegister = hook; }
void LuaConfig::SetOnClear(HookFunc hook) { m_data->m_onClear = hook; }

// ---- program variables bound to globals ----------------------------------------------------------------

void LuaConfig::RegisterDefaultTypes() {
  lua_State* L = m_data->m_state;
  m_data->m_intTag = lua_newtag(L);
  m_data->m_ulongTag = lua_newtag(L);
  m_data->m_floatTag = lua_newtag(L);
  m_data->m_boolTag = lua_newtag(L);
  setTagMethod(L, m_data->m_intTag, "getglobal", getglobal_int);
  setTagMethod(L, m_data->m_intTag, "setglobal", setglobal_int);
  setTagMethod(L, m_data->m_ulongTag, "getglobal", getglobal_ulong);
  setTagMethod(L, m_data->m_ulongTag, "setglobal", setglobal_ulong);
  setTagMethod(L, m_data->m_floatTag, "getglobal", getglobal_float);
  setTagMethod(L, m_data->m_floatTag, "setglobal", setglobal_float);
  setTagMethod(L, m_data->m_boolTag, "getglobal", getglobal_bool);
  setTagMethod(L, m_data->m_boolTag, "setglobal", setglobal_bool);
}

void LuaConfig::BindVariable(void* variable, int tag, const char* name) {
  lua_State* L = m_data->m_state;
  // Raw, so that no tag method of an earlier value (a script's included) takes part.
  lua_pushusertag(L, variable, tag);
  LuaRawSetGlobal(L, name);
  if (m_data->m_onRegister != nullptr) m_data->m_onRegister(name);
}

void LuaConfig::AddBool(bool* variable, const char* name) { BindVariable(variable, m_data->m_boolTag, name); }
void LuaConfig::AddInt(int* variable, const char* name) { BindVariable(variable, m_data->m_intTag, name); }
void LuaConfig::AddULong(unsigned long* variable, const char* name) {
  BindVariable(variable, m_data->m_ulongTag, name);
}
void LuaConfig::AddFloat(float* variable, const char* name) { BindVariable(variable, m_data->m_floatTag, name); }

// ---- tags and references ----------------------------------------------------------------------------------

int LuaConfig::AddTag(const char* name, lua_CFunction setHandler, lua_CFunction getHandler) {
  lua_State* L = m_data->m_state;
  if (const int existing = GetTag(L, name); existing != 0) return existing;
  const int top = lua_gettop(L);
  const int tag = lua_newtag(L);
  LuaRawGetGlobal(L, "_tagTable");
  if (!lua_istable(L, -1)) {
    lua_settop(L, top);
    return 0;
  }
  lua_pushstring(L, name);
  lua_pushnumber(L, tag);
  lua_rawset(L, -3);
  lua_getregistry(L);
  lua_pushstring(L, kProgramTagsKey);
  lua_rawget(L, -2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, kProgramTagsKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_pushstring(L, name);
  lua_pushnumber(L, tag);
  lua_rawset(L, -3);
  if (setHandler != nullptr) setTagMethod(L, tag, "setglobal", setHandler);
  if (getHandler != nullptr) setTagMethod(L, tag, "getglobal", getHandler);
  lua_settop(L, top);
  return tag;
}

int LuaConfig::GetTag(lua_State* L, const char* name) {
  const int top = lua_gettop(L);
  LuaRawGetGlobal(L, "_tagTable");
  int tag = 0;
  if (lua_istable(L, -1)) {
    lua_pushstring(L, name != nullptr ? name : "");
    lua_rawget(L, -2);
    if (lua_isnumber(L, -1)) tag = LuaNumbers::ToInt(lua_tonumber(L, -1));
  }
  lua_settop(L, top);
  return tag;
}

int LuaConfig::GetProgramTag(lua_State* L, const char* name) {
  const int top = lua_gettop(L);
  lua_getregistry(L);
  lua_pushstring(L, kProgramTagsKey);
  lua_rawget(L, -2);
  int tag = 0;
  if (lua_istable(L, -1)) {
    lua_pushstring(L, name != nullptr ? name : "");
    lua_rawget(L, -2);
    if (lua_type(L, -1) == LUA_TNUMBER) tag = static_cast<int>(lua_tonumber(L, -1));
  }
  lua_settop(L, top);
  return tag;
}

int LuaConfig::CreateRef(const char* name) {
  if (!CurrentTable(name)) return LUA_NOREF;
  lua_State* L = m_data->m_state;
  lua_pushvarname(L, name);
  lua_rawget(L, -2);
  return lua_ref(L, 0);
}

void LuaConfig::RemoveRef(int ref) { lua_unref(m_data->m_state, ref); }

// ---- garbage collection -------------------------------------------------------------------------------------

void LuaConfig::GarbageCollect() { lua_setgcthreshold(m_data->m_state, 0); }
void LuaConfig::EnableGarbageCollect(bool on) { m_data->m_autoCollect = on; }

// ---- the global state ---------------------------------------------------------------------------

void LuaSetGlobalState(LuaConfig* state) { s_globalState = state; }
LuaConfig* LuaGetGlobalState() { return s_globalState; }

LuaScopedGuard::LuaScopedGuard() : m_state(s_globalState) {
  dbAssert(m_state != nullptr);
  lua_getglobals(m_state->GetState());
}

LuaScopedGuard::~LuaScopedGuard() { lua_settop(m_state->GetState(), -2); }

bool LuaConfig::RegisterLibrary(const char* name) { return LuaLibMan::RegisterLibrary(*this, name); }

bool LuaConfig::DeRegisterLibrary(const char* name) { return LuaLibMan::DeRegisterLibrary(*this, name); }
