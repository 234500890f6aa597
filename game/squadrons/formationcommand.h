#pragma once
// FormationCommand: the abstract base of what one formation is doing right now (flying to a
// goal, attacking, docking, launching, latching). The formation owns at most one and runs it
// once per step after its own flight step; the concrete commands live in game/commands, in
// the same tier, and the attack command with its attack style in game/weapons above.
//
// Main thread only, inside the world step. A saved reference that names no formation fails
// the load with a message.

#include <cstdint>

#include "app/savegame/saveobject.h"
#include "core/math/vector.h"

class Formation;
class SaveGameData;
class Selection;
class Sob;
class Squadron;
struct SaveData;

/// The kinds of formation command.
enum FormationCommandType : int32_t {
  FC_Move = 0,
  FC_Attack = 1,
  FC_Dock = 2,
  FC_Launch = 3,
  FC_Latch = 4,
};

class FormationCommand : public SaveObject {
 public:
  /// A command driving formation (not owned), listed for saving.
  explicit FormationCommand(Formation* formation);
  /// For a load: listed, no formation until restore.
  explicit FormationCommand(SaveGameData* data);
  ~FormationCommand() override = default;

  /// The chunk "FormationCommand": "m_pFormation" (an object reference).
  bool save(SaveGameData* data, SaveType type) override;
  /// Reads it; a reference to anything but a formation fails the load.
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "FormationCommand"; }
  bool isDeterministic() override { return true; }

  /// Ends the command at once without its usual clean-up; the base does nothing.
  virtual void emergencyCleanUp() {}
  /// One step of dt seconds; true when the command has FINISHED.
  virtual bool update(float dt) = 0;
  virtual FormationCommandType getType() const = 0;
  /// The object the ships do not avoid, and the one collisions with which are ignored; none.
  virtual Sob* getSobToNotAvoid() const { return nullptr; }
  virtual Sob* getSobToNotCollideWith() const { return nullptr; }
  /// The formation's lead-ship position; the origin without a formation.
  virtual const vector3& getDestinationDtrm() const;
  /// The same at render time; the origin without a formation or lead ship.
  virtual const vector3& getDestinationVis() const;
  /// Takes over a move the squadron was asked for; false (not handled).
  virtual bool handleMoveRequest(const vector3& /*destination*/) { return false; }
  virtual bool canHandleMoveRequests() const { return false; }
  /// Takes a new target set when the command can merge it; false (refused).
  virtual bool handleNewTargets(const Selection&) { return false; }
  /// The object being attacked, for display; none.
  virtual Sob* getTargetNonDeterministicSafe() const { return nullptr; }

  Formation* getFormation() const { return m_pFormation; }
  /// The formation's squadron; null without a formation.
  Squadron* getSquadron() const;

 protected:
  Formation* m_pFormation = nullptr;

 private:
  static const SaveData kSaveRows[1];
};
