// The world's script functions.

#include "app/appcalls.h"
#include "game/world/universe.h"
#include "lua/luabinding.h"
#include "lua/lualibrary.h"

namespace {

// Gives scripts control of the world's slow-down, skipping and avoidance and of a stat log flag,
// and registers these functions under their script names. The Universe_ functions look up the
// global universe at each call, so one made while there is no world does nothing. statMonLog only
// sets a global flag and needs no world.
constexpr int kRubricMultiplayer = 3;

// A script's slow-down would desynchronise the copies of a multiplayer game.
bool ScriptMayChangeSpeed() { return universe != nullptr && AppCall::GetRubric() != kRubricMultiplayer; }

void Universe_SlowDown(float ratio, float seconds) {
  if (ScriptMayChangeSpeed()) universe->SetSlowDownSpeed(ratio, seconds);
}

// Asks for ratio 1 when switched off, not for the ratio an earlier Universe_SlowDown set, say 0.5.
void Universe_Pause(bool on, float seconds) {
  if (ScriptMayChangeSpeed()) universe->SetSlowDownSpeed(on ? 0.0f : 1.0f, seconds);
}

void Universe_EnableSkip(bool on) {
  if (universe) universe->EnableSkip(on);
}

void Universe_SetAvoidance(bool on) {
  if (universe) universe->setAvoidanceEnabled(on);
}

void statMonLog(bool on) { g_uiStatMonitorLog = on; }

}  // namespace

void Universe::BindToLua(LuaLibrary &library, LuaConfig &config) {
  LuaConfig *c = &config;
  // Binding takes two steps: each handle Bind returns must also be stored in the library with its
  // config.
  auto keep = [&](const LuaBinding::Obj &handle) { library.StoreLuaBindingObj(config, handle); };
  keep(LuaBinding::Bind(c, "Universe_SlowDown", &Universe_SlowDown, "Universe_SlowDown(ratio, seconds)"));
  keep(LuaBinding::Bind(c, "Universe_Pause", &Universe_Pause, "Universe_Pause(on, seconds)"));
  keep(LuaBinding::Bind(c, "Universe_EnableSkip", &Universe_EnableSkip, "Universe_EnableSkip(on)"));
  keep(LuaBinding::Bind(c, "Universe_SetAvoidance", &Universe_SetAvoidance, "Universe_SetAvoidance(on)"));
  keep(LuaBinding::Bind(c, "statMonLog", &statMonLog, "statMonLog(on)"));
}
