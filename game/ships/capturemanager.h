#pragma once
// CaptureManager: being captured, a latch-point manager (LatchPointManager) of a ship whose
// type has capture data. Latched capturers raise the progress each world step by the type's
// rate times a speed factor of their number, the ship's health and its CAPTURE multiplier; at
// 1 the ship passes to the first capturer's owner (within its unit caps) or, with
// m_captureAlwaysDisables or no unit caps left, stays and is disabled for the tuning's
// disable time. Losing every latched capturer resets the progress. Progress is single
// precision, added exactly as the steps give it.
//
// Events: GameEvent_ShipCaptured on a change of owner; GameEvent_SpecialSpeech kinds 2 and 3
// (the capture started, heard by the local player's side only), 4 (halfway) and 5 (no unit
// caps). Saved as the chunk "CaptureManager" followed by the base's.

#include "game/ships/latchpointmanager.h"

class Player;

class CaptureManager : public LatchPointManager {
 public:
  explicit CaptureManager(Ship& ship);
  explicit CaptureManager(SaveGameData* data) : LatchPointManager(data) {}

  static ShipCompanion* makeFor(Ship& ship);
  static CaptureManager* of(const Ship* ship);
  /// Whether a ship of owner or of one of its allies is registered to capture ship.
  static bool capturedByAlly(const Ship& ship, const Player* owner);

  void update(float dt) override;
  const LatchPointManagerStatic* getStaticData() const override;
  /// The multiplier pass: slowed and restricted while capturers are registered, disabled
  /// while m_disabledTime lasts.
  void applyCaptureSlowDown(Ship& ship);
  void applyMultipliers(Ship& ship) override { applyCaptureSlowDown(ship); }
  /// The speed factor of n latched capturers for the ship (clamped to the tuning's bounds).
  static float speedFactor(const Ship& ship, uint32_t latched);

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "CaptureManager"; }

  float m_captureProgess = 0.0f;
  /// 0 cannot be captured, 1 can (the default), 2 can and is a capture target whatever its
  /// owner.
  int32_t m_activationState = 1;
  float m_disabledTime = 0.0f;
  bool m_captureAlwaysDisables = false;

 private:
  void complete(Ship& ship);
  static const SaveData kSaveRows[4];
};
