#pragma once
// The race table: every player plays one of the races read at application set-up from
// "data:scripts/race.lua". A race's id is its position in the file, from 0; players keep the
// id, ship types carry the race hash.
//
// The file defines a table "races"; each entry that is a table describes one race by its
// entries "1" to "7" (name, localisation id of the display name, two hyperspace effects, the
// hyperspace time, the selectable flag, the race hash text); other entries are skipped.
//
// Failures: the game cannot run without races, so a missing or broken file fails the
// application's start-up with the message (never a fatal report). Main thread only.

#include <cstdint>
#include <string>

namespace Race {

/// Characters of a display name, terminator included.
inline constexpr unsigned DISPLAY_NAME_SIZE = 1024;

struct Info {
  std::string name;
  std::wstring displayName;
  std::string hyperspaceEffect1;
  std::string hyperspaceEffect2;
  float hyperspaceTime = 0.0f;
  bool selectable = false;
  uint32_t raceHash = 0;
};

/// The file the table is read from.
inline constexpr const char* RACE_FILE = "data:scripts/race.lua";

/// Reads the table from path (replacing the one read before). False, with the table empty,
/// the message traced and given as the start-up failure reason, when the file cannot be
/// loaded ("Error: Could not find or load race def file (%s)") or an entry lacks a field
/// ("Error: File has error in race definition file(%s) entry(%d)", counting table entries
/// from 1).
bool Init(const char* path = RACE_FILE);
/// Empties the table.
void Clear();
/// The number of races.
uint32_t GetRaceCount();
/// The race of id, or null when id is not below the count.
const Info* GetRaceAt(uint32_t id);
/// The id of the first race whose name equals name exactly; 0 when none does (or for null).
uint32_t GetIdFromName(const char* name);
/// As GetIdFromName, but -1 when no race has the name.
int32_t FindIdFromName(const char* name);

}  // namespace Race

/// The race hash of a type or race name: 0 for fewer than four characters; otherwise its first
/// four characters, ASCII letters upper-cased, packed big-end first (c0 * 2^24 + ... + c3).
uint32_t GenerateRaceHash(const char* name);
