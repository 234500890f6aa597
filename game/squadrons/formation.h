#pragma once
// Formation: a space object of its own that carries a group of ships of one squadron through
// the world as one body. Its rigid body is steered by a FormationController; each ship flies
// to its own slot of a named formation pattern, scaled by the ship type's spacing, turned by
// the body's orientation, banked toward the goal and swayed a little (random stream 3).
//
// The squadron creates, updates (once per step, when it has ships and is awake) and deletes
// its formations. Per step a formation updates its ships, takes its properties from its first
// ship, runs its movement goals and its formation command, and hands every slotted ship a
// moving goal. Ships beyond the pattern's slots are updated and fire but are not steered.
//
// A formation makes its move command and steers its ships itself; the weapons and the attack
// command of higher layers are reached through the tier's up-calls (game/squadrons/upcalls.h),
// which do nothing unfilled. Main thread only, inside the world step. A pattern that does not load is a data
// error: the formation keeps no slots (and a load naming it fails); fatal reports are only for
// the caller's broken promises (zombie ships handed to the constructor).

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/quat.h"
#include "core/math/vector.h"
#include "game/squadrons/formationcontroller.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/world/dynamicpoint.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"
#include "game/world/sob/sobrigidbody.h"

class FormationCommand;
class FormationPattern;
class SaveGameData;
class Ship;
class ShipStatic;
class Squadron;
class WeaponTargetInfo;
struct SaveData;
struct WorldUpCalls;

class Formation : public SobRigidBody, public Selection::Observer {
 public:
  /// Test seam: the ship steering a formation hands its slot goals and flight manoeuvres to,
  /// for tests whose ships fly under a controller of their own.
  struct SteeringForTests {
    void (*flyToDynamicPosition)(Ship& ship, const DynamicPoint& point, float maxSpeed);
    void (*performFlightManeuver)(Ship& ship, uint32_t id, float delay);
  };
  /// Puts fakes in (null: the ships' own steering again).
  static void setSteeringForTests(const SteeringForTests* fakes);

  /// The load's factory of "Formation" records.
  static SaveObject* saveGameConstruct(SaveGameData* data);
  /// Installs the "Formation" and "FormationController" factories of the object registry.
  static bool install();
  /// The formations' plain rigid-body statics as the world's creator of formation statics.
  static void fillUpCalls(WorldUpCalls& world);

  /// A formation of ships (in order; may be null or empty) of squadron flying patternName, at
  /// the lead ship's position. A pattern that does not load is traced and leaves no slots
  /// (getPattern() null). A zombie among ships is the caller's error (fatal).
  Formation(const std::string& patternName, const Selection* ships, Squadron* squadron);
  /// For a load: the defaults, no controller (restore brings it back).
  explicit Formation(SaveGameData* data);
  /// Ends the command and deletes the controller.
  ~Formation() override;

  /// The chunk "Formation", then the rigid body's.
  bool save(SaveGameData* data, SaveType type) override;
  /// Reads them back; a pattern name that no longer loads, or references to objects of the
  /// wrong class, fail the load naming the field.
  bool restore(SaveGameData* data) override;
  /// The rigid body's, then observes the ship list again.
  void postRestore() override;
  const char* saveToken() override { return "Formation"; }
  bool isDeterministic() const override { return true; }
  using Sob::isDeterministic;

  // ---- pattern and slots ----------------------------------------------------------------
  /// Switches to the pattern name and re-slots (ships reassigned when reassign); a pattern
  /// that does not load is traced and the old one stays (false).
  bool setPattern(const std::string& name, bool reassign);
  const std::string& getPatternName() const { return m_patternName; }
  /// Null when the pattern did not load.
  const FormationPattern* getPattern() const { return m_pattern; }
  /// Sizes the sway tables for the pattern and, with reassign, gives the slots to the nearest
  /// ships again (slot by slot; ties to the earlier ship).
  void reinitialize(bool reassign);
  /// Re-slots and puts every slotted ship exactly on its slot with the formation's motion.
  void setShipsToInitialPositions();
  /// Puts the body on its lead ship (slightly ahead of it along its heading) and, with
  /// reinitialize, re-slots at once.
  void reposition(bool reinitialize);

  // ---- per step ---------------------------------------------------------------------------
  /// One step: nothing without a controller; otherwise ships, properties, goals, command and
  /// the ships' goals, then the rigid body's update (its result).
  int update(float dt) override;
  /// Asks the caches for the formation's own lines that update reads first (a hint only).
  void prefetchUpdate() const;

  // ---- ships --------------------------------------------------------------------------------
  /// The ship of the lowest-numbered occupied slot, or null.
  Ship* getLeadShip() const;
  /// Its position, or the origin.
  const vector3& getLeadShipPosition() const;
  /// The ship of slot (null for an empty slot or one beyond the table).
  Ship* getShipAtPosition(uint32_t slot) const;
  uint32_t getNumberOfShipPositions() const { return static_cast<uint32_t>(m_shipsFormationPosition.size()); }
  const Selection& getShips() const { return m_Ships; }
  Squadron* getParentSquadron() const { return m_pParentSquadron; }
  FormationController* getController() const { return m_formationController.get(); }
  /// Removes each of ships from the formation (their slots stay empty for a while).
  void removeShips(const Selection& ships);
  /// World position, heading and up of slot this step (banked and swayed).
  void transformFormationSlot(int slot, vector3& position, vector3& heading, vector3& up) const;
  /// The sway of slot this step: offset (world axes) and roll amount.
  vector3 getSwayOffset(uint32_t slot) const;
  float getSwayRotateFactor(uint32_t slot) const;
  /// Advances slot's sway by one world step, drawing new targets when its interval ends.
  void updateSwayOffset(uint32_t slot);
  /// Half extents of the occupied slots plus the first ship's box.
  vector3 getFormationExtents() const;
  void getExactFormationExtents(vector3& min, vector3& max) const;
  float getFormationWidth() const;

  // ---- commands -----------------------------------------------------------------------------
  /// Each replaces (deletes) the current formation command with a new one (none when the
  /// up-call that makes it is unfilled).
  void Move(const FormationTargetInfo& goal);
  void Attack(Sob* unused, const Selection& targets);
  void Dock(Ship* dockWith, uint32_t option);
  void Launch(Ship* launchFrom, uint32_t option);
  void Latch(const SobID& target, const vector3& point, const matrix3& orientation, bool flag);
  /// Deletes the current command and stops.
  void Idle();
  /// The current command, or null.
  FormationCommand* getCommand() const { return m_pCommand.get(); }
  /// The current command's answers; null without one.
  Sob* getSobToNotCollideWith() const;
  Sob* getSobToNotAvoid() const;

  // ---- weapons ------------------------------------------------------------------------------
  /// Every ship, in list order, locks its weapons onto targets.
  void fireAtTarget(const WeaponTargetInfo& info, const Selection& targets);
  /// The same with the weapons' empty target: at whatever the targets offer.
  void fireAtTargets(const Selection& targets);
  /// Whether any ship fired in the last step.
  bool weaponsFiredLastTurn() const;
  void flushTarget();

  // ---- latching -----------------------------------------------------------------------------
  /// Moves the formation and every ship's latch point by delta.
  void moveLatchPoint(const vector3& delta);
  /// Latches every ship to carrier, or unlatches them.
  void latchShipsTo(Ship* carrier, bool latch);
  /// Every ship's body and the formation's own ride along with other.
  void matchAdditionalVelocityWith(const Sob* other);

  // ---- movement goals -----------------------------------------------------------------------
  /// Makes goal the formation's goal: queued alone, or with path finding as a chain of path
  /// points around the obstacles (nothing is queued while the formation has no ship).
  void flyTo(const FormationTargetInfo& goal);
  /// The formation stops where it is.
  void stop();
  /// Caps the speed at fraction of the lead ship's top speed (times the tuning's velocity
  /// multiplier); 0 removes the cap.
  void setMaxSpeed(float fraction);
  /// Whether the formation has arrived at its last goal (within epsilonSqr, 0: the goal
  /// epsilon; with matchRotation also turned to it; with checkLeadShip its lead ship too).
  bool finishedMovementGoals(bool matchRotation, float epsilonSqr, bool checkLeadShip) const;
  bool matchedGoalRotation() const;
  /// With path finding: the queue is empty, or its one goal is reached within epsilonSqr;
  /// without: the formation is within epsilonSqr (0: the goal epsilon) of its goal.
  bool finishedPathAsFarAsItGoes(float epsilonSqr) const;
  /// Whether the planned path ends short of the goal (the goal lies inside an obstacle, so the
  /// path ends at the nearest point outside it) and the formation has flown it as far as it goes
  /// (finishedPathAsFarAsItGoes with epsilonSqr).
  bool finishedPathShortOfGoal(float epsilonSqr) const;
  /// Circles target at radius and height about axis (turned the other way when reverse), the
  /// ships facing it turned by angleToTarget, point after point until stop.
  void circleStrafe(const DynamicPoint& target, float radius, float height, const vector3& axis, bool reverse,
                    float angleToTarget);
  /// The next point of the circle becomes the goal.
  void setupNewCircleStrafePoint();
  /// The slotted ships start manoeuvre id one after another, 0.11 s apart in slot order.
  void performFlightManeuver(uint32_t id);
  /// The goals still to fly, front first.
  const std::list<FormationTargetInfo>& getFormationGoals() const { return m_formationGoals; }
  const FormationTargetInfo& getOriginalGoal() const { return m_originalGoal; }

  // ---- transform overrides --------------------------------------------------------------------
  /// Each also moves the controller's goal (and, except setCoordSys(matrix), the original goal).
  void setPosition(const vector3& p) override;
  void setCoordSys(const quat& q) override;
  void setCoordSys(const matrix3& m) override;
  void setTransform(const vector3& p, const matrix3& m) override;
  /// The controller runs only while awake and the first ship has a flight controller.
  void setSleepingFlag(bool sleeping) override;
  /// Stops observing the ships, ends the command and deletes the controller.
  void RemoveFromSimulation() override;

  // ---- ship list observer -------------------------------------------------------------------
  void Notify_Insertion(Sob*) override {}
  /// The ship's slot empties; the others close ranks a few seconds later.
  void Notify_Removal(Sob* sob) override;

  // Every step reads or writes the members from here to the ship list's head (216 bytes), and
  // nothing else of the formation's own lies between.
 private:
  /// First after the bases, where the avoidance asks for a formation's command.
  std::unique_ptr<FormationCommand> m_pCommand;
  std::unique_ptr<FormationController> m_formationController;
  FormationPattern* m_pattern = nullptr;
  Squadron* m_pParentSquadron = nullptr;
  std::list<FormationTargetInfo> m_formationGoals;

 public:
  /// Seconds left until a delayed re-slotting; 0 for none.
  float m_currentReinitializeTime = 0.0f;
  float m_cosMirrorAngle = 1.0f;
  float m_cosSpecialTurnAngle = 1.0f;
  float m_swayFactor = 0.0f;
  float m_pathRecalculateTime = 0.0f;
  bool m_pointShips = false;
  /// The frame was turned by a mirror turn: slot x coordinates are mirrored.
  bool m_inverted = false;
  bool m_newGoal = false;
  bool m_flightManeuverInProgress = false;
  bool m_circleStrafing = false;

 private:
  /// The original goal's path finding switch, kept here for the step: the goal's own lies on a
  /// line the step otherwise leaves alone. Set wherever the goal is.
  bool m_pathFinding = false;
  void defaultSettings();
  /// The first ship of the list (properties come from it), or null.
  Ship* firstShip() const;
  /// The first ship's formation spacing, 100 without ships.
  float spacing() const;
  uint32_t slotCount() const;
  void determineProperties();
  /// Asks the caches for the parts the step reads late (a hint only).
  void prefetchParts() const;
  /// Asks for the sway of the slots whose clock runs out in a step of step seconds (a hint).
  void prefetchSwayDraws(float step) const;
  void updateShips(float dt);
  void updateShipTargets();
  /// Puts the body on the lead ship without the transform overrides.
  void snapToLeadShip(Ship* lead);
  void doFlyTo(float dt);
  /// Queues the path of goal around the obstacles; false when the formation has no ship.
  bool queuePath(const FormationTargetInfo& goal);
  /// Mirror or special turn before flying to a goal in direction dir.
  void startTurnManeuver(const vector3& dir);
  /// Starts one manoeuvre of list, drawn from the game's random stream (0 starts none).
  void chooseManeuver(const std::vector<int32_t>& list);
  /// What every slot's transform shares in one step, read once for all of them.
  struct SlotFrame {
    vector3 origin = vector3::zero;
    matrix3 turn;
    float spacing = 0.0f;
    const FormationController* controller = nullptr;
    /// Body to goal while banking applies, else zero; and its length.
    vector3 toGoal = vector3::zero;
    float goalDistance = 0.0f;
    float swayPeriod = 0.0f;
    /// The last slot's turned heading and banked up, and the roll axis between them, with the
    /// pattern heading and up they were turned from: slots alike in both share them.
    struct Turn {
      bool valid = false;
      vector3 slotHeading, slotUp, heading, up, axis;
    };
    mutable Turn last;
  };
  SlotFrame slotFrame() const;
  void transformSlot(const SlotFrame& frame, uint32_t slot, vector3& position, vector3& heading, vector3& up) const;
  /// updateSwayOffset by step with the first ship's type (null without ships).
  void advanceSway(uint32_t slot, float step, const ShipStatic* ship);
  /// advanceSway of every slot, in slot order.
  void advanceAllSways(float step, const ShipStatic* ship);
  /// New sway targets for slot while its clock is below 0, each interval adding to it.
  void drawSwayTargets(uint32_t slot, const ShipStatic& st);
  /// The first ship's sway interval (0 without ships).
  float swayPeriod() const;
  /// How far slot's sway is from its next target: the part of period left (0 without period).
  float swayBlend(uint32_t slot, float period) const;
  /// The sway's offset and roll of slot between its old and next targets (0 beyond the table).
  vector3 swayOffset(uint32_t slot, float period) const;
  float swayRoll(uint32_t slot, float period) const;
  /// The controller's goal (and, when original, the original goal) becomes a fixed point at p,
  /// with the heading and up of orientation when given.
  void moveGoal(const vector3& p, const matrix3* orientation, bool original);
  void replaceCommand(FormationCommand* command);
  // Each deletes its part and frees its address for later loads.
  void dropController();
  void dropCommand();
  /// Empties the sway table's save columns and frees their memory.
  void clearSwayColumns();

  std::vector<Ship*> m_shipsFormationPosition;
  /// Each slot's sway clock: seconds until its next targets are drawn.
  std::vector<float> m_time;
  /// A slot's sway between its old and next targets: what the step reads of an occupied slot
  /// and writes at a draw, on one half line rather than four rows' lines.
  struct alignas(32) SlotSway {
    vector3 offset = vector3::zero;
    float up = 0.0f;
    vector3 newOffset = vector3::zero;
    float newUp = 0.0f;
  };
  std::vector<SlotSway> m_sway;
  /// Last of the step's members: only its head (the list's header and first members) is read.
  Selection m_Ships;
  FormationTargetInfo m_originalGoal;
  bool m_observing = false;
  std::string m_patternName;
  /// The sway table's columns as a save writes and a load reads them; empty between the two.
  std::vector<vector3> m_offsets;
  std::vector<vector3> m_newoffsets;
  std::vector<float> m_ups;
  std::vector<float> m_newups;

  static const SaveData kSaveRows[27];

 public:
  // Read only while circling a target.
  float m_circlestrafeRadius = 0.0f;
  float m_circlestrafeHeight = 0.0f;
  float m_circleStrafeAngle = 0.0f;
  DynamicPoint m_circleStrafeTarget;
  quat m_circleStrafeAdder;
  quat m_circleStrafeCurrent;
};
