#pragma once
// A player's build table: the ship and subsystem types its production ships may build, each
// with its prerequisites, display data and the family indices that decide which facility
// offers it and which unit caps apply. It is read once, when the player is created for a new
// game, from its race's "build.lua"; mission scripts withdraw items and give them back.
//
// Failures: a build file that cannot be run fails the load (the table stays empty); an entry
// that is no table, has no "Type", carries a refused expression, names a type without static
// data or a type whose build cost or time is unusable is refused with a trace naming it, and
// the other entries load. Saved with the player: the chunk "BuildManager" lists the items,
// each a saved object ("BuildData" followed by its "DependencyData"); a damaged image fails the
// load naming the chunk. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/players/prerequisites.h"

class LuaConfig;

/// What an item builds.
enum BuildType : int32_t { BT_Ship = 0, BT_SubSystem = 1 };

class BuildData : public DependencyData {
 public:
  BuildData() = default;
  /// For a load: restore fills it.
  explicit BuildData(SaveGameData*) {}

  /// The chunk "BuildData" (the displayed texts only in full saves), then "DependencyData".
  bool save(SaveGameData* data, SaveType type) override;
  /// Fails the load for a build type other than ship or subsystem.
  bool restore(SaveGameData* data) override;
  /// The type id from the name and, for a subsystem item, its generic type.
  void postRestore() override;
  const char* saveToken() override { return "BuildData"; }
  /// Reads the entry of file that is config's current table into a new item of player; null,
  /// with a trace naming the entry, when the entry is refused.
  static std::unique_ptr<BuildData> CreateBuildData(LuaConfig& config, Player* player, const std::string& file,
                                                    const std::string& entry);

  /// The prerequisites and, for a subsystem item on a given ship, the fitting rules: room for
  /// the type and no subsystem of its generic type fitted yet.
  bool allDependenciesMet(const Ship* ship) const override;
  /// The prerequisites alone.
  bool allDependenciesMetNoBuild(const Ship* ship) const { return DependencyData::allDependenciesMet(ship); }

  int32_t m_nDisplayPriority = 0;
  std::wstring m_DisplayedName;
  std::wstring m_Description;
  BuildType m_TypeToBuild = BT_Ship;
  std::string m_ThingToBuild;
  int32_t m_SubSystemType = 3;
  int32_t m_displayFamilyIndex = -1;
  int32_t m_buildFamilyIndex = -1;
  int32_t m_ucFamilyIndex = -1;
  int32_t m_ucShipTypeIndex = -1;
  uint32_t m_typeid = 0;
  /// The generic type of a subsystem item; 0 for a ship item.
  uint32_t m_genericSubSystemType = 0;
};

class BuildManager : public Saveable {
 public:
  explicit BuildManager(Player* player) : m_pPlayer(player) {}
  BuildManager(const BuildManager&) = delete;
  BuildManager& operator=(const BuildManager&) = delete;

  /// Installs the load's factories of "BuildData" and "Term".
  static bool install();

  /// The chunk "BuildManager": both lists of items and the player.
  bool save(SaveGameData* data, SaveType type) override;
  /// Replaces both lists with the items the chunk names; fails the load when one is no item
  /// or is taken already, or the chunk names another player.
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "BuildManager"; }

  /// Fills the table from the build script at path (nothing under "-nobuild"); false, with a
  /// trace, when the file cannot be run or an entry was refused.
  bool LoadScripts(const char* path);
  /// Appends the item; the manager owns it.
  void AddBuildItem(std::unique_ptr<BuildData> item);
  /// The first buildable item of the type id, or null (restricted items are not found).
  BuildData* GetBuildData(uint32_t typeId) const;
  /// Whether a buildable item has the same type id as item.
  bool canBuild(const BuildData* item) const;
  bool IsRestricted(uint32_t typeId) const;
  /// Moves the first buildable item of the id to the end of the restricted items; false when
  /// there is none.
  bool Restrict(uint32_t typeId);
  /// Moves the first restricted item of the id to the end of the buildable ones; false when
  /// there is none.
  bool Unrestrict(uint32_t typeId);

  const std::vector<std::unique_ptr<BuildData>>& getBuildData() const { return m_BuildData; }
  const std::vector<std::unique_ptr<BuildData>>& getRestrictedData() const { return m_RestrictedData; }
  Player* getPlayer() const { return m_pPlayer; }

 private:
  Player* m_pPlayer;
  std::vector<std::unique_ptr<BuildData>> m_BuildData;
  std::vector<std::unique_ptr<BuildData>> m_RestrictedData;
};

/// Whether a build cost (whole RUs) and time (seconds) give a usable rate; false, with error
/// naming the type, for a time of 0 or less or a cost whose fixed-point value leaves 32 bits.
bool buildCostAndTimeValid(const std::string& typeName, int32_t cost, int32_t time, std::string* error);
