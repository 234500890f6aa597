#pragma once
// ParadeCommand holds a squadron in its parade slot around a carrier: it reserves a slot in
// the carrier's parade formation, flies the first formation there (or places it there at once,
// optionally arriving from hyperspace), keeps it in place as the carrier moves and lets the
// squadron retaliate now and then. RallyParadeCommand does the same around the carrier's rally
// point, for squadrons the carrier's hold releases. Both report the command kind Parade.
//
// Runs inside the world step on every copy of a game: the goal refresh is staggered by the
// squadron's id and the step count, the retaliation scan by the first ship's id. A carrier
// without a parade formation (a player's or a script's order for a ship that cannot be paraded
// with) ends the command with a trace. A parade ends when its carrier leaves: retiring, docking,
// entering hyperspace or already in it. A saved state outside 0 to 2, or a mode outside 0 to 2,
// fails the load.

#include <cstdint>

#include "game/squadrons/command.h"
#include "game/squadrons/parade.h"
#include "game/world/dynamicpoint.h"
#include "game/world/sob/sobid.h"

class Ship;

class ParadeCommand : public Command {
 public:
  enum ParadeMode : int32_t { ParadeFly = 0, ParadeHyperspaceIn = 1, ParadeWarp = 2 };
  enum ParadeState : int32_t { ParadeStateNew = 0, ParadeStateRegister = 1, ParadeStateFly = 2 };

  /// A parade around carrier (null: the nearest own carrier) in mode.
  ParadeCommand(Squadron* squadron, const SobID& carrier, ParadeMode mode, CommandOrigin origin);
  explicit ParadeCommand(SaveGameData* data);
  /// The load's factories of "ParadeCommand" and "RallyParadeCommand".
  static bool install();

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "ParadeCommand"; }

  bool update(float dt) override;
  /// The same parade (same carrier, same mode) is refused; anything else may interrupt.
  bool canBeInterrupted(CommandType type, Command* command) override;
  CommandType getCommandType() const override { return COMMAND_Parade; }
  const char* getName() const override { return "COMMAND_Parade"; }
  bool allowPassiveActions() override { return m_paradeMode != ParadeHyperspaceIn; }
  /// Frees the slot (the SlotID keeps its value); the formations are not idled.
  void cleanUpCommand() override;
  const vector3& getDestinationDtrm() const override;
  const vector3& getDestinationVis() const override;

  Ship* getWhatWeAreParadingWith() const;
  /// The own carrier with a parade formation whose intercept point is nearest to ship; null.
  static Ship* getClosestShipToParadeWith(const Ship* ship);
  bool RegisterForParade();
  /// True when the command is finished (a plain-moving squadron sent to its slot).
  bool FlyToParadePosition();
  bool warpToParadeSpot(ParadeMode mode);

  ParadeMode getParadeMode() const { return m_paradeMode; }
  int32_t getParadeState() const { return m_paradeState; }
  const SlotID& getSlotID() const { return m_slotID; }
  const vector3& getOffset() const { return m_offset; }
  const DynamicPoint& getParadePoint() const { return m_paradePoint; }

 private:
  /// Whether the carrier is leaving: its squadron retires, docks or enters hyperspace.
  bool carrierLeaving(const Ship* carrier) const;
  /// The goal tracking the carrier at the slot, with orientation and velocity.
  void flyToTrackingPoint(Ship* carrier, const matrix3& orientation, const vector3& velocity, bool keep);

  SobID m_paradeAround;
  int32_t m_paradeState = ParadeStateNew;
  bool m_initial = true;
  DynamicPoint m_paradePoint;
  vector3 m_offset;
  vector3 m_heading;
  SlotID m_slotID;
  ParadeMode m_paradeMode = ParadeFly;

  static const SaveData kSaveRows[8];
};

class RallyParadeCommand : public Command {
 public:
  RallyParadeCommand(Squadron* squadron, const SobID& carrier, CommandOrigin origin);
  explicit RallyParadeCommand(SaveGameData* data);

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "RallyParadeCommand"; }

  /// Ends only when the carrier is gone or flagged dead or zombie.
  bool update(float dt) override;
  /// A rally parade for the same carrier is refused.
  bool canBeInterrupted(CommandType type, Command* command) override;
  CommandType getCommandType() const override { return COMMAND_Parade; }
  const char* getName() const override { return "COMMAND_RallyParade"; }
  void cleanUpCommand() override;
  /// Frees the spot; the next step reserves one around the new rally point.
  void unregisterParadeSpot();
  const vector3& getDestinationDtrm() const override;
  const vector3& getDestinationVis() const override;

  Ship* getWhatWeAreParadingWith() const;
  bool RegisterForParade();
  void FlyToParadePosition();

  int32_t getParadeState() const { return m_paradeState; }
  const SlotID& getSlotID() const { return m_slotID; }
  const DynamicPoint& getParadePoint() const { return m_paradePoint; }

 private:
  SobID m_paradeAround;
  int32_t m_paradeState = ParadeCommand::ParadeStateNew;
  bool m_initial = true;
  DynamicPoint m_paradePoint;
  vector3 m_offset;
  vector3 m_heading;
  SlotID m_slotID;

  static const SaveData kSaveRows[7];
};

/// The retaliation scan shared by both parades: on the squadron's scan steps, retaliation
/// targets turn the parade into an attack (the attack replaces the command).
void paradeRetaliate(Squadron* squadron);
