#pragma once
// The selection layer's calls into higher layers and into parts not built yet: whether an
// interface element took the mouse this frame (the screen manager), whether waypoints are
// shown (the command interface), and what the predicates ask of subsystems, capture, cloak,
// defense-field managers and hyperspace-gate commands. An unfilled slot answers its neutral
// value and traces once (core/upcall.h); the program's composition root fills what exists.
// Main thread only, on the render clock, except the fog of war's slot, asked inside the world
// step.

#include <cstdint>

#include "core/upcall.h"

#include <vector>

#include "core/math/vector.h"

class Command;
class Selection;
class Ship;
class Sob;
class Squadron;

/// What the blobs and pings read of the command interface each frame: the selector's mouse-over,
/// the cursor (in the selection targets' screen units), and move mode with the disc's origin.
struct SensorsInterfaceState {
  const Selection* mouseOver = nullptr;
  float mouseX = -1.0f, mouseY = -1.0f;
  bool moveMode = false;
  float moveOriginY = 0.0f;
};

/// A blob's equator: where its sphere cuts the world plane.
struct SensorsEquator {
  vector3 centre;
  float radius = 0.0f;
  vector4 colour;
};

struct SensorsUpCalls {
  /// An interface element took this frame's mouse event, so nothing is moused over.
  UpCall<bool()> mouseTaken{"SensorsUpCalls.mouseTaken", false};
  /// Waypoints are shown and may be picked.
  UpCall<bool()> waypointVisible{"SensorsUpCalls.waypointVisible", true};
  /// The ship that carries a subsystem (through its hardpoint); unfilled: none.
  UpCall<Ship*(const Sob* subsystem)> subsystemShip{"SensorsUpCalls.subsystemShip", nullptr};
  /// A subsystem's hardpoint health type: 0 indestructible, 1 damageable, 2 destroyable.
  UpCall<int32_t(const Sob* subsystem)> hardpointHealthType{"SensorsUpCalls.hardpointHealthType", 0};
  /// The capture state (0 to 2) of a ship's capture manager; 0 without one.
  UpCall<int32_t(const Ship* ship)> captureState{"SensorsUpCalls.captureState", 0};
  /// The ship's cloak or defense-field manager can switch on or off now; false without one.
  UpCall<bool(const Ship* ship)> cloakCanToggle{"SensorsUpCalls.cloakCanToggle", false};
  UpCall<bool(const Ship* ship)> defenseFieldCanToggle{"SensorsUpCalls.defenseFieldCanToggle", false};
  /// The state of the ship's squadron's gate-forming command, -1 without one; hasPartner says
  /// whether it has found its partner.
  UpCall<int32_t(const Ship* ship, bool* hasPartner)> formGateState{"SensorsUpCalls.formGateState", -1};

  // ---- the order feedback: strike groups and the commands not built yet ---------------------
  /// The squadron another squadron keeps its strike-group station relative to; unfilled: none.
  UpCall<Squadron*(const Squadron* squadron)> strikeGroupStation{"SensorsUpCalls.strikeGroupStation", nullptr};
  /// A waypoint move's remaining legs: its path points from the current one, then its final
  /// target's position while that lives; false (points unchanged) for another command.
  UpCall<bool(const Command* command, std::vector<vector3>* points)> waypointLegs{"SensorsUpCalls.waypointLegs",
                                                                                   false};
  /// A mine-laying command's points still to be laid; false for another command.
  UpCall<bool(const Command* command, std::vector<vector3>* points)> minePoints{"SensorsUpCalls.minePoints", false};

  // ---- the sensors view ---------------------------------------------------------------------
  /// The command interface's state for the blobs and pings; false (nothing under the mouse,
  /// not in move mode) without an interface.
  UpCall<bool(SensorsInterfaceState* out)> interfaceState{"SensorsUpCalls.interfaceState", false};
  /// Draws the blobs' equator circles with their crossings (the scene's arc set); unfilled:
  /// none are drawn.
  UpCall<void(const std::vector<SensorsEquator>& circles)> drawEquators{"SensorsUpCalls.drawEquators"};

  // ---- the fog of war, inside the world step ------------------------------------------------
  /// Whether a missile is a mine (the missiles, not built yet); unfilled: no missile is.
  UpCall<bool(const Sob* missile)> isMine{"SensorsUpCalls.isMine", false};
};
void setSensorsUpCalls(const SensorsUpCalls& calls);
const SensorsUpCalls& sensorsUpCalls();
/// Fills the order feedback's station slot with the world's strike groups: a member flying at
/// its station shows no feedback of its own.
void sensorsFillStrikeGroupUpCalls(SensorsUpCalls& calls);
