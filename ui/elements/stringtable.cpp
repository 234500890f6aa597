/*
 * Runs a Lua file once, resolves the valid entries of one of its tables through the localiser, and
 * answers later lookups from a map in memory. One shared instance is made by Create and dropped by
 * Destroy; before and after, i() gives null. Create reports success even when the file cannot be
 * read, so a caller learns of a missing text only from GetString.
 */
#include "ui/elements/stringtable.h"

#include <cstdio>

#include "core/debug.h"
#include "core/localizer.h"
#include "lua/luaconfig.h"

namespace UI {

namespace {
StringTable* s_stringTable = nullptr;
/// Wide characters of one text, terminator included.
constexpr unsigned long kTextCapacity = 1024;
}  // namespace

bool StringTable::Create() {
  // A second call keeps the loaded table without reading the file again.
  if (s_stringTable != nullptr) return true;
  s_stringTable = new StringTable;
  s_stringTable->Load(STRINGTABLE_FILENAME, "StringTable");
  return true;
}

bool StringTable::Destroy() {
  delete s_stringTable;
  s_stringTable = nullptr;
  return true;
}

StringTable* StringTable::i() { return s_stringTable; }

void StringTable::Load(const char* file, const char* section) {
  LuaConfig state("");
  if (!state.LoadFile(file)) {
    dbWarningfAux(0, "Failed to load string table from file %s, check syntax", file);
    return;
  }
  if (state.GetType(section) != LuaConfig::LT_TABLE) {
    dbWarningfAux(0, "section %s does not exists in lua file %s", section, file);
    return;
  }
  state.PushTable(section);
  LuaConfig::Iterator entry;
  while (state.NextEntry(entry)) {
    if (entry.type != LuaConfig::LT_TABLE) {
      dbTracef("invalid name for entry %s in string table", entry.key.c_str());
      continue;
    }
    state.PushTable(entry.key.c_str());
    std::string name;
    wchar_t text[kTextCapacity] = {};
    bool valid = false;
    if (!state.GetString("name", name)) {
      dbTracef("invalid name for entry %s in string table", entry.key.c_str());
    } else if (state.GetType("string") == LuaConfig::LT_NUMBER) {
      int id = 0;
      state.GetInt("string", id);
      // The numeric id is looked up as its "$<id>" reference.
      char reference[32];
      // An id of 1234 becomes "$1234"; the 32 characters hold the longest int with its sign.
      std::snprintf(reference, sizeof reference, "$%d", id);
      Localizer::ConvertLocIDToLocalized(reference, text, kTextCapacity);
      valid = true;
    } else if (std::string value; state.GetType("string") == LuaConfig::LT_STRING && state.GetString("string", value)) {
      Localizer::ConvertLocIDToLocalized(value.c_str(), text, kTextCapacity);
      valid = true;
    } else {
      dbTracef("invalid type for string in string table");
    }
    // Popped before an invalid entry is skipped, so that NextEntry finds the section's table on
    // top.
    state.PopTable();
    if (!valid) continue;
    auto [it, added] = m_strings.emplace(name, text);
    // Here it points to the entry already present, so the trace shows the text that stays in use.
    if (!added) dbTracef("%s already exists in string table, it is mapped to %ls", name.c_str(), it->second.c_str());
  }
  state.PopTable();
}

bool StringTable::GetString(const char* name, std::wstring& text) const {
  if (name != nullptr) {
    if (auto it = m_strings.find(name); it != m_strings.end()) {
      text = it->second;
      return true;
    }
  }
  dbTracef("%s does not exist in the string table", name != nullptr ? name : "");
  return false;
}

}  // namespace UI
