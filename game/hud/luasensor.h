#pragma once
// The sensors view's script functions, in the library "luasensor" the game's script state opens
// by name. Each acts on the command interface's sensors view and does nothing (false for the
// query) while there is no interface:
// - "Sensors_Toggle" (on) flies out to the view (or back) and lets the player toggle it only
//   when it was switched off; "Sensors_Switch" (on) does the same and leaves the toggling as it
//   is; "Sensors_EnableToggle" (on) lets the player toggle the view or not.
// - "Sensors_ManagerIsUp" () whether the player switched the view on.
// - "Sensors_SetCameraMinMax" (minimum, maximum), "Sensors_SetZoomOutDistance" (distance),
//   "Sensors_EnableCameraZoom" (on) and "Sensors_FlashWorldPlane" (on) set the view's camera
//   limits, its starting distance, whether the camera may zoom in it, and the plane's flash.
// Main thread only.

#include "lua/lualibrary.h"

class LuaSensorLib final : public LuaLibrary {
 public:
  static constexpr const char* kName = "luasensor";
  LuaSensorLib();
  ~LuaSensorLib() override;
  bool Register(LuaConfig& config) override;
  bool DeRegister(LuaConfig& config) override;
  static LuaSensorLib& instance();
};

/// Makes sure the library is in the registry (it enters it as the program starts).
void luaSensorLibraryInstall();
