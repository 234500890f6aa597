#pragma once
// SensorPingManager: the sensor ping of a ship whose type has ping data
// (ShipConfig::sensorPingStatic), a companion of its ship (ShipCompanionKind::SensorPingManager).
// A ping raises the ship's primary sensor range to a radius that grows from 0 for the ping's
// expansion time and holds until the ping ends; timers run in seconds of world steps. Saved as
// the object "SensorPingManager". Main thread only, inside the world step.

#include "game/ships/ship.h"
#include "game/world/sob/sobid.h"

class SensorPingManager : public ShipCompanion {
 public:
  explicit SensorPingManager(Ship& ship);
  explicit SensorPingManager(SaveGameData* data) : ShipCompanion(data) {}

  static ShipCompanion* makeFor(Ship& ship);
  static SensorPingManager* of(const Ship* ship);
  static bool install();

  /// Starts a ping; false (nothing started) when the ship or its ping data is missing.
  bool onPing();
  void update(float dt) override;
  bool isPinging() const { return m_remainingPingTime > 0.0f; }
  float getPingRadius() const { return m_pingRadius; }
  bool isActive() const override { return isPinging(); }

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "SensorPingManager"; }

 private:
  SobID m_managedShip;
  float m_remainingPingTime = 0.0f;
  float m_remainingExpandTime = 0.0f;
  float m_pingRadius = 0.0f;

  static const SaveData kSaveRows[4];
};
