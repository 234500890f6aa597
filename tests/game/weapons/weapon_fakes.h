#pragma once
// Recording stand-ins of the effects, scars and sound emitters the weapons reach, and a
// weapon-fire kind for tests: each call is kept as one line of text in call order.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/weapons/weaponfire.h"
#include "game/weapons/weaponservices.h"
#include "game/world/sob/sobstatic.h"

namespace weapontest {

class RecordingServices : public WeaponServices {
 public:
  void loadEffectType(const char* name) override { log("loadEffectType " + std::string(name)); }
  void deleteEffect(Sob*, uint32_t handle) override { log("deleteEffect " + std::to_string(handle)); }
  uint32_t bulletEffect(WeaponFire& fire) override {
    log("bulletEffect " + fire.getFireStatic()->getName());
    return ++handles;
  }
  uint32_t beamEffect(WeaponFire& fire, Sob*) override {
    log("beamEffect " + fire.getFireStatic()->getName());
    return ++handles;
  }
  void fireEffect(const WeaponFireStatic& s, Sob*, const vector3& position, const vector3& direction) override {
    log("fireEffect " + s.getFX(WeaponFireStatic::Fire) + " at " + text(position) + " along " + text(direction));
  }
  void fireEvent(WeaponFire*, float strength, Sob*, const char* eventName) override {
    log("fireEvent " + std::string(eventName) + " " + std::to_string(static_cast<int>(strength)));
  }
  void hitEffect(const WeaponFireStatic*, Sob*, float damage, const vector3&, const vector3&) override {
    log("hitEffect " + std::to_string(damage));
  }
  void blowthroughEffect(WeaponFire&, Sob*, const vector3&, const vector3&) override { log("blowthroughEffect"); }
  bool isNewScarEnabled() override { return scars; }
  void scarTypeGet(const char* name) override { log("scarTypeGet " + std::string(name)); }
  void onWeaponHit(Sob*, const char* scarType, const WeaponHit& hit, float) override {
    log("onWeaponHit " + std::string(scarType) + " damage " + std::to_string(static_cast<int>(hit.damage)) +
        " along " + text(hit.direction));
  }
  uint32_t addEmitter(int32_t patch, const vector3&) override {
    log("addEmitter " + std::to_string(patch));
    return ++handles;
  }
  void setEmitterPosition(uint32_t emitter, const vector3&) override { log("setEmitterPosition " + std::to_string(emitter)); }
  void removeEmitter(uint32_t emitter, bool) override { log("removeEmitter " + std::to_string(emitter)); }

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
