#pragma once
// The team colour registry: every team colour in use in a game, handed out by small integer
// handles (indices). Players keep the handle of their colour; recoloured squadrons and fleets
// carried over from a campaign's persistent data get handles of their own.
//
// One registry per game (game module row "TeamColourRegistry"); saved in ordinary saves only.
// A handle that comes from outside (a save, a persistent fleet) may name no colour: such a
// handle reads as the default colour, never as another player's. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/savegame/saveobject.h"
#include "game/players/teamcolour.h"

class LuaConfig;

class TeamColourRegistry : public Saveable {
 public:
  /// The handle that names no colour.
  static constexpr uint32_t INVALID_HANDLE = 0xFFFFFFFFu;

  TeamColourRegistry();
  ~TeamColourRegistry() override;
  TeamColourRegistry(const TeamColourRegistry&) = delete;
  TeamColourRegistry& operator=(const TeamColourRegistry&) = delete;

  /// The registry, or null outside a game.
  static TeamColourRegistry* Instance();

  /// Stores a copy of colour; its handle (the count before).
  uint32_t AddTeamColour(const TeamColour& colour);
  /// Whether handle names a colour.
  bool IsValidHandle(uint32_t handle) const { return handle < m_teamColours.size(); }
  /// The colour of handle; the default colour for a handle that names none.
  const TeamColour& GetTeamColour(uint32_t handle) const;
  /// Overwrites the colour of handle with a copy of colour; false for a handle that names none.
  bool ModifyTeamColour(uint32_t handle, const TeamColour& colour);
  /// Number of colours.
  uint32_t GetCount() const { return static_cast<uint32_t>(m_teamColours.size()); }

  /// The handle a persistent fleet's saved handle now has: handle plus the persistent base.
  uint32_t AdjustPersistentHandle(uint32_t handle) const { return handle + m_persistentBase; }
  uint32_t GetPersistentBase() const { return m_persistentBase; }
  /// Writes every colour into the table "TeamColours" of config, as sub-tables "1", "2", ...
  void SavePersistentData(LuaConfig& config) const;
  /// Appends the colours of the table "TeamColours" of config in the ascending order of their
  /// numbers, after setting the persistent base to the count before; nothing without the table.
  void LoadPersistentData(LuaConfig& config);

  bool save(SaveGameData* data, SaveType type) override;
  /// Rebuilds the colours in saved order from the records the load created.
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "TeamColourRegistry"; }
  bool isDeterministic() override { return false; }

  /// Game module row functions: Startup is false when a registry exists, Shutdown when none does.
  static bool Startup();
  static bool Shutdown();
  static bool SaveSingleton(SaveGameData* data, SaveType type);
  /// Creates the registry when needed and restores it.
  static bool RestoreSingleton(SaveGameData* data);
  /// The load's factory of "TeamColour" records: each waits, owned here, until a registry's
  /// restore adopts it; the ones left over go with the next start-up, restore or shut-down.
  static SaveObject* saveGameConstructTeamColour(SaveGameData* data);
  /// A record of a load that is being destroyed leaves the records waiting for adoption.
  static void forgetUnadopted(const TeamColour* colour);

 private:
  // Owned colours; the save writes the vector of their addresses as references.
  std::vector<TeamColour*> m_teamColours;
  uint32_t m_persistentBase = 0;
  std::unique_ptr<TeamColour> m_default;

  static const SaveData kRows[1];
};
