#include "lua/luasteps.h"

#include <string>

#include "lua/luaerror.h"
#include "lua/luaconfig.h"
#include "luadebug.h"

namespace {

// Registry key of a state's budget.
constexpr const char* kBudgetKey = "LuaSteps budget";

// The count hook: fires when the run has taken the steps left of its budget; from then on
// at every step until the run ends.
void budgetHook(lua_State* L, lua_Debug* /*ar*/) {
  const unsigned long budget = LuaGetStepBudget(L);
  const unsigned long taken = lua_getstepcount(L);
  if (budget == 0) return;
  if (taken < budget) {
    lua_setcounthook(L, budgetHook, static_cast<int>(budget - taken));
    return;
  }
  lua_setcounthook(L, budgetHook, 1);
  // The file whose code was running when the budget ran out; a chunk run from text has
  // none, and the state's name stands for it.
  std::string file;
  lua_Debug ar;
  if (lua_getstack(L, 0, &ar) != 0 && lua_getinfo(L, "S", &ar) != 0 && ar.source != nullptr && ar.source[0] == '@')
    file = ar.source + 1;
  if (file.empty()) file = LuaConfig::GetConfigName(L);
  if (file.empty()) file = "script";
  LuaRaiseError(L, "%s: script stopped after %lu steps", file.c_str(), taken);
}

}  // namespace

void LuaSetStepBudget(lua_State* L, unsigned long steps) {
  // the hook's countdown is an int
  constexpr unsigned long kMost = 0x7fffffffUL;
  if (steps > kMost) steps = kMost;
  lua_getregistry(L);
  lua_pushstring(L, kBudgetKey);
  lua_pushnumber(L, static_cast<double>(steps));
  lua_rawset(L, -3);
  lua_pop(L, 1);
  lua_setcounthook(L, steps != 0 ? budgetHook : nullptr, static_cast<int>(steps));
}

unsigned long LuaGetStepBudget(lua_State* L) {
  lua_getregistry(L);
  lua_pushstring(L, kBudgetKey);
  lua_rawget(L, -2);
  const double steps = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0;
  lua_pop(L, 2);
  return steps > 0.0 ? static_cast<unsigned long>(steps) : 0UL;
}

unsigned long LuaStepsTaken(lua_State* L) { return lua_getstepcount(L); }
