#pragma once
// FormationAttackCommand: the formation command of a formation attacking a set of targets.
// It lives beside the attack styles because it owns one: the style is made on the first
// update, flies and fires the formation each step, and is remade when it gives up its target
// set; the command ends when the targets are gone or the style declares the attack over.
//
// Main thread only, inside the world step.

#include <memory>

#include "game/squadrons/formationcommand.h"
#include "game/commands/sharedtargets.h"
#include "game/world/sob/selection.h"

class AttackStyle;

class FormationAttackCommand : public FormationCommand {
 public:
  /// Formation attacks targets (made through Formation::Attack); the formation stops.
  FormationAttackCommand(Formation* formation, const Selection& targets);
  /// For a load: no targets, no style.
  explicit FormationAttackCommand(SaveGameData* data);
  /// Deletes the style.
  ~FormationAttackCommand() override;

  /// The attack of formation on targets (the squadrons' up-call makeFormationAttack).
  static FormationCommand* make(Formation& formation, const Selection& targets);
  /// Registers the load's factory of "FormationAttackCommand"; false when the name is unknown.
  static bool install();

  /// The chunk "FormationAttackCommand", then the base's.
  bool save(SaveGameData* data, SaveType type) override;
  /// Reads them; a style reference to anything but a style fails the load.
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "FormationAttackCommand"; }

  /// True when the targets are gone, the formation has no ships, no style can be made, or the
  /// style declares the attack over.
  bool update(float dt) override;
  FormationCommandType getType() const override { return FC_Attack; }
  /// The style's; null without a style.
  Sob* getSobToNotAvoid() const override;
  /// The style's current target's position when there is one, else the lead ship's.
  const vector3& getDestinationDtrm() const override;
  const vector3& getDestinationVis() const override;
  /// Forwarded to the style; false without one.
  bool handleMoveRequest(const vector3& destination) override;
  bool canHandleMoveRequests() const override;
  /// Takes targets when the style accepts them (its current target is among them).
  bool handleNewTargets(const Selection& targets) override;
  /// The object of the style's current target, or null.
  Sob* getTargetNonDeterministicSafe() const override;

  const Selection& getTargets() const { return m_targetList.get(); }
  AttackStyle* getAttackStyle() const { return m_pAttackStyle; }
  bool isFirstTime() const { return m_firstTime; }

 private:
  void setStyle(AttackStyle* style);

  // Shared with the attack command that gave it and with the style while they hold the same.
  SharedTargets m_targetList;
  // Raw owning pointer: the save table writes and reads it as a reference to a saved object.
  AttackStyle* m_pAttackStyle = nullptr;
  bool m_firstTime = true;
  // Whether the style is of a kind that may name an object not to avoid: the avoidance asks
  // for it of every pair the formation's ships are in, and most kinds never name one.
  bool m_styleNamesSob = false;

  static const SaveData kSaveRows[3];
};
