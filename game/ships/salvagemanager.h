#pragma once
// SalvageManager: being salvaged, a latch-point manager (LatchPointManager) of a ship whose
// type has salvage data. Once the ship hangs on a salvager whose dock command has docked, it
// passes to the salvager's owner and sleeps, leaving the render list and the local selection
// (a sleeping squadron is not updated again, so this happens once). Saved as the chunk
// "SalvageManager" (its one empty entry "Nothing") followed by the base's.

#include "game/ships/latchpointmanager.h"

class SalvageManager : public LatchPointManager {
 public:
  explicit SalvageManager(Ship& ship);
  explicit SalvageManager(SaveGameData* data) : LatchPointManager(data) {}

  static ShipCompanion* makeFor(Ship& ship);
  static SalvageManager* of(const Ship* ship);

  void update(float dt) override;
  const LatchPointManagerStatic* getStaticData() const override;

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "SalvageManager"; }
};
