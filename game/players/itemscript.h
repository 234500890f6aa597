#pragma once
// What the build and research scripts' readers share: the typed reading of one entry's keys
// (a missing key leaves the value as it is, a key of another type is a data error traced with
// the entry's name) and the localising of display texts. Main thread only.

#include <string>

class LuaConfig;

/// Traces message; false.
bool refuseEntry(const std::string& message);
/// A string (or number) key of config's current table.
bool readEntryString(LuaConfig& config, const char* key, std::string& text, const std::string& where);
/// A number key, truncated toward zero.
bool readEntryInt(LuaConfig& config, const char* key, int& value, const std::string& where);
/// A number key, rounded to single precision.
bool readEntryFloat(LuaConfig& config, const char* key, float& value, const std::string& where);
/// The localised text of a reference ("$2202"), cut to 1023 characters.
std::wstring localisedEntryText(const std::string& reference);
