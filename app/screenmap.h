#pragma once
// Screen maps: the lists of screens the user interface loads and activates together, read from
// a section of the interface settings file, and the level facts the front end asks the level
// manager for.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/md5.h"

class LuaConfig;

/// One screen of a map: its description file, whether the map activates it, its kind and name.
struct ScreenMapEntry {
  std::string filename;
  bool activated = false;
  std::string type = "UIScreen";
  std::string name;
};
using ScreenMap = std::vector<ScreenMapEntry>;

/// Longest screen file name kept, in characters.
inline constexpr size_t SCREEN_FILENAME_CHARS = 256;

/// Empties map, then reads the table section of the current table: entries 1, 2, ... up to the
/// first missing number; a table with "filename" is appended ("name" absent: the previous
/// entry's name), one without is skipped with a warning, other values are skipped. False when
/// section is no table.
bool LoadScreenMapFromSection(LuaConfig& state, ScreenMap& map, const char* section);

/// A level as the front end needs it: its id, player count and the race of each position
/// (0 where the level names none).
struct LevelSummary {
  MD5Hash hash;
  unsigned long playerCount = 0;
  std::vector<int32_t> races;
};

/// A multiplayer level: its name and id.
using LevelListEntry = std::pair<std::string, MD5Hash>;
