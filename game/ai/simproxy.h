#pragma once
// SimProxy: a computer player's view of its own player's economy, counting what exists plus
// what it has ordered and not yet seen executed. Orders take effect only when the lockstep
// executes them, frames later: the proxy records each build, cancel-build, research and
// cancel-research order it sends as pending and forgets it when the order comes back
// executed (OrderReceived), so a computer player does not ask twice. LuaSimProxyLib binds its
// queries as global functions of a script state: a computer player's own, and the global state
// for the local player.
//
// The research queries read a research view and the squadron counts a statistics view, both
// owned here and replaceable; by default they read the player's research manager and the game
// statistics' active and queued squadrons of a type. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/players/gameeventsys.h"
#include "lua/luabinding.h"

class LuaConfig;
class Order;
class Player;

/// What the proxy reads of a player's research. By default it reads the player's research
/// manager; tests replace it.
class CpuResearchView {
 public:
  /// The first item of a player's active research.
  struct ActiveItem {
    uint32_t id = 0;
    int32_t upgradeType = 0;
    int32_t paid = 0;  ///< whole RUs paid so far
    int32_t cost = 0;  ///< whole RUs
  };
  virtual ~CpuResearchView() = default;
  /// The queued items under research.
  virtual uint32_t activeCount(const Player& player) const;
  virtual bool isDone(const Player& player, uint32_t id) const;
  /// Whether the item can be started now.
  virtual bool isStartable(const Player& player, uint32_t id) const;
  /// Over the active items: the RUs paid so far, and the cost less them.
  virtual int32_t paidInActive(const Player& player) const;
  virtual int32_t leftInActive(const Player& player) const;
  /// The first active item; false when none is active.
  virtual bool firstActive(const Player& player, ActiveItem& out) const;
  /// Every active item, in order, and the ids of the finished items (appended to out).
  virtual void activeItems(const Player& player, std::vector<ActiveItem>& out) const;
  virtual void doneItems(const Player& player, std::vector<uint32_t>& out) const;
  /// The player's active research subsystems.
  virtual int32_t researchSubSystems(const Player& player) const;
  /// The localised display name of one of the player's items; empty when it has none.
  virtual std::wstring displayedName(const Player& player, uint32_t id) const;
};

/// What the proxy reads of a player's squadron statistics. By default: the game statistics'
/// squadrons of the type the player has and has queued (0 before recording starts).
class CpuStatisticsView {
 public:
  virtual ~CpuStatisticsView() = default;
  virtual uint32_t squadronsActive(const Player& player, uint32_t typeId) const;
  virtual uint32_t squadronsQueued(const Player& player, uint32_t typeId) const;
};

/// Test seams: replace the views (null: the default ones again); the views are not owned.
/// The program reads the players' research and the game statistics.
void setCpuResearchViewForTests(const CpuResearchView* view);
const CpuResearchView& cpuResearchView();
void setCpuStatisticsViewForTests(const CpuStatisticsView* view);
const CpuStatisticsView& cpuStatisticsView();

class SimProxy : public GameEventSys::Listener {
 public:
  explicit SimProxy(Player* player);
  ~SimProxy();
  SimProxy(const SimProxy&) = delete;
  SimProxy& operator=(const SimProxy&) = delete;

  /// Never registered: the proxy learns of its orders from OrderReceived.
  void OnEvent(const GameEventSys::Event&) override {}

  /// Records the order as pending and sends the matching player order through the order
  /// senders; other order types are neither recorded nor sent. The caller keeps order.
  void SendOrder(const Order& order);
  /// An executed order of the player: its pending entry goes.
  void OrderReceived(const Order& order);
  void OnOrder(const Order& order, bool sending);

  int32_t GetRU() const;
  bool IsResearchBusy() const;
  bool IsResearchDone(uint32_t id) const;
  bool IsResearchAvailable(uint32_t id) const;
  bool CanResearch(uint32_t id) const;
  uint32_t NumSquadrons(uint32_t typeId) const;
  int32_t NumSquadronsQ(uint32_t typeId) const;
  int32_t NumSquadronsFamily(int32_t family) const;
  int32_t NumSquadronsFamilyQ(int32_t family) const;
  int32_t NumSubSystems(uint32_t typeId) const;
  int32_t NumSubSystemsQ(uint32_t typeId) const;
  int32_t GetUCLeftForShip(uint32_t typeId) const;
  int32_t GetRUInResearch() const;
  int32_t GetRUInResearchLeft() const;
  int32_t GetRUInBuildQueue() const;
  int32_t GetRUInBuildQueueLeft() const;

  Player* getPlayer() const { return m_player; }

 private:
  struct Data;
  int32_t pendingBuilds(uint32_t typeId) const;
  std::unique_ptr<Data> m_data;
  Player* m_player;
};

/// The proxy's queries as global functions of a state: "GetRU", "IsResearchBusy",
/// "IsResearchAvailable", "IsResearchDone", "CanResearch", "NumSquadrons", "NumSquadronsQ",
/// "NumSquadronsFamily", "NumSquadronsFamilyQ", "NumSubSystems", "NumSubSystemsQ".
class LuaSimProxyLib {
 public:
  void Bind(LuaConfig& state, SimProxy& proxy);
  void UnBind();

 private:
  std::vector<LuaBinding::Obj> m_bindings;
};
