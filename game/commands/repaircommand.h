#pragma once
// RepairByLatchingCommand: a squadron of repair ships repairs damaged allied ships by latching
// onto them. Each step it picks the best candidate (RepairCompare): while that one is whole the
// squadron trails it (TrailTargetCommand); when it is damaged and a repair point is free, the
// first formation latches onto it and the candidate's repair manager heals it; some seconds
// after it is whole again the repairer lets go and looks for the next. It ends when no
// candidate is left.
//
// Runs inside the world step on every copy of a game; ties between candidates go to the later
// one in the list. Saved as the chunk "RepairByLatchingCommand" before the trailing part's; a
// saved state outside 0 to 3 fails the load.

#include <cstdint>

#include "game/commands/trailtargetcommand.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"

class Player;
class Ship;

class RepairByLatchingCommand : public TrailTargetCommand {
 public:
  enum RepairState : int32_t { RepairStarting = 0, RepairSeeking = 1, RepairLatching = 2, RepairRepairing = 3 };

  /// The candidate order around a reference ship: damaged first, then fewer interested
  /// repairers, then the lower health fraction, then not farther (so a full tie goes to the
  /// later candidate).
  class RepairCompare : public Selection::MinElementCompare {
   public:
    explicit RepairCompare(const Sob* reference) : m_reference(reference) {}
    bool Compare(Sob* a, Sob* b) override;

   private:
    const Sob* m_reference;
  };

  RepairByLatchingCommand(Squadron* squadron, const Selection& targets, CommandOrigin origin, const vector3& offset);
  explicit RepairByLatchingCommand(SaveGameData* data);
  static bool install();

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "RepairByLatchingCommand"; }

  bool update(float dt) override;
  /// A repair order whose list holds the ship this command works on only replaces the list.
  bool canBeInterrupted(CommandType type, Command* command) override;
  CommandType getCommandType() const override { return COMMAND_Repair; }
  const char* getName() const override { return "COMMAND_Repair"; }
  void resetCommand() override;
  void cleanUpCommand() override;
  Sob* getSobToNotCollideWith() const override;
  Sob* getSobToNotAvoid() const override;
  const vector3& getDestinationDtrm() const override;
  const vector3& getDestinationVis() const override;

  /// The best candidate after keeping only allied ones that can be repaired by latching.
  Sob* getTarget() const override;
  float getDesiredDistance() const override;

  /// Whether sob is a ship with a repair manager.
  static bool canLatchRepair(Sob* sob);
  /// The best ship of candidates for the squadron, unfiltered; null when none.
  static Sob* getBestTarget(const Squadron* squadron, const Selection& candidates);
  /// Registers the first ship with ship's repair manager (leaving the former target's); false
  /// and no target when ship is null or has no free repair point.
  bool setCurrentTarget(Ship* ship);
  /// Lets go of the current target and idles the first formation where it is.
  void unLatch();

  int32_t getState() const { return m_State; }
  const Selection& getCandidates() const { return m_targets; }
  const SobID& getCurrentTarget() const { return m_currentTarget; }
  float getTimeSinceDamage() const { return m_timeSinceDamage; }

 private:
  /// Keeps the candidates allied with the first ship's player that can be repaired.
  void filterTargets() const;

  int32_t m_State = RepairStarting;
  // Filtered by the const queries as the candidates die or change sides.
  mutable Selection m_targets;
  SobID m_currentTarget;
  float m_timeSinceDamage = 0.0f;

  static const SaveData kSaveRows[4];
};
