/*
 * Directs the squadrons of one computer player: it puts them into groups, keeps one list of
 * targets to defend and one to attack, and orders groups to attack, defend or scout.
 * CleanupAndDataCollectionPhase drops dead entries and measures threats and group values; Update
 * then works from those figures, merging, ordering, stepping and breaking up groups. The later
 * methods answer questions about goals, friendly strength, positions and gates. Groups are owned
 * here, while squadrons are borrowed. The goal, previous goal and marine target are bare pointers
 * into the lists, so code that removes targets must also clear them.
 */
#include "game/ai/cpufleetcommand.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "app/savegame/savegamedata.h"
#include "app/savegame/savestream.h"
#include "core/byteio.h"
#include "game/ai/cpublob.h"
#include "game/ai/cpuclassifier.h"
#include "game/ai/cpucommon.h"
#include "game/ai/cpusavevalue.h"
#include "game/ai/cpuhelper.h"
#include "game/ai/cputarget.h"
#include "game/players/player.h"
#include "game/session/senders.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/ship.h"
#include "game/ships/shipbuildqueue.h"
#include "game/squadrons/squadron.h"
#include "game/world/universe.h"
#include "lua/luaconfig.h"

namespace {

// Given to every target that follows a squadron, attack targets included; targets at a fixed point
// get the smaller radius below.
constexpr float kOwnTargetRadius = 6000.0f;
constexpr float kPointTargetRadius = 4000.0f;
constexpr float kDefendTimeout = 10.0f;

float distance(const vector3& a, const vector3& b) { return std::sqrt(CpuDistanceSqr(a, b)); }

// The pointer must have been a Saveable pointer before it became void. Casting back in two steps
// keeps the address right even if that base does not lie at the start of the object.
CpuFleetCommand& self(void* field) { return *static_cast<CpuFleetCommand*>(static_cast<Saveable*>(field)); }

}  // namespace

struct CpuFleetCommand::Data {
  TargetList defendTargets{1};
  TargetList attackTargets{1};
  // This pointer and the next refer to entries of attackTargets, marineDefendTarget to one of
  // defendTargets. None of them owns its target, so each has to be reset when that target leaves
  // its list.
  BaseTarget* goalTarget = nullptr;
  BaseTarget* previousGoalTarget = nullptr;
  BaseTarget* marineDefendTarget = nullptr;
  Player* chosenEnemy = nullptr;
  // Indexed by player index. A player who dies keeps the last value measured, because
  // CalcAllPlayersFleetValues skips dead players before clearing.
  CounterValue playerValues[kMaxPlayers];
  // Rebuilt by every CleanupAndDataCollectionPhase from the lead squadrons of the gate groups;
  // empty until the first one, so no gate route is offered before it.
  std::vector<Squadron*> gateSquadrons;
};

// The rows name private members: the table is built inside the class's scope.
const SaveData* CpuFleetCommand::saveRows() {
  // Built once, on the first call. kSaveRows has to match the 16 rows: a larger number would leave
  // zeroed rows at the end, a smaller one does not compile.
  static const SaveData kRows[kSaveRows] = {
      CPU_SAVE_ROW(CpuFleetCommand, float, cp_groupMergeDistSq),
      CPU_SAVE_ROW(CpuFleetCommand, float, cp_dynamicMergeDistSq),
      CPU_SAVE_ROW(CpuFleetCommand, unsigned long, cp_motherShipDefPriority),
      CPU_SAVE_ROW(CpuFleetCommand, unsigned long, cp_refineryDefPriority),
      CPU_SAVE_ROW(CpuFleetCommand, unsigned long, cp_builderDefPriority),
      CPU_SAVE_ROW(CpuFleetCommand, unsigned long, cp_minSquadGroupSize),
      CPU_SAVE_ROW(CpuFleetCommand, unsigned long, cp_minSquadGroupValue),
      CPU_SAVE_ROW(CpuFleetCommand, float, cp_attackPercent),
      CPU_SAVE_ROW(CpuFleetCommand, unsigned long, cp_forceAttackGroupSize),
      CPU_SAVE_ROW(CpuFleetCommand, float, cp_initThreatModifier),
      CPU_SAVE_ROW(CpuFleetCommand, unsigned long, cp_maxGroupSize),
      CPU_SAVE_ROW(CpuFleetCommand, unsigned long, cp_maxGroupValue),
      CPU_SAVE_ROW(CpuFleetCommand, int, cp_overrideChooseEnemy),
      CPU_SAVE_ROW(CpuFleetCommand, bool, m_attackNowFlag),
      CPU_SAVE_ROW(CpuFleetCommand, bool, m_haveBeenAttacked),
      {"FCStateMachines", 1, 0, 0, SK_Callback, 0, &CpuFleetCommand::saveMachines, &CpuFleetCommand::restoreMachines},
  };
  return kRows;
}

bool CpuFleetCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "CpuFleetCommand", saveRows(), kSaveRows);
}

bool CpuFleetCommand::restore(SaveGameData* data) {
  return restoreDescribed(data, "CpuFleetCommand", saveRows(), kSaveRows);
}

// Without a script state the object still works, with its tuning values as initialised. The tuning
// values are handed over by address, so they must stay in place while the script can reach them.
// The three defence priorities are saved but not registered here.
CpuFleetCommand::CpuFleetCommand(CpuCommon& common) : CpuSavedManager(common), m_data(std::make_unique<Data>()) {
  LuaConfig* s = common.m_luaConfig;
  if (s == nullptr) return;
  const CpuFleetCommand* self = this;
  m_bindings.push_back(LuaBinding::Bind(s, "AttackNow", this, &CpuFleetCommand::AttackNow, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "GetChosenEnemy", self, &CpuFleetCommand::GetChosenEnemy, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "HaveBeenAttacked", self, &CpuFleetCommand::HaveBeenAttacked, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "LastTimeAttack", self, &CpuFleetCommand::LastTimeAttack, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "UnderAttack", self, &CpuFleetCommand::UnderAttack, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "UnderAttackValue", self, &CpuFleetCommand::UnderAttackValue, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "UnderAttackThreat", self, &CpuFleetCommand::UnderAttackThreat, ""));
  s->AddFloat(&cp_groupMergeDistSq, "cp_groupMergeDistSq");
  s->AddFloat(&cp_dynamicMergeDistSq, "cp_dynamicMergeDistSq");
  s->AddULong(&cp_minSquadGroupSize, "cp_minSquadGroupSize");
  s->AddULong(&cp_minSquadGroupValue, "cp_minSquadGroupValue");
  s->AddFloat(&cp_attackPercent, "cp_attackPercent");
  s->AddULong(&cp_forceAttackGroupSize, "cp_forceAttackGroupSize");
  s->AddFloat(&cp_initThreatModifier, "cp_initThreatModifier");
  s->AddULong(&cp_maxGroupSize, "cp_maxGroupSize");
  s->AddULong(&cp_maxGroupValue, "cp_maxGroupValue");
  s->AddInt(&cp_overrideChooseEnemy, "cp_overrideChooseEnemy");
}

// Defined here, where Data is complete, because destroying the pointer to it needs the full type.
CpuFleetCommand::~CpuFleetCommand() = default;

// ---- own squadrons ----------------------------------------------------------------------------

void CpuFleetCommand::defendOwnAsset(Squadron* squadron) {
  // Squadrons in hyperspace are left out; HyperspaceSquadron calls this again when they arrive.
  // The classes are tested in order and the first match wins, so a type that is both mothership
  // and builder is listed once, with the mothership's priority.
  const CpuClassifier* classifier = m_common.m_classifier;
  if (squadron == nullptr || classifier == nullptr || squadron->isInHyperspace()) return;
  const uint32_t type = squadron->getShipTypeID();
  if (classifier->isOfClass(type, CpuClassifier::eMotherShip)) {
    AddDefendTarget(squadron, static_cast<int32_t>(cp_motherShipDefPriority), TT_MotherShip);
  } else if (classifier->isOfClass(type, CpuClassifier::eBuilder)) {
    AddDefendTarget(squadron, static_cast<int32_t>(cp_builderDefPriority), TT_Builder);
  } else if (classifier->isOfClass(type, CpuClassifier::eRefinery)) {
    AddDefendTarget(squadron, static_cast<int32_t>(cp_refineryDefPriority), TT_Refinery);
  }
}

// A squadron whose first ship is harvesting is turned away before both steps, so it becomes
// neither a defend target nor part of a group. A refinery that is not harvesting becomes a defend
// target but gets no group.
void CpuFleetCommand::AddSquadron(Squadron* squadron) {
  if (squadron == nullptr) return;
  const Ship* first = squadron->getFirstShip();
  if (first != nullptr && first->isAbilityActive(AB_Harvest)) return;
  defendOwnAsset(squadron);
  AddSquadronToCpuGroupList(squadron, false);
}

// Each accepted squadron starts in a new group of its own; joining others is left to
// MergeSingleSquadGroup. The ready argument matters only for military groups, since the special
// types are always ready. BreakGroupByDistance uses it to pass on the mark of the group being
// left.
void CpuFleetCommand::AddSquadronToCpuGroupList(Squadron* squadron, bool ready) {
  const CpuClassifier* classifier = m_common.m_classifier;
  if (squadron == nullptr || classifier == nullptr) return;
  const uint32_t type = squadron->getShipTypeID();
  const bool hasShips = squadron->getShipCount() > 0;
  const auto is = [&](int c) { return classifier->isOfClass(type, static_cast<uint32_t>(c)); };
  CpuSquadGroup::GroupType groupType = CpuSquadGroup::Military;
  bool groupReady = ready;
  // Tested before everything else, so a type that is a refinery and also a frigate still gets no
  // group.
  if (is(CpuClassifier::eRefinery)) {
    return;
  } else if (is(CpuClassifier::eBuilder) || is(CpuClassifier::eHyperspaceGate) || is(CpuClassifier::eScout) ||
             is(CpuClassifier::ePlatform)) {
    // Only the special types need a ship at this moment; a military squadron is grouped even while
    // it has none.
    if (!hasShips) return;
    // The first match decides: a type listed as both builder and scout goes into a Builders group.
    groupType = is(CpuClassifier::eBuilder)          ? CpuSquadGroup::Builders
                : is(CpuClassifier::eHyperspaceGate) ? CpuSquadGroup::HyperspaceGates
                : is(CpuClassifier::eScout)          ? CpuSquadGroup::Scouts
                                                     : CpuSquadGroup::Platforms;
    groupReady = true;
  } else if (!is(CpuClassifier::eFighter) && !is(CpuClassifier::eCorvette) && !is(CpuClassifier::eFrigate) &&
             !is(CpuClassifier::eCapital)) {
    return;
  }
  auto group = std::make_unique<CpuSquadGroup>(m_common, groupType);
  group->setReady(groupReady);
  group->push_back(squadron);
  m_groups.push_back(std::move(group));
}

// Has to follow every removal from the defend list, or marineDefendTarget could point to a target
// that is gone.
void CpuFleetCommand::clearMarineWhenGone() {
  if (!m_data->defendTargets.exist(m_data->marineDefendTarget)) m_data->marineDefendTarget = nullptr;
}

// A group emptied here stays in the list until removeDeadGroups erases it, so code running in
// between must cope with a group that has no lead squadron.
void CpuFleetCommand::RemoveSquadron(Squadron* squadron) {
  for (auto& group : m_groups) group->squadrons().remove(squadron);
  m_data->defendTargets.remove(squadron);
  clearMarineWhenGone();
}

// During the jump the squadron stays in its group; only its defend target is taken away, and it is
// added again on arrival.
void CpuFleetCommand::HyperspaceSquadron(Squadron* squadron, bool leaving) {
  if (leaving) {
    m_data->defendTargets.remove(squadron);
    clearMarineWhenGone();
  } else {
    defendOwnAsset(squadron);
  }
}

// ---- enemy squadrons --------------------------------------------------------------------------

void CpuFleetCommand::AddEnemySquadron(Squadron* squadron) {
  const CpuClassifier* classifier = m_common.m_classifier;
  if (squadron == nullptr || classifier == nullptr || squadron->isInHyperspace()) return;
  const uint32_t type = squadron->getShipTypeID();
  // The mothership test sits inside the builder test, so only a type listed in both classes gets
  // priority 20. Other builders and the refineries get 15, and all other types are ignored.
  if (classifier->isOfClass(type, CpuClassifier::eBuilder)) {
    const bool mothership = classifier->isOfClass(type, CpuClassifier::eMotherShip);
    m_data->attackTargets.push_back(squadron, mothership ? 20 : 15, mothership ? TT_MotherShip : TT_Builder,
                                    kOwnTargetRadius, 0.0f);
  } else if (classifier->isOfClass(type, CpuClassifier::eRefinery)) {
    m_data->attackTargets.push_back(squadron, 15, TT_Refinery, kOwnTargetRadius, 0.0f);
  }
}

// Looks up the id and forwards it, so that the goal pointers are cleared in one place only.
void CpuFleetCommand::RemoveAttackTarget(Squadron* squadron) {
  BaseTarget* target = m_data->attackTargets.find(squadron);
  if (target != nullptr) RemoveAttackTarget(target->id());
}

void CpuFleetCommand::RemoveAttackTarget(uint32_t id) {
  BaseTarget* target = m_data->attackTargets.find(id);
  if (target == nullptr) return;
  // Both pointers are compared and reset while the target still exists; after the removal they
  // would point to nothing valid.
  if (m_data->goalTarget == target) m_data->goalTarget = nullptr;
  if (m_data->previousGoalTarget == target) m_data->previousGoalTarget = nullptr;
  m_data->attackTargets.remove(id);
}

// ---- targets ----------------------------------------------------------------------------------

uint32_t CpuFleetCommand::AddDefendTarget(Squadron* squadron, int32_t priority, int32_t type) {
  return m_data->defendTargets.push_back(squadron, priority, type, kOwnTargetRadius, kDefendTimeout);
}
uint32_t CpuFleetCommand::AddAttackTarget(Squadron* squadron, int32_t priority, int32_t type) {
  return m_data->attackTargets.push_back(squadron, priority, type, kOwnTargetRadius, 0.0f);
}
uint32_t CpuFleetCommand::AddDefendTarget(const vector3& position, int32_t priority, int32_t type) {
  return m_data->defendTargets.push_back(position, priority, type, kPointTargetRadius, kDefendTimeout);
}
void CpuFleetCommand::RemoveDefendTarget(uint32_t id) {
  m_data->defendTargets.remove(id);
  clearMarineWhenGone();
}
void CpuFleetCommand::ChangeDefendTargetPriority(int32_t type, int32_t priority) {
  m_data->defendTargets.change_priority(type, priority);
}
void CpuFleetCommand::ChangeAttackTargetPriority(int32_t type, int32_t priority) {
  m_data->attackTargets.change_priority(type, priority);
}
void CpuFleetCommand::SetDefendTargetRadius(uint32_t id, float radius) {
  if (BaseTarget* target = m_data->defendTargets.find(id)) target->setRadius(radius);
}
// An id that is not in the list clears the marine target, because find then gives null.
void CpuFleetCommand::SetMarineDefendTarget(uint32_t id) { m_data->marineDefendTarget = m_data->defendTargets.find(id); }
BaseTarget* CpuFleetCommand::GetMarineDefendTarget() const {
  return m_data->defendTargets.exist(m_data->marineDefendTarget) ? m_data->marineDefendTarget : nullptr;
}
const TargetList& CpuFleetCommand::GetDefendTargetList() const { return m_data->defendTargets; }
const TargetList& CpuFleetCommand::GetAttackTargetList() const { return m_data->attackTargets; }
BaseTarget* CpuFleetCommand::RetrieveDefendTarget(uint32_t id) const { return m_data->defendTargets.find(id); }
BaseTarget* CpuFleetCommand::RetrieveAttackTarget(uint32_t id) const { return m_data->attackTargets.find(id); }

// ---- measurements -----------------------------------------------------------------------------

const CounterValue& CpuFleetCommand::GetPlayerCounterValue(int player) const {
  // Returned for an index out of range, so that the caller gets a valid reference in every case.
  static const CounterValue kNone;
  return player >= 0 && player < kMaxPlayers ? m_data->playerValues[player] : kNone;
}

// The attacker goes before the enemy chosen with the goal, but only while the highest threat score
// is above 0. The answer is -1 when neither is known.
int32_t CpuFleetCommand::GetChosenEnemy() const {
  if (m_attacker != nullptr && m_underAttackThreat > 0) return m_attacker->getPlayerIndex();
  return m_data->chosenEnemy != nullptr ? m_data->chosenEnemy->getPlayerIndex() : -1;
}

// Only raises the flag. ProcessAttackGroups acts on it in the next Update, and
// ConvertSquadGroupsToAttackGroups lowers it once a group has been sent. Calls in between do
// nothing and log nothing.
void CpuFleetCommand::AttackNow() {
  if (m_attackNowFlag) return;
  m_common.aitrace("AttackNow called!");
  m_attackNowFlag = true;
}

// ---- the passes -------------------------------------------------------------------------------

void CpuFleetCommand::removeDeadGroups() {
  // Erasing a group destroys it, so pointers to groups must not be kept across a cleanup.
  std::erase_if(m_groups, [](const std::unique_ptr<CpuSquadGroup>& g) { return g->squadrons().empty() || !g->alive(); });
}

// The lists are purged first and the kept pointers checked afterwards; the other way round, a
// pointer could survive to a target removed a moment later.
void CpuFleetCommand::removeDeadTargets() {
  Data& d = *m_data;
  d.defendTargets.removedead();
  d.attackTargets.removedead();
  if (!d.attackTargets.exist(d.goalTarget)) d.goalTarget = nullptr;
  if (!d.attackTargets.exist(d.previousGoalTarget)) d.previousGoalTarget = nullptr;
  clearMarineWhenGone();
}

void CpuFleetCommand::CleanUp() {
  removeDeadGroups();
  removeDeadTargets();
}

// Must run before Update in a pass, as merging and ordering read the group values set here. The
// cleanup comes first so that only targets and groups that survive it are measured.
void CpuFleetCommand::CleanupAndDataCollectionPhase() {
  Data& d = *m_data;
  CleanUp();
  // 3. The defend targets.
  m_underAttack = false;
  m_underAttackValue = 0;
  // A start value low enough for real scores to replace it. With no defend targets it remains, and
  // GetChosenEnemy then does not consider an attacker.
  m_underAttackThreat = -9999;
  m_attacker = nullptr;
  const Player* self = m_common.m_player;
  for (size_t i = 0; i < d.defendTargets.size(); ++i) {
    BaseTarget& target = d.defendTargets[i];
    target.Analyze(self);
    const int32_t total = MilitaryTotal(target.threat());
    // Totals of 1 and 2 do not count as an attack, though they can still raise m_underAttackValue.
    // With totals of 2 and 5 the value becomes 5 and the flag is set; with 2 alone the value is 2
    // and the flag stays false.
    if (total > 2) {
      m_underAttack = true;
      m_lastTimeAttacked = CpuCommon::gameTime();
    }
    if (total > m_underAttackValue) {
      m_underAttackValue = total;
      m_underAttackThreatValue = target.threat();
    }
    m_underAttackThreat = std::max(m_underAttackThreat, target.threatScore());
    const CpuBlob* blob = target.blob();
    // Each target with enemies near overwrites the one before, so the last such target in the list
    // decides who the attacker is.
    if (blob != nullptr && !blob->enemiesNear.empty()) m_attacker = blob->enemiesNear[0]->getPlayerOwner();
  }
  // Unlike m_underAttack this is not reset at the start of a pass, and it is saved with the game.
  if (m_underAttack) m_haveBeenAttacked = true;
  // 4. The attack targets.
  for (size_t i = 0; i < d.attackTargets.size(); ++i) d.attackTargets[i].Analyze(self);
  // 5 to 7.
  CalcAllPlayersFleetValues();
  for (auto& group : m_groups) {
    // Cleared first so that the value of the previous pass is not carried over.
    group->value.Clear();
    CalcSquadronListValue(group->squadrons(), group->value);
    CpuHelper::AveragePos(group->squadrons(), group->averagePosition);
  }
  d.gateSquadrons.clear();
  for (auto& group : m_groups)
    if (group->type() == CpuSquadGroup::HyperspaceGates && group->getLeadSquadron() != nullptr)
      d.gateSquadrons.push_back(group->getLeadSquadron());
}

void CpuFleetCommand::CalcAllPlayersFleetValues() {
  for (int i = 0; universe != nullptr && i < kMaxPlayers && i < static_cast<int>(universe->playerCount()); ++i) {
    const Player* p = universe->getPlayer(i);
    // The skip comes before Clear, so a player who is dead or has no awake list keeps the former
    // value.
    if (p == nullptr || !p->isAlive() || p->getAwakeSquadrons() == nullptr) continue;
    m_data->playerValues[i].Clear();
    CalcSquadronListValue(*p->getAwakeSquadrons(), m_data->playerValues[i]);
  }
}

// The order of the steps matters: merging comes first so that orders go to the joined groups, the
// groups are stepped after their orders, and breaking up comes last because it adds new groups to
// the list.
void CpuFleetCommand::Update() {
  // 1. Merging.
  for (size_t i = 0; i < m_groups.size();) {
    if (MergeSingleSquadGroup(*m_groups[i])) {
      // The index is not advanced here, because the next group moves into the freed place.
      m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  // 2. Attacks.
  ProcessAttackGroups();
  // 3. Scouts and platforms.
  for (auto& group : m_groups) {
    if (!group->AreAllAwake()) continue;
    const int32_t state = group->getState();
    // A scout or platform group busy with another state is left alone, so its running order is not
    // sent again at each pass.
    if (state != CpuSquadGroup::Idle && state != CpuSquadGroup::Defend) continue;
    if (group->type() == CpuSquadGroup::Scouts) group->SendOrderRequest(CpuSquadGroup::Scout);
    if (group->type() == CpuSquadGroup::Platforms) group->SendOrderRequest(CpuSquadGroup::OneShot);
  }
  // 4. The states.
  for (auto& group : m_groups)
    if (group->AreAllAwake()) group->Update();
  // 5. Over a copy: breaking up adds groups.
  std::vector<CpuSquadGroup*> copy;
  // The copied pointers stay valid when m_groups grows, as the groups themselves do not move;
  // iterators into m_groups would not. Groups added by the break-up are not visited in this pass.
  copy.reserve(m_groups.size());
  for (auto& group : m_groups) copy.push_back(group.get());
  for (CpuSquadGroup* group : copy)
    if (group->AreAllAwake()) BreakGroupByDistance(*group);
}

// Returns true when the partner has taken over this group, and the caller must then erase the
// group from the list. Only awake military groups that are idle, attacking or defending can join
// another.
bool CpuFleetCommand::MergeSingleSquadGroup(CpuSquadGroup& group) {
  if (group.type() != CpuSquadGroup::Military || !group.AreAllAwake() || group.getLeadSquadron() == nullptr)
    return false;
  const int32_t state = group.getState();
  const int32_t sub = group.getSubState();
  if (state != CpuSquadGroup::Idle && state != CpuSquadGroup::Attack && state != CpuSquadGroup::Defend) return false;
  if (state == CpuSquadGroup::Attack && (sub == 6 || sub == 3)) return false;
  if (state == CpuSquadGroup::Defend && sub == 4) return false;
  // -1 lets an idle group join a partner in any state that FindBestGroup accepts; an attacking or
  // defending group joins only one in the same state.
  const int32_t wanted = state == CpuSquadGroup::Idle ? -1 : state;
  CpuSquadGroup* partner = FindBestGroup(group, cp_dynamicMergeDistSq, wanted);
  if (partner == nullptr) return false;
  // In these sub-states the partner must attack the same target, must not be in sub-state 5, and
  // must be in sub-state 4 exactly when this group is.
  if (state == CpuSquadGroup::Attack && (sub == 1 || sub == 2 || sub == 4)) {
    const int32_t psub = partner->getSubState();
    if (partner->getState() != CpuSquadGroup::Attack || psub == 5 || (psub == 4) != (sub == 4) ||
        partner->getTargetId() != group.getTargetId())
      return false;
    // Of two groups in sub-state 1 the farther one joins the nearer: with squared distances of 400
    // here and 100 for the partner they merge, with the figures swapped they do not. The partner
    // may still join this group when its own turn comes. Equal distances merge.
    if (sub == 1 && psub == 1) {
      const BaseTarget* target = m_data->attackTargets.find(group.getTargetId());
      if (target == nullptr) return false;
      const vector3 at = target->getPosition();
      if (CpuDistanceSqr(partner->position(), at) > CpuDistanceSqr(group.position(), at)) return false;
    }
  }
  partner->merge(group);
  return true;
}

// Returns the first group in list order that passes all tests, not the nearest one. The size and
// value limits may be reached exactly, while the squared distance must be below limitSqr.
CpuSquadGroup* CpuFleetCommand::FindBestGroup(const CpuSquadGroup& group, float limitSqr, int32_t wanted) const {
  const Squadron* lead = group.getLeadSquadron();
  if (lead == nullptr || lead->isSleeping() || lead->getLeadShip() == nullptr) return nullptr;
  const vector3 at = group.position();
  const int32_t total = MilitaryTotal(group.value);
  for (const auto& other : m_groups) {
    // Leaving out empty groups here is what allows the lead squadron to be used below without a
    // null test.
    if (other.get() == &group || other->squadrons().empty() || other->type() != CpuSquadGroup::Military) continue;
    if (other->squadrons().size() + group.squadrons().size() > cp_maxGroupSize) continue;
    // Added in 64 bits so that two large totals cannot overflow, and compared as signed numbers.
    if (static_cast<int64_t>(MilitaryTotal(other->value)) + total > static_cast<int64_t>(cp_maxGroupValue)) continue;
    if (wanted >= 0 && other->getState() != wanted) continue;
    const Squadron* otherLead = other->getLeadSquadron();
    if (otherLead->isSleeping() || otherLead->getShipCount() == 0 || otherLead->getLeadShip() == nullptr) continue;
    const int32_t sub = other->getSubState();
    if ((other->getState() == CpuSquadGroup::Attack && sub == 6) || (other->getState() == CpuSquadGroup::Defend && sub == 4))
      continue;
    if (CpuDistanceSqr(other->position(), at) < limitSqr) return other.get();
  }
  return nullptr;
}

void CpuFleetCommand::ProcessAttackGroups() {
  for (auto& group : m_groups) {
    if (!group->AreAllAwake()) continue;
    // Size or value alone is enough: with minimums of 3 squadrons and value 50, a group of 2 worth
    // 60 becomes ready. The mark is only set here, so a group that shrinks later stays ready.
    if (group->squadrons().size() >= cp_minSquadGroupSize ||
        static_cast<int64_t>(MilitaryTotal(group->value)) >= static_cast<int64_t>(cp_minSquadGroupValue))
      group->setReady(true);
  }
  if (m_attackNowFlag) {
    int idle = 0, attacking = 0;
    for (auto& group : m_groups) {
      if (!group->ready() || group->type() != CpuSquadGroup::Military) continue;
      (group->getState() == CpuSquadGroup::Attack ? attacking : idle) += 1;
    }
    // Sends as many groups as are needed to bring the attacking share up to cp_attackPercent. With
    // 6 groups not attacking, 2 attacking and 75 percent, this is 6 - 8 * 25 / 100 = 4, which
    // makes 6 of 8 attack. Fractions are dropped, and a result of 0 or less sends none.
    const int send = static_cast<int>(idle - (idle + attacking) * (100.0f - cp_attackPercent) / 100.0f);
    if (send > 0) ConvertSquadGroupsToAttackGroups(send);
  }
  for (auto& group : m_groups)
    if (group->ready() && group->type() == CpuSquadGroup::Military && group->AreAllAwake() &&
        group->getState() == CpuSquadGroup::Idle)
      group->SendOrderRequest(CpuSquadGroup::Defend);
}

// Idle groups are taken first and defending ones only if count is not yet used up. Sleeping groups
// were counted by the caller but are passed over here, so fewer than count may be sent.
void CpuFleetCommand::ConvertSquadGroupsToAttackGroups(int count) {
  for (int32_t from : {CpuSquadGroup::Idle, CpuSquadGroup::Defend}) {
    for (auto& group : m_groups) {
      if (count <= 0) return;
      if (!group->ready() || !group->AreAllAwake() || group->type() != CpuSquadGroup::Military ||
          group->getState() != from)
        continue;
      group->SendOrderRequest(CpuSquadGroup::Attack);
      // Lowered only once an order goes out, so a request that finds no suitable group stays open
      // for the next pass.
      m_attackNowFlag = false;
      --count;
    }
  }
}

void CpuFleetCommand::BreakGroupByDistance(CpuSquadGroup& group) {
  const vector3 at = group.position();
  std::vector<Squadron*> leaving;
  for (Squadron* squadron : group.squadrons()) {
    const Ship* lead = squadron->getLeadShip();
    const Ship* first = squadron->getFirstShip();
    if (lead == nullptr || first == nullptr) continue;
    // The limit of 1e8 is a squared distance, that is 10000 from the group's position. A squadron
    // whose formation speed is below 5 also leaves, so that it does not hold back the rest.
    if (CpuDistanceSqr(lead->getPosition(), at) > 1e8f || first->getMaxSpeedWithFormation() < 5.0f) leaving.push_back(squadron);
  }
  const bool ready = group.ready();
  // Done in a second loop because removing a squadron during the walk over the group's list would
  // disturb that walk. An emptied group remains until the next cleanup.
  for (Squadron* squadron : leaving) {
    group.squadrons().remove(squadron);
    AddSquadronToCpuGroupList(squadron, ready);
  }
}

// Collects the squadrons whose state has to change into four lists and sends at most one order per
// list; squadrons already in the wanted state get no order. The defence field is decided per
// squadron, the cloak per group. The first ship stands for its whole squadron.
void CpuFleetCommand::UpdatePassiveAbilities() {
  SquadronList fieldOn(SquadronList::SL_NoObserve), fieldOff(SquadronList::SL_NoObserve),
      cloakOn(SquadronList::SL_NoObserve), cloakOff(SquadronList::SL_NoObserve);
  const CpuAbilityView& view = cpuAbilityView();
  for (auto& group : m_groups) {
    int seesEnemy = -1;  // evaluated once per group, when needed
    for (Squadron* squadron : group->squadrons()) {
      const Ship* ship = squadron->getFirstShip();
      if (ship == nullptr) continue;
      if (ship->isCurrentlyAble(AB_DefenseField)) {
        const bool busy = squadron->isAttacking() || squadron->isBeingAttacked();
        const bool on = view.isDefenseFieldOn(*ship);
        if (busy && !on) fieldOn.push_back_no_find(squadron);
        if (!busy && on) fieldOff.push_back_no_find(squadron);
      }
      if (ship->isCurrentlyAble(AB_Cloak)) {
        // Without a blob manager the group counts as seeing no enemy, so its cloaked squadrons are
        // told to uncloak.
        if (seesEnemy < 0)
          seesEnemy = m_common.m_blobManager != nullptr && CpuHelper::CanSeeEnemy(group->squadrons(), *m_common.m_blobManager);
        const bool cloaked = view.isCloaked(*ship);
        if (seesEnemy && !cloaked) cloakOn.push_back_no_find(squadron);
        // A cloaked squadron whose group no longer sees an enemy shows itself again.
        if (!seesEnemy && cloaked) cloakOff.push_back_no_find(squadron);
      }
    }
  }
  const unsigned long player =
      m_common.m_player != nullptr ? static_cast<unsigned long>(m_common.m_player->getPlayerIndex()) : 0;
  if (!fieldOn.empty()) sendDefenseFieldOrder(fieldOn, true, player);
  if (!fieldOff.empty()) sendDefenseFieldOrder(fieldOff, false, player);
  if (!cloakOn.empty()) sendCloakOrder(cloakOn, true, player);
  if (!cloakOff.empty()) sendCloakOrder(cloakOff, false, player);
}

// ---- what the groups ask ----------------------------------------------------------------------

BaseTarget* CpuFleetCommand::GetCurrentAttackTarget(const CpuSquadGroup& group) {
  // The choice is made for the asking group but stored for the whole fleet command, so a call for
  // another group can change the goal.
  RecalcGoalTarget(group);
  return m_data->goalTarget;
}

void CpuFleetCommand::ClearAttackTarget() {
  // Remembered because RecalcGoalTarget gives the previous goal 25 extra points, which favours
  // returning to it.
  m_data->previousGoalTarget = m_data->goalTarget;
  m_data->goalTarget = nullptr;
}

// Scores every attack target as seen from this group and makes the best one the goal; on equal
// scores the earlier target wins. If no target qualifies the goal becomes null, while the chosen
// enemy stays as it was.
void CpuFleetCommand::RecalcGoalTarget(const CpuSquadGroup& group) {
  Data& d = *m_data;
  const BaseTarget* current =
      group.getState() == CpuSquadGroup::Attack ? d.attackTargets.find(group.getTargetId()) : nullptr;
  // Stays null, leaving all enemies open, when cp_overrideChooseEnemy is negative, too large, or
  // names a dead player. Otherwise only that player's squadrons are considered.
  const Player* only = nullptr;
  if (cp_overrideChooseEnemy >= 0 && universe != nullptr &&
      cp_overrideChooseEnemy < static_cast<int>(universe->playerCount())) {
    const Player* p = universe->getPlayer(cp_overrideChooseEnemy);
    if (p != nullptr && p->isAlive()) only = p;
  }
  const vector3 from = group.position();
  BaseTarget* best = nullptr;
  int32_t bestScore = INT_MIN;
  for (size_t i = 0; i < d.attackTargets.size(); ++i) {
    BaseTarget& target = d.attackTargets[i];
    const Squadron* squadron = target.targetSquadron();
    const Player* owner = squadron != nullptr ? squadron->getPlayerOwner() : nullptr;
    if (only != nullptr && owner != only) continue;
    const int32_t threat = MilitaryTotal(target.threat());
    // Besides leaving out targets without military value, this keeps the division by threat below
    // away from zero.
    if (threat <= 0) continue;
    const CpuBlob* blob = target.blob();
    // Priority is the basis. Priority 20 at distance 10000 gives 200 - (10000 - 5000) / 250 = 180,
    // and the first 5000 cost nothing. A resource score of 8 near the target would add (8 - 6) *
    // 15 = 30; scores up to 6 add nothing.
    int32_t score = target.priority() * 10;
    if (blob != nullptr && m_common.m_classifier != nullptr)
      score += std::max(0, (CpuHelper::GetResourceScore(blob->enemiesNear, *m_common.m_classifier) - 6) * 15);
    score -= std::max(0, static_cast<int32_t>((distance(from, target.getPosition()) - 5000.0f) / 250.0f));
    if (blob != nullptr) score += StrengthBalance(blob->friendlyValue, blob->enemyValue) / 2;
    if (&target == current) {
      // The bonus makes a group keep its present target unless another is clearly better. The
      // penalty for too many attackers is not applied to it either.
      score += 75;
    } else {
      CounterValue friendly;
      FriendlyValueToAttackTarget(target.id(), friendly);
      const float ratio = static_cast<float>(MilitaryTotal(friendly)) / static_cast<float>(threat);
      // Turns groups away from a target that already has far more attackers than it needs: 300
      // friendly against a threat of 100 is a ratio of 3 and takes 300 points off. A ratio of
      // exactly 2.5 costs nothing.
      if (ratio > 2.5f) score = static_cast<int32_t>(static_cast<float>(score) - 100.0f * ratio);
    }
    if (&target == d.previousGoalTarget) score += 25;
    // The two bonuses do not add up: an attacker who is also the chosen enemy gets 100, not 175.
    if (owner != nullptr && owner == m_attacker) {
      score += 100;
    } else if (owner != nullptr && owner == d.chosenEnemy) {
      score += 75;
    }
    if (best == nullptr || score > bestScore) {
      best = &target;
      bestScore = score;
    }
  }
  d.goalTarget = best;
  if (best != nullptr && best->targetSquadron() != nullptr) d.chosenEnemy = best->targetSquadron()->getPlayerOwner();
}

// Adds to value without clearing it. An attacking group with target id 0 counts towards every
// target; groups in sub-state 4 are left out here and counted by FriendlyValueToDefendTarget.
void CpuFleetCommand::FriendlyValueToAttackTarget(uint32_t id, CounterValue& value) const {
  for (const auto& g : m_groups)
    if (g->type() == CpuSquadGroup::Military && g->getState() == CpuSquadGroup::Attack &&
        (g->getTargetId() == id || g->getTargetId() == 0) && g->getSubState() != 4)
      value += g->value;
}

// A narrower sum than FriendlyValueToAttackTarget, taking only groups in sub-states 2 and 3.
void CpuFleetCommand::FriendlyValueReadyToEngageAttackTarget(uint32_t id, CounterValue& value) const {
  for (const auto& g : m_groups)
    if (g->type() == CpuSquadGroup::Military && g->getState() == CpuSquadGroup::Attack &&
        (g->getTargetId() == id || g->getTargetId() == 0) && (g->getSubState() == 2 || g->getSubState() == 3))
      value += g->value;
}

void CpuFleetCommand::FriendlyValueToDefendTarget(uint32_t id, CounterValue& value, const CpuSquadGroup* group) const {
  for (const auto& g : m_groups) {
    // Leaves out the asking group, so the caller gets the strength of the others alone; with a
    // null group nobody is left out.
    if (g.get() == group || g->type() != CpuSquadGroup::Military) continue;
    const bool anyOrThis = g->getTargetId() == id || g->getTargetId() == 0;
    if ((g->getState() == CpuSquadGroup::Defend && anyOrThis) ||
        (g->getState() == CpuSquadGroup::Attack && g->getSubState() == 4 && anyOrThis))
      value += g->value;
  }
}

// Gives the shortest arrival time among the other attacking groups, or FLT_MAX when the target is
// unknown or no other group is on its way.
float CpuFleetCommand::MinETAToTarget(uint32_t id, const CpuSquadGroup* group) const {
  const BaseTarget* target = m_data->attackTargets.find(id);
  float best = FLT_MAX;
  if (target == nullptr) return best;
  for (const auto& g : m_groups) {
    if (g.get() == group || g->type() != CpuSquadGroup::Military || g->getState() != CpuSquadGroup::Attack) continue;
    if ((g->getTargetId() != id && g->getTargetId() != 0) || g->getSubState() == 4) continue;
    const float eta = CpuHelper::CalcETA(g->squadrons(), target->getPosition());
    // A group that cannot move has no arrival time.
    if (eta > 0.0f || CpuDistanceSqr(g->position(), target->getPosition()) == 0.0f) best = std::min(best, eta);
  }
  return best;
}

void CpuFleetCommand::CalcThreatToTarget(const vector3& from, const vector3& to, CounterValue& value) const {
  const vector3 along = to - from;
  // Written as a negated comparison so that a NaN is rejected together with a path of zero length,
  // which would divide by zero below.
  if (!(dot(along, along) > 0.0f) || m_common.m_blobManager == nullptr) return;
  const vector3 segment = along + CpuUnit(along) * 4000.0f;
  const float length = std::sqrt(dot(segment, segment));
  SquadronList counted(SquadronList::SL_NoObserve);
  for (const CpuBlob& blob : m_common.m_blobManager->enemyBlobs()) {
    // The length of the cross product divided by the segment's length is the distance of the
    // blob's centre from the path's line. From the origin to (10000, 0, 0), a centre at (5000,
    // 3000, 0) is 3000 away and counts, as that is below 5500. The line has no ends in this
    // measure, so blobs before the start or beyond the goal count too.
    const vector3 c = cross(blob.centre - from, segment);
    if (std::sqrt(dot(c, c)) / length >= 5500.0f) continue;
    for (Squadron* squadron : blob.squadrons)
      if (!counted.contains(squadron)) counted.push_back_no_find(squadron);
  }
  CalcSquadronListValue(counted, value);
}

// Takes the defend target closest to from, averages the positions of the targets within radius of
// it, and moves the result 3000 towards the origin: an average of (9000, 0, 0) gives about (6000,
// 0, 0).
bool CpuFleetCommand::GetBestDefendPosition(const vector3& from, vector3& out, float radius) const {
  const TargetList& list = m_data->defendTargets;
  const BaseTarget* closest = list.findclosest(from);
  if (closest == nullptr) return false;
  const vector3 centre = closest->getPosition();
  vector3 sum = vector3::zero;
  int count = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const vector3 p = list[i].getPosition();
    if (CpuDistanceSqr(p, centre) > radius * radius) continue;
    sum += p;
    ++count;
  }
  // The closest target is at distance 0 from the centre and so counts itself, which keeps count
  // from being 0.
  vector3 p = sum * (1.0f / static_cast<float>(count));
  // A tiny shift, so that an average lying exactly on the origin still has a direction.
  p.x += 0.005f;
  out = p - CpuUnit(p) * 3000.0f;
  return true;
}

bool CpuFleetCommand::GetSafeRetreatPos(const vector3& from, vector3& out) const {
  const TargetList& list = m_data->defendTargets;
  const BaseTarget* best = nullptr;
  float bestSafety = 0.0f;
  for (size_t i = 0; i < list.size(); ++i) {
    const BaseTarget& t = list[i];
    // The strength balance at the target minus a cost for the way: 7500 away costs (7500 - 5000) /
    // 250 = 10 points, and anything up to 5000 costs nothing.
    const float safety = static_cast<float>(StrengthBalance(t.friendlyValue(), t.threat())) -
                         std::max(0.0f, (distance(from, t.getPosition()) - 5000.0f) / 250.0f);
    if (best == nullptr || safety > bestSafety) {
      best = &t;
      bestSafety = safety;
    }
  }
  if (best == nullptr) return false;
  vector3 p = best->getPosition();
  vector3 direction = p;
  // Only the copy used for the direction is shifted, so that a target on the origin still gives a
  // usable one. The result lies 2000 from the target towards the origin.
  direction.z += 0.0005f;
  out = p - CpuUnit(direction) * 2000.0f;
  return true;
}

bool CpuFleetCommand::FindGoodIdleScoutPosition(const vector3& from, vector3& out) const {
  const Player* self = m_common.m_player;
  const PlayerSquadronList* own = self != nullptr ? self->getAwakeSquadrons() : nullptr;
  const Ship* nearest = nullptr;
  for (uint32_t i = 0; own != nullptr && i < own->size(); ++i) {
    const Ship* lead = own->at(i) != nullptr ? own->at(i)->getLeadShip() : nullptr;
    // Only ships with a build queue count, so scouts wait near a ship that can build.
    if (lead == nullptr || ShipBuildQueue::of(lead) == nullptr) continue;
    if (nearest == nullptr || CpuDistanceSqr(lead->getPosition(), from) < CpuDistanceSqr(nearest->getPosition(), from))
      nearest = lead;
  }
  if (nearest == nullptr) return false;
  const vector3 p = nearest->getPosition();
  // Without a goal the scouts wait on the line towards the origin.
  const vector3 goal = m_data->goalTarget != nullptr ? m_data->goalTarget->getPosition() : vector3::zero;
  const float d = distance(p, goal);
  // A goal 10000 away gives a point 3000 along the way, one 2000 away a fifth of it, that is 400.
  // The fixed share for short ways also avoids dividing by a distance of 0.
  out = p + (goal - p) * (d > 3500.0f ? 3000.0f / d : 0.2f);
  return true;
}

// Offers the goal first, unless a scout group is already on it, and otherwise the best target that
// the player does not see and nobody scouts. Finding the goal runs RecalcGoalTarget, so this call
// can change the shared goal.
BaseTarget* CpuFleetCommand::GetNextScoutTarget(const CpuSquadGroup& group) {
  RecalcGoalTarget(group);
  Data& d = *m_data;
  const auto scouted = [&](const BaseTarget* t) {
    for (const auto& g : m_groups)
      if (g->type() == CpuSquadGroup::Scouts && g->getState() == CpuSquadGroup::Scout && g->getTargetId() == t->id())
        return true;
    return false;
  };
  if (d.goalTarget != nullptr && !scouted(d.goalTarget)) return d.goalTarget;
  const int32_t player = m_common.m_player != nullptr ? m_common.m_player->getPlayerIndex() : -1;
  BaseTarget* best = nullptr;
  float bestScore = 0.0f;
  for (size_t i = 0; i < d.attackTargets.size(); ++i) {
    BaseTarget& t = d.attackTargets[i];
    Ship* first = t.targetSquadron() != nullptr ? t.targetSquadron()->getFirstShip() : nullptr;
    if (first == nullptr || &t == d.goalTarget || scouted(&t)) continue;
    const Visibility* seen = first->getVisibility();
    // A visibility level other than 0 means the player already sees the ship, so scouting it is
    // not needed.
    if (seen != nullptr && player >= 0 && static_cast<unsigned>(player) < seen->getPlayerCount() &&
        seen->getLevel(static_cast<unsigned>(player)) != 0)
      continue;
    // A distance of 10000 weighs as much as one point of priority: priority 20 at 60000 scores 14
    // and loses to priority 15 at 5000 with 14.5.
    const float score = static_cast<float>(t.priority()) - distance(group.position(), t.getPosition()) / 10000.0f;
    if (best == nullptr || score > bestScore) {
      best = &t;
      bestScore = score;
    }
  }
  return best;
}

BaseTarget* CpuFleetCommand::FindClosestThreatenedDefendTarget(const vector3& from, float radius) const {
  const TargetList& list = m_data->defendTargets;
  BaseTarget* best = nullptr;
  int64_t bestScore = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    BaseTarget& t = list[i];
    const int32_t total = MilitaryTotal(t.threat());
    // The same limit as for m_underAttack: a total of 2 or less is no threat worth answering.
    if (total <= 2 || CpuDistanceSqr(from, t.getPosition()) > radius * radius) continue;
    // Despite the method's name, distance only limits the choice and does not enter the score.
    // Priority 10 with a total of 5 gives 60 and beats priority 15 with a total of 3, also 60,
    // only by coming first in the list.
    const int64_t score = static_cast<int64_t>(t.priority()) * (total + 1);
    if (best == nullptr || score > bestScore) {
      best = &t;
      bestScore = score;
    }
  }
  return best;
}

BaseTarget* CpuFleetCommand::FindBestDefendTargetForAttackers(const CpuSquadGroup& group) const {
  const TargetList& list = m_data->defendTargets;
  const HighThreatAndPriorityScore score(group.position(), group.squadrons(), m_common);
  BaseTarget* best = nullptr;
  float bestScore = -FLT_MAX;
  for (size_t i = 0; i < list.size(); ++i) {
    const float s = score(list[i]);
    // The comparison is strict, so a target scored at -FLT_MAX is never chosen and the answer may
    // be null even when the list has entries.
    if (s > bestScore) {
      best = &list[i];
      bestScore = s;
    }
  }
  return best;
}

// Returns the gate to enter, or null when flying directly is better. A route through a gate is the
// way to it plus the way from its far gate to the goal; the jump itself adds no distance.
Squadron* CpuFleetCommand::FindHyperspaceGateForPath(const vector3& from, const vector3& to, float speed) const {
  const std::vector<Squadron*>& gates = m_data->gateSquadrons;
  if (gates.size() < 2 || !(speed > 0.0f)) return nullptr;
  const float direct = distance(from, to);
  Squadron* best = nullptr;
  float bestVia = FLT_MAX;
  for (Squadron* gate : gates) {
    const Squadron* far = cpuAbilityView().targetGateOf(*gate);
    const Ship* gateShip = gate->getLeadShip();
    const Ship* farShip = far != nullptr ? far->getLeadShip() : nullptr;
    if (gateShip == nullptr || farShip == nullptr) continue;
    const float via = distance(from, gateShip->getPosition()) + distance(farShip->getPosition(), to);
    // The gate has to save more than 80 in flying time. At speed 100, a direct way of 30000 takes
    // 300 and a way of 12000 through the gate 120, and 300 is more than 80 + 120, so the gate
    // qualifies.
    if (!(direct / speed > 80.0f + via / speed)) continue;
    // bestVia already includes the 5000, so between two gates the shorter way simply wins; against
    // the direct way a gate must be shorter by more than 5000.
    if (via + 5000.0f < bestVia && via + 5000.0f < direct) {
      best = gate;
      bestVia = via + 5000.0f;
    }
  }
  return best;
}

// ---- the saved state machines -------------------------------------------------------------------

bool CpuFleetCommand::saveMachines(void* field, SaveGameData* data, SaveType) {
  // Writes both target lists, the three target ids, the enemy's index, the group count and then
  // the groups. restoreMachines reads in exactly this order, so a change here needs the same
  // change there.
  CpuFleetCommand& fc = self(field);
  const Data& d = *fc.m_data;
  SaveStream& s = *data->stream();
  d.defendTargets.save(s);
  d.attackTargets.save(s);
  // Pointers are saved as ids, with 0 for none. The list is asked first, so that a pointer to a
  // target no longer in it is not followed.
  const auto idOf = [](const TargetList& list, const BaseTarget* t) { return list.exist(t) ? t->id() : 0u; };
  s.Write(static_cast<unsigned>(idOf(d.attackTargets, d.goalTarget)));
  s.Write(static_cast<unsigned>(idOf(d.attackTargets, d.previousGoalTarget)));
  s.Write(static_cast<unsigned>(idOf(d.defendTargets, d.marineDefendTarget)));
  s.Write(d.chosenEnemy != nullptr ? static_cast<unsigned>(d.chosenEnemy->getPlayerIndex()) : kNoEnemy);
  s.Write(static_cast<unsigned>(fc.m_groups.size()));
  for (const auto& group : fc.m_groups) group->save(s);
  return true;
}

// Empties the present state before reading, so a failed restore does not bring the old targets and
// groups back. The lists must be read before the ids, because the ids are looked up in them.
bool CpuFleetCommand::restoreMachines(void* field, SaveGameData* data) {
  CpuFleetCommand& fc = self(field);
  Data& d = *fc.m_data;
  SaveStream& s = *data->stream();
  d.defendTargets.clear();
  d.attackTargets.clear();
  fc.m_groups.clear();
  d.goalTarget = d.previousGoalTarget = d.marineDefendTarget = nullptr;
  d.chosenEnemy = nullptr;
  if (!d.defendTargets.restore(s) || !d.attackTargets.restore(s))
    return data->fail("the target lists of a computer player's fleet command do not restore");
  unsigned goal = 0, previous = 0, marine = 0, enemy = 0, count = 0;
  if (!s.Read(goal) || !s.Read(previous) || !s.Read(marine) || !s.Read(enemy) || !s.Read(count)) return false;
  d.goalTarget = goal != 0 ? d.attackTargets.find(goal) : nullptr;
  d.previousGoalTarget = previous != 0 ? d.attackTargets.find(previous) : nullptr;
  d.marineDefendTarget = marine != 0 ? d.defendTargets.find(marine) : nullptr;
  // An index that is not below the player count leaves the chosen enemy null.
  if (universe != nullptr && enemy < universe->playerCount()) d.chosenEnemy = universe->getPlayer(static_cast<int>(enemy));
  // A group is at least its type, ready mark, count and state.
  if (!s.canHold(count, 13))
    return data->fail("the group count %u of a computer player's fleet command is larger than the bytes left", count);
  for (unsigned k = 0; k < count; ++k) {
    CpuSquadGroup* group = CpuSquadGroup::restore(fc.m_common, s);
    if (group == nullptr) return data->fail("a group of a computer player's fleet command does not restore");
    // The list takes over ownership of the group that restore returned as a plain pointer.
    fc.m_groups.emplace_back(group);
    for (Squadron* squadron : group->squadrons()) fc.defendOwnAsset(squadron);
  }
  return true;
}
