#pragma once
// CpuPlayerQuery: the AI script's numbers about the players of the game: how many there are
// and are alive, their squadrons and military squadrons, their military values by kind, and
// their strength against the computer player's own. Each query names a set of players (one
// index, the allies, the enemies or everyone) and folds the per-player numbers into a
// minimum, a maximum or a total. The functions are bound into the computer player's state when
// the query is made. Main thread only.

#include <cstdint>
#include <vector>

#include "game/ai/cpumanagers.h"
#include "lua/luabinding.h"

struct CounterValue;

class CpuPlayerQuery : public CpuManager {
 public:
  /// Selectors beside a single index 0 to 7, and the fold kinds.
  static constexpr int32_t kAlly = 8;
  static constexpr int32_t kEnemy = 16;
  static constexpr int32_t kAll = 24;
  static constexpr int32_t kMin = 0;
  static constexpr int32_t kMax = 1;
  static constexpr int32_t kTotal = 2;

  /// Binds the functions, then the six numbers, into the record's state (none without one).
  explicit CpuPlayerQuery(CpuCommon& common);

  /// The players a selector names, in index order: 0 to 7 that one (none when it has no
  /// player), bit 8 or 16 the allies (self included) or the enemies, any other value of 8 or
  /// more everyone, a negative one nobody.
  std::vector<int> selectPlayers(int32_t selector) const;

  int32_t PlayersTotal() const;
  int32_t PlayersAlive(int32_t selector) const;
  int32_t PlayersPopulation(int32_t selector, int32_t kind) const;
  int32_t PlayersMilitaryPopulation(int32_t selector, int32_t kind) const;
  int32_t PlayersUnitTypeCount(int32_t selector, int32_t kind, int32_t classNumber) const;
  int32_t PlayersMilitary_Fighter(int32_t selector, int32_t kind) const;
  int32_t PlayersMilitary_Corvette(int32_t selector, int32_t kind) const;
  int32_t PlayersMilitary_Frigate(int32_t selector, int32_t kind) const;
  int32_t PlayersMilitary_Total(int32_t selector, int32_t kind) const;
  /// Positive when the computer player is the stronger side.
  int32_t PlayersMilitary_Threat(int32_t selector, int32_t kind) const;
  int32_t PlayersMilitary_AntiFighter(int32_t selector, int32_t kind) const;
  int32_t PlayersMilitary_AntiCorvette(int32_t selector, int32_t kind) const;
  int32_t PlayersMilitary_AntiFrigate(int32_t selector, int32_t kind) const;
  bool Player_IsEnemy(int32_t player) const;
  int32_t Player_Self() const;

 private:
  template <class F>
  int32_t fold(int32_t selector, int32_t kind, F&& perPlayer) const;
  const CounterValue& valueOf(int player) const;

  std::vector<LuaBinding::Obj> m_bindings;
};
