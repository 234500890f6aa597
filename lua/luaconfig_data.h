#pragma once
// The private record of a LuaConfig, shared by the lua/ files that implement its operations
// (states, typed access, saving as text, the library registry). Not for other folders.

#include <cstdint>
#include <string>
#include <vector>

#include "core/containers/smallvector.h"
#include <memory>

#include "core/streams/bytestream.h"
#include "core/streams/replacementfile.h"
#include "lua/luaconfig.h"

class LuaLibrary;

struct LuaConfig::Data {
  lua_State* m_state = nullptr;            ///< owned; closed by the destructor
  int32_t m_openedLibs = 0;                ///< RegisterDefaultLibs bits already opened
  bool m_autoCollect = true;               ///< full collection after RunString and LoadFile
  int32_t m_floatTag = 0;                  ///< tags of bound variables, set by RegisterDefaultTypes
  int32_t m_intTag = 0;
  int32_t m_ulongTag = 0;
  int32_t m_boolTag = 0;
  smallvector<LuaLibrary*, 10> m_libraries;  ///< one entry per library registration, in order
  HookFunc m_onRegister = nullptr;
  HookFunc m_onClear = nullptr;
  std::unique_ptr<ReplacementFile> m_ownedStream;  ///< a save file opened by the state itself
  ByteStream* m_saveStream = nullptr;      ///< where saves write; not owned
  std::vector<std::string> m_tablePath;    ///< the name of each table pushed and not yet popped
  std::string m_lastFile;                  ///< the path LoadFile last ran, for data errors
  bool m_hasDataError = false;
  DataError m_dataError;                   ///< the first data error of the typed access
};

/// Hands one registered library back to the library registry when its state closes; set by
/// the registry. Null: the libraries are only forgotten.
extern void (*g_luaConfigReleaseLibrary)(LuaConfig& config, LuaLibrary* library);
