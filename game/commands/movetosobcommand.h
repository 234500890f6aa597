#pragma once
// MoveToSobCommand: flies a squadron's first formation to a space object plus a world-space
// offset, optionally through a sub-destination first, and keeps following the object while it
// moves (a ship type whose move record asks for plain moves aims once, where the object was
// when the move was issued). It ends when the object dies, when the formation's move has
// ended, or when the object is a ship whose own command does not avoid this squadron's ships.
//
// Made by Squadron::orderMoveToSobCommand. Main thread only, inside the world step.

#include <cstdint>

#include "core/math/vector.h"
#include "game/squadrons/command.h"
#include "game/world/sob/sobid.h"

class MoveToSobCommand : public Command {
 public:
  MoveToSobCommand(Squadron* squadron, const SobID& target, const vector3& offset, CommandOrigin origin);
  /// For a load: no target, zero offset and sub-destination.
  explicit MoveToSobCommand(SaveGameData* data);

  /// Registers the load's factory of "MoveToSobCommand".
  static bool install();

  /// The chunk "MoveToSobCommand" (without the destination cache), then the base's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "MoveToSobCommand"; }

  /// False once the squadron has no ships, the target is dead or the move has ended.
  bool update(float dt) override;
  bool canBeInterrupted(CommandType, Command*) override { return true; }
  CommandType getCommandType() const override { return COMMAND_MoveToSob; }
  /// Stops the formations; the next update issues the move again.
  void resetCommand() override;
  /// The target's position plus the offset (the squadron's position once the target is dead);
  /// for a plain move, the point aimed at when the move was issued.
  const vector3& getDestinationDtrm() const override;
  /// The same at render time.
  const vector3& getDestinationVis() const override;
  const char* getName() const override { return "COMMAND_MoveToSob"; }

  /// Passes point first; nothing for a plain move or a ship type without a move record.
  void useSubDestination(const vector3& point);

  /// 0 the move must be issued, 1 moving; anything else has finished.
  int32_t getState() const { return m_State; }
  const SobID& getTarget() const { return m_target; }
  const vector3& getOffset() const { return m_offsetInWorldSpace; }
  bool usesSubDestination() const { return m_useSubDestination; }
  const vector3& getSubDestination() const { return m_subDestination; }

 private:
  /// 0 no move record, 1 a record that follows the target, 2 a plain move's record.
  int32_t recordKind() const;
  const vector3& destination(bool render) const;
  void issue(Sob* target);
  void follow(Sob* target);
  /// Whether target is a ship whose squadron's active command does not avoid this squadron.
  bool targetIgnoresUs(Sob* target) const;

  int32_t m_State = 0;
  SobID m_target;
  vector3 m_offsetInWorldSpace;
  mutable vector3 m_destinationCache;
  vector3 m_subDestination;
  bool m_useSubDestination = false;

  static const SaveData kSaveRows[5];
};
