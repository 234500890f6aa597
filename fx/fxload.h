#pragma once
// Effect definition files: "DATA:ART/FX/<name>.lua", whose global table "fx" holds the style
// ("STYLE_SPRAY" ... "STYLE_LENSFLARE", exact), optionally "frames" with a list "timeStart", and
// "properties": entries of a "name", a "type" ("VARTYPE_FLOAT" ... "VARTYPE_ARRAY_TIMECOLOUR",
// exact) and a "value" in the form of its type. A table of entries keys its elements
// "entry_00", "entry_01", ... and ends at the first missing one.
//
// A file loads whole or not at all: a missing file, one that does not run, a missing or
// unknown style, a "frames" table without a list "timeStart", or any malformed property entry
// fails it. Main thread only.

#include <string>
#include <utility>
#include <vector>

#include "fx/fxmanager.h"
#include "fx/varmulti.h"

class LuaConfig;

/// The named values of one definition file, in the order the file's table yields them.
using FXLoadValues = std::vector<std::pair<std::string, VarMulti>>;

/// The definition file of name: FXManager::Type::Folder() + name + ".lua".
std::string GetFileName(const char* name);

/// Reads the definition file of name into its style and its named values (values emptied
/// first). False when it does not load; reason (when given) then tells why, and stays empty
/// when there is no such file.
bool FXLoad(const char* name, FXManager::Style& style, FXLoadValues& values, std::string* reason = nullptr);

/// Reads the current table's "type" (at most 255 characters, one of the twelve names); false
/// when it is missing or unknown.
bool ReadType(LuaConfig& config, VarMulti::VarType& type);
/// Reads the current table's "value" in the form of type into value; false for a missing
/// value or one of the wrong form.
bool ReadValue(LuaConfig& config, VarMulti& value, const VarMulti::VarType& type);
