/*
 * Turns a section's numbered Lua tables into screen map entries; the section is pushed for the
 * walk and popped after it.
 */
#include "app/screenmap.h"

#include <string>

#include "core/debug.h"
#include "lua/luaconfig.h"
#include "lua/luatable.h"

bool LoadScreenMapFromSection(LuaConfig& state, ScreenMap& map, const char* section) {
  map.clear();
  if (state.GetType(section) != LuaConfig::LT_TABLE) return false;
  state.PushTable(section);
  // Declared outside the loop so that an entry without a name takes the last one read, even from a
  // skipped entry.
  std::string name;
  LuaForEachNumberedTable(state, [&](int n) {
    ScreenMapEntry entry;
    state.GetBool("activated", entry.activated);
    state.GetString("type", entry.type);
    state.GetString("name", name);
    entry.name = name;
    std::string file;
    if (state.GetString("filename", file) && file.size() <= SCREEN_FILENAME_CHARS) {
      entry.filename = std::move(file);
      map.push_back(std::move(entry));
    } else {
      dbWarningf(0, "%d", n);
    }
  });
  state.PopTable();
  return true;
}
