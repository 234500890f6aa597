#pragma once
// The standard libraries as a LuaConfig state opens them. Script output and interpreter alerts
// go to the script layer's up-calls (lua/upcalls.h: print and alert).
//
// Each function is the interpreter's entry point of the program's form (named with it). What
// stays here is the program's policy for scripts from data and mods: the io library's file
// functions and "dofile" reach files only by aliased names, through the file-path service and
// so only inside the aliases' folders and archives, which the interpreter itself knows nothing
// of; "tmpname" makes its files in the folder of the alias "cache".

struct lua_State;

namespace LuaConfigLibs {

/// "_ALERT", "print", "tostring", "tonumber" and "_VERSION" ("Lua 4.0") (lua_minbaselibopen);
/// "print" and "_ALERT" go to the up-calls.
void OpenMinimalBase(lua_State* L);
/// The full base library; "print" and "_ALERT" go to the up-calls, "_ERRORMESSAGE" is left as it
/// was, and "dofile" runs only a named file of the aliases (lua_hostbaselibopen).
void OpenBase(lua_State* L);
/// Only the io library's "_ERRORMESSAGE" (lua_miniolibopen).
void OpenMinimalIo(lua_State* L);
/// The io library without "execute", "exit" and "setlocale", and without the terminal: its
/// functions that name files reach only files of the aliases (lua_hostiolibopen).
void OpenIo(lua_State* L);
/// The string library (lua_strlibopen).
void OpenString(lua_State* L);
/// The math library with the bit operations (lua_mathlibopen).
void OpenMath(lua_State* L);
/// The debug library (lua_dblibopen).
void OpenDebug(lua_State* L);

/// Hands text to the print up-call: 1 when it is filled, else 0 (lua_print).
int Print(const char* text);

}  // namespace LuaConfigLibs
