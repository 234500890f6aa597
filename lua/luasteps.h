#pragma once
// Step budgets: a script that never ends is stopped instead of hanging the program.
//
// Every state the program opens counts the interpreter's instructions of each run (each call
// from the host that runs inside no other: a file loaded, a string run, a function called
// back) through the interpreter's count hook, which makes the count the same on every machine.
// A run that reaches its state's budget fails with "<file>: script stopped after <n> steps",
// as any other script error fails the load or the call that ran it. A script that catches the
// error is stopped again at its next step, so catching it does not buy more time.
//
// The budgets are generous: the bundled scripts need a tiny fraction of them.

#include "lua.h"

namespace LuaSteps {
/// A data or definition script run while loading (ships, weapons, rules, levels, interface).
constexpr unsigned long kLoad = 50'000'000;
/// A script run at start-up or by the front end (the "-Init" script and its callbacks,
/// profiles, key bindings).
constexpr unsigned long kStartUp = 50'000'000;
/// One call of a script that runs again every frame (computer players, missions).
constexpr unsigned long kFrameCall = 5'000'000;
}  // namespace LuaSteps

/// Sets the budget of each run of L (0: none); every state starts with LuaSteps::kLoad.
void LuaSetStepBudget(lua_State* L, unsigned long steps);
/// The budget of L's runs; 0 when there is none.
unsigned long LuaGetStepBudget(lua_State* L);
/// The steps the run of L now going on, or else the last one, has taken.
unsigned long LuaStepsTaken(lua_State* L);
