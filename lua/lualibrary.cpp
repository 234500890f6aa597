/*
 * Keeps a process-wide list of script libraries by name and counts, in each Lua state, how often
 * each one is registered. A library's Register runs when its count leaves 0 and its DeRegister
 * when the last registration goes; calls in between only move the count. RegisterLibrary and
 * DeRegisterLibrary add a name lookup and the state's own list of registrations, which is handed
 * back through a hook when the state closes. Binding handles are held per state inside the library
 * object.
 */
#include "lua/lualibrary.h"

#include <cstdio>
#include <utility>

#include "core/debug.h"
#include "lua/luaconfig.h"
#include "lua/luaconfig_data.h"
#include "base/tkstring.h"

namespace {

// The name is a copy cut to kNameChars characters; the library is a borrowed pointer that is not
// deleted here.
struct LibEntry {
  char name[LuaLibMan::kNameChars + 1];
  LuaLibrary* library;
};

// Built on first use, which is the first library's static initialisation, so it outlives every
// library object that enters itself.
std::vector<LibEntry>& Libs() {
  static std::vector<LibEntry> libs;
  return libs;
}

// Ignores case and looks at the first kNameChars characters only, so a longer name still finds the
// entry that stored it cut.
bool NameMatches(const LibEntry& entry, const char* name) {
  return strnicmp(entry.name, name, LuaLibMan::kNameChars) == 0;
}

// With duplicate names the entry added first wins. The pointer leads into the vector, so it holds
// only until the list changes.
LibEntry* FindByName(const char* name) {
  if (name == nullptr) return nullptr;
  for (LibEntry& entry : Libs()) {
    if (NameMatches(entry, name)) return &entry;
  }
  return nullptr;
}

const LibEntry* FindByLibrary(const LuaLibrary* library) {
  for (const LibEntry& entry : Libs()) {
    if (entry.library == library) return &entry;
  }
  return nullptr;
}

// The count sits in the state's registry table, under a key made from the entry's name.
void PushCountKey(lua_State* L, const LibEntry& entry) {
  // 8 characters for "_LIBReg_", then the longest stored name, then the terminating zero.
  char key[8 + LuaLibMan::kNameChars + 1];
  std::snprintf(key, sizeof key, "_LIBReg_%s", entry.name);
  lua_pushstring(L, key);
}

int ReadCount(LuaConfig& config, const LibEntry& entry) {
  lua_State* L = config.GetState();
  lua_getregistry(L);
  PushCountKey(L, entry);
  lua_rawget(L, -2);
  // A library not registered in this state has no key, so the read gives nil and counts as 0.
  const int count = lua_type(L, -1) == LUA_TNUMBER ? static_cast<int>(lua_tonumber(L, -1)) : 0;
  lua_pop(L, 2);
  return count;
}

// A count of 0 removes the entry.
void WriteCount(LuaConfig& config, const LibEntry& entry, int count) {
  lua_State* L = config.GetState();
  lua_getregistry(L);
  PushCountKey(L, entry);
  if (count > 0) {
    lua_pushnumber(L, count);
  } else {
    lua_pushnil(L);
  }
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void ReleaseOnClose(LuaConfig& config, LuaLibrary* library) { LuaLibMan::DeRegisterLib(library, config); }

}  // namespace

// ---- LuaLibrary ----------------------------------------------------------------------------------

LuaLibrary::~LuaLibrary() = default;

// Keeps one record per state: later handles for the same config join its record, which is why
// ClearLuaBindingObj can stop at the first match.
void LuaLibrary::StoreLuaBindingObj(LuaConfig& config, const LuaBinding::Obj& handle) {
  for (BindInfo& info : m_bindInfo) {
    if (info.config == &config) {
      info.handles.push_back(handle);
      return;
    }
  }
  BindInfo info;
  info.config = &config;
  info.handles.push_back(handle);
  m_bindInfo.push_back(std::move(info));
}

void LuaLibrary::ClearLuaBindingObj(LuaConfig& config) {
  for (auto it = m_bindInfo.begin(); it != m_bindInfo.end(); ++it) {
    if (it->config == &config) {
      // Out of the list before the handles go, in case a clearing hook reaches this library.
      BindInfo gone = std::move(*it);
      m_bindInfo.erase(it);
      return;
    }
  }
}

// ---- LuaLibMan -----------------------------------------------------------------------------------

void LuaLibMan::AddLibrary(const char* name, LuaLibrary* library) {
  dbAssert(name != nullptr);
  LibEntry entry{};
  std::snprintf(entry.name, sizeof entry.name, "%s", name);
  entry.library = library;
  Libs().push_back(entry);
}

void LuaLibMan::RemLibrary(const char* name, LuaLibrary*) {
  if (name == nullptr) return;
  std::vector<LibEntry>& libs = Libs();
  for (auto it = libs.begin(); it != libs.end(); ++it) {
    if (NameMatches(*it, name)) {
      libs.erase(it);
      return;
    }
  }
}

LuaLibrary* LuaLibMan::GetLibrary(const char* name) {
  const LibEntry* entry = FindByName(name);
  return entry != nullptr ? entry->library : nullptr;
}

// For example, two calls leave the count at 2 with Register run once; the first DeRegisterLib
// brings it to 1, the second runs DeRegister and removes the key. A failing Register leaves no
// count behind.
bool LuaLibMan::RegisterLib(LuaLibrary* library, LuaConfig& config) {
  const LibEntry* entry = FindByLibrary(library);
  if (entry == nullptr) return false;
  const int count = ReadCount(config, *entry);
  if (count > 0) {
    WriteCount(config, *entry, count + 1);
    return true;
  }
  if (!library->Register(config)) return false;
  WriteCount(config, *entry, 1);
  return true;
}

bool LuaLibMan::DeRegisterLib(LuaLibrary* library, LuaConfig& config) {
  const LibEntry* entry = FindByLibrary(library);
  if (entry == nullptr) return false;
  const int count = ReadCount(config, *entry);
  if (count <= 0) return false;
  if (count > 1) {
    WriteCount(config, *entry, count - 1);
    return true;
  }
  // The count still reads 1 while DeRegister runs; it is removed only afterwards.
  library->DeRegister(config);
  // Looked up again: DeRegister may have changed the registry's list.
  entry = FindByLibrary(library);
  if (entry != nullptr) WriteCount(config, *entry, 0);
  return true;
}

int LuaLibMan::GetRegisterCount(LuaLibrary* library, LuaConfig& config) {
  const LibEntry* entry = FindByLibrary(library);
  return entry != nullptr ? ReadCount(config, *entry) : 0;
}

// Drops the handles every listed library holds for this state; the counts are not touched and
// DeRegister is not called.
void LuaLibMan::ForgetState(LuaConfig& config) {
  for (const LibEntry& entry : Libs()) entry.library->ClearLuaBindingObj(config);
}

bool LuaLibMan::RegisterLibrary(LuaConfig& config, const char* name) {
  LuaLibrary* library = GetLibrary(name);
  if (library == nullptr || !RegisterLib(library, config)) return false;
  // The state hands each listed registration back here when it closes.
  g_luaConfigReleaseLibrary = ReleaseOnClose;
  LuaConfig::Data* data = LuaConfig::FromStateData(config.GetState());
  dbAssert(data != nullptr);
  // One entry per successful call, duplicates included, so that closing the state undoes as many
  // registrations as were made here.
  data->m_libraries.push_back(library);
  return true;
}

bool LuaLibMan::DeRegisterLibrary(LuaConfig& config, const char* name) {
  LuaLibrary* library = GetLibrary(name);
  if (library == nullptr) return false;
  LuaConfig::Data* data = LuaConfig::FromStateData(config.GetState());
  dbAssert(data != nullptr);
  for (auto it = data->m_libraries.begin(); it != data->m_libraries.end(); ++it) {
    if (*it == library) {
      // Takes out a single entry, matching the single count given back below; otherwise closing
      // the state would release this registration a second time.
      data->m_libraries.erase(it);
      break;
    }
  }
  return DeRegisterLib(library, config);
}
