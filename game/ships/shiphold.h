#pragma once
// ShipHold: what makes a ship a carrier. Squadrons that have docked stay inside while they are
// repaired, replenished and unloaded of their resources; each step the hold decides which of
// them leave, orders their launch and what they do next (rally point or rally object), and
// builds new squadrons at the carrier.
//
// A companion of its carrier (ShipCompanionKind::ShipHold), made when the carrier's type has
// active hold data, updated by the carrier once per step and saved as the object "ShipHold".
// Squadrons, their commands and the object factory live in higher layers: the hold keeps
// squadrons by id, finds them again at every use (a squadron that has died is dropped from
// every list) and reaches them through the layer's up-calls (game/ships/upcalls.h). Unfilled,
// no squadron is found and orders do nothing. The carrier's dock and launch paths are made from
// its type's path records (game/ships/dockpath.h), one per record and in the same order; the
// index into that list is the path index used everywhere. Main thread only, inside the world
// step. A saved hold whose carrier reference names no ship, whose auto-launch setting is out of
// range or whose paths do not match its type's fails the load.

#include <cstdint>
#include <vector>

#include "core/math/vector.h"
#include "game/ships/dockpath.h"
#include "game/ships/ship.h"
#include "game/world/sob/sobid.h"

class Squadron;
class Camera;

/// When squadrons inside a carrier leave (the scripts' constants of these names).
enum AutoLaunchSetting : int32_t {
  ShipHoldLaunch = 0,               ///< as soon as they are done
  ShipHoldStayDockedUpToLimit = 1,  ///< parkable families stay up to the parking limit
  ShipHoldStayDockedAlways = 2,     ///< until launched by hand
};

class ShipHold : public ShipCompanion {
 public:
  /// What the hold reads of a squadron's dock command.
  struct DockCommandState {
    int32_t state = 0;
    float minDockingTime = 0.0f;  ///< seconds left before it may leave
    bool forceStayDocked = false;
    int32_t pathIndex = -1;
    Ship* target = nullptr;  ///< the carrier it docks with
  };
  /// Squadron commands whose kind the hold asks about.
  static constexpr int32_t kDockedState = 13;
  static constexpr int32_t kGateFormedState = 2;


  /// The hold of carrier (its type has hold data).
  explicit ShipHold(Ship* carrier);
  /// For a load: restore fills it.
  explicit ShipHold(SaveGameData* data);
  ~ShipHold() override;

  /// The hold of a new ship whose type has active hold data; null for other types.
  static ShipCompanion* makeFor(Ship& ship);
  /// Installs the load's factory of "ShipHold" objects; uninstall removes it.
  static bool install();
  static void uninstall();
  /// The ship's hold, null when it has none.
  static ShipHold* of(const Ship* ship);

  /// The chunk "ShipHold".
  bool save(SaveGameData* data, SaveType type) override;
  /// Fails the load when the carrier reference is no ship or the auto-launch setting is out
  /// of range.
  bool restore(SaveGameData* data) override;
  /// The paths' records by index, the interface's copies: the launch list from the squadrons
  /// inside, the auto-launch.
  void postRestore() override;
  const char* saveToken() override { return "ShipHold"; }
  bool isDeterministic() override { return true; }

  /// One step: stale docking entries, the rally point, then every squadron inside, last
  /// docked first (repair, unloading, launch).
  void update(float dt) override;
  /// The carrier changed owner: squadrons inside launch for the new owner when it can.
  void changeOwner(Player* previous, Player* next) override;

  // ---- squadrons ----------------------------------------------------------------------------
  /// The squadron arrived inside (its dock command calls this).
  void addToHold(Squadron* squadron);
  void registerDockingSquadron(Squadron* squadron);
  void registerInterestInDocking(Squadron* squadron);
  /// The squadron leaves the hold and the launch list.
  void removeLaunchingSquadronFromHold(Squadron* squadron);
  /// The launch list only (the local player's launch order is on its way).
  void NotVisibleAnymore(Squadron* squadron);
  /// Puts the squadron inside at once, its commands ended and its dock command docked
  /// (stayDocked: it stays until launched by hand): asleep and out of view behind an inside
  /// path, or its first ship latched to the last point of a latch path. False, with a trace
  /// naming both ships, when the carrier has no dock path or no launch path for it, or only a
  /// latch launch path for an inside dock path.
  bool instantlyAndDestructivelyDockSquadron(Squadron* squadron, bool stayDocked);
  /// A new squadron of count ships (0: the type's size) of shipType for the carrier's owner at
  /// the carrier: docked inside when the hold has a launch path and can dock it, else awake and
  /// parading around the carrier; null when it cannot be made.
  Squadron* createSquadron(const char* shipType, uint32_t count);

  /// Squadrons inside that are parked: docked, no latch path, empty and unharmed.
  uint32_t getParkingUsage() const;
  bool canHoldShipsInside() const { return getShipHoldStatic()->m_parkingLimit != 0; }
  bool shipHoldCanAcceptNewDockLaunchRequests() const;
  /// No squadron on its way in, every path's queue empty and no path reserved.
  bool shipHoldHasNoCurrentDockLaunchActivity() const;
  const ShipHoldStatic* getShipHoldStatic() const;

  // ---- paths ---------------------------------------------------------------------------------
  /// The dock (dock true) or launch paths admitting the object's dock family.
  uint32_t getNumPathsFor(const Sob* object, bool dock) const;
  /// Among the paths of type admitting the dock family of the squadron's first ship, the first
  /// whose latch flag is latch, else the last admitting one; null when none admits it.
  DockPath* getPathFor(const Squadron* squadron, PathType type, bool latch) const;
  /// The path at index; null past the last.
  DockPath* getDockLaunchPath(uint32_t index) const;
  const std::vector<DockPath*>& getDockPaths() const { return m_dockPaths; }

  // ---- rally ---------------------------------------------------------------------------------
  void setRallyPoint(const vector3& point);
  void setRallyObject(const SobID& id);
  const vector3& getRallyPoint() const { return m_rallyPoint; }
  const vector3& getRallyPointHeading() const { return m_rallyPointHeading; }
  const SobID& getRallyObject() const { return m_rallyObject; }

  // ---- launching -------------------------------------------------------------------------
  AutoLaunchSetting getAutoLaunch() const { return m_autoLaunch; }
  void setAutoLaunch(AutoLaunchSetting setting) { m_autoLaunch = setting; }
  /// The toggle order's change: either stay-docked setting to launch, launch to stay docked up
  /// to the limit.
  void toggleAutoLaunch();
  AutoLaunchSetting getDisplayedAutoLaunch() const { return m_displayedAutoLaunch; }
  void setDisplayedAutoLaunch(AutoLaunchSetting setting) { m_displayedAutoLaunch = setting; }

  Ship* getShip() const { return m_myShip; }
  /// The lists by squadron id, in order.
  const std::vector<uint32_t>& getSquadsInHold() const { return m_squadsInHold; }
  const std::vector<uint32_t>& getSquadsDocking() const { return m_squadsDocking; }
  const std::vector<uint32_t>& getSquadsInterestedInDocking() const { return m_squadsInterestedInDocking; }
  const std::vector<uint32_t>& getLaunchList() const { return m_launchList; }

  static constexpr uint32_t kRallyPointsSelected = 0x400;
  static constexpr uint32_t kRallyPointsAll = 0x800;
  /// Nothing while the carrier is its own rally object; otherwise the marker at the rally
  /// object (or the rally point) when the overlay shows all rally points, or the selected ones
  /// and the carrier is selected.
  void displayRallyPoint() const;

 private:
  float repairRateFor(const Ship* ship) const;
  bool needsRepair(const Squadron* squadron) const;
  void repairSquadron(Squadron* squadron, float dt);
  void unloadResources(Squadron* squadron, float dt);
  void launch(Squadron* squadron);
  void followUp(Squadron* squadron);
  void refreshShipsDocking();
  // The live squadron of an id; null when it has died.
  static Squadron* find(uint32_t id);
  static uint32_t idOf(const Squadron* squadron);
  // Drops every id whose squadron has died from every list.
  void dropDeadSquadrons();

  Ship* m_myShip = nullptr;
  std::vector<uint32_t> m_squadsInHold;
  std::vector<uint32_t> m_squadsDocking;
  std::vector<uint32_t> m_squadsInterestedInDocking;
  // Owned, one per path record of the type.
  std::vector<DockPath*> m_dockPaths;
  AutoLaunchSetting m_autoLaunch = ShipHoldLaunch;
  vector3 m_rallyPoint;
  vector3 m_rallyPointHeading;
  SobID m_rallyObject;
  std::vector<uint32_t> m_launchList;
  AutoLaunchSetting m_displayedAutoLaunch = ShipHoldLaunch;

  static const SaveData kSaveRows[9];
};
