#pragma once
// Vector2, Vector3 and Colour values of the object-script states: made by scripts with the
// constructors of those names (freed by the collector) or exposed from program variables of
// two, three or four floats. Scripts read and write components by the first character of the
// key (x y z; r g b a), add, subtract and scale them (the results are plain tables of numbers
// keyed 1 to n), and assign a table or another value of the same kind to a global holding
// one, which copies the components into the object.
//
// The byte rule: where a colour is taken from a script value, a component above 1 is divided
// by 255, so 0-255 and 0-1 notations both work.
//
// Floats are only ever read from a vector or colour of the calling state whose block holds
// enough of them (a colour serves as a Vector3, a Vector3 as a Vector2), never from another
// userdata. Misuse by a script is a script error (lua/luaconfig.h): a Lua error with the
// messages below that fails the script's call or load.

#include "core/math/vector.h"
#include "lua.h"

/// Creates the tags of the three kinds in the current state with their tag methods, sets the
/// globals Vector2, Vector3 and Colour, and runs "data:scripts\matvec.lua"; that run's result.
bool smvInitialize();

/// The argument at index of the current state as a vector: a vector or colour of at least n
/// floats gives its first n, a table its entries 1 to n (missing ones 0). Anything else raises
/// the script error "sctGetVector2: Error with parameter <index>" (Vector3, Colour alike).
vector2 sctGetVector2(unsigned int index);
vector3 sctGetVector3(unsigned int index);
/// As above for a colour (red, green, blue, alpha), each component through the byte rule.
vector4 sctGetColour(unsigned int index);
/// True when the argument is a userdata or a table.
bool sctIsColour(unsigned int index);

// The constructors and tag methods, by kind.
int newVector2(lua_State* L);
int setVector2(lua_State* L);
int getVector2Table(lua_State* L);
int setVector2Table(lua_State* L);
int addVector2(lua_State* L);
int subVector2(lua_State* L);
int mulVector2(lua_State* L);
int collectGarbageVector2(lua_State* L);

int newVector3(lua_State* L);
int setVector3(lua_State* L);
int getVector3Table(lua_State* L);
int setVector3Table(lua_State* L);
int addVector3(lua_State* L);
int subVector3(lua_State* L);
int mulVector3(lua_State* L);
int collectGarbageVector3(lua_State* L);

int newColour(lua_State* L);
int setColour(lua_State* L);
int getColourTable(lua_State* L);
int setColourTable(lua_State* L);
int addColour(lua_State* L);
int subColour(lua_State* L);
int mulColour(lua_State* L);
int collectGarbageColour(lua_State* L);
