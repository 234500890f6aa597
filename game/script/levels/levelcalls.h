#pragma once
// What a level's chunks reach of systems this build may not hold yet: script groups, paths,
// dust clouds, nebulae, missiles, the despawn command, sensors and camera distances, sounds,
// clouds, pebbles, ambient colours, effect wind, the reactive fleet and the campaign's folder.
// Their owners fill the slots when they land.
//
// A deterministic slot (the first group) that is unfilled fails the level's load with "level
// needs <slot>, which this build lacks", so no build silently makes another world than its
// peers; an unfilled non-deterministic slot traces once and the level goes on. Main thread only.

#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/upcall.h"

class Squadron;

struct LevelCalls {
  // ---- the deterministic chunk's -------------------------------------------------------------
  UpCall<void(const char* type, const vector3& position, int player, const matrix3& orientation)> createMissile{
      "LevelCalls.createMissile"};
  /// Makes the named group unless one of that name exists.
  UpCall<void(const char* group)> createSOBGroup{"LevelCalls.createSOBGroup"};
  UpCall<void(const char* squadron, const char* group)> addToSOBGroup{"LevelCalls.addToSOBGroup"};
  /// A dust cloud (a: rotation in degrees, b: radius) or nebula of the group; false when the
  /// type does not load (the level then fails).
  UpCall<bool(const char* group, const char* type, const vector3& position, const vector4& colour, float a, float b)>
      spawnDustCloud{"LevelCalls.spawnDustCloud", false};
  UpCall<bool(const char* group, const char* type, const vector3& position, const vector4& colour, float angle,
              float radius)>
      spawnNebula{"LevelCalls.spawnNebula", false};
  /// Adds the named path through the points to the world's paths.
  UpCall<void(const char* name, const std::vector<vector3>& points)> addPath{"LevelCalls.addPath"};
  /// Gives the squadron a despawn command from its owner (command origin 1).
  UpCall<void(Squadron* squadron, int player)> orderDespawn{"LevelCalls.orderDespawn"};

  // ---- the non-deterministic chunk's ---------------------------------------------------------
  UpCall<void(float distance, float a, float b)> setSensorsThreshold{"LevelCalls.setSensorsThreshold"};
  UpCall<void(float minimum, float maximum)> setSensorsManagerCameraDistances{
      "LevelCalls.setSensorsManagerCameraDistances"};
  UpCall<void(const char* type, const vector3& position)> spawnPebble{"LevelCalls.spawnPebble"};
  UpCall<void(const char* type, const vector3& position, const vector4& colour, float a, float b)> spawnCloud{
      "LevelCalls.spawnCloud"};
  UpCall<void(const char* patch, const vector3& position)> addAmbientSound{"LevelCalls.addAmbientSound"};
  UpCall<void(const char* slot, int player, bool hyperspace, const vector3& position, const vector3& rotation,
              const char* shipTypes)>
      addReactiveFleetSlot{"LevelCalls.addReactiveFleetSlot"};
  UpCall<void(const char* type, const vector3& position, const vector3& rotation)> addReactiveFleetResourceSlot{
      "LevelCalls.addReactiveFleetResourceSlot"};
  UpCall<void(const vector4& colour)> setDustCloudAmbient{"LevelCalls.setDustCloudAmbient"};
  UpCall<void(const vector4& colour)> setNebulaAmbient{"LevelCalls.setNebulaAmbient"};
  UpCall<void(const vector3& wind)> setFXWind{"LevelCalls.setFXWind"};

  // ---- the level manager's -------------------------------------------------------------------
  /// The running campaign mission's folder (without the final backslash); unfilled: none.
  UpCall<const char*()> campaignDirectory{"LevelCalls.campaignDirectory", nullptr};
};
void setLevelCalls(const LevelCalls& calls);
const LevelCalls& levelCalls();
