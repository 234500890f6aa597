/*
 * Fills and answers per-race limits for families and ship types. LoadUnitCap runs a Lua file whose
 * four UC_ functions reach the object being filled through s_loading, and the UnitCaps methods
 * behind them turn names into indices and store the caps in one map per race. The first refused
 * call sets m_callFailed, which turns the later calls into no-ops and makes the load return false.
 * The getters read the same maps, and saveMap and loadMap carry them through a saved game.
 */
#include "app/unitcaps.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "app/appcalls.h"
#include "core/debug.h"
#include "lua/luabinding.h"
#include "lua/luaconfig.h"

namespace {

// The answer for a ship type without an entry, high enough to act as no limit. A family without an
// entry answers 0 instead.
constexpr unsigned kNoShipTypeCap = 100000;
constexpr const char* kMapToken = "UnitCapsMap";

// The caps a running caps file fills.
UnitCaps* s_loading = nullptr;

// The bound functions are plain functions without an object, so they work only while LoadUnitCap
// has set s_loading. Their bool results can be dropped because a failure stays recorded in
// m_callFailed.
void ucFamily(const char* family, unsigned cap) { s_loading->UnitCapsFamily(family, cap); }
void ucFamilyOverride(const char* race, const char* family, unsigned cap) { s_loading->UnitCapsFamilyOverride(race, family, cap); }
void ucShipType(const char* shipType, unsigned cap) { s_loading->UnitCapsShipType(shipType, cap); }
void ucShipTypeOverride(const char* race, const char* shipType, unsigned cap) {
  s_loading->UnitCapsShipTypeOverride(race, shipType, cap);
}

// Resizing keeps the maps already filled, so each call can do this without losing earlier caps. A
// negative race count is treated as 0.
void sizeToRaces(UnitCaps::CapMaps& maps) {
  const int races = AppCall::RaceGetRaceCount();
  maps.resize(races > 0 ? static_cast<std::size_t>(races) : 0);
}

}  // namespace

// Both fields have the same type and share one pair of callbacks. The row count 2 is repeated in
// save and restore and has to change with this table.
const SaveData UnitCaps::m_saveData[2] = {
    VR2_SAVE_ROW(UnitCaps, m_familyUnitCaps, 1, 0, SK_Callback, SDF_Deterministic, saveMap, loadMap),
    VR2_SAVE_ROW(UnitCaps, m_shipTypeUnitCaps, 1, 0, SK_Callback, SDF_Deterministic, saveMap, loadMap),
};

// Traces only the first failure of a load. It returns false so that a caller can report and leave
// in one statement.
bool UnitCaps::failCall(const char* format, ...) {
  if (m_callFailed) return false;
  char text[DB_REPORT_SIZE];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  m_callFailed = true;
  dbTracef("UnitCaps: %s", text);
  return false;
}

bool UnitCaps::LoadUnitCap(const char* file) {
  // The old caps go before the file runs, so a failed load does not bring them back; calls
  // accepted before the failure stay stored.
  m_familyUnitCaps.clear();
  m_shipTypeUnitCaps.clear();
  m_callFailed = false;
  LuaConfig config("");
  // Kept and put back at the end, so a load started during another one returns s_loading to the
  // outer object.
  UnitCaps* previous = s_loading;
  s_loading = this;
  bool ran = false;
  {
    LuaConfig* c = &config;
    auto family = LuaBinding::Bind(c, "UC_Family", &ucFamily, "UC_Family(family, cap)");
    auto familyOverride = LuaBinding::Bind(c, "UC_FamilyOverride", &ucFamilyOverride, "UC_FamilyOverride(race, family, cap)");
    auto shipType = LuaBinding::Bind(c, "UC_ShipType", &ucShipType, "UC_ShipType(shipType, cap)");
    auto shipTypeOverride =
        LuaBinding::Bind(c, "UC_ShipTypeOverride", &ucShipTypeOverride, "UC_ShipTypeOverride(race, shipType, cap)");
    ran = config.LoadFile(file);
  }
  s_loading = previous;
  // A refused call does not stop the script, so a file that ran to its end can still have failed.
  return ran && !m_callFailed;
}

int UnitCaps::raceOf(const char* race) {
  // Race 0 is a race like any other: only a missing name fails.
  const int id = AppCall::RaceGetIdFromName(race);
  // The upper check makes the result a valid index into the maps once sizeToRaces has run.
  if (id < 0 || id >= AppCall::RaceGetRaceCount()) {
    failCall("Unknown Race '%s' in the Unitcaps file. Make sure it is defined in Scripts\\Race.lua", race);
    return -1;
  }
  return id;
}

bool UnitCaps::UnitCapsFamily(const char* family, unsigned cap) {
  if (m_callFailed) return false;
  const int index = AppCall::UnitCapsFamilyIndex(family);
  if (index < 0) {
    return failCall("Unknown family '%s' in the Unitcaps file. Make sure the family is added to Scripts\\FamilyList.lua "
                    "under the unitcapsFamily section", family);
  }
  sizeToRaces(m_familyUnitCaps);
  // Overwrites the cap of every race, overrides included, so the order in the file counts: a
  // family cap of 10 followed by an override of 15 leaves 15 for that race, while the reverse
  // order leaves 10 everywhere.
  for (auto& race : m_familyUnitCaps) race[index] = cap;
  return true;
}

bool UnitCaps::UnitCapsFamilyOverride(const char* race, const char* family, unsigned cap) {
  if (m_callFailed) return false;
  const int id = raceOf(race);
  if (id < 0) return false;
  const int index = AppCall::UnitCapsFamilyIndex(family);
  if (index < 0) {
    return failCall("Unknown family '%s' in the Unitcaps file. Make sure the family is added to Scripts\\FamilyList.lua "
                    "under the unitcapsFamily section", family);
  }
  sizeToRaces(m_familyUnitCaps);
  // Needs no earlier UC_Family call, unlike the ship type override. Races without an entry for
  // this family then answer 0.
  m_familyUnitCaps[id][index] = cap;
  return true;
}

bool UnitCaps::UnitCapsShipType(const char* shipType, unsigned cap) {
  if (m_callFailed) return false;
  const int index = AppCall::UnitCapsShipTypeIndex(shipType);
  if (index < 0) {
    return failCall("Unknown shiptype '%s' in the Unitcaps file. Make sure the shiptype is added to "
                    "Scripts\\FamilyList.lua under the unitcapsShipType section", shipType);
  }
  sizeToRaces(m_shipTypeUnitCaps);
  for (auto& race : m_shipTypeUnitCaps) race[index] = cap;
  return true;
}

bool UnitCaps::UnitCapsShipTypeOverride(const char* race, const char* shipType, unsigned cap) {
  if (m_callFailed) return false;
  const int id = raceOf(race);
  if (id < 0) return false;
  const int index = AppCall::UnitCapsShipTypeIndex(shipType);
  if (index < 0) {
    return failCall("Unknown shiptype '%s' in the Unitcaps file. Make sure the shiptype is added to "
                    "Scripts\\FamilyList.lua under the unitcapsShipType section", shipType);
  }
  sizeToRaces(m_shipTypeUnitCaps);
  // Without this check the races left out would answer kNoShipTypeCap while one race had a real
  // limit.
  for (const auto& each : m_shipTypeUnitCaps) {
    if (each.find(index) == each.end()) {
      return failCall("ShipType '%s' should be defined for all races before using an override for the '%s' race.",
                      shipType, race);
    }
  }
  m_shipTypeUnitCaps[id][index] = cap;
  return true;
}

// A race out of range, an unknown family and caps that were never loaded all answer 0.
unsigned UnitCaps::GetFamilyUnitCaps(int race, int family) const {
  if (race < 0 || static_cast<std::size_t>(race) >= m_familyUnitCaps.size()) return 0;
  const auto it = m_familyUnitCaps[race].find(family);
  return it != m_familyUnitCaps[race].end() ? it->second : 0;
}

unsigned UnitCaps::GetShipTypeUnitCaps(int race, int shipType) const {
  if (race < 0 || static_cast<std::size_t>(race) >= m_shipTypeUnitCaps.size()) return kNoShipTypeCap;
  const auto it = m_shipTypeUnitCaps[race].find(shipType);
  return it != m_shipTypeUnitCaps[race].end() ? it->second : kNoShipTypeCap;
}

bool UnitCaps::save(SaveGameData* data, SaveType type) { return saveDescribed(data, type, "UnitCaps", m_saveData, 2); }

bool UnitCaps::restore(SaveGameData* data) { return restoreDescribed(data, "UnitCaps", m_saveData, 2); }

// Writes the token, the race count and, for each race, its entry count followed by pairs of 4-byte
// big-endian values. Index 3 with cap 20 becomes 00 00 00 03 and 00 00 00 14. loadMap reads the
// same order, so both must change together.
bool UnitCaps::saveMap(void* field, SaveGameData* data, SaveType) {
  const auto& maps = *static_cast<const CapMaps*>(field);
  SaveStream& s = *data->stream();
  s.writeToken(kMapToken);
  s.Write(static_cast<unsigned>(maps.size()));
  for (const auto& race : maps) {
    s.Write(static_cast<unsigned>(race.size()));
    for (const auto& [index, cap] : race) {
      uint8_t record[4];
      ByteWriter(record, 4).I32BE(index);
      s.writeEntry(record, 4);
      ByteWriter(record, 4).U32BE(cap);
      s.writeEntry(record, 4);
    }
  }
  s.writeNewLine();
  return true;
}

bool UnitCaps::loadMap(void* field, SaveGameData* data) {
  auto& maps = *static_cast<CapMaps*>(field);
  SaveStream& s = *data->stream();
  char token[SaveStream::TOKEN_CAPACITY + 1];
  if (!s.getNextToken(token, SaveStream::TOKEN_CAPACITY) || std::string(token) != kMapToken) {
    return data->fail("no %s where the unit caps were saved", kMapToken);
  }
  unsigned races = 0;
  if (!s.Read(races)) return false;
  // Checked before the resize, so a damaged count cannot cause a huge allocation. Each race takes
  // at least the 4 bytes of its own entry count.
  if (!s.canHold(races, 4)) return data->fail("the race count %u of the unit caps is larger than the bytes left", races);
  // resize alone would keep the old entries of the races that remain.
  maps.clear();
  maps.resize(races);
  for (auto& race : maps) {
    unsigned count = 0;
    if (!s.Read(count)) return false;
    // One entry is 8 bytes, 4 for the index and 4 for the cap.
    if (!s.canHold(count, 8)) return data->fail("the cap count %u of the unit caps is larger than the bytes left", count);
    for (unsigned i = 0; i < count; ++i) {
      uint8_t index[4], cap[4];
      if (!s.readEntry(index, 4) || !s.readEntry(cap, 4)) return false;
      // If an index occurs twice, the later cap wins.
      race[ByteReader(index, 4).I32BE()] = ByteReader(cap, 4).U32BE();
    }
  }
  return true;
}
