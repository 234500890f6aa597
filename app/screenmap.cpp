#include "app/screenmap.h"

#include <string>

#include "core/debug.h"
#include "lua/luaconfig.h"

bool LoadScreenMapFromSection(LuaConfig& state, ScreenMap& map, const char* section) {
  map.clear();
  if (state.GetType(section) != LuaConfig::LT_TABLE) return false;
  state.PushTable(section);
  std::string name;
  for (int n = 1;; ++n) {
    const std::string key = std::to_string(n);
    const LuaConfig::LuaType type = state.GetType(key.c_str());
    if (type == LuaConfig::LT_NIL) break;
    if (type != LuaConfig::LT_TABLE) continue;
    state.PushTable(key.c_str());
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
    state.PopTable();
  }
  state.PopTable();
  return true;
}
