#pragma once
// Named squadron groups: scripts, the level loader and cinematics name fleets and reach them by
// name. An owned group keeps its own list of squadrons and is saved with the game; a player
// group ("Player_Ships" and the player index) is a view of a player's own squadron list, not
// saved, and made again by the player after a load. Lists drop squadrons that die, so groups
// never hold dead ones.
//
// The manager keeps every group of the match by exact (case-sensitive) name; the world owns it
// as a member and saves it. Owned groups are written in name order, so that the deterministic
// save's bytes depend on the groups alone. Main thread only; part of the simulation.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "app/savegame/saveobject.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/squadrons/squadronlist.h"

class Squadron;
struct PlayersUpCalls;
struct WorldUpCalls;

class SOBGroup : public SaveObject {
 public:
  /// An owned group, listed for saving.
  explicit SOBGroup(const std::string& name);
  /// A player group over the player's list, not listed.
  SOBGroup(const std::string& name, SquadronList& players, int32_t playerIndex);
  /// An empty owned group for the load's factory, filled by restore.
  explicit SOBGroup(SaveGameData* data);
  /// An owned group lets its squadrons go one by one from the back, so the list's observers
  /// hear each; a player group leaves the player's list alone.
  ~SOBGroup() override;

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "SOBGroup"; }
  bool isDeterministic() override { return true; }
  static SaveObject* saveGameConstruct(SaveGameData* data);

  /// Adds squadron unless it is null or present.
  void addSquadronToSOBGroup(Squadron* squadron);
  /// Adds the squadron of the lowest id whose name equals name ignoring case; a trace when
  /// none does.
  void addSquadronToSOBGroup(const char* name);
  bool findSquadron(const Squadron* squadron) const;
  /// Adds each of other's squadrons not present yet, in other's order.
  void push_back(const SOBGroup* other);
  /// Appends all of other's squadrons without looking for them.
  void push_back_no_find(const SOBGroup* other);
  /// The mean of the squadrons' deterministic positions; zero for an empty group.
  vector3 getPosition() const;
  /// The one squadron's deterministic orientation; the identity for any other count.
  void getOrientation(matrix3& out) const;
  /// The owner's index of the first squadron that has one; -1 when none has.
  int32_t getPlayerIndex() const;
  /// A squadron changed owner: an owned group whose flag is set lets it go.
  void removeSwitchOwnerSquadron(Squadron* squadron);

  const std::string& getName() const { return m_name; }
  bool isPlayerGroup() const { return m_playerSaveIndex != -1; }
  SquadronList& getSquadrons() { return *m_squadronList; }
  const SquadronList& getSquadrons() const { return *m_squadronList; }
  void setSwitchOwnerFlag(bool on) { m_removeSwitchOwnerSquadron = on; }
  bool getSwitchOwnerFlag() const { return m_removeSwitchOwnerSquadron; }

 private:
  std::string m_name;
  SquadronList m_squadronsOwned;
  SquadronList* m_squadronList = &m_squadronsOwned;
  int32_t m_playerSaveIndex = -1;
  bool m_removeSwitchOwnerSquadron = true;

  static const SaveData kRows[4];
};

class SOBGroupManager : public Saveable {
 public:
  SOBGroupManager() = default;
  /// Deletes every group.
  ~SOBGroupManager() override;
  SOBGroupManager(const SOBGroupManager&) = delete;
  SOBGroupManager& operator=(const SOBGroupManager&) = delete;

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "SOBGroupManager"; }
  bool isDeterministic() override { return true; }

  /// The group of exactly that name, or null.
  SOBGroup* getSOBGroup(const char* name) const;
  /// The group of that name, made as an owned group when there is none.
  SOBGroup* addSOBGroup(const char* name);
  /// The group of that name, made as a player group over the list when there is none.
  SOBGroup* addSOBGroup(const char* name, SquadronList& players, uint32_t playerIndex);
  /// A new owned group "rtsob" and the next number; null when a group has that name (the
  /// number is used up all the same).
  SOBGroup* createRunTimeSOBGroup();
  /// Every group lets a squadron that changed owner go, as its flag says.
  void removeSwitchOwnerSquadron(Squadron* squadron);

  size_t size() const { return m_SOBGroups.size(); }
  int32_t nextRunTimeNumber() const { return m_id; }

  /// The world's manager (null without a world or before the member exists).
  static SOBGroupManager* ofWorld();
  /// Installs the load's "SOBGroup" factory; false when the registry refuses it.
  static bool install();
  /// Fills the world's member maker and the players' calls (their ships group, and a squadron
  /// changing owner).
  static void fillUpCalls(WorldUpCalls& world, PlayersUpCalls& players);

 private:
  static bool saveGroups(void* field, SaveGameData* data, SaveType type);
  static bool restoreGroups(void* field, SaveGameData* data);
  void enter(const std::string& name, SOBGroup* group);

  std::unordered_map<std::string, SOBGroup*> m_SOBGroups;
  int32_t m_id = 0;

  friend struct SOBGroupManagerRows;
};
