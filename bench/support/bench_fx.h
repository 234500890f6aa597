#pragma once
// An effect type made in code whose objects do nothing: for benchmarks that time the effects'
// bookkeeping (blocks, handles, containers, lookups) without any style's own work.

#include <string>
#include <vector>

#include "fx/fxmanager.h"
#include "fx/fxprop.h"

namespace vr2bench {

class NullEffectObject final : public FXManager::Object {
 public:
  using FXManager::Object::Object;
  bool Update(float) override { return false; }
  void Display(float) override {}
};

class NullEffectType final : public FXPropertyType {
 public:
  using FXPropertyType::FXPropertyType;
  FXManager::Style GetStyle() const override { return FXManager::STYLE_SPRAY; }
  float GetMaximumDuration() const override { return 1.0f; }
  void CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const override {
    Build<NullEffectObject>(place, this, own, parent, argument);
  }
  void Precache() override {}
  void Flush() override {}
  void RenderBegin() const override {}
  void RenderEnd() const override {}
  void LinkedFx(std::vector<std::string>& names) const override { names.clear(); }
};

}  // namespace vr2bench
