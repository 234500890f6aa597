#pragma once
// A ship's sounds: up to six positional emitters per ship, kept by the ship's visual. The
// slots 0, 2 and 4 of the type's patch map are engine sounds, started after a quarter second
// of engine work and dropped a quarter second after the engines fall quiet; 1, 3 and 5 are
// continuous sounds. Ships the local player does not see fully drop their emitters.
//
// The sound system and the visuals lie above the ships, so a ship reaches them through two
// interfaces the ships' up-calls answer (soundEmitters and soundVisual): ShipSoundEmitters
// (the sound manager's positional emitters) and ShipSoundVisual (the visual's emitter
// container and model markers). Without them ships are silent. Emitters are plain numbers, -1 for none. Nothing here changes simulation state or
// draws from the simulation's random streams. Main thread only; nothing here fails.

#include <array>
#include <cstdint>

#include "core/math/vector.h"

class SobVis;

/// The emitters of one ship's visual: per slot id (0 to kSlots - 1) at most one emitter, and
/// the engine timers in seconds.
class EmitterContainer {
 public:
  static constexpr uint32_t kSlots = 6;
  /// The emitter of the slot; -1 when it has none or the slot is out of range.
  int FindEmitter(uint32_t slot) const { return slot < kSlots ? m_emitters[slot] : -1; }
  /// Registers emitter under the slot; a slot that has one keeps it, and a slot out of range
  /// is ignored.
  void AddEmitter(uint32_t slot, int emitter) {
    if (slot < kSlots && m_emitters[slot] < 0) m_emitters[slot] = emitter;
  }
  /// Forgets the slot's emitter.
  void RemoveEmitter(uint32_t slot) {
    if (slot < kSlots) m_emitters[slot] = -1;
  }

  /// How long the engines have worked while an engine sound was missing.
  float m_engineOnTime = 0.0f;
  /// How long the engines have been quiet.
  float m_engineOffTime = 0.0f;

 private:
  std::array<int, kSlots> m_emitters{-1, -1, -1, -1, -1, -1};
};

/// The sound system's positional emitters.
class ShipSoundEmitters {
 public:
  virtual ~ShipSoundEmitters() = default;
  /// A new emitter playing the patch (the sound system's patch number) at position; -1 when
  /// none started.
  virtual int AddEmmiter(int32_t patch, const vector3& position) = 0;
  /// Stops the emitter (at once when release, else fading out).
  virtual void RemoveEmmiter(int emitter, bool release) = 0;
  virtual void EmmiterSetPosition(int emitter, const vector3& position) = 0;
  virtual void EmmiterSetVelocity(int emitter, const vector3& velocity) = 0;
  virtual void EmmiterSetHeading(int emitter, const vector3& heading) = 0;
};

/// What a ship's sounds ask of its visual.
class ShipSoundVisual {
 public:
  virtual ~ShipSoundVisual() = default;
  /// The visual's emitter container; null when it keeps none.
  virtual EmitterContainer* getEmitterContainer(SobVis& visual) = 0;
  /// The id of the model's marker of that name; negative when the model has none.
  virtual int getMarkerID(SobVis& visual, const char* name) = 0;
  /// The marker's world position; false when the visual has no such marker.
  virtual bool getMarkerPosition(SobVis& visual, int id, vector3& out) = 0;
};
