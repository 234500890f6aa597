#pragma once
// Typed program globals of the object-script states, the readers and tests of script
// function arguments, and the tweakable set-up.
//
// A program variable (unsigned or signed 32-bit integer, 32-bit float, one-byte boolean or a
// text buffer) registered with sctRegisterGlobal and the tag of its kind is a global whose
// every script read gives the variable's value and whose every assignment converts the value
// and writes the variable. A text is cut to the buffer size given at registration (with a
// trace). A value of the wrong kind is a script error (lua/luaconfig.h): a Lua error naming
// the global that fails the script's run.
//
// Everything works on the current object-script state; tag methods on the state that calls them.

#include <cstdint>

#include "lua.h"

/// The one-byte constants behind the globals true/TRUE (1) and false/FALSE (0).
extern uint8_t sctTrue;
extern uint8_t sctFalse;

/// Creates the tags of the typed globals in the current state with their methods, and
/// registers true, TRUE, false and FALSE. Always 1.
int sbgInitialize();

// The "getglobal" and "setglobal" tag methods of the typed globals.
int sbgGetUdword(lua_State* L);
int sbgSetUdword(lua_State* L);
int sbgGetSdword(lua_State* L);
int sbgSetSdword(lua_State* L);
int sbgGetReal32(lua_State* L);
int sbgSetReal32(lua_State* L);
int sbgGetBool(lua_State* L);
int sbgSetBool(lua_State* L);
int sbgGetString(lua_State* L);
int sbgSetString(lua_State* L);

// ---- argument readers and tests, on the current state's stack ----------------------------------
/// The argument as text; null when it is neither text nor a number.
const char* sctGetString(unsigned int index);
/// True when the argument is present, not nil, and its numeric value is not 0.
bool sctGetBool(unsigned int index);
/// The numeric value as a float; 0 for a non-number.
float sctGetReal32(unsigned int index);
/// The numeric value truncated toward zero; negative gives 0, 2^32 or more 4294967295.
uint32_t sctGetUdword(unsigned int index);
/// True when the argument is text (numbers are not).
bool sctIsString(unsigned int index);
/// True when the argument is a number, numeric text or nil (an absent argument is not).
bool sctIsBool(unsigned int index);
/// True when the argument is a number (all three test the same).
bool sctIsReal32(unsigned int index);
bool sctIsSdword(unsigned int index);
bool sctIsUdword(unsigned int index);

// ---- tweakable set-up ----------------------------------------------------------------------------
/// Runs the tweak registrations of the other subsystems in their fixed order. Always true.
bool sglUIRegisterTweaks();
/// Runs "data:UI\UI.lua" (a failed run is traced with its message); its result.
bool sglUILoad();
/// Starts the camera tuning and loads "data:ui/camera.lua" into it. Always true.
bool sglCameraStartup();
/// Stops the camera tuning. Always true.
bool sglCameraShutdown();

