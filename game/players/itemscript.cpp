/*
 * Reads item script files in Lua: readItemScript loads a file, walks the table named by kind and
 * hands each entry that is itself a table to the caller's function. That function can use the
 * typed readers here, which leave a value untouched when its key is absent. Problems are traced
 * through refuseEntry and come back as false.
 */
#include "game/players/itemscript.h"

#include "core/debug.h"
#include "core/localizer.h"
#include "lua/luaconfig.h"

namespace {

// Localised texts are cut to this buffer, terminator included.
constexpr unsigned long kLocalisedSize = 1024;

}  // namespace

// Returns false in every case, so a caller can trace and fail in one return statement.
bool refuseEntry(const std::string& message) {
  dbTracef("%s", message.c_str());
  return false;
}

bool readEntryString(LuaConfig& config, const char* key, std::string& text, const std::string& where) {
  const LuaConfig::LuaType type = config.GetType(key);
  // An absent key is no error: text keeps what the caller put there, which serves as the default.
  if (type == LuaConfig::LT_NIL) return true;
  // Numbers are accepted as text too, so an unquoted 12 in a script passes here.
  if ((type == LuaConfig::LT_STRING || type == LuaConfig::LT_NUMBER) && config.GetString(key, text)) return true;
  return refuseEntry("Error: " + where + ": \"" + key + "\" is no string");
}

bool readEntryInt(LuaConfig& config, const char* key, int& value, const std::string& where) {
  const LuaConfig::LuaType type = config.GetType(key);
  if (type == LuaConfig::LT_NIL) return true;
  if (type == LuaConfig::LT_NUMBER && config.GetInt(key, value)) return true;
  return refuseEntry("Error: " + where + ": \"" + key + "\" is no number");
}

bool readEntryFloat(LuaConfig& config, const char* key, float& value, const std::string& where) {
  const LuaConfig::LuaType type = config.GetType(key);
  if (type == LuaConfig::LT_NIL) return true;
  if (type == LuaConfig::LT_NUMBER && config.GetFloat(key, value)) return true;
  return refuseEntry("Error: " + where + ": \"" + key + "\" is no number");
}

std::wstring localisedEntryText(const std::string& reference) {
  wchar_t buffer[kLocalisedSize];
  // Terminated up front, so the result is an empty text if the conversion writes nothing.
  buffer[0] = L'\0';
  Localizer::ConvertLocIDToLocalized(reference.c_str(), buffer, kLocalisedSize);
  return buffer;
}

std::string itemEntryName(const char* kind, const std::string& file, const std::string& entry) {
  // For kind "Items", file "a.lua" and entry "Rope" this gives: Items entry (Rope) of (a.lua).
  return std::string(kind) + " entry (" + entry + ") of (" + file + ")";
}

bool readItemScript(const std::string& file, const char* kind,
                    const std::function<bool(LuaConfig& config, const std::string& entry)>& read) {
  LuaConfig config("");
  if (!config.LoadFile(file.c_str())) return refuseEntry("Error: loading " + std::string(kind) + " file (" + file + ")");
  const LuaConfig::LuaType type = config.GetType(kind);
  // A file without the table counts as read, with no entries.
  if (type == LuaConfig::LT_NIL) return true;
  if (type != LuaConfig::LT_TABLE) return refuseEntry("Error: \"" + std::string(kind) + "\" of (" + file + ") is no table");
  bool all = true;
  config.PushTable(kind);
  LuaConfig::Iterator it;
  while (config.NextEntry(it)) {
    if (it.type != LuaConfig::LT_TABLE) {
      // A bad entry fails the whole result but not the walk, so one run reports the problems of
      // all entries.
      all = refuseEntry("Error: " + itemEntryName(kind, file, it.key) + " is no table");
      continue;
    }
    // The entry's table is on top while read runs. The callback must pop whatever it pushes, or
    // the PopTable below removes the wrong table and the walk loses its place.
    config.PushTable(it.key.c_str());
    // Only ever cleared here; assigning the result of read directly would let a later good entry
    // hide an earlier failure.
    if (!read(config, it.key)) all = false;
    config.PopTable();
  }
  config.PopTable();
  return all;
}
