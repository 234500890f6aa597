#pragma once
// An effect type made in code for drawing tests and benchmarks: it builds objects of class Obj,
// applies one shader of its blend (untextured, clamped, linear) at the start of each run of its
// objects, and is distance-culled unless asked not to be.

#include <string>
#include <vector>

#include "fx/fxgl.h"
#include "fx/fxmanager.h"
#include "fx/fxprop.h"

namespace fxtest {

template <class Obj>
class ShadedType final : public FXPropertyType {
 public:
  ShadedType(const char* name, FXManager::Style style, BlendType blend, bool distanceCulled = true)
      : FXPropertyType(name), m_style(style), m_distanceCulled(distanceCulled) {
    m_shader.setWrapMode(clampToEdgeWrap);
    m_shader.setFilterMode(linearFilter);
    SetShaderBlend(m_shader, blend);
  }
  FXManager::Style GetStyle() const override { return m_style; }
  bool NeverDistanceCulled() const override { return !m_distanceCulled; }
  float GetMaximumDuration() const override { return 1.0f; }
  void CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const override {
    Build<Obj>(place, this, own, parent, argument);
  }
  void Precache() override {}
  void Flush() override {}
  void RenderBegin() const override { m_shader.apply(nullptr); }
  void RenderEnd() const override {}
  void LinkedFx(std::vector<std::string>& names) const override { names.clear(); }

 private:
  FXManager::Style m_style;
  bool m_distanceCulled;
  FXShader m_shader;
};

}  // namespace fxtest
