#pragma once
// AttackCommand: the squadron command that carries out an attack order. It keeps the targets
// it was given, picks the best of them by a fixed ranking, brings the squadron close by the
// target's attack style, breaks it into small formations that attack (each through a formation
// attack command and its attack style, which live with the weapons above this layer), chases
// the enemy's last known position when no target is left and falls back on retaliation.
//
// AttackCommandStaticInfo is a ship type's attack tuning, filled by the definition keyword
// "CanAttack". It owns the attack-style tuning records it loads; their class and the script
// reading live with the styles, which install StyleLoader (without it no style loads).
//
// Main thread only, inside the world step; the ranking reads deterministic positions and
// tuning values only. Bad data (a missing or faulty style script, a bad argument of
// "CanAttack") fails that ship type's load with a message; a target type without an attack
// family is simply not attackable.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/vector.h"
#include "game/commands/sharedtargets.h"
#include "game/squadrons/command.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"

class AttackStyleStatic;
class Formation;
class Player;
class Ship;
class Sob;
class SobStatic;
struct ShipConfig;
struct ShipsUpCalls;

/// A special attack; kNoSpecialAttack for none.
using SpecialAttackId = int32_t;
inline constexpr SpecialAttackId kNoSpecialAttack = -1;

/// The style type that means "no style could be loaded".
inline constexpr int32_t kAttackStyleUnknown = 8;

// Final: of() knows a record by its exact type, which is what a dynamic cast would find.
struct AttackCommandStaticInfo final : BaseCommandStaticInfo {
  /// The special attack of a name (SquadronsUpCalls.specialAttackId); kNoSpecialAttack for a
  /// null name.
  static SpecialAttackId lookUpSpecialAttack(const char* name);

  /// Tables for familyCount attack families: every family unlisted, with the default style
  /// and no style record.
  explicit AttackCommandStaticInfo(uint32_t familyCount);

  /// Loads "data:scripts\attack\<scriptName>.lua" and gives its style record to familyIndex
  /// (-1: every family). Returns the style type, or kAttackStyleUnknown: the script is
  /// missing or faulty, the family is out of range, or no loader is installed. failure (may
  /// be null) receives the message of a missing script.
  int32_t loadAttackStyle(const char* scriptName, int32_t familyIndex, std::string* failure = nullptr);
  /// The style listed for the family, else the default style.
  int32_t GetAttackStyleForFamilyIndex(int32_t familyIndex) const;
  /// The style tuning record of the family; null for none or a family out of range.
  AttackStyleStatic* getAttackStyleStatic(int32_t familyIndex) const;
  /// The attack tuning of the ship's type; null without a ship, type or record.
  static const AttackCommandStaticInfo* of(const Ship* ship);
  /// The family's place in the priority list; the default priority for an unlisted one.
  uint32_t getPriority(int32_t familyIndex) const;
  /// The way of breaking formation against a target of the family: 0 without a record or a
  /// loader, and 0 for a value outside 0 to 2.
  int32_t howToBreakFormation(int32_t familyIndex) const;

  /// Fills the ships' up-calls of the "CanAttack" and "SpecialAttack" parts of the definition
  /// keywords.
  static void fillUpCalls(ShipsUpCalls& ships);

  uint32_t m_nNumberOfShipsInMicroFormations = 2;
  bool m_kamikazeAllowed = false;
  /// Read by the face-target style.
  bool m_firingPositionFlag = false;
  /// Seconds between two formations peeling off.
  float m_peelOffInterval = 0.35f;
  /// Times the lead ship's longest active weapon range: the gathering radius and break distance.
  float m_breakRangeFactor = 1.0f;
  /// Per attack family: its place in the priority list, or m_defaultPriority.
  std::vector<uint32_t> m_familyPriority;
  uint32_t m_defaultPriority = 10000;
  int32_t m_defaultAttackStyle = 1;
  /// Per attack family: the listed style, or -1 for the default.
  std::vector<int32_t> m_familyStyles;
  /// Per attack family: the style record in use (shared with m_loadedStatics).
  std::vector<std::shared_ptr<AttackStyleStatic>> m_familyStatics;
  /// Every record this type loaded, in load order.
  std::vector<std::shared_ptr<AttackStyleStatic>> m_loadedStatics;
  SpecialAttackId m_specialAttack = kNoSpecialAttack;
};

/// The context of a ranking: the attacker's tuning, the attacker (the lead ship) and a
/// preferred current target (may be null).
struct AttackSortData {
  const AttackCommandStaticInfo* staticInfo = nullptr;
  Ship* attacker = nullptr;
  Sob* currentTarget = nullptr;
  /// Where distances are measured from when it is not the attacker (a missile choosing for
  /// its firing ship); null: the attacker.
  const Sob* distanceFrom = nullptr;
};

/// The ranking of targets; Compare(l, r) is true when l ranks before r. One object serves one
/// search while the world stands still: it remembers what it read of the right-hand target,
/// which a minimum search passes again and again.
class CompareShipsByPriority : public Selection::MinElementCompare {
 public:
  explicit CompareShipsByPriority(const AttackSortData& data) : m_data(data) {}
  bool Compare(Sob* left, Sob* right) override;

 private:
  struct Known {
    Sob* sob = nullptr;
    bool capturedKnown = false;
    bool captured = false;
    bool scoreKnown = false;
    uint64_t score = 0;
  };
  AttackSortData m_data;
  Known m_right;
};

/// The best of targets under CompareShipsByPriority with data: the member targets.minElement
/// would return, found without comparing the members that cannot win. Null when empty.
Sob* bestByPriority(const Selection& targets, const AttackSortData& data);

/// Distance bands plus priority: -1 when left scores lower (ranks first), 1 when right does, 0
/// when equal.
int32_t CompareByDistanceAndPriority(const AttackSortData& data, Sob* left, Sob* right);
/// Nearer ahead of the attacker first, then the nearer: true when left ranks first.
bool CompareByAngle(const AttackSortData& data, Sob* left, Sob* right);
/// Whether the ship of target (itself, or the ship carrying it) is being captured by a ship of
/// a player the attacker is allied with.
bool beingCapturedByFriendly(Sob* target, Ship* attacker);
/// Whether sob is an enemy of the player (a const Player*): it carries a mesh and an owner
/// that is not allied with the player. For Selection predicates.
bool selEnemy(Sob* sob, void* player);

struct PlayersUpCalls;
// Final: the attackable test knows an attack command by its exact type.
class AttackCommand final : public Command {
 public:
  /// Attacks targets for squadron. specialAttack holds only while the first ship can use its
  /// special attack now; groupOffset is where the squadron gathers relative to the target.
  AttackCommand(Squadron* squadron, const Selection& targets, CommandOrigin origin, bool retaliating,
                bool specialAttack, const vector3& groupOffset);
  /// For a load: the defaults, the rest from restore.
  explicit AttackCommand(SaveGameData* data);
  ~AttackCommand() override;

  /// Registers the save token, the squadron's attack maker and the definition keywords.
  static bool install();
  /// Fills the players' slot that drops one player's ships from another's attack commands.
  static void fillUpCalls(PlayersUpCalls& players);
  /// Drops every ship of player b from the target lists of the attack commands of a's awake
  /// ships.
  static void dropTargetsOfPlayer(Player* a, int32_t b);

  /// The chunk "AttackCommand", then the base's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "AttackCommand"; }

  bool update(float dt) override;
  bool canBeInterrupted(CommandType type, Command* command) override;
  CommandType getCommandType() const override { return COMMAND_Attack; }
  const char* getName() const override { return "COMMAND_Attack"; }
  /// 2 for a special attack, else 1.
  uint32_t getWeaponActivation() const override { return m_specialAttack ? 2u : 1u; }
  /// No avoidance while ramming.
  bool useAvoidance() const override { return !m_kamiAttack; }
  const vector3& getDestinationDtrm() const override;
  const vector3& getDestinationVis() const override;
  /// Stops the formations and starts over from the approach.
  void resetCommand() override;
  /// The base's clean-up, then one formation for the whole squadron.
  void cleanUpCommand() override;

  /// Turns the attack into ramming; nothing when already ramming or the type forbids it.
  void kamikaze();
  /// Evaluates and returns the current target (null for none).
  Sob* GetCurrentTarget();
  /// The target to show: the first formation's attack target, else the last chosen target
  /// (alive or not); null for none. Not for the simulation's decisions.
  Sob* getTargetNonDeterministicSafe() const;
  /// Whether command (any command, may be null) would attack target.
  static bool isAttackable(Sob* target, const Command* command);
  /// isAttackable for Selection predicates (user: the command).
  static bool isAttackableParam(Sob* target, void* command);
  /// isAttackable over a whole list: what it asks of the command is read once, not per member.
  /// Keeps the members command would attack and removes the others as makeElementsParam
  /// does: a set without KeepOrder moves its last member into each gap (null: as isAttackable
  /// with none).
  static void keepAttackable(Selection& targets, const Command* command);
  /// The same over a shared list, which is copied only when a member goes.
  static void keepAttackable(SharedTargets& targets, const Command* command);
  /// The best of targets for squadron (by its first ship's tuning); null for none.
  static Sob* getBestTarget(Squadron* squadron, const Selection& targets);

  /// The face-target style holds off interruptions around the move it orders; every update
  /// clears it.
  void setInterruptionGuard(bool on) { m_interruptionGuard = on; }

  int32_t getState() const { return m_State; }
  bool isRetaliating() const { return m_retaliating; }
  bool isForceAttack() const { return m_forceAttack; }
  bool isKamikaze() const { return m_kamiAttack; }
  bool isSpecialAttack() const { return m_specialAttack; }
  const Selection& getTargetList() const { return m_targetList.get(); }
  const SobID& getCurrentTargetID() const { return m_CurrentTarget; }
  const vector3& getLastKnownEnemyPos() const { return m_lastKnownEnemyPos; }
  const vector3& getGroupOffset() const { return m_groupOffset; }
  /// Whether the sensors have announced this attack's battle (drawing only, not synchronised).
  bool isBattleReported() const { return m_NDspawnedBattleEvent; }
  void setBattleReported() { m_NDspawnedBattleEvent = true; }

 private:
  const AttackCommandStaticInfo* attackInfo() const;
  Ship* leadShip() const;
  /// The attack is over: combat event, clean-up; returns false.
  bool finish();
  /// The break range factor times the lead ship's longest active weapon range.
  float breakRange() const;
  /// The first formation follows target at the world offset.
  void moveNear(Sob* target, const vector3& offset);
  void flyToAboveEnemy(Sob* target);
  void flyStraightAtEnemy(Sob* target);
  /// Peels off every formation it can, each attacking, then the first; state 3.
  void breakFormation(Sob* target);
  void attackWith(Formation* formation, Sob* target);
  /// How the squadron breaks formation against target (0 to 2).
  int32_t breakStyleFor(Sob* target) const;
  /// Squared distance from the lead ship to target; the largest float without a lead ship.
  float leadDistanceSqr(const Sob* target) const;

  // Shared with the formations' attack commands and their styles while they hold the same.
  SharedTargets m_targetList;
  int32_t m_State = 0;
  float m_Time = 0.0f;
  float m_BreakDistanceSqr = 0.0f;
  SobID m_CurrentTarget;
  int32_t m_nNumberOfShipsInMicroFormations = 0;
  bool m_retaliating = false;
  int32_t m_lastValidTargetsAttackFamilyID = 0;
  bool m_specialAttack = false;
  vector3 m_lastKnownEnemyPos;
  bool m_forceAttack = false;
  bool m_kamiAttack = false;
  vector3 m_groupOffset;
  bool m_NDspawnedBattleEvent = false;
  bool m_interruptionGuard = false;

  static const SaveData kSaveRows[14];
};
