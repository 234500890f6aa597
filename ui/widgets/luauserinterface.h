#pragma once
// The interface's script library "luauserinterface": descriptions, element and screen hooks
// and mission scripts show, hide and toggle screens, move between them, open and close dialogs,
// enable, show, move, resize, focus, press and flash elements, set label and button texts, play
// interface sounds, reload screens and quit. It sets "ePopup" 0 and "eTransition" 1 and binds
// its 42 functions (UI_ShowScreen ... UI_AddToEventScreen) with exact argument checks: a wrong
// count or type raises a Lua error in the calling script. Missing screens and elements are
// traced and answer false, 0 or nothing; no script stops on them. The one instance is in the
// library registry while the program runs. Main thread only.

#include "lua/lualibrary.h"

namespace UI {

class LuaUserInterfaceLib : public LuaLibrary {
 public:
  static constexpr const char* kName = "luauserinterface";

  /// Enters the library in the registry under kName.
  LuaUserInterfaceLib();
  /// Takes it out again.
  ~LuaUserInterfaceLib() override;

  /// Sets the two globals and binds the functions in order, keeping their handles; true.
  bool Register(LuaConfig& config) override;
  /// Drops the handles; true.
  bool DeRegister(LuaConfig& config) override;

  /// The program's instance.
  static LuaUserInterfaceLib& instance();
};

}  // namespace UI
