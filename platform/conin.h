#pragma once
// Console input: lines typed into the debug console run as Lua in the application's global
// state. A line that fails is traced by the state and the program goes on.

#include <string>

/// Makes coninInputCB the console's line receiver; true.
bool coninStartup();
/// Removes the line receiver and the name "conin" from the registry; true.
bool coninShutdown();
/// Rewrites line with coninPreprocess and runs it in the state LuaGetGlobalState answers;
/// with none, the line is dropped with a trace. Always true.
bool coninInputCB(const char* line);

/// The console shorthand, after trailing blanks, tabs and line ends and leading blanks and
/// tabs are dropped: "+name" gives "name(1)", "-name" "name(0)", "=expr" "print(expr)",
/// "?topic" 'help("topic")', a bare name of letters, digits and "_" "name()"; anything else
/// (and an empty line) stays as it is.
std::string coninPreprocess(const char* line);
