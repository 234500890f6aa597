/*
 * Turns an effect's Lua definition into a ready type. FXManager::Type::LoadFromFile calls FXLoad,
 * which runs the file and hands its table "fx" to ReadEffect; that finds the style and sends each
 * property through ReadProperty, ReadType and ReadValue. The readers share one LuaConfig and read
 * from its current table, so every PushTable has to be matched by a PopTable on failing paths too.
 * Only when the whole file has been read does the style's maker build the type, and the values are
 * then set on it in the order they were read.
 */
#include "fx/fxload.h"

#include <cstdio>
#include <cstring>

#include "core/debug.h"
#include "core/filepath.h"
#include "fx/fxregistry.h"
#include "lua/luaconfig.h"

namespace {

// Indexed by FXManager::Style: ReadEffect casts the index it finds straight to the enum, so the
// order must match. A list shorter than kStyleCount would end in null pointers, which the
// comparison there cannot take.
constexpr const char* kStyleNames[FXManager::kStyleCount] = {
    "STYLE_SPRAY", "STYLE_RING",  "STYLE_BEAM",       "STYLE_TRAIL",     "STYLE_COMBO",
    "STYLE_CONDITIONAL", "STYLE_LIGHT", "STYLE_HYPERSPACE", "STYLE_LENSFLARE",
};

// Indexed by VarMulti::VarType in the same way; ReadType turns the position of a match into the
// type.
constexpr const char* kTypeNames[VarMulti::VARTYPE_NONE] = {
    "VARTYPE_FLOAT",           "VARTYPE_BOOL",          "VARTYPE_INT",
    "VARTYPE_VECTOR3",         "VARTYPE_STRING",        "VARTYPE_COLOUR",
    "VARTYPE_ARRAY_FLOAT",     "VARTYPE_ARRAY_VECTOR3", "VARTYPE_ARRAY_COLOUR",
    "VARTYPE_ARRAY_TIMEFLOAT", "VARTYPE_ARRAY_TIMEVECTOR3", "VARTYPE_ARRAY_TIMECOLOUR",
};

constexpr std::size_t kMaxKeyText = 255;
constexpr std::size_t kMaxStringValue = 4095;

// The entry's text, when it has at most limit characters.
bool ReadText(LuaConfig& config, const char* key, std::size_t limit, std::string& text) {
  // A text that is too long has already been written to text when this returns false, so callers
  // drop it on failure.
  return config.GetString(key, text) && text.size() <= limit;
}

// The list key of the current table: its numbers 1, 2, ... up to the first missing one; false
// when key is no table or one of them is no number.
bool ReadNumbers(LuaConfig& config, const char* key, std::vector<float>& numbers) {
  // Emptied first because ReadEntries passes the same vector for each element.
  numbers.clear();
  if (config.GetType(key) != LuaConfig::LT_TABLE) return false;
  config.PushTable(key);
  bool ok = true;
  // Lua lists count from 1, and a gap ends the list: { [1]=5, [2]=6, [4]=8 } yields 5 and 6.
  for (int n = 1;; ++n) {
    const std::string index = std::to_string(n);
    if (config.GetType(index.c_str()) == LuaConfig::LT_NIL) break;
    double number = 0.0;
    if (!config.GetDouble(index.c_str(), number)) {
      ok = false;
      // Leaves the loop rather than the function, so that the table is still popped.
      break;
    }
    numbers.push_back(static_cast<float>(number));
  }
  config.PopTable();
  return ok;
}

// As ReadNumbers, with exactly count numbers.
bool ReadNumbers(LuaConfig& config, const char* key, std::size_t count, std::vector<float>& numbers) {
  // One number too many fails as surely as one too few: a vector of 2 or of 4 numbers is refused.
  return ReadNumbers(config, key, numbers) && numbers.size() == count;
}

// Colour components outside 0 to 1 (or no number at all) are brought into it.
float Clamped(float component) {
  // Written as a negated comparison so that a NaN, which compares false with everything, also
  // becomes 0.
  if (!(component >= 0.0f)) return 0.0f;
  return component > 1.0f ? 1.0f : component;
}

// Needs at least first + 4 numbers; both callers pass a list already checked to hold exactly 4.
vector4 ColourAt(const std::vector<float>& numbers, std::size_t first) {
  return {Clamped(numbers[first]), Clamped(numbers[first + 1]), Clamped(numbers[first + 2]),
          Clamped(numbers[first + 3])};
}

// The elements "entry_00", "entry_01", ... of the table key, each a list of exactly count
// numbers made into an element by make, up to the first missing one.
template <class T, class Make>
bool ReadEntries(LuaConfig& config, const char* key, std::size_t count, std::vector<T>& elements, Make make) {
  if (config.GetType(key) != LuaConfig::LT_TABLE) return false;
  config.PushTable(key);
  bool ok = true;
  std::vector<float> numbers;
  for (int n = 0;; ++n) {
    char entry[24];
    // The number is padded to two digits but not cut: 7 gives "entry_07" and 100 gives
    // "entry_100". Even the largest int fits the buffer.
    std::snprintf(entry, sizeof(entry), "entry_%02d", n);
    if (config.GetType(entry) == LuaConfig::LT_NIL) break;
    if (!ReadNumbers(config, entry, count, numbers)) {
      ok = false;
      break;
    }
    // Appends, so the caller passes an empty vector. After a failure the elements made so far stay
    // in it, and the callers do not use them.
    elements.push_back(make(numbers));
  }
  config.PopTable();
  return ok;
}

// Reads one entry of "properties" (the current table) into values.
bool ReadProperty(LuaConfig& config, FXLoadValues& values) {
  std::string name;
  VarMulti::VarType type = VarMulti::VARTYPE_NONE;
  VarMulti value;
  // The type has to be read before the value, since it decides the form ReadValue expects; the
  // first failure skips the rest.
  if (!ReadText(config, "name", kMaxKeyText, name) || !ReadType(config, type) || !ReadValue(config, value, type))
    return false;
  values.emplace_back(std::move(name), std::move(value));
  return true;
}

// The body of FXLoad, with "fx" current; the reason of a failure in reason.
bool ReadEffect(LuaConfig& config, FXManager::Style& style, FXLoadValues& values, std::string& reason) {
  std::string styleName;
  if (!ReadText(config, "style", kMaxKeyText, styleName)) {
    reason = "fx.style is missing";
    return false;
  }
  int found = -1;
  for (int i = 0; i < FXManager::kStyleCount; ++i) {
    if (styleName == kStyleNames[i]) found = i;
  }
  if (found < 0) {
    reason = "fx.style '" + styleName + "' is no style";
    return false;
  }
  style = static_cast<FXManager::Style>(found);

  // Only the form is checked and the times are not kept. An empty list passes, and so does a
  // "frames" that is missing or no table.
  if (config.GetType("frames") == LuaConfig::LT_TABLE) {
    config.PushTable("frames");
    std::vector<float> times;
    const bool framesOk = ReadNumbers(config, "timeStart", times);
    // Popped before the result is looked at, so that "fx" is current again on both paths.
    config.PopTable();
    if (!framesOk) {
      reason = "fx.frames has no list timeStart";
      return false;
    }
  }

  if (config.GetType("properties") != LuaConfig::LT_TABLE) {
    reason = "fx.properties is missing";
    return false;
  }
  config.PushTable("properties");
  bool ok = true;
  LuaConfig::Iterator entry;
  // The first bad entry ends the walk. Values read before it stay in the list until FXLoad empties
  // it.
  while (ok && config.NextEntry(entry)) {
    if (entry.type != LuaConfig::LT_TABLE) {
      reason = "fx.properties." + entry.key + " is no table";
      ok = false;
      break;
    }
    config.PushTable(entry.key.c_str());
    ok = ReadProperty(config, values);
    // Popped whatever the result, so that NextEntry finds "properties" current again.
    config.PopTable();
    if (!ok) reason = "fx.properties." + entry.key + " is no property (name, type, value)";
  }
  config.PopTable();
  return ok;
}

}  // namespace

std::string GetFileName(const char* name) {
  return std::string(FXManager::Type::Folder()) + (name != nullptr ? name : "") + ".lua";
}

// On failure values is empty, but style may already have changed, for example when the style was
// good and a later property was not.
bool FXLoad(const char* name, FXManager::Style& style, FXLoadValues& values, std::string* reason) {
  values.clear();
  std::string why;
  const std::string file = GetFileName(name);
  bool ok = false;
  // A missing file is the ordinary case of a name that "badfx" stands in for.
  if (FilePath::GetFileType(file.c_str(), SM_Read) == FILEPATH_TYPE_FILE) {
    LuaConfig config("");
    if (!config.LoadFile(file.c_str())) {
      why = "does not run";
    } else if (config.GetType("fx") != LuaConfig::LT_TABLE) {
      why = "has no table fx";
    } else {
      config.PushTable("fx");
      ok = ReadEffect(config, style, values, why);
      config.PopTable();
    }
  }
  // Drops the values read before the failure, so that no caller sees half an effect.
  if (!ok) values.clear();
  if (reason != nullptr) *reason = why;
  return ok;
}

// Writes type only when a name matches.
bool ReadType(LuaConfig& config, VarMulti::VarType& type) {
  std::string text;
  if (!ReadText(config, "type", kMaxKeyText, text)) return false;
  for (int i = 0; i < VarMulti::VARTYPE_NONE; ++i) {
    if (text == kTypeNames[i]) {
      type = static_cast<VarMulti::VarType>(i);
      return true;
    }
  }
  return false;
}

// Each case reads into a local first and sets value last, so a false return leaves value as it
// was.
bool ReadValue(LuaConfig& config, VarMulti& value, const VarMulti::VarType& type) {
  const char* key = "value";
  std::vector<float> numbers;
  switch (type) {
    case VarMulti::VARTYPE_FLOAT: {
      double number = 0.0;
      if (!config.GetDouble(key, number)) return false;
      value.SetFloat(static_cast<float>(number));
      return true;
    }
    case VarMulti::VARTYPE_BOOL: {
      bool flag = false;
      if (!config.GetBool(key, flag)) return false;
      value.SetBool(flag);
      return true;
    }
    case VarMulti::VARTYPE_INT: {
      int number = 0;
      if (!config.GetInt(key, number)) return false;
      value.SetInt(number);
      return true;
    }
    case VarMulti::VARTYPE_VECTOR3:
      if (!ReadNumbers(config, key, 3, numbers)) return false;
      value.SetVector3({numbers[0], numbers[1], numbers[2]});
      return true;
    case VarMulti::VARTYPE_STRING: {
      std::string text;
      if (!ReadText(config, key, kMaxStringValue, text)) return false;
      value.SetString(text.c_str());
      return true;
    }
    case VarMulti::VARTYPE_COLOUR:
      if (!ReadNumbers(config, key, 4, numbers)) return false;
      value.SetColour(ColourAt(numbers, 0));
      return true;
    // A list of any length will do, an empty one included.
    case VarMulti::VARTYPE_ARRAY_FLOAT:
      if (!ReadNumbers(config, key, numbers)) return false;
      value.SetArrayFloat(numbers);
      return true;
    case VarMulti::VARTYPE_ARRAY_VECTOR3: {
      std::vector<vector3> elements;
      if (!ReadEntries(config, key, 3, elements, [](const std::vector<float>& n) { return vector3(n[0], n[1], n[2]); }))
        return false;
      value.SetArrayVector3(elements);
      return true;
    }
    case VarMulti::VARTYPE_ARRAY_COLOUR: {
      std::vector<vector4> elements;
      if (!ReadEntries(config, key, 4, elements, [](const std::vector<float>& n) { return ColourAt(n, 0); }))
        return false;
      value.SetArrayColour(elements);
      return true;
    }
    // One flat list of pairs, unlike the other timed arrays: { 0, 1, 0.5, 3 } gives the keys (0,
    // 1) and (0.5, 3).
    case VarMulti::VARTYPE_ARRAY_TIMEFLOAT: {
      if (!ReadNumbers(config, key, numbers)) return false;
      std::vector<FXTimeFloat> keys;
      // An odd last number has no partner and is left out.
      for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) keys.emplace_back(numbers[i], numbers[i + 1]);
      value.SetArrayTimeFloat(keys);
      return true;
    }
    // Each element is four numbers, the time followed by x, y and z.
    case VarMulti::VARTYPE_ARRAY_TIMEVECTOR3: {
      std::vector<FXTimeVector3> keys;
      if (!ReadEntries(config, key, 4, keys, [](const std::vector<float>& n) {
            return FXTimeVector3(n[0], vector3(n[1], n[2], n[3]));
          }))
        return false;
      value.SetArrayTimeVector3(keys);
      return true;
    }
    // Each element is five numbers. The time comes first and is not clamped; the four components
    // after it are.
    case VarMulti::VARTYPE_ARRAY_TIMECOLOUR: {
      std::vector<FXTimeColour> keys;
      if (!ReadEntries(config, key, 5, keys, [](const std::vector<float>& n) {
            return FXTimeColour(n[0], vector4(Clamped(n[1]), Clamped(n[2]), Clamped(n[3]), Clamped(n[4])));
          }))
        return false;
      value.SetArrayTimeColour(keys);
      return true;
    }
    case VarMulti::VARTYPE_NONE:
      break;
  }
  return false;
}

// Returns null on failure, which makes TypeGet fall back on "badfx". The style set here at first
// is never used, as FXLoad succeeds only after setting its own.
std::unique_ptr<FXManager::Type> FXManager::Type::LoadFromFile(const char* name) {
  Style style = STYLE_SPRAY;
  FXLoadValues values;
  std::string reason;
  if (!FXLoad(name, style, values, &reason)) {
    // A missing file leaves the reason empty and so makes no trace.
    if (!reason.empty()) dbTracef("FX -- %s: %s; the effect is not loaded", GetFileName(name).c_str(), reason.c_str());
    return nullptr;
  }
  const FXTypeMaker maker = FXStyleMaker(style);
  if (maker == nullptr) {
    dbTracef("FX -- %s: the style %s is not in this build; the effect is not loaded", GetFileName(name).c_str(), kStyleNames[style]);
    return nullptr;
  }
  std::unique_ptr<Type> type = maker(name);
  if (type == nullptr) dbFatalf("Invalid fx type '%s'", name);
  // A property the style does not have, or a value it refuses, keeps the style's default.
  for (const auto& [property, value] : values) type->PropertySet(property.c_str(), value);
  return type;
}
