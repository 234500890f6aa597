#pragma once
// A player's research: the items of its race's research script and the manager that keeps
// each of them in one of five lists (restricted by mission scripts, locked, pending, queued,
// done). Only the head of the research queue progresses, paying per step in fixed point what
// its cost per second allows; a finished item upgrades the player's ships: it sets the base
// factor of one statistic or switches one ability, for all ships, one display family or one
// ship type. Ships that join the player later get every done upgrade in the order it finished.
//
// The manager keeps an interface copy of the queue and of the pause flag that the local
// player's orders change at once (interface only); the executed orders change the real lists
// on every copy. The interface-only calls publish no research event, so every copy hears each
// start and cancel once.
//
// Failures: a research file that is missing or does not run fails the load with "Error:
// loading research file (%s)"; an entry that is no table, or has a value of the wrong type or
// a refused expression, is skipped with a trace naming it; an item with a cost and no time
// researches as if its time were 1 second; an upgrade or target type outside 0 to 2, or a
// display family or ship type the tables lack, leaves the item without upgrade (with a trace).
// A damaged save image fails the load naming the chunk. Main thread only; part of the
// deterministic simulation.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/tkfixed.h"
#include "game/players/prerequisites.h"

class LuaConfig;
class Sob;
struct PlayersUpCalls;

class ResearchData : public DependencyData {
 public:
  using RU = FixedNameSpace::Fixed<10>;
  enum State : int32_t { NotResearching = 0, Researching = 1, Done = 2 };
  enum TargetType : int32_t { AllShips = 0, DisplayFamily = 1, ShipType = 2 };
  enum UpgradeType : int32_t { BaseFactor = 0, Ability = 1, NoUpgrade = 2 };

  ResearchData() { defaultSettings(); }
  /// For a load: restore fills it.
  explicit ResearchData(SaveGameData*) { defaultSettings(); }

  /// The chunk "ResearchData" (the display texts only in full saves), then "DependencyData".
  bool save(SaveGameData* data, SaveType type) override;
  /// Fails the load for a target or upgrade type outside 0 to 2.
  bool restore(SaveGameData* data) override;
  /// The research id from the name.
  void postRestore() override;
  const char* saveToken() override { return "ResearchData"; }

  /// Reads the entry of file that is config's current table into a new item of player and
  /// hands it to the player's research manager; false, with a trace naming the entry, when the
  /// entry is refused.
  static bool CreateResearchData(LuaConfig& config, Player* player, const std::string& file, const std::string& entry);

  bool isRestricted() const { return m_isRestricted; }
  /// Starts an unstarted item; an item that has spent nothing is credited fraction of its cost.
  void startResearch(float fraction);
  /// One step of dt seconds; true when the item is done.
  bool update(float dt);
  /// Stops the item and refunds "buildCancelRefundRatio" of what it spent.
  void cancelResearch();
  /// Completes the item at once, without cost.
  void instantlyCompleteResearch();
  /// Upgrades every ship of the player, awake then sleeping; false for an item without upgrade.
  bool ApplyUpgrade();
  void ApplyUpgradeToShip(Sob* ship) const;
  bool doWeUpgradeThisShip(const Sob* ship) const;

  uint32_t m_researchId;
  bool m_isRestricted;
  int32_t m_nCost;
  int32_t m_nTime;
  RU m_nMoneySpent;
  int32_t m_nDisplayPriority;
  std::wstring m_DisplayedName;
  std::wstring m_ShortDisplayedName;
  std::wstring m_Description;
  std::string m_icon;
  int32_t m_State;
  int32_t m_TargetType;
  std::string m_Target;
  int32_t m_targetId;
  int32_t m_UpgradeType;
  int32_t m_upgradeTypeUnion;
  float m_UpgradeValue;

 private:
  void defaultSettings();
};

class ResearchManager : public Saveable {
 public:
  using Items = std::vector<std::unique_ptr<ResearchData>>;

  explicit ResearchManager(Player* player) : m_pPlayer(player) {}
  ResearchManager(const ResearchManager&) = delete;
  ResearchManager& operator=(const ResearchManager&) = delete;
  ~ResearchManager() override;

  /// Installs the load's factory of "ResearchData".
  static bool install();

  /// The chunk "ResearchManager": the player, the done, queued, master, pending, locked and
  /// restricted lists and the pause flag.
  bool save(SaveGameData* data, SaveType type) override;
  /// Replaces the lists with the items the chunk names; fails the load when one is no item or
  /// is owned twice, the master list names an item no list owns, or the chunk names another
  /// player.
  bool restore(SaveGameData* data) override;
  /// Rebuilds the interface queue and pause flag from the real ones.
  void postRestore() override;
  const char* saveToken() override { return "ResearchManager"; }

  /// Fills the lists from the research script at path; false, with a trace, when the file
  /// cannot be run or an entry was refused.
  bool LoadScripts(const char* path);
  /// Files a new item as pending or locked.
  void AddResearchItem(std::unique_ptr<ResearchData> item);
  /// One step: started items move into the queue, the head progresses.
  void update(float dt);

  bool StartResearch(uint32_t id, float fraction, bool interfaceOnly);
  bool CancelResearch(uint32_t id, bool interfaceOnly);
  bool MoveResearchToTop(uint32_t id, bool interfaceOnly);
  void CancelAllResearch();
  bool GrantResearch(uint32_t id);
  void GrantAllResearch();
  bool RestrictResearch(uint32_t id);
  bool UnrestrictResearch(uint32_t id);
  void CheckLockedResearch();
  void CheckPendingResearch();
  void CheckResearchTree();
  void ApplyAllUpgradesToShip(Sob* ship) const;

  ResearchData* GetResearchData(uint32_t id) const;
  bool ResearchItemIsDone(uint32_t id) const;
  int32_t getNumberOfActiveResearchItems() const;
  /// Whether a list changed since the last call; clears the flag.
  bool UIResearchListChangedSinceLastCheck();

  const std::vector<ResearchData*>& getMasterResearchList() const { return m_MasterList; }
  const std::vector<ResearchData*>& getUIResearchQueue() const { return m_uiResearchQueue; }
  const Items& getDoneResearch() const { return m_DoneResearch; }
  const Items& getResearchQueue() const { return m_ResearchQueue; }
  const Items& getPendingResearch() const { return m_PendingResearch; }
  const Items& getLockedResearch() const { return m_LockedResearch; }
  const Items& getRestrictedResearch() const { return m_RestrictedResearch; }
  bool isPaused() const { return m_paused; }
  void togglePaused() { m_paused = !m_paused; }
  bool isUIPaused() const { return m_uiPaused; }
  void toggleUIPaused() { m_uiPaused = !m_uiPaused; }
  Player* getPlayer() const { return m_pPlayer; }

 private:
  void removeFromUIQueue(const ResearchData* item);
  void finishHead();

  Player* m_pPlayer;
  Items m_RestrictedResearch;
  Items m_DoneResearch;
  Items m_ResearchQueue;
  Items m_PendingResearch;
  Items m_LockedResearch;
  std::vector<ResearchData*> m_MasterList;
  bool m_uiListChanged = false;
  bool m_paused = false;
  std::vector<ResearchData*> m_uiResearchQueue;
  bool m_uiPaused = false;
};

/// n to the power e, computed with basic arithmetic only so that every copy of a game gets the
/// same bits; exact for whole exponents. n must be positive.
double deterministicPow(double n, double e);

/// Fills the players' research up-calls: the per-step advance, cancelling all research, loading
/// the research script and the research terms' question.
void researchFillUpCalls(PlayersUpCalls& calls);
