/*
 * Answers the AI script's questions about the players by reading the universe, the classifier and
 * the fleet command at the moment of each call; no figure is cached here. A selector first goes
 * through selectPlayers, which returns only indices that name an existing player, and most queries
 * then pass that list to fold with a small function that yields one player's number. Because of
 * that check the per-player functions dereference playerAt(i) without testing it again. Allied and
 * enemy are judged from the side of the shared record's player, and the military figures come from
 * the fleet command's counter values through valueOf.
 */
#include "game/ai/cpuplayerquery.h"

#include <algorithm>
#include <climits>

#include "game/ai/countervalue.h"
#include "game/ai/cpuclassifier.h"
#include "game/ai/cpucommon.h"
#include "game/ai/cpufleetcommand.h"
#include "game/players/player.h"
#include "game/squadrons/squadronlist.h"
#include "game/world/universe.h"
#include "lua/luaconfig.h"

namespace {

// Without a universe the count is 0, so every selection comes out empty and the folds return their
// empty results instead of touching a player.
int32_t playerCount() { return universe != nullptr ? static_cast<int32_t>(universe->playerCount()) : 0; }

const Player* playerAt(int index) { return universe != nullptr ? universe->getPlayer(index) : nullptr; }

// Counts sleeping squadrons as well as awake ones; a list the player does not have adds 0.
int32_t squadronCount(const Player& p) {
  const PlayerSquadronList* awake = p.getAwakeSquadrons();
  const PlayerSquadronList* asleep = p.getSleepingSquadrons();
  return static_cast<int32_t>((awake != nullptr ? awake->size() : 0) + (asleep != nullptr ? asleep->size() : 0));
}

}  // namespace

CpuPlayerQuery::CpuPlayerQuery(CpuCommon& common) : CpuManager(common) {
  LuaConfig* s = common.m_luaConfig;
  if (s == nullptr) return;
  // The query functions are const, so they are bound through a const pointer to this object.
  const CpuPlayerQuery* q = this;
  m_bindings.push_back(LuaBinding::Bind(s, "PlayersTotal", q, &CpuPlayerQuery::PlayersTotal, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "PlayersAlive", q, &CpuPlayerQuery::PlayersAlive, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "PlayersPopulation", q, &CpuPlayerQuery::PlayersPopulation, ""));
  m_bindings.push_back(
      LuaBinding::Bind(s, "PlayersMilitaryPopulation", q, &CpuPlayerQuery::PlayersMilitaryPopulation, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "PlayersUnitTypeCount", q, &CpuPlayerQuery::PlayersUnitTypeCount, ""));
  m_bindings.push_back(
      LuaBinding::Bind(s, "PlayersMilitary_Fighter", q, &CpuPlayerQuery::PlayersMilitary_Fighter, ""));
  m_bindings.push_back(
      LuaBinding::Bind(s, "PlayersMilitary_Corvette", q, &CpuPlayerQuery::PlayersMilitary_Corvette, ""));
  m_bindings.push_back(
      LuaBinding::Bind(s, "PlayersMilitary_Frigate", q, &CpuPlayerQuery::PlayersMilitary_Frigate, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "PlayersMilitary_Total", q, &CpuPlayerQuery::PlayersMilitary_Total, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "PlayersMilitary_Threat", q, &CpuPlayerQuery::PlayersMilitary_Threat, ""));
  m_bindings.push_back(
      LuaBinding::Bind(s, "PlayersMilitary_AntiFighter", q, &CpuPlayerQuery::PlayersMilitary_AntiFighter, ""));
  m_bindings.push_back(
      LuaBinding::Bind(s, "PlayersMilitary_AntiCorvette", q, &CpuPlayerQuery::PlayersMilitary_AntiCorvette, ""));
  m_bindings.push_back(
      LuaBinding::Bind(s, "PlayersMilitary_AntiFrigate", q, &CpuPlayerQuery::PlayersMilitary_AntiFrigate, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "Player_IsEnemy", q, &CpuPlayerQuery::Player_IsEnemy, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "Player_Self", q, &CpuPlayerQuery::Player_Self, ""));
  // The selector and fold constants become script globals, so a script can ask
  // PlayersPopulation(player_enemy, player_max), which arrives here as selector 16 and kind 1.
  s->SetNumber("player_enemy", kEnemy);
  s->SetNumber("player_ally", kAlly);
  s->SetNumber("player_all", kAll);
  s->SetNumber("player_min", kMin);
  s->SetNumber("player_max", kMax);
  s->SetNumber("player_total", kTotal);
}

// Values below 8 are plain indices and larger ones are read as bits. Selector 8 has only the ally
// bit and 16 only the enemy bit. With 24 both bits are set, and with 32 neither is; in both cases
// the two flags are equal, which selects everyone.
std::vector<int> CpuPlayerQuery::selectPlayers(int32_t selector) const {
  std::vector<int> out;
  const int32_t count = playerCount();
  if (selector < 0) return out;
  if (selector < kAlly) {
    // A single index: only one that names a player.
    if (selector < count && playerAt(selector) != nullptr) out.push_back(selector);
    return out;
  }
  const bool allies = (selector & kAlly) != 0;
  const bool enemies = (selector & kEnemy) != 0;
  const bool everyone = allies == enemies;
  out.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const Player* p = playerAt(i);
    // A slot without a player is left out even for everyone; the callers rely on this when they
    // dereference the result.
    if (p == nullptr) continue;
    const bool allied = CpuIsAllied(m_common.m_player, p);
    if (everyone || (allies && allied) || (enemies && !allied)) out.push_back(i);
  }
  return out;
}

template <class F>
int32_t CpuPlayerQuery::fold(int32_t selector, int32_t kind, F&& perPlayer) const {
  // Any kind other than the maximum and the total is folded as a minimum. For per-player values 3,
  // 5 and 9 the results are 9, 17 and 3. An empty selection gives INT_MIN as maximum, 0 as total
  // and INT_MAX as minimum, so a script comparing extremes has to expect these values when nobody
  // matches.
  const std::vector<int> players = selectPlayers(selector);
  if (kind == kMax) {
    int32_t best = INT_MIN;
    for (int i : players) best = std::max(best, perPlayer(i));
    return best;
  }
  if (kind == kTotal) {
    int32_t sum = 0;
    for (int i : players) sum += perPlayer(i);
    return sum;
  }
  int32_t least = INT_MAX;
  for (int i : players) least = std::min(least, perPlayer(i));
  return least;
}

// Returns a reference, so the fallback without a fleet command is a static object that outlives
// the call.
const CounterValue& CpuPlayerQuery::valueOf(int player) const {
  static const CounterValue kNone;
  return m_common.m_fleetCommand != nullptr ? m_common.m_fleetCommand->GetPlayerCounterValue(player) : kNone;
}

int32_t CpuPlayerQuery::PlayersTotal() const { return playerCount(); }

// Counts players instead of folding a number, so it takes no kind and an empty selection gives 0.
int32_t CpuPlayerQuery::PlayersAlive(int32_t selector) const {
  int32_t alive = 0;
  for (int i : selectPlayers(selector))
    if (playerAt(i)->isAlive()) ++alive;
  return alive;
}

int32_t CpuPlayerQuery::PlayersPopulation(int32_t selector, int32_t kind) const {
  return fold(selector, kind, [](int i) { return squadronCount(*playerAt(i)); });
}

// Military squadrons are all squadrons less those the classifier counts as non-threat: 12
// squadrons with 4 of that class give 8. Without a classifier nothing is subtracted, and the
// result equals PlayersPopulation.
int32_t CpuPlayerQuery::PlayersMilitaryPopulation(int32_t selector, int32_t kind) const {
  const CpuClassifier* classifier = m_common.m_classifier;
  return fold(selector, kind, [classifier](int i) {
    const int32_t nonThreat = classifier != nullptr ? static_cast<int32_t>(classifier->numActiveOfClass(
                                                          static_cast<uint32_t>(i), CpuClassifier::eNonThreat))
                                                    : 0;
    return squadronCount(*playerAt(i)) - nonThreat;
  });
}

int32_t CpuPlayerQuery::PlayersUnitTypeCount(int32_t selector, int32_t kind, int32_t classNumber) const {
  const CpuClassifier* classifier = m_common.m_classifier;
  return fold(selector, kind, [classifier, classNumber](int i) {
    // A negative class number names no class (the classifier answers 0).
    return classifier != nullptr ? static_cast<int32_t>(classifier->numActiveOfClass(static_cast<uint32_t>(i),
                                                                                      static_cast<uint32_t>(classNumber)))
                                 : 0;
  });
}

int32_t CpuPlayerQuery::PlayersMilitary_Fighter(int32_t selector, int32_t kind) const {
  return fold(selector, kind, [this](int i) { return valueOf(i).fighterValue; });
}
int32_t CpuPlayerQuery::PlayersMilitary_Corvette(int32_t selector, int32_t kind) const {
  return fold(selector, kind, [this](int i) { return valueOf(i).corvetteValue; });
}
int32_t CpuPlayerQuery::PlayersMilitary_Frigate(int32_t selector, int32_t kind) const {
  return fold(selector, kind, [this](int i) { return valueOf(i).frigateValue; });
}
int32_t CpuPlayerQuery::PlayersMilitary_Total(int32_t selector, int32_t kind) const {
  return fold(selector, kind, [this](int i) { return MilitaryTotal(valueOf(i)); });
}
int32_t CpuPlayerQuery::PlayersMilitary_Threat(int32_t selector, int32_t kind) const {
  // The own index is looked up once, ahead of the fold, and each selected player is then weighed
  // against it. With balances of 5, -3 and 10 the minimum is -3, the opponent the computer player
  // fares worst against.
  const int self = Player_Self();
  return fold(selector, kind, [this, self](int i) { return StrengthBalance(valueOf(self), valueOf(i)); });
}
int32_t CpuPlayerQuery::PlayersMilitary_AntiFighter(int32_t selector, int32_t kind) const {
  return fold(selector, kind, [this](int i) { return valueOf(i).antiFighterValue; });
}
int32_t CpuPlayerQuery::PlayersMilitary_AntiCorvette(int32_t selector, int32_t kind) const {
  return fold(selector, kind, [this](int i) { return valueOf(i).antiCorvetteValue; });
}
int32_t CpuPlayerQuery::PlayersMilitary_AntiFrigate(int32_t selector, int32_t kind) const {
  return fold(selector, kind, [this](int i) { return valueOf(i).antiFrigateValue; });
}

bool CpuPlayerQuery::Player_IsEnemy(int32_t player) const {
  // The range is tested before the lookup, so an index outside the game, or a slot without a
  // player, counts as no enemy instead of failing.
  if (player < 0 || player >= playerCount()) return false;
  const Player* p = playerAt(player);
  return p != nullptr && !CpuIsAllied(m_common.m_player, p);
}

int32_t CpuPlayerQuery::Player_Self() const {
  // Without a player the answer is -1, which selectPlayers takes as nobody.
  return m_common.m_player != nullptr ? m_common.m_player->getPlayerIndex() : -1;
}
