#pragma once
// Attack styles: how one attacking formation manoeuvres and shoots while its formation attack
// command runs. A style keeps its own copy of the targets, picks the current one, gives the
// formation movement goals, makes it fire and performs the scripted attack actions of its
// tuning record (AttackStyleStatic), which a ship type reads from "data:scripts\attack\<name>.lua"
// once per attack family.
//
// Main thread only, inside the world step; every random draw comes from the attack-style stream
// (8) in a fixed order. A bad style script fails its load with a message naming the file and
// field; a style type that is not built yet is reported and makes no style. Fatal reports are
// only for broken invariants (an action type in progress that no code knows).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/savegame/saveobject.h"
#include "core/math/vector.h"
#include "game/commands/sharedtargets.h"
#include "game/weapons/weapontargetinfo.h"
#include "game/world/sob/selection.h"

struct SquadronsUpCalls;

class FormationAttackCommand;
class Formation;
class LuaConfig;
class SaveGameData;
class Ship;
class Sob;
struct SaveData;

/// The kinds of scripted attack action.
enum AttackActionType : int32_t {
  NoAction = 0,
  PickNewTarget = 1,
  FlightManeuver = 2,
  InterpolateTarget = 3,
  MoveRoundTarget = 4,
  NumAttackActionTypes = 5,
};

/// The ways a squadron breaks formation to attack (read by the attack command).
enum BreakFormationStyle : int32_t {
  StraightAndScatter = 0,
  ClimbAndPeelOff = 1,
  BreakImmediately = 2,
};

/// One scripted action, owned by the static record that lists it.
struct AttackAction {
  int32_t type = NoAction;
  /// Bounds of the action's random parameter (seconds or radians); 0 when not given.
  float minParam = 0.0f;
  float maxParam = 0.0f;
  /// The flight manoeuvre's id (FlightManeuver only), else 0.
  uint32_t maneuverID = 0;
  /// Relative chance among the actions of its list.
  int32_t weighting = 0;
};

/// The tuning record of one attack style for one attacker type and one target attack family.
class AttackStyleStatic {
 public:
  AttackStyleStatic() = default;
  AttackStyleStatic(const AttackStyleStatic&) = delete;
  AttackStyleStatic& operator=(const AttackStyleStatic&) = delete;
  virtual ~AttackStyleStatic() = default;

  /// A default record of the style type's subclass; null for a type that is not built.
  static std::shared_ptr<AttackStyleStatic> createStatic(int32_t styleType);

  /// Reads the keys present in the current table (the subclass's first, then the base's);
  /// false with error set when a value is unusable (the defaults stay for what was not read).
  /// Bad action tables are skipped with a trace; an action naming a flight manoeuvre that is
  /// not loaded fails the load.
  virtual bool loadData(LuaConfig& config, std::string& error);
  /// Reads the action table at key of the current table into action; false (traced, action
  /// unusable) without a valid "Type" or "Weighting"; false with *error set (when given) for
  /// a flight manoeuvre name that is not loaded.
  static bool loadAction(LuaConfig& config, const std::string& key, AttackAction& action,
                         std::string* error = nullptr);

  int32_t howToBreakFormation = ClimbAndPeelOff;
  std::vector<AttackAction> RandomActions;
  std::vector<AttackAction> BeingAttackedActions;
  std::vector<AttackAction> FiringActions;
  float moveAttackMaxDistanceMultiplier = 1.2f;
};

class JustShootStatic : public AttackStyleStatic {
 public:
  bool loadData(LuaConfig& config, std::string& error) override;

  bool faceTargetHorizontal = true;
  /// Tilt to a target above or below; otherwise face it at the formation's own height.
  bool faceTargetVertical = false;
};

class MoveToTargetAndShootStatic : public AttackStyleStatic {
 public:
  /// The states whose entry is delayed by the script.
  static constexpr int kNumStates = 10;

  bool loadData(LuaConfig& config, std::string& error) override;

  float inRangeMultiplier = 0.9f;
  float happilySameHeight = 250.0f;
  float tooLongOutOfRange = 1.0f;
  bool tryToGetAboveTarget = false;
  /// The cosine of the cone about the target's up that counts as above it (70 degrees).
  float angleFromUp = 0.34202015f;
  float maxTimeToSpendFlyingToAbove = 10.0f;
  float maxTimeToSpendTryingToMatchHeight = 10.0f;
  /// Seconds of requests before each state is entered (1, 3 and 5 from the script).
  float stateDelays[kNumStates] = {};
};

/// The result of one style update, as the formation attack command reads it.
enum AttackStyleResult : int32_t {
  ASR_Drop = 0,      ///< done with this target set: make a new style next step
  ASR_Continue = 1,  ///< go on
  ASR_Over = 2,      ///< the attack is over (what follows is already ordered)
};

// On whole lines: a step reads the first three and writes the third.
class alignas(64) AttackStyle : public SaveObject {
 public:
  enum AttackStyleType : int32_t {
    JustShoot = 0,
    MoveToTargetAndShoot = 1,
    DogFight = 2,
    CircleStrafe = 3,
    FlyRound = 4,
    FaceTarget = 5,
    Kamikaze = 6,
    AttackRun = 7,
    NumAttackStyles = 8,
  };

  /// No style object is larger (the command asks for a style's memory ahead of its update).
  static constexpr std::size_t kMaxObjectBytes = 256;

  /// A style of command's formation against targets, chosen for targets of family.
  AttackStyle(FormationAttackCommand* command, Formation* attackers, const Selection& targets, int32_t family);
  /// For a load: listed, empty until restore.
  explicit AttackStyle(SaveGameData* data);
  ~AttackStyle() override = default;

  /// A new style for the formation against targets (owned by the caller); null without a lead
  /// ship or target, or (reported) when the chosen type is not built.
  static AttackStyle* CreateAttackStyle(FormationAttackCommand* command, Formation* attackers, const Selection& targets);
  /// The style ship would use against target; NumAttackStyles when it cannot tell.
  static int32_t getAttackStyleTypeFor(Ship* ship, Sob* target);
  /// The type's name; "" for any other value.
  static const char* getStringForAttackStyle(int32_t type);
  /// Sets the style, action, break-formation and attack-run coordinate names as globals.
  static void exportAttackStyleEnums(LuaConfig& config);
  /// Installs the load's factories of the built styles and the attack maker of formations;
  /// false when a factory's name is unknown.
  static bool install();
  /// Fills the tier's slots that read the attack tuning's style scripts and a style's way of
  /// breaking formation.
  static void fillUpCalls(SquadronsUpCalls& squadrons);

  /// The chunk "AttackStyle".
  bool save(SaveGameData* data, SaveType type) override;
  /// Reads it; references of the wrong class fail the load.
  bool restore(SaveGameData* data) override;
  void postRestore() override {}
  const char* saveToken() override { return "AttackStyle"; }
  bool isDeterministic() override { return true; }

  /// Back to the style's first state (a new current target was chosen).
  virtual void SetStateToStart() = 0;
  /// Whether a newly chosen target gets its aim point from the target itself.
  virtual bool doesAttackStyleDictateTargetPoint() = 0;
  /// One step; an AttackStyleResult. The base body (retaliation, timers, the action in
  /// progress) answers ASR_Drop or ASR_Continue and is called by the concrete updates.
  virtual int32_t update(float dt) = 0;
  virtual AttackStyleType GetType() const = 0;
  /// The current target, or the ship carrying it when it is a subsystem; null without one.
  virtual Sob* getSobToNotAvoid() const;
  /// False for a kind whose getSobToNotAvoid is always null.
  virtual bool namesSobToNotAvoid() const { return true; }
  /// A move the squadron was asked for, taken over by the style; false (not handled).
  virtual bool handleMoveRequest(const vector3& /*destination*/) { return false; }
  virtual bool canHandleMoveRequests() const { return false; }
  virtual bool chooseInterpolationTarget() { return false; }
  virtual bool interpolateTarget(float /*time*/) { return false; }

  /// The record of this style: the formation's first ship's attack tuning for the family;
  /// null without a ship or a record.
  const AttackStyleStatic* getStaticInfo() const;
  /// Asks for the current target's state that the update reads, ahead of it; changes nothing.
  void prefetchTarget() const;
  /// Refreshes and returns the current target (dropping targets no longer attackable).
  const WeaponTargetInfo& GetAndUpdateCurrentTarget();
  /// The same target, normal and range point with a new aim point.
  void updateCurrentTargetPoint(const vector3& localPoint);
  /// Asks the target for a new aim point (range point zero); nothing without a target.
  void RepickAttackPointOnTarget();
  /// Takes targets as the style's own when the current target is among them (true).
  bool handleNewTargets(const Selection& targets);
  /// Draws and starts an action when the current one is finished; true when the started one
  /// must be waited for.
  bool PerformActions();
  bool PerformAction(const AttackAction& action);
  bool ActionFinished() const;
  void setTime(float time) { m_Time = time; }

  const Selection& getTargets() const { return m_Targets.get(); }
  const WeaponTargetInfo& getCurrentTarget() const { return m_CurrentTarget; }
  Formation* getAttackers() const { return m_pAttackers; }
  FormationAttackCommand* getParent() const { return m_pParent; }
  int32_t getTargetAttackFamily() const { return m_targetAttackFamily; }
  int32_t getCurrentActionType() const { return m_currentActionType; }
  float getTime() const { return m_Time; }

 protected:
  /// Whether a current target, the lead ship and the record exist and the target lies within
  /// the record's move-attack multiple of the lead ship's longest active weapon range.
  bool targetWithinMoveAttackRange() const;
  /// Picks the best of the targets as the current one (or none).
  void pickTarget();
  /// The summed health of the formation's ships.
  float formationHealth() const;

  FormationAttackCommand* m_pParent = nullptr;
  Formation* m_pAttackers = nullptr;
  // Shared with the formation's attack command while they hold the same.
  SharedTargets m_Targets;
  // Ahead of the target, so that its range point and the range, the fields every step writes,
  // share the object's third line with a kind's own first fields.
  float m_Time = 0.0f;
  float m_nLastRecordedHealth = 0.0f;
  int32_t m_currentActionType = NoAction;
  int32_t m_targetAttackFamily = 0;
  WeaponTargetInfo m_CurrentTarget;
  float m_rangeToCurrentTarget = 0.0f;

 private:
  static const SaveData kSaveRows[9];
};

/// Loads the attack style script name ("data:scripts\attack\<name>.lua"): its style type
/// through type and its "Data" record through data (null when the script has none). False
/// with error naming the file and field when the file is missing or does not run, the style
/// type is unknown or not built, or the data is unusable.
bool loadAttackStyleScript(const char* name, int32_t& type, std::shared_ptr<AttackStyleStatic>& data,
                           std::string& error);
