#pragma once
// UnitCaps: how many ships of a family, and of a ship type, each race may field, loaded from a
// Lua file of the data tree and saved with the game. Families and ship types are indices of the
// two unit-cap family lists, races indices of the race table (both reached through the
// registry of app/appcalls.h until their subsystems).
//
// The caps file is outside input: an unknown family, ship type or race, or an override of a
// ship type not yet capped for every race, fails LoadUnitCap with a traced message (later calls
// of the file are ignored). A saved race count larger than the bytes left fails the load.
// Main thread only.

#include <cstdint>
#include <map>
#include <vector>

#include "app/savegame/savegamedata.h"

class UnitCaps : public Saveable {
 public:
  /// Per race, index to cap.
  using CapMaps = std::vector<std::map<int, unsigned>>;

  ~UnitCaps() override = default;

  /// Clears the caps and runs file with "UC_Family", "UC_FamilyOverride", "UC_ShipType" and
  /// "UC_ShipTypeOverride" bound; false when it does not run or a call of it failed.
  bool LoadUnitCap(const char* file);

  bool UnitCapsFamily(const char* family, unsigned cap);
  bool UnitCapsFamilyOverride(const char* race, const char* family, unsigned cap);
  bool UnitCapsShipType(const char* shipType, unsigned cap);
  bool UnitCapsShipTypeOverride(const char* race, const char* shipType, unsigned cap);

  /// The family cap; 0 for a race beyond the table or a family without a cap.
  unsigned GetFamilyUnitCaps(int race, int family) const;
  /// The ship-type cap; 100000 for a race beyond the table or a ship type without a cap.
  unsigned GetShipTypeUnitCaps(int race, int shipType) const;

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "UnitCaps"; }
  bool isDeterministic() override { return true; }

  /// The "UnitCapsMap" form of one map vector.
  static bool saveMap(void* field, SaveGameData* data, SaveType type);
  static bool loadMap(void* field, SaveGameData* data);

 private:
  bool failCall(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The race's index, or -1 (traced) when the table has no such race.
  int raceOf(const char* race);

  CapMaps m_familyUnitCaps;
  CapMaps m_shipTypeUnitCaps;
  bool m_callFailed = false;

  static const SaveData m_saveData[2];
};
