#pragma once
// MoveCommand: flies every formation of a squadron to a point, optionally through a
// sub-destination first and optionally ending on a heading, and finishes when the first
// formation's move has ended. Ship types whose move record asks for plain moves switch their
// other abilities off on the way and take no sub-destination. The base of the attack-move.
//
// Made by Squadron::orderMoveCommand. Main thread only, inside the world step.

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/squadrons/command.h"

class MoveCommand : public Command {
 public:
  MoveCommand(Squadron* squadron, const vector3& destination, CommandOrigin origin);
  /// For a load: the initial values, the rest from restore.
  explicit MoveCommand(SaveGameData* data);

  /// Registers the load's factory of "MoveCommand".
  static bool install();

  /// The chunk "MoveCommand", then the base's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "MoveCommand"; }

  /// False once the squadron has no ships or the move has ended.
  bool update(float dt) override;
  bool canBeInterrupted(CommandType, Command*) override { return true; }
  CommandType getCommandType() const override { return COMMAND_Move; }
  /// Stops the formations; the next update issues the move again.
  void resetCommand() override;
  const vector3& getDestinationDtrm() const override { return m_destination; }
  const vector3& getDestinationVis() const override { return m_destination; }
  const char* getName() const override { return "COMMAND_Move"; }
  /// Called once per moving step; a plain move looks for nothing.
  virtual void checkAttack() {}

  /// Passes point first; nothing for a plain move or a ship type without a move record.
  void useSubDestination(const vector3& point);
  /// Ends the move facing heading (taken as given, not normalised).
  void useHeading(const vector3& heading);

  /// The orientation, rows side, up and heading, a formation ends in when facing heading.
  static matrix3 headingOrientation(const vector3& heading);

  /// 0 the move must be issued, 1 moving; anything else has finished.
  int32_t getMoveState() const { return m_moveState; }
  bool usesSubDestination() const { return m_useSubDestination; }
  const vector3& getSubDestination() const { return m_subDestination; }
  bool usesHeading() const { return m_useHeading; }
  const vector3& getHeading() const { return m_heading; }

 protected:
  /// The first ship's move record and whether it asks for plain moves; false without one.
  bool hasRecord() const;
  bool plainMove() const;

  /// The attack-move sets it back to 0 when an attack suspends it.
  int32_t m_moveState = 0;

 private:
  void issue();

  vector3 m_destination;
  vector3 m_subDestination;
  bool m_useSubDestination = false;
  vector3 m_heading{0.0f, 0.0f, 1.0f};
  bool m_useHeading = false;

  static const SaveData kSaveRows[6];
};

class Selection;

/// Suspends the squadron's current command behind an automatic attack on targets (published as
/// a combat event), with moveState set to 0 so that the suspended move starts over when the
/// attack is over.
void suspendMoveForAttack(Squadron& squadron, const Selection& targets, int32_t& moveState);
