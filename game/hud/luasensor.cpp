/*
 * Gives scripts control of the sensors view. Each function looks the view up afresh, so a script
 * may call it before the command interface exists or after it is gone. The library object enters
 * the registry during static initialisation; Register stores one binding object per function with
 * the Lua state, and DeRegister drops them together.
 */
#include "game/hud/luasensor.h"

#include "game/hud/mainui.h"
#include "game/sensors/sensorsview/sensorsmanager.h"
#include "lua/luabinding.h"

namespace {

// Null without the interface, so callers must test it. The pointer is not kept between calls, as
// the view belongs to the interface and goes with it.
SensorsManager* view() { return MainUI::isCreated() ? &MainUI::i()->sensorsManager() : nullptr; }

void sensorsSwitch(bool on) {
  if (SensorsManager* sensors = view()) on ? sensors->switchTo() : sensors->switchFrom();
}

// The permission is the opposite of the switch: true opens the view and locks the player's toggle,
// false closes it and unlocks the toggle.
void sensorsToggle(bool on) {
  sensorsSwitch(on);
  if (SensorsManager* sensors = view()) sensors->setToggleAllowed(!on);
}

void sensorsEnableToggle(bool on) {
  if (SensorsManager* sensors = view()) sensors->setToggleAllowed(on);
}

bool sensorsManagerIsUp() {
  SensorsManager* sensors = view();
  return sensors != nullptr && sensors->isSwitchingOn();
}

// Goes to the interface's own function and not through view(), so the test for a missing interface
// is not made here.
void sensorsSetCameraMinMax(float minimum, float maximum) { mainUISetSensorsCameraDistances(minimum, maximum); }

void sensorsSetZoomOutDistance(float distance) {
  if (SensorsManager* sensors = view()) sensors->setInitialZoomOutDistance(distance);
}

void sensorsEnableCameraZoom(bool on) {
  if (SensorsManager* sensors = view()) sensors->enableCameraZoom(on);
}

void sensorsFlashWorldPlane(bool on) {
  if (SensorsManager* sensors = view()) sensors->enableWorldplaneFlash(on);
}

LuaSensorLib s_sensors;

}  // namespace

LuaSensorLib::LuaSensorLib() { LuaLibMan::AddLibrary(kName, this); }
LuaSensorLib::~LuaSensorLib() { LuaLibMan::RemLibrary(kName, this); }
LuaSensorLib& LuaSensorLib::instance() { return s_sensors; }

bool LuaSensorLib::Register(LuaConfig& config) {
  LuaConfig* c = &config;
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "Sensors_Toggle", &sensorsToggle, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "Sensors_Switch", &sensorsSwitch, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "Sensors_EnableToggle", &sensorsEnableToggle, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "Sensors_ManagerIsUp", &sensorsManagerIsUp, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "Sensors_SetCameraMinMax", &sensorsSetCameraMinMax, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "Sensors_SetZoomOutDistance", &sensorsSetZoomOutDistance, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "Sensors_EnableCameraZoom", &sensorsEnableCameraZoom, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "Sensors_FlashWorldPlane", &sensorsFlashWorldPlane, ""));
  return true;
}

bool LuaSensorLib::DeRegister(LuaConfig& config) {
  // Clears whatever Register stored for this state, so new bindings need no matching line here.
  ClearLuaBindingObj(config);
  return true;
}

void luaSensorLibraryInstall() {
  // Naming the object keeps it, and so its registration, in the program.
  (void)LuaSensorLib::instance();
}
