#pragma once
// The per-frame refresh of render interpolation: once per drawn frame, before the camera moves,
// the game renderer calls the task's function, which brings the interpolation record of every
// awake object, every zombie and every display-only object (way points, pebbles, clouds) up
// to the frame, blending moving objects near the camera between their last two steps.
//
// One instance exists while a match runs (game module "UniverseInterp"). The camera and the
// hyperspace manager belong to higher layers and are reached through the world's up-calls.
// Main thread only; drawing state, never part of the simulation.

#include <cstdint>

#include "app/task.h"
#include "core/math/vector.h"

class Camera;

class UniverseInterp : public Task {
 public:
  /// Start-up of the game module "UniverseInterp": creates the task; true.
  static bool Startup();
  /// Shut-down: deletes it; true.
  static bool Shutdown();
  /// The task while a match runs, else null.
  static UniverseInterp* Instance();

  /// The frame's refresh: a camera-less game blends as seen from the origin; without a world
  /// nothing is refreshed. Returns 0.
  int32_t taskFunction(float elapsed) override;

 private:
  const Camera* m_camera = nullptr;
};
