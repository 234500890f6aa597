#pragma once
// LatchPointManager: the latch points of a ship that others capture, repair or salvage, the
// base of CaptureManager, RepairManager and SalvageManager. It hands the nearest free point to
// an arriving ship (registerShip), keeps the list of ships working on the managed ship, drops
// those that no longer fly a latch command onto it nor are latched to it, and lets them all go
// when the managed ship can no longer take part (dead, hyperspacing, no squadron). A ship that
// leaves the list for any reason, dying too, gives its point back.
//
// The working ships' commands call registerShip, getPointFor and unRegisterShip. Saved after
// the derived class's chunk as the chunk "LatchPointManager" (the ship's id, the working ships,
// one slot per latch point); a load whose slot count differs from the type's points fails.
// Main thread only, inside the world step.

#include <vector>

#include "game/ships/commandstaticinfo.h"
#include "game/ships/ship.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"

class LatchPointManager : public ShipCompanion, public Selection::Observer {
 public:
  LatchPointManager(Ship& ship, const LatchPointManagerStatic& data);
  explicit LatchPointManager(SaveGameData* data);
  ~LatchPointManager() override;
  LatchPointManager(const LatchPointManager&) = delete;
  LatchPointManager& operator=(const LatchPointManager&) = delete;

  /// Reserves the nearest free point for ship (ties to the lower index); false when the
  /// managed ship allows no passive actions or every point is taken.
  bool registerShip(Ship* ship);
  /// The point the ship reserved, in model space; null when it holds none.
  const LatchPointManagerStatic::Point* getPointFor(const Ship* ship) const;
  /// Frees the ship's points, drops it from the list and unlatches it from the managed ship.
  void unRegisterShip(Ship* ship);
  /// Releases every working ship: its squadron's command is reset, and a latched ship's
  /// squadron is ordered idle.
  void detatchAll();
  /// The base step: the list kept honest, and everything released once the managed ship
  /// allows no passive actions.
  void update(float dt) override;
  void updateList();

  void Notify_Insertion(Sob*) override {}
  void Notify_Removal(Sob* sob) override;

  virtual const LatchPointManagerStatic* getStaticData() const = 0;
  const Selection& getRegisteredShips() const { return m_registeredShips; }
  /// How many latch points no ship holds.
  int32_t getFreeSlotCount() const;
  Ship* getManagedShip() const;

 protected:
  bool saveBase(SaveGameData* data, SaveType type);
  bool restoreBase(SaveGameData* data);
  void releaseAll();

  SobID m_managedShip;
  Selection m_registeredShips;
  std::vector<Sob*> m_shipSlots;

 private:
  static const SaveData kSaveRows[3];
};

/// What the fill of the ship layer's latch-point check does for a type whose load completed:
/// each of the capture, repair and salvage data reads its points, and data without points is
/// dropped with a trace naming the type.
void checkLatchPoints(ShipStatic& type);
