#pragma once
// A recorder of the effects, scars and sound emitters the weapons reach through their
// up-calls, and a weapon-fire kind for tests: each call is kept as one line of text in call
// order.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/weapons/weaponfire.h"
#include "game/weapons/upcalls.h"
#include "game/world/sob/sobstatic.h"

namespace weapontest {

// Records the weapons' up-calls while it is the one recording (see recordWeaponsUpCalls).
class RecordingServices {
 public:
  void loadEffectType(const char* name) { log("loadEffectType " + std::string(name)); }
  void deleteEffect(Sob*, uint32_t handle) { log("deleteEffect " + std::to_string(handle)); }
  uint32_t bulletEffect(WeaponFire& fire) {
    log("bulletEffect " + fire.getFireStatic()->getName());
    return ++handles;
  }
  uint32_t beamEffect(WeaponFire& fire, Sob*) {
    log("beamEffect " + fire.getFireStatic()->getName());
    return ++handles;
  }
  void fireEffect(const WeaponFireStatic& s, Sob*, const vector3& position, const vector3& direction) {
    log("fireEffect " + s.getFX(WeaponFireStatic::Fire) + " at " + text(position) + " along " + text(direction));
  }
  void fireEvent(WeaponFire*, float strength, Sob*, const char* eventName) {
    log("fireEvent " + std::string(eventName) + " " + std::to_string(static_cast<int>(strength)));
  }
  void hitEffect(const WeaponFireStatic*, Sob*, float damage, const vector3&, const vector3&) {
    log("hitEffect " + std::to_string(damage));
  }
  void blowthroughEffect(WeaponFire&, Sob*, const vector3&, const vector3&) { log("blowthroughEffect"); }
  void setEngineTrailState(Sob&, int32_t state) { log("setEngineTrailState " + std::to_string(state)); }
  bool isNewScarEnabled() { return scars; }
  void scarTypeGet(const char* name) { log("scarTypeGet " + std::string(name)); }
  void onWeaponHit(Sob*, const char* scarType, const WeaponHit& hit, float) {
    log("onWeaponHit " + std::string(scarType) + " damage " + std::to_string(static_cast<int>(hit.damage)) +
        " along " + text(hit.direction));
  }
  uint32_t addEmitter(int32_t patch, const vector3&) {
    log("addEmitter " + std::to_string(patch));
    return ++handles;
  }
  void setEmitterPosition(uint32_t emitter, const vector3&) { log("setEmitterPosition " + std::to_string(emitter)); }
  void removeEmitter(uint32_t emitter, bool) { log("removeEmitter " + std::to_string(emitter)); }

  static std::string text(const vector3& v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "(%g %g %g)", v.x, v.y, v.z);
    return buffer;
  }
  void log(const std::string& line) { calls.push_back(line); }

  std::vector<std::string> calls;
  bool scars = false;
  uint32_t handles = 0;
};

/// The recorder the weapons' up-calls report to.
inline RecordingServices*& recordingServices() {
  static RecordingServices* recorder = nullptr;
  return recorder;
}

/// Fills every slot of the weapons' up-calls with recorder's (null: an empty table again).
inline void recordWeaponsUpCalls(RecordingServices* recorder) {
  recordingServices() = recorder;
  WeaponsUpCalls calls;
  if (recorder != nullptr) {
    calls.loadEffectType = [](const char* name) { recordingServices()->loadEffectType(name); };
    calls.deleteEffect = [](Sob* object, uint32_t handle) { recordingServices()->deleteEffect(object, handle); };
    calls.bulletEffect = [](WeaponFire& fire) { return recordingServices()->bulletEffect(fire); };
    calls.beamEffect = [](WeaponFire& fire, Sob* owner) { return recordingServices()->beamEffect(fire, owner); };
    calls.fireEffect = [](const WeaponFireStatic& s, Sob* owner, const vector3& position, const vector3& direction) {
      recordingServices()->fireEffect(s, owner, position, direction);
    };
    calls.fireEvent = [](WeaponFire* fire, float strength, Sob* owner, const char* name) {
      recordingServices()->fireEvent(fire, strength, owner, name);
    };
    calls.hitEffect = [](const WeaponFireStatic* s, Sob* victim, float damage, const vector3& position,
                         const vector3& normal) { recordingServices()->hitEffect(s, victim, damage, position, normal); };
    calls.blowthroughEffect = [](WeaponFire& fire, Sob* object, const vector3& position, const vector3& normal) {
      recordingServices()->blowthroughEffect(fire, object, position, normal);
    };
    calls.setEngineTrailState = [](Sob& ship, int32_t state) { recordingServices()->setEngineTrailState(ship, state); };
    calls.isNewScarEnabled = [] { return recordingServices()->isNewScarEnabled(); };
    calls.scarTypeGet = [](const char* name) { recordingServices()->scarTypeGet(name); };
    calls.onWeaponHit = [](Sob* object, const char* scarType, const WeaponHit& hit, float time) {
      recordingServices()->onWeaponHit(object, scarType, hit, time);
    };
    calls.addEmitter = [](int32_t patch, const vector3& position) { return recordingServices()->addEmitter(patch, position); };
    calls.setEmitterPosition = [](uint32_t emitter, const vector3& position) {
      recordingServices()->setEmitterPosition(emitter, position);
    };
    calls.removeEmitter = [](uint32_t emitter, bool fade) { recordingServices()->removeEmitter(emitter, fade); };
  }
  setWeaponsUpCalls(calls);
}

/// A weapon-fire kind that tests nothing by itself.
class TestFire : public WeaponFire {
 public:
  using WeaponFire::WeaponFire;
  void PerformCollisionDetection() override {}
  /// Saved as a bullet: the object registry knows only the game's own type names.
  const char* saveToken() override { return "Bullet"; }
};

/// The fires the test maker made, destroyed with the list.
inline std::vector<std::unique_ptr<TestFire>>& testFires() {
  static std::vector<std::unique_ptr<TestFire>> fires;
  return fires;
}

inline WeaponFire* MakeTestFire(const std::string& fireName, Sob* owner, const WeaponTargetInfo&,
                                const vector3& position, const matrix3& orientation) {
  if (Sob::staticFor(SobType::WeaponFire, fireName.c_str()) == nullptr) return nullptr;
  testFires().push_back(std::make_unique<TestFire>(fireName.c_str(), owner));
  testFires().back()->setTransform(position, orientation);
  return testFires().back().get();
}

/// The static of a plain dust cloud, the kind shots pass through; reuse when given.
inline SobStatic* DustStatic(const std::string& name, SobStatic* reuse) {
  return reuse != nullptr ? reuse : new SobStatic(name, SobType::DustCloud);
}

}  // namespace weapontest
