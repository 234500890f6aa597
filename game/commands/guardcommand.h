#pragma once
// GuardCommand: a squadron escorts one or more objects. While nothing threatens them it trails
// the first of them (TrailTargetCommand); on its scan steps it gathers the attackers of the
// guarded objects, of the squadron and of friendly ships near it, and sends its formations to
// attack them; it returns to trailing when the fight is over or has drifted too far from the
// guarded object. It ends when every guarded object has died.
//
// Runs inside the world step on every copy of a game: the guarded objects are shuffled at
// construction with one draw of the command stream per object, and scans are phased by the
// step count and the first ship's id. Saved as the chunk "GuardCommand" before the trailing
// part's.

#include <cstdint>

#include "game/commands/trailtargetcommand.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"

class Squadron;

class GuardCommand : public TrailTargetCommand {
 public:
  enum GuardState : int32_t { GuardTrailing = 0, GuardAttacking = 1 };

  GuardCommand(Squadron* squadron, const Selection& objects, CommandOrigin origin, const vector3& offset);
  explicit GuardCommand(SaveGameData* data);
  /// The load's factories of "GuardCommand".
  static bool install();

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "GuardCommand"; }

  bool update(float dt) override;
  /// A guard order whose list holds the trailed object only replaces the list (refused);
  /// anything else may interrupt.
  bool canBeInterrupted(CommandType type, Command* command) override;
  CommandType getCommandType() const override { return COMMAND_Guard; }
  const char* getName() const override { return "COMMAND_Guard"; }
  void resetCommand() override;
  const vector3& getDestinationDtrm() const override;
  const vector3& getDestinationVis() const override;

  Sob* getTarget() const override;
  float getDesiredDistance() const override;

  /// Appends the current attack targets (nothing while the guarded object is dead).
  void getTargets(Selection& out) const;
  /// Sends the squadron to attack on a scan step when there are targets.
  bool checkAttack();
  /// The first object of objects; null when empty.
  static Sob* getBestTarget(const Squadron* squadron, const Selection& objects);
  /// Whether sob lies strictly within the radius of the point of a RangeParam.
  static bool makeInRange(Sob* sob, void* param);
  struct RangeParam {
    vector3 position;
    float radius;
  };

  const Selection& getGuarded() const { return m_sobsToGuard; }
  int32_t getState() const { return m_State; }

 private:
  bool scanStep() const;
  float guardRange() const;

  Selection m_sobsToGuard;
  SobID m_GuardTarget;
  int32_t m_State = GuardTrailing;

  static const SaveData kSaveRows[3];
};
