// Typed program globals, argument readers and the tweakable set-up of the object-script states.

#include "lua/sctglobals.h"

#include <cmath>
#include <cstring>

#include "core/debug.h"
#include "lua/luaconfig_numbers.h"
#include "lua/luaerror.h"
#include "lua/sct.h"
#include "lua/upcalls.h"

// Couples program variables to script globals: a userdata tag per kind of variable carries a
// getglobal and a setglobal method, which copy between the Lua stack and the variable's memory.
// sbgInitialize needs gpLuaState and gpSctState in place and makes the tags that later
// registrations use. On an access the method first proves that the userdata carries its own kind's
// tag, then converts the value. The argument readers below work on gpLuaState instead of a state
// passed in, and the sgl functions hand over to the upcall table.
uint8_t sctTrue = 1;
uint8_t sctFalse = 0;

namespace {


// Goes through LuaNumbers because a plain C++ cast of an out-of-range double to an integer is
// undefined.
uint32_t toUdword(double value) { return static_cast<uint32_t>(LuaNumbers::ToULong(value)); }
int32_t toSdword(double value) { return LuaNumbers::ToInt(value); }
float toReal32(double value) { return static_cast<float>(value); }

const char* sctGlobalName(lua_State* L) {
  // The type is tested first because lua_tostring turns a number on the stack into text in place.
  // The "?" keeps the %s of the error messages valid.
  const char* name = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
  return name != nullptr ? name : "?";
}

// The variable behind the typed global at argument index, or null when the value there is not
// a userdata of this state's tag of the kind: a script can hand a method any userdata.
void* variableOf(lua_State* L, int index, ScriptTag kind) {
  SctStateConfig* config = sctConfigOf(L);
  if (config == nullptr || lua_type(L, index) != LUA_TUSERDATA) return nullptr;
  auto tag = config->tags.find(kind);
  // Tags differ by kind, so a float's userdata cannot be taken for a text buffer and written past
  // its end.
  if (tag == config->tags.end() || tag->second != lua_tag(L, index)) return nullptr;
  return lua_touserdata(L, index);
}

// The variable of a getglobal (argument 2) or setglobal (argument 2, the old value) method;
// a script error with the method's bad-value text otherwise.
void* variableOrError(lua_State* L, ScriptTag kind, const char* method) {
  // Argument 1 is the global's name, used only for the message. Callers use the result without a
  // null test, because the error does not return.
  void* variable = variableOf(L, 2, kind);
  if (variable == nullptr) LuaRaiseError(L, "%s: bad value for %.100s", method, sctGlobalName(L));
  return variable;
}

[[noreturn]] void incorrectType(lua_State* L, const char* method) {
  LuaRaiseError(L, "%s: incorrect type for %.100s", method, sctGlobalName(L));
}

}  // namespace

int sbgInitialize() {
  // Indexed by kind, so the rows must stay in the order of the ScriptTag values from ST_UDWORD to
  // ST_STRING, with ST_UDWORD as 0.
  static const lua_CFunction methods[][2] = {{sbgGetUdword, sbgSetUdword}, {sbgGetSdword, sbgSetSdword},
                                             {sbgGetReal32, sbgSetReal32}, {sbgGetBool, sbgSetBool},
                                             {sbgGetString, sbgSetString}};
  lua_State* L = gpLuaState;
  for (int kind = ST_UDWORD; kind <= ST_STRING; ++kind) {
    int tag = lua_newtag(L);
    gpSctState->tags[kind] = tag;
    lua_pushcfunction(L, methods[kind][0]);
    lua_settagmethod(L, tag, "getglobal");
    lua_pushcfunction(L, methods[kind][1]);
    lua_settagmethod(L, tag, "setglobal");
  }
  // Usable only after the loop has stored the tags. Both spellings of a constant share one byte,
  // and the false ones read as nil because sbgGetBool pushes nil for 0.
  int boolTag = gpSctState->Tag(ST_BOOLEAN);
  sctRegisterGlobal("true", &sctTrue, boolTag, 0, "boolean", "value for boolean true");
  sctRegisterGlobal("TRUE", &sctTrue, boolTag, 0, "boolean", "value for boolean true");
  sctRegisterGlobal("false", &sctFalse, boolTag, 0, "boolean", "value for boolean false");
  sctRegisterGlobal("FALSE", &sctFalse, boolTag, 0, "boolean", "value for boolean false");
  return 1;
}

// The value of a numeric program global of kind, read as a script reads it.
template <class T>
int getNumber(lua_State* L, ScriptTag kind, const char* method) {
  T value;
  std::memcpy(&value, variableOrError(L, kind, method), sizeof(value));
  // A double holds every 32-bit integer and float exactly, so reading loses nothing.
  lua_pushnumber(L, value);
  return 1;
}

// Stores the script's number into a numeric program global of kind, converted by convert.
template <class T>
int setNumber(lua_State* L, ScriptTag kind, const char* method, T (*convert)(double)) {
  void* variable = variableOrError(L, kind, method);
  // lua_isnumber also accepts numeric text, so assigning "12" stores 12. A refused value leaves
  // the variable as it was, since the write comes last.
  if (!lua_isnumber(L, 3)) incorrectType(L, method);
  T value = convert(lua_tonumber(L, 3));
  std::memcpy(variable, &value, sizeof(value));
  return 0;
}

int sbgGetUdword(lua_State* L) { return getNumber<uint32_t>(L, ST_UDWORD, "getUdword"); }
int sbgSetUdword(lua_State* L) { return setNumber<uint32_t>(L, ST_UDWORD, "setUdword", toUdword); }
int sbgGetSdword(lua_State* L) { return getNumber<int32_t>(L, ST_SDWORD, "getSdword"); }
int sbgSetSdword(lua_State* L) { return setNumber<int32_t>(L, ST_SDWORD, "setSdword", toSdword); }
int sbgGetReal32(lua_State* L) { return getNumber<float>(L, ST_REAL32, "getReal32"); }
int sbgSetReal32(lua_State* L) { return setNumber<float>(L, ST_REAL32, "setReal32", toReal32); }

int sbgGetBool(lua_State* L) {
  uint8_t value = *static_cast<const uint8_t*>(variableOrError(L, ST_BOOLEAN, "getBool"));
  // A nonzero byte is pushed as its own value, so a byte the program set to 5 reads as 5, not 1.
  if (value != 0)
    lua_pushnumber(L, value);
  else
    lua_pushnil(L);
  return 1;
}

int sbgSetBool(lua_State* L) {
  uint8_t* variable = static_cast<uint8_t*>(variableOrError(L, ST_BOOLEAN, "setBool"));
  // Unlike a Lua condition, where the number 0 counts as true, 0 stores false here. For example
  // nil and 0 store 0, while 2 and -1 store 1.
  if (lua_isnil(L, 3))
    *variable = 0;
  else if (lua_isnumber(L, 3))
    *variable = lua_tonumber(L, 3) != 0 ? 1 : 0;
  else
    incorrectType(L, "setBool");
  return 0;
}

int sbgGetString(lua_State* L) {
  const char* text = static_cast<const char*>(variableOrError(L, ST_STRING, "getString"));
  SctStateConfig* config = sctConfigOf(L);
  // Capacities are looked up by the buffer's address. Without one the length has no bound, so the
  // read is refused. The config needs no null test: variableOrError has already raised an error
  // for that case.
  auto capacity = config->textCapacities.find(text);
  if (capacity == config->textCapacities.end()) LuaRaiseError(L, "getString: bad value for %.100s", sctGlobalName(L));
  // strnlen stops at the capacity even when the program filled the buffer without a terminator.
  lua_pushlstring(L, text, strnlen(text, capacity->second));
  return 1;
}

int sbgSetString(lua_State* L) {
  char* text = static_cast<char*>(variableOrError(L, ST_STRING, "setString"));
  SctStateConfig* config = sctConfigOf(L);
  auto capacity = config->textCapacities.find(text);
  if (capacity == config->textCapacities.end()) LuaRaiseError(L, "setString: bad value for %.100s", sctGlobalName(L));
  if (!lua_isstring(L, 3)) incorrectType(L, "setString");
  const char* value = lua_tostring(L, 3);
  // Must follow lua_tostring, which has turned a number into text in place; lua_strlen then
  // measures that text.
  size_t length = lua_strlen(L, 3);
  // One byte is kept for the terminator: with a capacity of 16, 15 characters fit whole and 16 are
  // cut to 15.
  if (length >= capacity->second) {
    length = capacity->second - 1;
    dbTracef("setString: text for %s cut to %zu characters", sctGlobalName(L), length);
  }
  std::memcpy(text, value, length);
  text[length] = '\0';
  return 0;
}

// The text belongs to Lua, so use or copy it while the argument is still on the stack.
const char* sctGetString(unsigned int index) { return lua_tostring(gpLuaState, static_cast<int>(index)); }

bool sctGetBool(unsigned int index) {
  int type = lua_type(gpLuaState, static_cast<int>(index));
  // Text that is not numeric converts to 0 and so counts as false.
  return type != LUA_TNONE && type != LUA_TNIL && lua_tonumber(gpLuaState, static_cast<int>(index)) != 0;
}

float sctGetReal32(unsigned int index) { return static_cast<float>(lua_tonumber(gpLuaState, static_cast<int>(index))); }

uint32_t sctGetUdword(unsigned int index) { return toUdword(lua_tonumber(gpLuaState, static_cast<int>(index))); }

bool sctIsString(unsigned int index) { return lua_type(gpLuaState, static_cast<int>(index)) == LUA_TSTRING; }

bool sctIsBool(unsigned int index) {
  // Nil passes because it is how a script writes false.
  return lua_isnumber(gpLuaState, static_cast<int>(index)) || lua_type(gpLuaState, static_cast<int>(index)) == LUA_TNIL;
}

// Tests the type itself, so the text "5" fails here although sctGetReal32 would read it as 5.
bool sctIsReal32(unsigned int index) { return lua_type(gpLuaState, static_cast<int>(index)) == LUA_TNUMBER; }
bool sctIsSdword(unsigned int index) { return sctIsReal32(index); }
bool sctIsUdword(unsigned int index) { return sctIsReal32(index); }

bool sglUIRegisterTweaks() {
  const LuaUpCalls& calls = luaUpCalls();
  calls.registerInterfaceTweaks();
  calls.registerWaypointTweaks();
  calls.registerRenderDebugTweaks();
  calls.registerSubtitleTweaks();
  return true;
}

bool sglUILoad() { return sctScriptRun("data:UI\\UI.lua", true); }

bool sglCameraStartup() {
  // The camera is started before its tuning is loaded; neither result changes the answer.
  luaUpCalls().cameraStartup();
  luaUpCalls().cameraLoadTuning("data:ui/camera.lua");
  return true;
}

bool sglCameraShutdown() {
  luaUpCalls().cameraShutdown();
  return true;
}
