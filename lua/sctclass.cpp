// Classes of the object-script states: creation, fields, instances and the tag methods that
// map an instance's fields to the program's getters and setters.

#include "lua/sctclass.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/debug.h"
#include "luadebug.h"
#include "lua/luaerror.h"
#include "lua/luaraw.h"
#include "lua/sct.h"

namespace {

int absoluteIndex(lua_State* L, int index) { return index < 0 ? lua_gettop(L) + index + 1 : index; }

// Pushes the raw field name of the table at index.
void rawGetField(lua_State* L, int index, const char* name) {
  index = absoluteIndex(L, index);
  lua_pushstring(L, name);
  lua_rawget(L, index);
}

// True when class tag descendant is base or derives from it, by the bases the program
// registered. The walk is bounded by the number of classes.
bool derivesFrom(const SctStateConfig& config, int descendant, int base) {
  int tag = descendant;
  for (size_t steps = 0; steps <= config.classBases.size(); ++steps) {
    if (tag == base) return true;
    auto found = config.classBases.find(tag);
    if (found == config.classBases.end()) return false;
    tag = found->second;
  }
  return false;
}

// The object of the instance at index, or null when the value there is not a table of a
// registered class holding a _ptr_ of that class or a subclass (and, when requiredClass is
// not -1, of that class or a subclass too).
bool instanceObject(lua_State* L, const SctStateConfig& config, int index, int requiredClass, void** object) {
  index = absoluteIndex(L, index);
  if (lua_type(L, index) != LUA_TTABLE) return false;
  int tableTag = lua_tag(L, index);
  if (config.classBases.count(tableTag) == 0) return false;
  rawGetField(L, index, "_ptr_");
  bool ok = lua_type(L, -1) == LUA_TUSERDATA;
  int objectTag = ok ? lua_tag(L, -1) : -1;
  *object = ok ? lua_touserdata(L, -1) : nullptr;
  lua_pop(L, 1);
  if (!ok || !derivesFrom(config, objectTag, tableTag)) return false;
  return requiredClass == -1 || derivesFrom(config, objectTag, requiredClass);
}

[[noreturn]] void notAnInstance(lua_State* L, const char* where, int index) {
  LuaRaiseError(L, "%s: argument %d is not an object of its class", where, index);
}

// What scripts see of a getter or setter: this function with the field's index in its
// state's list as its one upvalue. It checks that argument 1 is an object of the class the
// field was registered for before the program's function sees it.
int sctClassField(lua_State* L) {
  SctCallingState calling(L);
  int top = lua_gettop(L);
  if (!calling.ok() || top < 1 || lua_type(L, top) != LUA_TNUMBER) lua_error(L, "sctClassField: not a class field");
  const SctStateConfig& config = calling.config();
  double id = lua_tonumber(L, top);
  if (!(id >= 0 && id < static_cast<double>(config.fields.size())) || id != std::floor(id))
    lua_error(L, "sctClassField: not a class field");
  const SctStateConfig::Field field = config.fields[static_cast<size_t>(id)];
  lua_settop(L, top - 1);  // the program's function sees only its own arguments
  void* object = nullptr;
  if (!instanceObject(L, config, 1, field.classTag, &object)) notAnInstance(L, "sctClassField", 1);
  return field.function(L);
}

void pushField(SctStateConfig& config, int classTag, lua_CFunction function) {
  config.fields.push_back({classTag, function});
  lua_pushnumber(gpLuaState, static_cast<double>(config.fields.size() - 1));
  lua_pushcclosure(gpLuaState, sctClassField, 1);
}

// Pushes the class of the tag of the value at index, from ClassTable (nil when none).
void pushClassOf(lua_State* L, const SctStateConfig& config, int index) {
  index = absoluteIndex(L, index);
  int tag = lua_tag(L, index);
  lua_getref(L, config.classTableRef);
  lua_pushnumber(L, tag);
  lua_rawget(L, -2);
  lua_remove(L, -2);
}

bool isNumberKey(lua_State* L, int index) { return lua_isnumber(L, index) != 0; }

// A raw class member that is a C closure with upvalues of its own, read through an instance:
// its two upvalues are the member and the instance. The member is called with the script's
// arguments and then the instance, so that it finds its own upvalues on top as always and the
// instance just below them, where a plain member finds it as its one upvalue.
int callMemberWithInstance(lua_State* L) {
  const int top = lua_gettop(L);
  lua_pushvalue(L, top - 1);
  lua_insert(L, 1);
  lua_remove(L, top);
  lua_rawcall(L, top - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// Replaces the C function member on top by the value an instance read gives for it.
void bindMember(lua_State* L, int instanceIndex) {
  lua_Debug ar;
  lua_pushvalue(L, -1);
  const int upvalues = lua_getinfo(L, ">u", &ar) ? ar.nups : 0;
  lua_pushvalue(L, instanceIndex);
  if (upvalues == 0) {
    lua_CFunction function = lua_tocfunction(L, -2);
    lua_remove(L, -2);
    lua_pushcclosure(L, function, 1);
  } else {
    lua_pushcclosure(L, callMemberWithInstance, 2);
  }
}

}  // namespace

void sctCreateClass(const char* name, const char* baseName, int tag) {
  lua_State* L = gpLuaState;
  int top = lua_gettop(L);
  lua_newtable(L);
  int table = lua_gettop(L);
  lua_pushvalue(L, table);
  lua_settag(L, tag);
  lua_pop(L, 1);

  lua_pushstring(L, "_generated_");
  lua_pushnumber(L, 1);
  lua_rawset(L, table);
  lua_pushstring(L, "_name_");
  lua_pushstring(L, name);
  lua_rawset(L, table);
  lua_pushstring(L, "_get_");
  lua_newtable(L);
  lua_rawset(L, table);
  lua_pushstring(L, "_set_");
  lua_newtable(L);
  lua_rawset(L, table);

  lua_pushvalue(L, table);
  LuaRawSetGlobal(L, name);

  lua_getref(L, gpSctState->classTableRef);
  lua_pushnumber(L, tag);
  lua_pushvalue(L, table);
  lua_rawset(L, -3);
  lua_pop(L, 1);

  lua_pushcfunction(L, sctClassGetTable);
  lua_settagmethod(L, tag, "gettable");
  lua_pushcfunction(L, sctClassSetTable);
  lua_settagmethod(L, tag, "settable");

  int baseTag = -1;
  if (baseName != nullptr && baseName[0] != '\0') {
    lua_pushstring(L, "_base_");
    LuaRawGetGlobal(L, baseName);
    if (lua_type(L, -1) == LUA_TTABLE && gpSctState->classBases.count(lua_tag(L, -1)) != 0) baseTag = lua_tag(L, -1);
    lua_rawset(L, table);
  }
  gpSctState->classBases[tag] = baseTag;
  lua_settop(L, top);
}

void sctCreateClassVar(const char* fieldName, const char* className, lua_CFunction getter, lua_CFunction setter) {
  if (fieldName == nullptr || fieldName[0] == '\0' || className == nullptr || className[0] == '\0')
    dbFatalf("sctCreateClassVar: No base value for %s or class has no name", fieldName != nullptr ? fieldName : "");
  lua_State* L = gpLuaState;
  int top = lua_gettop(L);
  LuaRawGetGlobal(L, className);
  int table = lua_gettop(L);
  if (lua_type(L, table) != LUA_TTABLE || gpSctState->classBases.count(lua_tag(L, table)) == 0)
    dbFatalf("sctCreateClassVar: No base value for %s or class has no name", fieldName);
  int classTag = lua_tag(L, table);
  struct {
    const char* list;
    lua_CFunction function;
  } const parts[] = {{"_get_", getter}, {"_set_", setter}};
  for (const auto& part : parts) {
    if (part.function == nullptr) continue;
    rawGetField(L, table, part.list);
    if (lua_type(L, -1) != LUA_TTABLE)
      dbFatalf("sctCreateClassVar: No base value for %s or class has no name", fieldName);
    lua_pushstring(L, fieldName);
    pushField(*gpSctState, classTag, part.function);
    lua_rawset(L, -3);
    lua_pop(L, 1);
  }
  lua_settop(L, top);
}

void sctPutClass(void* object, int tag) {
  lua_State* L = gpLuaState;
  lua_newtable(L);
  lua_pushstring(L, "_ptr_");
  lua_pushusertag(L, object, tag);
  lua_rawset(L, -3);
  lua_pushvalue(L, -1);
  lua_settag(L, tag);
  lua_pop(L, 1);
}

void* sctGetClass(unsigned int index) {
  lua_State* L = gpLuaState;
  SctStateConfig* config = sctConfigOf(L);
  void* object = nullptr;
  if (config == nullptr || !instanceObject(L, *config, static_cast<int>(index), -1, &object))
    notAnInstance(L, "sctGetClass", static_cast<int>(index));
  return object;
}

void* sctFindClass(unsigned int index, int classTag) {
  lua_State* L = gpLuaState;
  SctStateConfig* config = sctConfigOf(L);
  void* object = nullptr;
  if (config == nullptr || !instanceObject(L, *config, static_cast<int>(index), classTag, &object)) return nullptr;
  return object;
}

bool sctIsClass(unsigned int index) { return lua_type(gpLuaState, static_cast<int>(index)) == LUA_TTABLE; }

bool sctIsNoParam(unsigned int index) { return lua_type(gpLuaState, static_cast<int>(index)) == LUA_TNONE; }

void sctGenericGetTable(int instanceIndex, int classIndex, int keyIndex) {
  lua_State* L = gpLuaState;
  instanceIndex = absoluteIndex(L, instanceIndex);
  keyIndex = absoluteIndex(L, keyIndex);
  lua_pushvalue(L, classIndex);
  int cls = lua_gettop(L);
  // A script can make the chain of bases circular; the walk stops after as many steps as
  // there are classes.
  for (size_t steps = 0; steps <= gpSctState->classBases.size() && lua_type(L, cls) == LUA_TTABLE; ++steps) {
    lua_pushvalue(L, keyIndex);
    lua_rawget(L, cls);
    if (lua_iscfunction(L, -1)) {
      bindMember(L, instanceIndex);
      lua_remove(L, cls);
      return;
    }
    lua_pop(L, 1);

    if (isNumberKey(L, keyIndex)) {
      rawGetField(L, cls, "_getarray_");
      if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, instanceIndex);
        lua_pushvalue(L, keyIndex);
        lua_rawcall(L, 2, 1);
        lua_remove(L, cls);
        return;
      }
      lua_pop(L, 1);
    } else {
      rawGetField(L, cls, "_get_");
      if (lua_type(L, -1) == LUA_TTABLE) {
        lua_pushvalue(L, keyIndex);
        lua_rawget(L, -2);
        if (lua_isfunction(L, -1)) {
          lua_remove(L, -2);
          lua_pushvalue(L, instanceIndex);
          lua_rawcall(L, 1, 1);
          lua_remove(L, cls);
          return;
        }
        lua_pop(L, 1);
      }
      lua_pop(L, 1);
    }

    rawGetField(L, cls, "_base_");
    lua_remove(L, cls);
  }
  lua_pop(L, 1);
  lua_pushnil(L);
}

void sctGenericSetTable(int instanceIndex, int classIndex, int keyIndex, int valueIndex) {
  lua_State* L = gpLuaState;
  int top = lua_gettop(L);
  instanceIndex = absoluteIndex(L, instanceIndex);
  keyIndex = absoluteIndex(L, keyIndex);
  valueIndex = absoluteIndex(L, valueIndex);
  lua_pushvalue(L, classIndex);
  int cls = lua_gettop(L);
  for (size_t steps = 0; steps <= gpSctState->classBases.size() && lua_type(L, cls) == LUA_TTABLE; ++steps) {
    if (isNumberKey(L, keyIndex)) {
      rawGetField(L, cls, "_setarray_");
      if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, instanceIndex);
        lua_pushvalue(L, keyIndex);
        lua_pushvalue(L, valueIndex);
        lua_rawcall(L, 3, 0);
        lua_settop(L, top);
        return;
      }
      lua_pop(L, 1);
    }
    rawGetField(L, cls, "_set_");
    if (lua_type(L, -1) == LUA_TTABLE) {
      lua_pushvalue(L, keyIndex);
      lua_rawget(L, -2);
      if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, instanceIndex);
        lua_pushvalue(L, valueIndex);
        lua_rawcall(L, 2, 0);
        lua_settop(L, top);
        return;
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    rawGetField(L, cls, "_base_");
    lua_remove(L, cls);
  }
  lua_settop(L, top);
}

int sctClassGetTable(lua_State* L) {
  SctCallingState calling(L);
  if (!calling.ok()) lua_error(L, "sctClassGetTable: not an object-script state");
  pushClassOf(L, calling.config(), 1);
  sctGenericGetTable(1, lua_gettop(L), 2);
  return 1;
}

int sctClassSetTable(lua_State* L) {
  SctCallingState calling(L);
  if (!calling.ok()) lua_error(L, "sctClassSetTable: not an object-script state");
  pushClassOf(L, calling.config(), 1);
  sctGenericSetTable(1, lua_gettop(L), 2, 3);
  return 0;
}
