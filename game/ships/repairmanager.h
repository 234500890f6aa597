#pragma once
// RepairManager: being repaired by latching, a latch-point manager (LatchPointManager) of a ship
// whose type has repair data. Each repair ship latched to it restores the health its type's
// repair-by-latching data gives for the managed type's dock family, once per world step, and
// the ship is slowed while repairers are registered and its health is below the maximum. The
// repair ships that have chosen it as their target are kept apart (m_interestedShips).
// Saved as the chunk "RepairManager" followed by the base's.

#include "game/ships/latchpointmanager.h"

class RepairManager : public LatchPointManager {
 public:
  explicit RepairManager(Ship& ship);
  explicit RepairManager(SaveGameData* data) : LatchPointManager(data) {}

  static ShipCompanion* makeFor(Ship& ship);
  static RepairManager* of(const Ship* ship);

  void update(float dt) override;
  const LatchPointManagerStatic* getStaticData() const override;
  void applySlowDown(Ship& ship);
  void applyMultipliers(Ship& ship) override { applySlowDown(ship); }
  void registerInterestedShip(Ship* ship);
  void unRegisterInterestedShip(Ship* ship);
  const Selection& getInterestedShips() const { return m_interestedShips; }

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "RepairManager"; }

 private:
  Selection m_interestedShips;
  static const SaveData kSaveRows[1];
};
