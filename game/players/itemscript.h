#pragma once
// What the build and research scripts' readers share: the typed reading of one entry's keys
// (a missing key leaves the value as it is, a key of another type is a data error traced with
// the entry's name) and the localising of display texts. Main thread only.

#include <functional>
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
/// "<kind> entry (<entry>) of (<file>)": how messages name an entry.
std::string itemEntryName(const char* kind, const std::string& file, const std::string& entry);
/// Reads the table named kind ("build", "research") of a script file: read runs with each
/// entry that is a table as config's current table, and answers whether the entry made an
/// item; an entry of another kind is traced and skipped. A file that does not load, or a
/// kind that is no table, is traced; a file without the table holds no items. False when
/// anything was refused.
bool readItemScript(const std::string& file, const char* kind,
                    const std::function<bool(LuaConfig& config, const std::string& entry)>& read);
