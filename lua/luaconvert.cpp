#include "lua/luaconvert.h"

#include <cmath>
#include <cstring>
#include <cwchar>

#include "lua/luaconfig.h"
#include "lua/luaconfig_numbers.h"

namespace LuaBinding {

namespace {

// The wide-text tag is kept in the state's registry, which scripts cannot reach: _tagTable is a
// global, and a script that put another userdata type's tag there would have that userdata
// read as text.
constexpr const char* kWideTagKey = "LuaBinding wide-text tag";

void SetRegistryTag(lua_State* L, int tag) {
  lua_getregistry(L);
  lua_pushstring(L, kWideTagKey);
  lua_pushnumber(L, tag);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

}  // namespace

int AddWideTextTag(LuaConfig& config) {
  lua_State* L = config.GetState();
  const int recorded = GetWideTextTag(L);
  if (recorded != 0) return recorded;
  // Whatever a script left under the name is not reused: the name is freed so a tag is made.
  lua_getglobals(L);
  lua_pushstring(L, "_tagTable");
  lua_rawget(L, -2);
  if (lua_istable(L, -1)) {
    lua_pushstring(L, kWideTextTagName);
    lua_pushnil(L);
    lua_rawset(L, -3);
  }
  lua_pop(L, 2);
  const int tag = config.AddTag(kWideTextTagName);
  if (tag != 0) SetRegistryTag(L, tag);
  return tag;
}

int GetWideTextTag(lua_State* L) {
  lua_getregistry(L);
  lua_pushstring(L, kWideTagKey);
  lua_rawget(L, -2);
  const int tag = lua_type(L, -1) == LUA_TNUMBER ? static_cast<int>(lua_tonumber(L, -1)) : 0;
  lua_pop(L, 2);
  return tag;
}

// Arguments differ from bound variables only in NaN, which converts to an end of the range.
int32_t NumberToInt32(double value) { return std::isnan(value) ? INT32_MIN : LuaNumbers::ToInt(value); }

uint32_t NumberToUInt32(double value) {
  return std::isnan(value) ? UINT32_MAX : static_cast<uint32_t>(LuaNumbers::ToULong(value));
}

namespace {

// Elements are read raw (no tag methods); one that is no number, nil included, reads as 0.
template <int M>
bool getvector(float (&out)[M], lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TTABLE) return false;
  if (lua_getn(L, index) != M) return false;
  const int top = lua_gettop(L);
  float read[M];
  for (int i = 0; i < M; ++i) {
    lua_rawgeti(L, index, i + 1);
    read[i] = static_cast<float>(lua_tonumber(L, -1));
  }
  lua_settop(L, top);
  for (int i = 0; i < M; ++i) out[i] = read[i];
  return true;
}

}  // namespace

bool getvector3(vector3& v, lua_State* L, int index) {
  float c[3];
  if (!getvector<3>(c, L, index)) return false;
  v = vector3(c[0], c[1], c[2]);
  return true;
}

bool getvector4(vector4& v, lua_State* L, int index) {
  float c[4];
  if (!getvector<4>(c, L, index)) return false;
  v = vector4(c[0], c[1], c[2], c[3]);
  return true;
}

void putvector3(const vector3& v, lua_State* L) {
  lua_newtable(L);
  const float components[3] = {v.x, v.y, v.z};
  for (int i = 0; i < 3; ++i) {
    lua_pushnumber(L, i + 1);
    lua_pushnumber(L, static_cast<double>(components[i]));
    lua_rawset(L, -3);
  }
}

bool ParmTraits<const wchar_t*>::Pop(const wchar_t*& value, lua_State* L, int index) {
  // Tag 0 is plain userdata: in a state without the wide-text tag nothing is wide text.
  const int tag = GetWideTextTag(L);
  if (tag == 0 || lua_type(L, index) != LUA_TUSERDATA || lua_tag(L, index) != tag) return false;
  value = static_cast<const wchar_t*>(lua_touserdata(L, index));
  return true;
}

void ParmTraits<const wchar_t*>::Push(const wchar_t* value, lua_State* L) {
  if (value == nullptr) {
    lua_pushnil(L);
    return;
  }
  // The copy belongs to the state, so the bound function's buffer may go or be reused.
  const size_t bytes = (std::wcslen(value) + 1) * sizeof(wchar_t);
  void* block = lua_newuserdata(L, bytes);
  std::memcpy(block, value, bytes);
  const int tag = GetWideTextTag(L);
  if (tag != 0) lua_settag(L, tag);
}

}  // namespace LuaBinding
