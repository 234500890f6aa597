#pragma once
// Two styles that draw nothing themselves and drive another service every step.
//
// The light (STYLE_LIGHT) owns a point light of the scene's light manager, named "FXLight",
// for its life: the light follows the object (at its "Offset"), takes the "Colour" curve as its
// diffuse colour and reaches "Radius" × the object's scale, falling to 1/101 of its strength
// there. A light is made only when the type's "Priority" is at most the effects manager's
// maximum light priority at creation; without one the effect still runs its curves and ends on
// time. A radius of 0 switches the light off.
//
// The lens flare (STYLE_LENSFLARE) owns one instance of the lens-flare manager (fx/lensflare.h)
// made from the flare file "LensFlare", and feeds it the object's position, the "Colour" curve's
// alpha as its fade and "Radius" × the object's scale as its size. An "Infinite" flare stands on
// the background in the direction of the object's first placement. Stopping does not end a
// flare before its "Duration". While no lens-flare manager runs the effect has no flare.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/vector.h"
#include "fx/fxmanager.h"
#include "fx/fxprop.h"
#include "model/mesh/light.h"

namespace FXLight {

/// The property records, in publication order.
enum Record { RADIUS, COLOUR, OFFSET, LOOP, DURATION, PRIORITY };

class Type final : public FXPropertyType {
 public:
  explicit Type(const char* name);

  FXManager::Style GetStyle() const override { return FXManager::STYLE_LIGHT; }
  float GetMaximumDuration() const override { return m_duration; }
  void CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const override;
  void Precache() override {}
  void Flush() override {}
  void RenderBegin() const override {}
  void RenderEnd() const override {}
  void LinkedFx(std::vector<std::string>& names) const override { names.clear(); }

  std::vector<FXTimeFloat> m_radius;
  std::vector<FXTimeColour> m_colour;
  std::vector<FXTimeVector3> m_offset;
  bool m_loop = false;
  float m_duration = 5.0f;
  int32_t m_priority = 0;
};

class Obj final : public FXManager::Object {
 public:
  Obj(const Type* type, FXManager::Handle own, FXManager::Handle parent, int argument);
  ~Obj() override;

  bool Update(float dt) override;
  void Display(float) override {}

  /// The scene light, or LightManager's invalid handle.
  const LightHandle& GetLight() const { return m_light; }
  float GetAge() const { return m_age; }
  float GetRadius() const { return m_radius; }

 private:
  const Type& LightType() const { return *static_cast<const Type*>(m_type); }

  float m_age = 0.0f;
  vector4 m_colour{0.0f, 0.0f, 0.0f, 0.0f};
  float m_radius = 1.0f;
  vector3 m_offset;
  LightHandle m_light;
};

std::unique_ptr<FXManager::Type> Make(const char* name);

}  // namespace FXLight

namespace FXLensFlare {

/// The property records, in publication order.
enum Record { RADIUS, COLOUR, LENSFLARE, DURATION, INFINITE };

class Type final : public FXPropertyType {
 public:
  explicit Type(const char* name);

  FXManager::Style GetStyle() const override { return FXManager::STYLE_LENSFLARE; }
  float GetMaximumDuration() const override { return m_duration; }
  void CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const override;
  void Precache() override {}
  void Flush() override {}
  void RenderBegin() const override {}
  void RenderEnd() const override {}
  void LinkedFx(std::vector<std::string>& names) const override { names.clear(); }

  std::vector<FXTimeFloat> m_radius;
  std::vector<FXTimeColour> m_colour;
  std::string m_lensFlare;
  float m_duration = 5.0f;
  bool m_infinite = false;
};

class Obj final : public FXManager::Object {
 public:
  Obj(const Type* type, FXManager::Handle own, FXManager::Handle parent, int argument);
  ~Obj() override;

  /// Stores the transform; an infinite flare takes its direction from the first one.
  void SetTransform(const matrix4& transform) override;
  /// Stores the flag and hides or shows the flare at once.
  void SetVisible(bool visible) override;
  bool Update(float dt) override;
  void Display(float) override {}

  /// The lens-flare manager's instance, 0 for none.
  uint32_t GetFlare() const { return m_flare; }

 private:
  const Type& FlareType() const { return *static_cast<const Type*>(m_type); }

  float m_age = 0.0f;
  float m_radius = 1.0f;
  vector4 m_colour{0.0f, 0.0f, 0.0f, 0.0f};
  uint32_t m_flare = 0;
  bool m_placed = false;
};

std::unique_ptr<FXManager::Type> Make(const char* name);

}  // namespace FXLensFlare
