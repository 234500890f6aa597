#pragma once
// The script functions of debug drawing, the library "debugrender": scripts queue screen texts
// into channels and show, hide and clear channels through the front end (DebugRender). The
// one instance is in the library registry while the program runs. Main thread only.
//
//   dr_text2d(channel, x, y, text, red, green, blue)  the first 127 bytes of text at (x, y) in
//                                                     colour / 256, opaque, left-justified, in
//                                                     the font "default"
//   dr_setdisplay(channel, show), dr_setautoclear(channel, on), dr_clear(channel)

#include "lua/lualibrary.h"

class LuaDebugRenderLib : public LuaLibrary {
 public:
  static constexpr const char* kName = "debugrender";

  /// Enters the library in the registry under kName.
  LuaDebugRenderLib();
  /// Takes it out again.
  ~LuaDebugRenderLib() override;

  /// Binds the four functions into config, keeping their handles; true.
  bool Register(LuaConfig& config) override;
  /// Drops the handles, which removes the functions; true.
  bool DeRegister(LuaConfig& config) override;

  /// The program's instance.
  static LuaDebugRenderLib& instance();
};

/// Installs the application's calls of debug drawing: "DebugRender::Register" and
/// "DebugRender::Unregister" make and register, and unregister and delete, the back end;
/// "GameInit::clearDebugRenderQueue" empties every channel.
void debugRenderInstallAppCalls();
