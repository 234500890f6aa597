#pragma once
// The traceback of the debug library, shared with the io library, which registers the default
// _ERRORMESSAGE as published.

#include "lua.h"

namespace lua4::lib {

/// Pushes the published traceback of the stack below the running C function: the line
/// "stack traceback:" and one line per level, or an empty string when no level is active.
void pushTraceback(lua_State* L);

/// The default _ERRORMESSAGE: builds "error: " message "\n" and the traceback, and hands the
/// text to the global _ALERT when that is a function. Returns no result.
int errorMessage(lua_State* L);

/// The program's _ERRORMESSAGE: the same report, beginning "parameter: " instead of "error: ".
int hostErrorMessage(lua_State* L);

}  // namespace lua4::lib
