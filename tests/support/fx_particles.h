#pragma once
// A particle type for the emitter tests and benchmarks: made in code, its objects end only when
// stopped, draw nothing and list their handles in creation order, so a test can read what an
// emitter made (place, scale, visibility) through the manager.

#include <string>
#include <vector>

#include "fx/fxmanager.h"
#include "fx/fxprop.h"

namespace fxtest {

/// The handles of the particles made so far.
inline std::vector<FXManager::Handle>& Particles() {
  static std::vector<FXManager::Handle> made;
  return made;
}

class ParticleObject final : public FXManager::Object {
 public:
  ParticleObject(const FXManager::Type* type, FXManager::Handle own, FXManager::Handle parent, int argument)
      : FXManager::Object(type, own, parent, argument) {
    Particles().push_back(own);
  }
  bool Update(float) override { return m_stopped; }
  void Display(float) override {}
};

class ParticleType final : public FXPropertyType {
 public:
  using FXPropertyType::FXPropertyType;
  FXManager::Style GetStyle() const override { return FXManager::STYLE_COMBO; }
  float GetMaximumDuration() const override { return 1.0f; }
  void CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const override {
    Build<ParticleObject>(place, this, own, parent, argument);
  }
  void Precache() override {}
  void Flush() override {}
  void RenderBegin() const override {}
  void RenderEnd() const override {}
  void LinkedFx(std::vector<std::string>& names) const override { names.clear(); }
};

}  // namespace fxtest
