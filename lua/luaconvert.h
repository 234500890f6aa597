#pragma once
// Conversion of values between Lua 4.0 scripts and the program's bound functions.
//
// ParmTraits<T> holds the two conversions of one type: Pop reads the Lua value at a stack
// position as a T, Push pushes a T for Lua. Bound functions read their arguments with Pop and
// push their results with Push; the call objects (lua/luabinding_call.h) push arguments and pop
// results the same way. Truth values travel as numbers (Lua 4.0 has no boolean type) and
// vectors as tables of three or four numbers.
//
// A Pop that meets a value of the wrong kind gives false and changes neither its target nor
// the stack; numbers out of the range of an integer type are not errors but saturate. Nothing
// here keeps state between calls.
//
// Wide texts reach scripts only as userdata with the state's "wchar_t" tag (AddWideTextTag).
// A wide result is copied into a userdata block that the state owns, so a script may keep it
// as long as it likes; a wide parameter accepts only a userdata of that tag, never any other
// userdata.

#include <cstdint>

#include "core/math/vector.h"
#include "lua.h"

class LuaConfig;

namespace LuaBinding {

/// Name of the tag that wide-text values carry in a state's tag table.
inline constexpr const char* kWideTextTagName = "wchar_t";

/// The state's wide-text tag: the tag the program made with AddTag under the name "wchar_t"
/// when there is one, else a new one made so; 0 when a script has replaced _tagTable by a
/// non-table. Libraries whose functions take or return wide texts call it from their Register.
int AddWideTextTag(LuaConfig& config);
/// The wide-text tag the program made in L (LuaConfig::GetProgramTag), or 0. A tag a script
/// put under "wchar_t" in _tagTable is never taken for it.
int GetWideTextTag(lua_State* L);

/// A Lua number cut toward zero to 32 bits signed: out of range gives the nearer limit,
/// not-a-number gives -2147483648.
int32_t NumberToInt32(double value);
/// A Lua number cut toward zero to 32 bits unsigned: negative gives 0, 4294967296 or more and
/// not-a-number give 4294967295.
uint32_t NumberToUInt32(double value);

/// Reads a table of exactly three elements at index (> 0) into v (non-numbers read as 0);
/// false, v and the stack untouched, for anything else.
bool getvector3(vector3& v, lua_State* L, int index);
/// Reads a table of exactly four elements at index (> 0) into v; as getvector3.
bool getvector4(vector4& v, lua_State* L, int index);
/// Pushes a new table {x, y, z}.
void putvector3(const vector3& v, lua_State* L);

/// Conversions of one type; only the specialisations below exist.
template <class T>
struct ParmTraits;

template <>
struct ParmTraits<const char*> {
  static constexpr const char* kExpected = "string";
  /// A string or a number (turned into its text in its stack slot); the text lives as long as
  /// the Lua value stays on the stack.
  static bool Pop(const char*& value, lua_State* L, int index) {
    if (!lua_isstring(L, index)) return false;
    value = lua_tostring(L, index);
    return true;
  }
  /// A new Lua string copied from value; null pushes nil.
  static void Push(const char* value, lua_State* L) {
    if (value == nullptr) {
      lua_pushnil(L);
    } else {
      lua_pushstring(L, value);
    }
  }
};

/// Shared by the 32-bit signed types.
template <class T>
struct ParmTraitsSigned {
  static constexpr const char* kExpected = "number";
  /// A number or numeric string, as NumberToInt32.
  static bool Pop(T& value, lua_State* L, int index) {
    if (!lua_isnumber(L, index)) return false;
    value = static_cast<T>(NumberToInt32(lua_tonumber(L, index)));
    return true;
  }
  /// The value as a number, exactly.
  static void Push(T value, lua_State* L) { lua_pushnumber(L, static_cast<double>(value)); }
};

/// Shared by the 32-bit unsigned types.
template <class T>
struct ParmTraitsUnsigned {
  static constexpr const char* kExpected = "number";
  /// A number or numeric string, as NumberToUInt32.
  static bool Pop(T& value, lua_State* L, int index) {
    if (!lua_isnumber(L, index)) return false;
    value = static_cast<T>(NumberToUInt32(lua_tonumber(L, index)));
    return true;
  }
  /// The value as a number, exactly.
  static void Push(T value, lua_State* L) { lua_pushnumber(L, static_cast<double>(value)); }
};

template <>
struct ParmTraits<int> : ParmTraitsSigned<int> {};
template <>
struct ParmTraits<long> : ParmTraitsSigned<long> {};
template <>
struct ParmTraits<unsigned int> : ParmTraitsUnsigned<unsigned int> {};
template <>
struct ParmTraits<unsigned long> : ParmTraitsUnsigned<unsigned long> {};

template <>
struct ParmTraits<float> {
  static constexpr const char* kExpected = "number";
  /// A number or numeric string, rounded to single precision.
  static bool Pop(float& value, lua_State* L, int index) {
    if (!lua_isnumber(L, index)) return false;
    value = static_cast<float>(lua_tonumber(L, index));
    return true;
  }
  /// The value widened to a number, exactly.
  static void Push(float value, lua_State* L) { lua_pushnumber(L, static_cast<double>(value)); }
};

template <>
struct ParmTraits<double> {
  static constexpr const char* kExpected = "number";
  /// A number or numeric string, exactly.
  static bool Pop(double& value, lua_State* L, int index) {
    if (!lua_isnumber(L, index)) return false;
    value = lua_tonumber(L, index);
    return true;
  }
  /// The value as a number.
  static void Push(double value, lua_State* L) { lua_pushnumber(L, value); }
};

template <>
struct ParmTraits<bool> {
  static constexpr const char* kExpected = "number";
  /// A number or numeric string (nil is refused): true when it is not 0, not-a-number included.
  static bool Pop(bool& value, lua_State* L, int index) {
    if (!lua_isnumber(L, index)) return false;
    value = lua_tonumber(L, index) != 0.0;
    return true;
  }
  /// The number 1 or 0, never nil.
  static void Push(bool value, lua_State* L) { lua_pushnumber(L, value ? 1.0 : 0.0); }
};

template <>
struct ParmTraits<vector3> {
  static constexpr const char* kExpected = "table of 3 numbers";
  /// As getvector3; positive positions only.
  static bool Pop(vector3& value, lua_State* L, int index) { return getvector3(value, L, index); }
  /// As putvector3.
  static void Push(const vector3& value, lua_State* L) { putvector3(value, L); }
};

template <>
struct ParmTraits<vector4> {
  static constexpr const char* kExpected = "table of 4 numbers";
  /// As getvector4; positive positions only. A parameter type only.
  static bool Pop(vector4& value, lua_State* L, int index) { return getvector4(value, L, index); }
};

template <>
struct ParmTraits<const wchar_t*> {
  static constexpr const char* kExpected = "wide text";
  /// A userdata with the state's wide-text tag (never plain userdata); the text lives as long as
  /// the Lua value does.
  static bool Pop(const wchar_t*& value, lua_State* L, int index);
  /// A new userdata of the wide-text tag holding a copy of value; null pushes nil.
  static void Push(const wchar_t* value, lua_State* L);
};

}  // namespace LuaBinding
