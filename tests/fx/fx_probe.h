#pragma once
// A probe style for the frame passes: types made in code (no files) with a chosen visibility,
// distance culling and sort order, whose objects log each update and draw into fxtest::Log()
// ("update <name> <dt>", "display <name> <fade>", "begin <name>", "end <name>"), finish on
// demand, may spawn a linked child during an update, and report a gravity-well strength.

#include <cstdio>
#include <string>

#include "fx/fxmanager.h"
#include "fx/fxprop.h"
#include "tests/fx/fx_fixture.h"

namespace fxtest {

class ProbeType final : public FXPropertyType {
 public:
  ProbeType(const char* name, bool visible = true, bool distanceCulled = true, int32_t sortOrder = 0)
      : FXPropertyType(name), m_visible(visible), m_distanceCulled(distanceCulled) {
    m_sortOrder = sortOrder;
  }
  FXManager::Style GetStyle() const override { return FXManager::STYLE_SPRAY; }
  bool IsVisible() const override { return m_visible; }
  bool NeverDistanceCulled() const override { return !m_distanceCulled; }
  float GetMaximumDuration() const override { return 1.0f; }
  void CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const override;
  void Precache() override {}
  void Flush() override {}
  void RenderBegin() const override { Log().push_back("begin " + GetName()); }
  void RenderEnd() const override { Log().push_back("end " + GetName()); }
  void LinkedFx(std::vector<std::string>& names) const override { names.clear(); }

 private:
  bool m_visible;
  bool m_distanceCulled;
};

/// dt and fade printed with %g, so that tests can compare whole lines.
inline std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

class ProbeObject final : public FXManager::Object {
 public:
  using FXManager::Object::Object;
  bool Update(float dt) override {
    Log().push_back("update " + GetType()->GetName() + " " + Number(dt));
    updates.push_back(dt);
    if (!spawn.empty()) {
      const std::string name = spawn;
      spawn.clear();
      child = FXManager::Instance()->ObjectCreateLink(name.c_str(), nullptr, GetHandle(), spawnPending);
    }
    return finish;
  }
  void Display(float fade) override { Log().push_back("display " + GetType()->GetName() + " " + Number(fade)); }
  float GetGravwellStrength() const override { return gravwell; }

  bool finish = false;
  std::string spawn;  ///< a type to create as a child at the next update
  float spawnPending = 0.0f;
  FXManager::Handle child;
  float gravwell = 0.0f;
  std::vector<float> updates;
};

inline void ProbeType::CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent,
                                    int argument) const {
  Build<ProbeObject>(place, this, own, parent, argument);
}

/// The probe object of handle (null when it is dead).
inline ProbeObject* Probe(FXManager::Handle handle) {
  return static_cast<ProbeObject*>(FXManager::Instance()->ObjectForTests(handle));
}

}  // namespace fxtest
