/*
 * Loads the race table from a Lua file and answers look-ups by id and name. A race's id is its
 * position in the table, so it follows the order in which entries are read. Init empties the table
 * first, and a failure leaves it empty, not half filled.
 */
#include "game/players/race.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "core/debug.h"
#include "core/initlist/initlist.h"
#include "core/localizer.h"
#include "lua/luaconfig.h"

namespace {

// Holding pointers keeps each Info at its address while the table grows; those from GetRaceAt last
// until Clear.
std::vector<std::unique_ptr<Race::Info>>& table() {
  static std::vector<std::unique_ptr<Race::Info>> s_table;
  return s_table;
}

bool fail(const char* text) {
  dbTracef("%s", text);
  initSetFailureReason(text);
  Race::Clear();
  return false;
}

// Reads the seven fields of the race table that is current; false when one is missing.
bool readRace(LuaConfig& config, Race::Info& info) {
  std::string displayId;
  std::string hashText;
  // Stops at the first missing field, leaving info partly filled; Init then discards it.
  if (!config.GetString("1", info.name) || !config.GetString("2", displayId) ||
      !config.GetString("3", info.hyperspaceEffect1) || !config.GetString("4", info.hyperspaceEffect2) ||
      !config.GetFloat("5", info.hyperspaceTime) || !config.GetBool("6", info.selectable) ||
      !config.GetString("7", hashText)) {
    return false;
  }
  wchar_t display[Race::DISPLAY_NAME_SIZE];
  Localizer::ConvertLocIDToLocalized(displayId.c_str(), display, Race::DISPLAY_NAME_SIZE);
  info.displayName = display;
  info.raceHash = GenerateRaceHash(hashText.c_str());
  return true;
}

}  // namespace

namespace Race {

bool Init(const char* path) {
  Clear();
  char message[512];
  LuaConfig config("");
  if (!config.LoadFile(path)) {
    std::snprintf(message, sizeof message, "Error: Could not find or load race def file (%s)", path);
    return fail(message);
  }
  config.PushTable("races");
  LuaConfig::Iterator it;
  // Counts tables only, from 1: after two good races a bad third is reported as entry(3).
  int entry = 1;
  while (config.NextEntry(it)) {
    if (it.type != LuaConfig::LT_TABLE) continue;
    config.PushTable(it.key.c_str());
    auto info = std::make_unique<Info>();
    const bool read = readRace(config, *info);
    // Popped before the result is checked, so both outcomes leave "races" current.
    config.PopTable();
    if (!read) {
      config.PopTable();
      std::snprintf(message, sizeof message, "Error: File has error in race definition file(%s) entry(%d)", path, entry);
      return fail(message);
    }
    table().push_back(std::move(info));
    ++entry;
  }
  config.PopTable();
  return true;
}

void Clear() { table().clear(); }

uint32_t GetRaceCount() { return static_cast<uint32_t>(table().size()); }

const Info* GetRaceAt(uint32_t id) { return id < table().size() ? table()[id].get() : nullptr; }

// Case matters, and the first of two equal names wins.
int32_t FindIdFromName(const char* name) {
  if (!name) return -1;
  for (std::size_t i = 0; i < table().size(); ++i) {
    if (table()[i]->name == name) return static_cast<int32_t>(i);
  }
  return -1;
}

// An unknown name gives 0, which is also the first race's id.
uint32_t GetIdFromName(const char* name) {
  const int32_t id = FindIdFromName(name);
  return id < 0 ? 0 : static_cast<uint32_t>(id);
}

}  // namespace Race

// Packs four characters, upper-cased, first one highest: "abcd" gives 0x41424344. Shorter names
// give 0; further characters are ignored.
uint32_t GenerateRaceHash(const char* name) {
  if (!name) return 0;
  uint32_t hash = 0;
  for (int i = 0; i < 4; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == 0) return 0;
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    hash = (hash << 8) | c;
  }
  return hash;
}
