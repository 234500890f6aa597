#pragma once
// The ping script functions, in the library "luaping" the game's script state opens by name:
// - "Ping_AddPoint" (description, type, volume): a ping of the type on the named volume; its id,
//   or 0 ("Ping_AddPoint: could not find volume (%s)") when there is no such volume.
// - "Ping_AddSobGroup" (description, type, group): a ping following the ships of the group's
//   squadrons in order; 0 with "Ping_AddSobGroup: could not find sobgroup (%s)" for a missing
//   group, 0 silently for a group without ships.
// - "Ping_Remove" (id), "Ping_LabelVisible" (id, visible), "Ping_AddDescription" (id, line,
//   text): an id of 0 is traced ("<name>: invalid PingID") and changes nothing; other ids go to
//   the ping manager, which ignores unknown ones and description lines above 3.
// Descriptions are localised. Failures are traces and a result of 0, never script errors; an
// unknown ping type is the manager's script error. Main thread only.

#include "lua/lualibrary.h"

class LuaPingLib final : public LuaLibrary {
 public:
  static constexpr const char* kName = "luaping";
  LuaPingLib();
  ~LuaPingLib() override;
  bool Register(LuaConfig& config) override;
  bool DeRegister(LuaConfig& config) override;
  static LuaPingLib& instance();
};

/// Makes sure the library is in the registry (it enters it as the program starts).
void luaPingLibraryInstall();
