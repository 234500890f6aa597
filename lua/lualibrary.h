#pragma once
// Named libraries of script functions and the process-wide registry that opens them in states.
//
// A library is one static object of a class derived from LuaLibrary: its constructor enters it
// in LuaLibMan under its name (AddLibrary) and its destructor takes it out again (RemLibrary).
// A state asks for a library by name; the registry counts the registrations per state, calls
// Register only on the first and DeRegister only when the count falls back to zero, so a
// library registered twice binds its functions once and stays until deregistered twice.
//
// The counts are kept on the C side, in the state's registry table, which scripts cannot reach:
// a script can neither forge nor reset them, and they go with the state.
//
// Names match without regard to case over their first 24 characters; a longer name is entered
// with its first 24. Registration runs on the main thread; the registry has no lock.

#include <vector>

#include "lua/luabinding.h"

class LuaConfig;

/// The base of every library of script functions.
class LuaLibrary {
 public:
  /// The handles a library keeps for one state, in the order stored.
  struct BindInfo {
    LuaConfig* config = nullptr;  ///< compared by address
    std::vector<LuaBinding::Obj> handles;
  };

  LuaLibrary() = default;
  /// Releases every handle still kept (call with each state still open).
  virtual ~LuaLibrary();
  LuaLibrary(const LuaLibrary&) = delete;
  LuaLibrary& operator=(const LuaLibrary&) = delete;

  /// Binds the library's functions into config; false when it cannot.
  virtual bool Register(LuaConfig& config) = 0;
  /// Removes them again; the registry ignores the result.
  virtual bool DeRegister(LuaConfig& config) = 0;

  /// Keeps a copy of handle for config, so that its function stays until ClearLuaBindingObj.
  void StoreLuaBindingObj(LuaConfig& config, const LuaBinding::Obj& handle);
  /// Drops every handle kept for config; functions whose last handle that was leave the state.
  void ClearLuaBindingObj(LuaConfig& config);

 private:
  std::vector<BindInfo> m_bindInfo;  ///< one per state, in the order the states first stored
};

/// The process-wide registry of named libraries.
class LuaLibMan {
 public:
  /// Longest significant name, in characters.
  static constexpr int kNameChars = 24;

  /// Appends an entry (library not owned); an entry of the same name is not looked for.
  static void AddLibrary(const char* name, LuaLibrary* library);
  /// Removes the first entry whose name matches; nothing when none does.
  static void RemLibrary(const char* name, LuaLibrary* library);
  /// The library of the first entry whose name matches, or null.
  static LuaLibrary* GetLibrary(const char* name);

  /// Registers library into config: Register on the first registration, else only the count
  /// rises. False when the library is in no entry or Register fails (no count is stored then).
  static bool RegisterLib(LuaLibrary* library, LuaConfig& config);
  /// Lowers the count, calling DeRegister when it reaches zero. False when the library is in no
  /// entry or not registered in config.
  static bool DeRegisterLib(LuaLibrary* library, LuaConfig& config);
  /// The library's registration count in config; 0 when it is not registered there.
  static int GetRegisterCount(LuaLibrary* library, LuaConfig& config);

  /// Drops what every library keeps for config as its state closes (registrations made with
  /// RegisterLib alone included), so that no library reaches the state afterwards.
  static void ForgetState(LuaConfig& config);

  /// Registers the library of name into config and lists it with the state, whose destructor
  /// undoes each such registration. False for an unknown name or a failed registration.
  static bool RegisterLibrary(LuaConfig& config, const char* name);
  /// Removes one listing of the library of name from config, then deregisters it as
  /// DeRegisterLib. False for an unknown name or a library not registered in config.
  static bool DeRegisterLibrary(LuaConfig& config, const char* name);
};
