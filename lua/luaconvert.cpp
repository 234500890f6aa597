#include "lua/luaconvert.h"

#include <cmath>
#include <cstring>
#include <cwchar>

#include "lua/luaconfig.h"
#include "lua/luaconfig_numbers.h"

namespace LuaBinding {

int AddWideTextTag(LuaConfig& config) {
  lua_State* L = config.GetState();
  // A tag the program made under the name is reused; whatever a script left under it in
  // _tagTable is not: the name is freed so that a tag is made.
  const int made = LuaConfig::GetProgramTag(L, kWideTextTagName);
  if (made != 0) return made;
  lua_getglobals(L);
  lua_pushstring(L, "_tagTable");
  lua_rawget(L, -2);
  if (lua_istable(L, -1)) {
    lua_pushstring(L, kWideTextTagName);
    lua_pushnil(L);
    lua_rawset(L, -3);
  }
  lua_pop(L, 2);
  return config.AddTag(kWideTextTagName);
}

int GetWideTextTag(lua_State* L) { return LuaConfig::GetProgramTag(L, kWideTextTagName); }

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
