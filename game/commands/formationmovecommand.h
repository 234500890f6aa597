#pragma once
// FormationMoveCommand: flies one formation to a goal and finishes when it has arrived (and,
// when the goal asks for it, turned to the goal's heading); a goal inside an obstacle, out of
// reach, is arrived at where the planned path round the obstacle ends. A finished move leaves
// the formation without a formation command, which is how the squadron's move learns it is over.
// On its staggered scan steps it gathers the squadron's retaliation targets (by its tactics)
// and fires at them on the way without leaving its path; a ship type whose move is plain
// ("Move" record with the plain flag) does not. A strike-group member flies to its station at
// the group's leader instead of the goal (and leaves it when the leader starts fighting), the
// leader flies the goal slowed to the group's speed fraction, and a member near its goal that
// meets enemies gives way to an idle command that retaliates.
//
// Main thread only, inside the world step.

#include "game/squadrons/formationcommand.h"
#include "game/world/dynamicpoint.h"
#include "game/world/sob/selection.h"

class FormationTargetInfo;
class Ship;
class Squadron;
class StrikeGroup;

class FormationMoveCommand : public FormationCommand {
 public:
  /// Formation flies to goal (made through Formation::Move).
  FormationMoveCommand(Formation* formation, const FormationTargetInfo& goal);
  /// Its ships are "_Closed" while they move and "_Open" when the move ends.
  ~FormationMoveCommand() override;
  /// For a load: no targets, a default destination, no heading to match.
  explicit FormationMoveCommand(SaveGameData* data);

  /// Registers the load's factory of "FormationMoveCommand".
  static bool install();

  /// The chunk "FormationMoveCommand", then the base's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "FormationMoveCommand"; }

  /// The retaliation scan and fire, then true when the formation has lost its ships or has
  /// arrived (at the goal, or at the end of a path that stops short of it).
  bool update(float dt) override;
  FormationCommandType getType() const override { return FC_Move; }
  /// Both the destination's position.
  const vector3& getDestinationDtrm() const override { return m_destination.getPosition(); }
  const vector3& getDestinationVis() const override { return m_destination.getPosition(); }

  const DynamicPoint& getDestination() const { return m_destination; }
  bool isFlyingNormally() const { return m_flyingNormally; }
  /// The enemies found by the last scan.
  const Selection& getTargets() const { return m_Targets; }

 private:
  /// Refills m_Targets on scan steps and fires at them; true when a strike-group member near
  /// its goal was ordered idle to retaliate instead (this command may be gone then).
  bool retaliate(Ship& lead);
  /// Whether a strike-group member keeping station gives way to retaliation.
  bool canRetaliate(const Ship& lead) const;
  /// A strike-group member's step while it keeps its station (or leads); true when finished.
  bool keepStation(Squadron& squadron, StrikeGroup& group);
  /// Opens the ships and finishes.
  bool arrive();

  Selection m_Targets;
  DynamicPoint m_destination;
  bool m_flyingNormally = true;
  bool m_useHeading = false;

  static const SaveData kSaveRows[4];
};
