#pragma once
// The standard libraries as a LuaConfig state opens them, and the two process-wide hooks
// that script output and interpreter alerts go to.
//
// Each function is the interpreter's entry point of the program's form (named with it). What
// stays here is the program's policy for scripts from data and mods: the io library's file
// functions and "dofile" reach files only by aliased names, through the file-path service and
// so only inside the aliases' folders and archives, which the interpreter itself knows nothing
// of; "tmpname" makes its files in the folder of the alias "cache".

struct lua_State;

namespace LuaConfigLibs {

/// A hook that receives text from scripts; null: the text goes nowhere.
using TextHook = void (*)(const char* text);

/// "_ALERT", "print", "tostring", "tonumber" and "_VERSION" ("Lua 4.0") (lua_minbaselibopen).
void OpenMinimalBase(lua_State* L);
/// The full base library; "print" and "_ALERT" go to the hooks, "_ERRORMESSAGE" is left as it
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

/// Hands text to the output hook: 1 when one is set, else 0 (lua_print).
int Print(const char* text);
/// Sets the output hook of "print" (setOutputCallback).
void SetOutputHook(TextHook hook);
/// Sets the alert hook of the interpreter's "_ALERT" (setAlertCallback).
void SetAlertHook(TextHook hook);

}  // namespace LuaConfigLibs
