#pragma once
// The ship's side of steering: which flight controller a ship gets, how the controller's limits
// follow the type's flight values and the ship's speed multipliers every step, how hard the
// engines work (for engine sounds and effects), and the small operations through which
// formations and commands steer a ship.
//
// A ship calls createController, updateController and updateShipControllerState itself; it
// owns the controller they make. A ship whose type names no known controller has none, and
// every operation here then does nothing and answers 0 or false. Main thread only, inside the world step; nothing here
// fails, allocates after creation, or draws random numbers.

#include <cstdint>

#include "game/ships/ship.h"
#include "game/ships/shipcontroller.h"

class DynamicPoint;
class Sob;

class ShipSteering {
 public:
  /// A new flight controller of the kind for the ship; null for the kinds ships have not yet.
  static AdvRigidBodyController* createController(Ship& ship, Ship::ControllerKind kind);

  /// The ship's controller as a ShipController, or null. In line: the avoidance pass asks for
  /// it for every ship of every pair.
  static ShipController* controller(const Ship& ship) {
    AdvRigidBodyController* c = ship.getShipController();
    return c != nullptr ? c->asShipController() : nullptr;
  }

  /// Fills a new controller's settings from the ship's type and statistics.
  static void setupShipController(Ship& ship, ShipController& controller);
  /// Copies the ship's current limits into its controller; without a controller a ship that
  /// cannot be salvaged keeps its body where it is.
  static void updateController(Ship& ship);
  /// The per-step watch: steering follows the Steering ability, and the ship's formation
  /// follows a flight manoeuvre of the ship (setManeuverWatch).
  static void updateShipControllerState(Ship& ship, float dt);

  /// What a ship's formation does each step while the ship flies a manoeuvre (finished false)
  /// and in the step it ends (finished true).
  using ManeuverWatch = void (*)(Ship& ship, bool finished);
  /// Installed by the formations' layer; null: nothing.
  static void setManeuverWatch(ManeuverWatch watch);
  /// Starts flight manoeuvre id after delay seconds; nothing without a controller or while the
  /// ship already flies one.
  static void performFlightManeuver(Ship& ship, uint32_t id, float delay);

  /// How hard the main engine works, 0 to 1; 0 without a controller or while disabled.
  static float getMainEngineUsage(const Ship& ship);
  /// The turn about the ship's up axis, -1 to 1; 0 also while the rotation limit is 0.
  static float getHorizontalRotationalThrusterUsage(const Ship& ship);
  /// The turn about the ship's right axis, -1 to 1; 0 also while the rotation limit is 0.
  static float getVerticalRotationalThrusterUsage(const Ship& ship);

  static void enableControllerSteering(Ship& ship, bool enable);
  static void setEnforceMaximumAngles(Ship& ship, bool enforce);
  /// The point to face and the angle (radians) the heading turns away from it.
  static void setPointToTarget(Ship& ship, const DynamicPoint& target, float angle);
  /// Takes ShipController::PointToBehaviour values 0 to 2; any other is ignored.
  static void setPointToBehaviour(Ship& ship, int32_t behaviour);
  /// The goal, with a speed cap when maxSpeed is not 0 (0 leaves the cap switch as it was).
  static void flyShipToDynamicPosition(Ship& ship, const DynamicPoint& goal, float maxSpeed);
  /// Asks the caches for the controller's goal fields ahead of a flyShipToDynamicPosition and
  /// the settings that go with it (a hint: nothing changes).
  static void prefetchGoal(const Ship& ship);
  /// Asks for what the ship's step reads and writes of its controller (its head with the
  /// limits, the manoeuvre state with the settings written beside it) without reading the
  /// controller: its places are computed from its address.
  static void prefetchStepFields(const Ship& ship);
  /// True while the ship is latched or dead, else whether its body moves (turns).
  static bool isMoving(const Ship& ship);
  static bool isRotating(const Ship& ship);
};
