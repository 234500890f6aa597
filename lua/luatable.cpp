// Typed access to the values of the current table of a LuaConfig, and the field readers.

#include "lua/luatable.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "core/debug.h"
#include "lua/luaconfig_data.h"
#include "lua/luaconfig_numbers.h"

namespace {

// Fixed working sizes of the array and string forms.
constexpr unsigned long kVectorFloats = 256;
// The vector form of GetIntArray reads into a stack buffer of this size, so a longer table gives
// an empty result.
constexpr unsigned long kVectorInts = 512;
// Counts the closing 0 that SetWString stores, so the table form of a wide string holds at most
// 511 characters.
constexpr unsigned long kWideCodes = 512;
constexpr size_t kWidePlainChars = 256;
// The longest text SetString stores: 512 characters still pass, 513 leave the table as it was.
constexpr size_t kMaxSetString = 512;
// Includes the terminator; GetStringArray's walk ends at a key of 512 characters or more.
constexpr unsigned long kStringArrayKey = 512;
// Keys of this length or longer never match in DoesExist.
constexpr unsigned long kDoesExistKey = 1024;
constexpr size_t kMessageChars = 512;

// Characters that SetWString may store in a plain Lua string.
bool isPlainWide(wchar_t c) { return (c >= 48 && c <= 122) || c == L' ' || c == L'/' || c == L'\\' || c == L':'; }

}  // namespace

// ---- presence --------------------------------------------------------------------------------------

bool LuaConfig::DoesExist(const char* name) {
  lua_State* L = m_data->m_state;
  if (!lua_istable(L, -1) || name == nullptr) return false;
  // The walk keeps the key itself on the stack, so tables whose keys do not survive a round
  // trip through their text are walked whole.
  const int top = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, top) != 0) {
    // Only the key stays on the stack, since lua_next continues from it.
    lua_pop(L, 1);
    const int keyType = lua_type(L, -1);
    if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER) {
      // lua_tostring turns a number into a string in place, which would spoil the key for the next
      // lua_next, so it gets a copy.
      lua_pushvalue(L, -1);
      const char* text = lua_tostring(L, -1);
      const bool found = lua_strlen(L, -1) < kDoesExistKey && std::strcmp(text, name) == 0;
      lua_pop(L, 1);
      if (found) {
        lua_settop(L, top);
        return true;
      }
    }
  }
  lua_settop(L, top);
  return false;
}

// Counts by walking the whole table, so keys of every type count, including those at which
// NextEntry would end its walk. The cost grows with the table.
int LuaConfig::CountEntry() {
  lua_State* L = m_data->m_state;
  if (!lua_istable(L, -1)) return 0;
  const int top = lua_gettop(L);
  int count = 0;
  lua_pushnil(L);
  while (lua_next(L, top) != 0) {
    lua_pop(L, 1);
    ++count;
  }
  lua_settop(L, top);
  return count;
}

// ---- numbers -----------------------------------------------------------------------------------------

bool LuaConfig::ReadNumber(const char* name, double& value) {
  if (!CurrentTable(name)) return false;
  lua_State* L = m_data->m_state;
  lua_pushvarname(L, name);
  lua_rawget(L, -2);
  // lua_isnumber also accepts a string that reads as a number. When it refuses, value keeps what
  // the caller had in it.
  const bool ok = lua_isnumber(L, -1) != 0;
  if (ok) value = lua_tonumber(L, -1);
  // lua_rawget replaced the key by the value, so one pop leaves the current table on top again.
  lua_pop(L, 1);
  return ok;
}

bool LuaConfig::GetBool(const char* name, bool& result) {
  double value;
  if (!ReadNumber(name, value)) return false;
  // Compared before any narrowing, so 0.5 is true although it would truncate to 0.
  result = value != 0;
  return true;
}

bool LuaConfig::GetInt(const char* name, int& result) {
  double value;
  if (!ReadNumber(name, value)) return false;
  result = LuaNumbers::ToInt(value);
  return true;
}

bool LuaConfig::GetDouble(const char* name, double& result) { return ReadNumber(name, result); }

bool LuaConfig::GetFloat(const char* name, float& result) {
  double value;
  if (!ReadNumber(name, value)) return false;
  result = static_cast<float>(value);
  return true;
}

void LuaConfig::SetNumber(const char* name, double value) {
  if (!CurrentTable(name)) return;
  lua_State* L = m_data->m_state;
  lua_pushvarname(L, name);
  lua_pushnumber(L, value);
  // lua_rawset pops both key and value, leaving the table on top, and runs no tag method.
  lua_rawset(L, -3);
}

// ---- strings -----------------------------------------------------------------------------------------

bool LuaConfig::GetString(const char* name, char* buffer, unsigned long capacity) {
  if (!CurrentTable(name)) return false;
  lua_State* L = m_data->m_state;
  lua_pushvarname(L, name);
  lua_rawget(L, -2);
  bool ok = false;
  // True for numbers as well. lua_tostring then converts the copy on the stack, and the number in
  // the table stays a number.
  if (lua_isstring(L, -1)) {
    const char* text = lua_tostring(L, -1);
    const size_t length = lua_strlen(L, -1);
    // Strictly less, to leave room for the terminator: 7 characters need a capacity of 8. A text
    // that does not fit is refused whole and the buffer stays untouched.
    if (length < capacity) {
      std::memcpy(buffer, text, length);
      buffer[length] = '\0';
      ok = true;
    }
  }
  lua_pop(L, 1);
  return ok;
}

bool LuaConfig::GetString(const char* name, std::string& result) {
  if (!CurrentTable(name)) return false;
  lua_State* L = m_data->m_state;
  lua_pushvarname(L, name);
  lua_rawget(L, -2);
  const bool ok = lua_isstring(L, -1) != 0;
  // Assigned by length, so the text may have any size and may contain zero bytes.
  if (ok) result.assign(lua_tostring(L, -1), lua_strlen(L, -1));
  lua_pop(L, 1);
  return ok;
}

void LuaConfig::SetString(const char* name, const char* value) {
  if (name == nullptr || name[0] == '\0' || value == nullptr || std::strlen(value) > kMaxSetString) return;
  if (!CurrentTable(name)) return;
  lua_State* L = m_data->m_state;
  lua_pushvarname(L, name);
  lua_pushstring(L, value);
  lua_rawset(L, -3);
}

// Stores text in one of two forms that GetWString tells apart by type: a plain Lua string when
// isPlainWide accepts each character, otherwise a table of character codes.
void LuaConfig::SetWString(const char* name, const wchar_t* value) {
  if (value == nullptr) return;
  const size_t length = std::wcslen(value);
  // Applies to both forms: a text of 256 characters or more is dropped and the old value stays.
  if (length >= kWidePlainChars) return;
  bool plain = true;
  for (size_t i = 0; i < length && plain; ++i) plain = isPlainWide(value[i]);
  if (plain) {
    char narrow[kWidePlainChars];
    // isPlainWide lets through nothing above code 122, so the narrowing loses nothing.
    for (size_t i = 0; i < length; ++i) narrow[i] = static_cast<char>(value[i] & 0xFF);
    narrow[length] = '\0';
    SetString(name, narrow);
    return;
  }
  // The code form ends in 0, so that GetWString gives the whole text back.
  if (!CurrentTable(name)) return;
  AddTable(name);
  PushTable(name);
  lua_State* L = m_data->m_state;
  for (size_t i = 0; i < length; ++i) {
    // With the table now on top, a text of the single character 233 becomes the elements 233 and
    // 0.
    lua_pushnumber(L, static_cast<double>(value[i]));
    lua_rawseti(L, -2, int(i + 1));
  }
  lua_pushnumber(L, 0);
  lua_rawseti(L, -2, int(length + 1));
  PopTable();
}

// Reads both forms that SetWString writes. The buffer is written only once the value is known to
// fit and to be valid, so a false result leaves it as it was.
bool LuaConfig::GetWString(const char* name, wchar_t* buffer, unsigned long capacity) {
  if (!CurrentTable(name)) return false;
  lua_State* L = m_data->m_state;
  lua_pushvarname(L, name);
  lua_rawget(L, -2);
  if (lua_isstring(L, -1)) {
    const auto* text = reinterpret_cast<const unsigned char*>(lua_tostring(L, -1));
    const size_t length = lua_strlen(L, -1);
    const bool fits = length < capacity;
    if (fits) {
      // Bytes widen one for one, those above 127 as their Latin-1 codes.
      for (size_t i = 0; i < length; ++i) buffer[i] = static_cast<wchar_t>(text[i]);
      buffer[length] = L'\0';
    }
    lua_pop(L, 1);
    return fits;
  }
  // The value must go first: GetFloatArray expects the current table on top of the stack.
  lua_pop(L, 1);
  float codes[kWideCodes];
  // A table longer than kWideCodes counts as 0 and fails below. A float holds every whole number
  // up to 65535 exactly, so no code is changed on the way.
  const int count = GetFloatArray(name, codes, kWideCodes);
  // The count includes the closing 0 and must still be below capacity: the codes 233 and 0 need a
  // capacity of 3.
  if (count <= 0 || static_cast<unsigned long>(count) >= capacity) return false;
  // Checked in a pass of its own, before anything is written. The negated test also refuses NaN,
  // and the range keeps the cast below well defined.
  for (int i = 0; i < count; ++i) {
    if (!(codes[i] >= 0.0f && codes[i] <= 65535.0f)) return false;
  }
  for (int i = 0; i < count; ++i) buffer[i] = static_cast<wchar_t>(codes[i]);
  // The last element is taken to be the closing 0 whatever it holds, so a hand-written table must
  // end in one: 72, 105 without it reads as the single character 72.
  buffer[count - 1] = L'\0';
  return true;
}

// ---- arrays ------------------------------------------------------------------------------------------

template <class T, class Convert>
int LuaConfig::ReadArray(const char* name, T* buffer, unsigned long capacity, Convert convert) {
  lua_State* L = m_data->m_state;
  if (!lua_istable(L, -1)) return 0;
  lua_pushvarname(L, name);
  lua_rawget(L, -2);
  int count = 0;
  if (lua_istable(L, -1)) {
    const int n = lua_getn(L, -1);
    // All or nothing: a table with more elements than capacity gives 0 and writes nothing. A
    // shorter one fills only the front of the buffer, and the vector forms of readField rely on
    // the rest keeping its values.
    if (n > 0 && static_cast<unsigned long>(n) <= capacity) {
      for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, -1, i);
        // lua_tonumber gives 0 for an element that is nil or no number, so a gap reads as 0 and
        // does not end the array.
        buffer[i - 1] = convert(lua_tonumber(L, -1));
        lua_pop(L, 1);
      }
      count = n;
    }
  }
  lua_pop(L, 1);
  return count;
}

int LuaConfig::GetFloatArray(const char* name, float* buffer, unsigned long capacity) {
  return ReadArray(name, buffer, capacity, [](double v) { return static_cast<float>(v); });
}

int LuaConfig::GetIntArray(const char* name, int* buffer, unsigned long capacity) {
  return ReadArray(name, buffer, capacity, [](double v) { return LuaNumbers::ToInt(v); });
}

bool LuaConfig::GetFloatArray(const char* name, std::vector<float>& result) {
  if (!CurrentTable(name)) return false;
  // A value of another type leaves result untouched, while an empty or overlong table clears it;
  // both return false.
  if (GetType(name) != LT_TABLE) return false;
  float buffer[kVectorFloats];
  const int count = GetFloatArray(name, buffer, kVectorFloats);
  result.assign(buffer, buffer + count);
  return count != 0;
}

bool LuaConfig::GetIntArray(const char* name, std::vector<int>& result) {
  if (!CurrentTable(name)) return false;
  if (GetType(name) != LT_TABLE) return false;
  int buffer[kVectorInts];
  const int count = GetIntArray(name, buffer, kVectorInts);
  result.assign(buffer, buffer + count);
  return count != 0;
}

// Goes through the vector form of GetIntArray, so kVectorInts limits the length even when capacity
// is larger.
int LuaConfig::GetByteArray(const char* name, unsigned char* buffer, unsigned long capacity) {
  std::vector<int> values;
  if (!GetIntArray(name, values) || values.size() > capacity) return 0;
  // Keeps the low eight bits: 300 becomes 44 and -1 becomes 255.
  for (size_t i = 0; i < values.size(); ++i) buffer[i] = static_cast<unsigned char>(values[i] & 0xFF);
  return int(values.size());
}

// Appends to result without clearing it, in the order of the table walk, which need not be the
// order of the indices. Strings read before a failure stay in result.
bool LuaConfig::GetStringArray(const char* name, std::vector<std::string>& result) {
  if (GetType(name) != LT_TABLE) return false;
  PushTable(name);
  // An empty key makes NextEntry start at the first entry; each step then replaces it with the key
  // it found.
  char key[kStringArrayKey] = "";
  LuaType type = LT_NIL;
  while (NextEntry(key, sizeof key, &type)) {
    // The type is the stored one, so a number fails here although GetString would convert it. The
    // pushed table has to be popped on this way out too.
    if (type != LT_STRING) {
      PopTable();
      return false;
    }
    // Taken whole, whatever its length.
    std::string text;
    GetString(key, text);
    result.push_back(std::move(text));
  }
  PopTable();
  return true;
}

// Writes the values as elements 1 to count of the table name. push must leave exactly one value on
// the stack, because lua_rawseti stores and pops one, which keeps the table at -2 for the next
// element.
template <class T, class Push>
void LuaConfig::WriteArray(const char* name, const T* values, unsigned long count, Push push) {
  if (!CurrentTable(name)) return;
  AddTable(name);
  PushTable(name);
  lua_State* L = m_data->m_state;
  for (unsigned long i = 0; i < count; ++i) {
    push(L, values[i]);
    lua_rawseti(L, -2, int(i + 1));
  }
  PopTable();
}

void LuaConfig::SetIntArray(const char* name, const int* values, unsigned long count) {
  WriteArray(name, values, count, [](lua_State* L, int v) { lua_pushnumber(L, v); });
}

void LuaConfig::SetByteArray(const char* name, const unsigned char* values, unsigned long count) {
  WriteArray(name, values, count, [](lua_State* L, unsigned char v) { lua_pushnumber(L, v); });
}

void LuaConfig::SetNumberArray(const char* name, const double* values, unsigned long count) {
  WriteArray(name, values, count, [](lua_State* L, double v) { lua_pushnumber(L, v); });
}

void LuaConfig::SetStringArray(const char* name, const std::vector<std::string>& values) {
  // Pushed with its length, so zero bytes inside a string are kept.
  WriteArray(name, values.data(), values.size(),
             [](lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); });
}

// ---- walks -------------------------------------------------------------------------------------------

// One step of a walk from continueKey (empty: the start). Ends the walk (false) at the end of
// the table, at a key that is no string or number or has capacity characters or more
// (capacity 0: no limit), and at a key whose text would not lead back to it through the key
// rule (negative and fractional numbers, names beginning with a digit), which could otherwise
// restart the walk or hand the interpreter a key it does not hold.
bool LuaConfig::StepEntry(const char* continueKey, std::string& key, LuaType* type, unsigned long capacity) {
  lua_State* L = m_data->m_state;
  if (!lua_istable(L, -1)) return false;
  const int top = lua_gettop(L);
  // Every way out below goes through this, so the stack is back at the current table however far
  // the step came.
  const auto finish = [&](bool result) {
    lua_settop(L, top);
    return result;
  };
  if (continueKey[0] == '\0') {
    lua_pushnil(L);
  } else {
    lua_pushvarname(L, continueKey);
    // lua_rawget consumes the key it looks up, and lua_next still needs it, hence the copy.
    lua_pushvalue(L, -1);
    lua_rawget(L, top);
    // An entry set to nil since the last step is no longer held, so removing the current entry
    // during a walk ends the walk.
    const bool held = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!held) return finish(false);
  }
  // From here the found key lies at top + 1 and its value at top + 2.
  if (lua_next(L, top) == 0) return finish(false);
  // Set before the key is examined, so type may change even when the step returns false.
  if (type != nullptr) *type = static_cast<LuaType>(lua_type(L, -1));
  const int keyType = lua_type(L, -2);
  if (keyType != LUA_TSTRING && keyType != LUA_TNUMBER) return finish(false);
  lua_pushvalue(L, -2);
  const char* text = lua_tostring(L, -1);
  const size_t length = lua_strlen(L, -1);
  if (capacity != 0 && length >= capacity) return finish(false);
  lua_pushvarname(L, text);
  // Makes the key from its text just as the next step will, and compares it with the real key at
  // top + 1.
  const bool roundTrips = lua_equal(L, -1, top + 1) != 0;
  if (!roundTrips) return finish(false);
  // Copied before finish drops the stack slot that keeps the text alive.
  key.assign(text, length);
  return finish(true);
}

// key is both input and output: the caller passes an empty string to start and hands the same
// buffer back for each further step.
bool LuaConfig::NextEntry(char* key, unsigned long capacity, LuaType* type) {
  std::string next;
  if (key == nullptr || capacity == 0 || !StepEntry(key, next, type, capacity)) return false;
  // Fits with its terminator, because StepEntry refused any key of capacity characters or more.
  std::memcpy(key, next.c_str(), next.size() + 1);
  return true;
}

bool LuaConfig::NextEntry(Iterator& iterator) {
  // A separate string, since StepEntry still reads the old key through the pointer into
  // iterator.key. When the walk ends the iterator keeps its last key.
  std::string next;
  if (!StepEntry(iterator.key.c_str(), next, &iterator.type, 0)) return false;
  iterator.key = std::move(next);
  return true;
}

// ---- the field readers -----------------------------------------------------------------------------------

void __LCMsgTrace::Write(const char* text) const { dbTracef("%s", text); }

bool __LCGetVal(LuaConfig& config, const char* field, unsigned long& result) {
  double value;
  // Checked as a double before the cast, so a negative number, NaN or one above 32 bits fails
  // instead of wrapping. Fractions are cut: 2.9 gives 2.
  if (!config.GetDouble(field, value) || !(value >= 0.0 && value <= 4294967295.0)) return false;
  result = static_cast<unsigned long>(value);
  return true;
}

bool __LCGetVal(LuaConfig& config, const char* field, long& result) {
  double value;
  // The bounds are those of 32 bits, so the accepted range is the same where long is wider.
  if (!config.GetDouble(field, value) || !(value >= -2147483648.0 && value <= 2147483647.0)) return false;
  result = static_cast<long>(value);
  return true;
}

bool __LCGetVal(LuaConfig& config, const char* field, bool& result) {
  double value;
  if (!config.GetDouble(field, value)) return false;
  result = value != 0;
  return true;
}

bool __LCGetVal(LuaConfig& config, const char* field, float& result) {
  double value;
  if (!config.GetDouble(field, value)) return false;
  result = static_cast<float>(value);
  return true;
}

namespace {

void sendMessage(const __LCMsg& msg, const char* format, const char* context, const char* field) {
  char text[kMessageChars];
  // format must take two strings, context and then field. A null one prints as nothing, and a
  // message longer than the buffer is cut.
  std::snprintf(text, sizeof text, format, context != nullptr ? context : "", field != nullptr ? field : "");
  msg.Write(text);
}

// Reads the field, components that a short array does not give taken from def.
template <class T>
bool readField(LuaConfig& config, const char* field, const T& def, T& result) {
  return __LCGetVal(config, field, result);
}

template <>
bool readField(LuaConfig& config, const char* field, const vector3& def, vector3& result) {
  // Starting from def lets a short array override only its first components: 5, 6 over a default
  // of 1, 2, 3 gives 5, 6, 3. An array of four or more exceeds the capacity and counts as missing.
  float values[3] = {def.x, def.y, def.z};
  if (config.GetFloatArray(field, values, 3) == 0) return false;
  result = vector3(values[0], values[1], values[2]);
  return true;
}

template <>
bool readField(LuaConfig& config, const char* field, const vector4& def, vector4& result) {
  float values[4] = {def.x, def.y, def.z, def.w};
  if (config.GetFloatArray(field, values, 4) == 0) return false;
  result = vector4(values[0], values[1], values[2], values[3]);
  return true;
}

}  // namespace

template <class T>
void __LCGetVal(LuaConfig& config, const char* context, const char* field, const T& def, T& result,
                const __LCMsg& msg) {
  // The call goes through readField because vectors need def while they are read, whereas the
  // other types need it only after a failure.
  if (readField(config, field, def, result)) return;
  sendMessage(msg, "%s field '%s' is missing, setting to default", context, field);
  result = def;
}

template <class T>
void __LCGetVal(LuaConfig& config, const char* context, const char* field, const T& min, const T& max, T& result,
                const __LCMsg& msg) {
  T value{};
  // The argument count selects the plain reader for T here, not this template again.
  if (!__LCGetVal(config, field, value)) {
    sendMessage(msg, "%s field '%s' is missing, setting to min", context, field);
    result = min;
    return;
  }
  // Written so that NaN, which compares false with everything, is out of bounds too; it is
  // clamped to the minimum.
  if (!(value >= min && value <= max)) {
    sendMessage(msg, "%s field '%s' is out of bounds, clipping to valid range", context, field);
    // With bounds 0 and 10, 12 becomes 10 and -3 becomes 0.
    value = value > max ? max : min;
  }
  result = value;
}

// The templates are defined in this source file, so other files can link only against the types
// instantiated here; a new field type needs its own line.
template void __LCGetVal<bool>(LuaConfig&, const char*, const char*, const bool&, bool&, const __LCMsg&);
template void __LCGetVal<float>(LuaConfig&, const char*, const char*, const float&, float&, const __LCMsg&);
template void __LCGetVal<unsigned long>(LuaConfig&, const char*, const char*, const unsigned long&, unsigned long&,
                                        const __LCMsg&);
template void __LCGetVal<long>(LuaConfig&, const char*, const char*, const long&, long&, const __LCMsg&);
template void __LCGetVal<vector3>(LuaConfig&, const char*, const char*, const vector3&, vector3&, const __LCMsg&);
template void __LCGetVal<vector4>(LuaConfig&, const char*, const char*, const vector4&, vector4&, const __LCMsg&);
// The form with bounds exists for float and long only.
template void __LCGetVal<float>(LuaConfig&, const char*, const char*, const float&, const float&, float&,
                                const __LCMsg&);
template void __LCGetVal<long>(LuaConfig&, const char*, const char*, const long&, const long&, long&,
                               const __LCMsg&);

bool __LCGetString(LuaConfig& config, const char* context, const char* field, const char* def, std::string& result,
                   const __LCMsg& msg) {
  return config.GetString(field, result);
}
