/*
 * Keeps the one table of upcalls, which setLuaUpCalls replaces whole.
 */
#include "lua/upcalls.h"

namespace {
LuaUpCalls s_calls;
}  // namespace

void setLuaUpCalls(const LuaUpCalls& calls) { s_calls = calls; }
const LuaUpCalls& luaUpCalls() { return s_calls; }
