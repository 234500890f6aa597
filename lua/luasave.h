#pragma once
// Saving a LuaConfig's variables as Lua text, which running later in a state assigns again
// (LuaConfig::StartSave/EndSave/SaveAll/SaveVar and LuaConfigSave::SaveLua/SaveLuaVar are
// written in luasave.cpp; this header adds the writers they share).
//
// One entry of a table at nesting level L is written as: indentation (2·L spaces, at most 254,
// when asked for), the key part, the value, and "," plus a line end (the line end alone at
// level 0). Keys: a name that is a Lua identifier "name = ", any other text ["text"] = ,
// numbers [n] = ; the elements of a table whose keys are exactly 1 to n are written by position.
// Values: integral numbers "%0.0f", others "%0.5f" when that reads back equal, else the
// shortest text that does; strings between double quotes, or between [[ and ]] when they hold
// a quote or backslash and read back whole that way, escaped otherwise; tables as constructors.
// Only numbers, strings and tables are written, under number or string keys; the globals every
// state sets up itself (the skip list) are left out at every level.
//
// Lines end with CR LF. Entries that cannot be written so that they read back (a global whose
// name is no identifier, a table that holds itself) are left out with a trace. So are entries
// nested deeper than the text could be loaded again (the compiler gives one chunk 256
// registers: one per enclosing table, two per keyed field and one per element pending in each
// constructor) or than the stack allows, with the trace "nested too deep", and the operation
// then returns false: the text loads, without them. A write that the stream refuses makes the
// operation return false with a trace naming the stream.

#include "lua/luaconfig.h"

class ByteStream;


/// Writes the entry name of the current table (empty: the global table's entries) at level;
/// with index set a number key is written as "[k] = ", else by position. True when it was
/// written whole and the stream took it.
bool SaveLuaVar(LuaConfig& config, const char* name, unsigned long level, bool indent, bool sorted, bool index,
                ByteStream& stream);
/// Writes the entries of the table name of the current table (empty: of the table on top) at
/// level + 1; false when a write failed or something nested too deep was left out.
bool SaveLuaVarTable(ByteStream& stream, const LuaConfig& config, const char* name, unsigned long level, bool indent,
                     bool sorted);
/// True when the entry name of the current table is one the saves leave out.
bool IsSaveSkip(const char* name, LuaConfig& config);
