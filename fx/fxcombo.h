#pragma once
// The two styles made of other effects, which draw nothing themselves. A combo (STYLE_COMBO)
// starts up to eight named effects as its children and lives until they have all ended; a
// conditional (STYLE_CONDITIONAL) starts two and ends them both as soon as either ends. Both
// pass the transforms and settings they receive on to their children, so a caller drives the
// group through one handle. Hiding and stopping reach a combo's children through the manager,
// which applies them to every linked child. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "fx/fxmanager.h"
#include "fx/fxprop.h"

/// What the two styles share: a type of N effect names, published as text properties, and an
/// object that keeps the handles of the children it made.
namespace FXGroup {

template <int N>
class Type : public FXPropertyType {
 public:
  static constexpr int kChildren = N;

  /// Every name empty, published under the property names given.
  Type(const char* name, const char* const (&properties)[N]) : FXPropertyType(name) {
    for (int i = 0; i < N; ++i) m_props.push_back(std::make_unique<FXPropLimit<std::string>>(properties[i], "", &m_names[i]));
  }

  bool IsVisible() const override { return false; }
  /// The longest of 0.5 and the named types' durations.
  float GetMaximumDuration() const override;
  /// Precaches each named type.
  void Precache() override;
  void Flush() override {}
  void RenderBegin() const override {}
  void RenderEnd() const override {}
  /// The names that are not empty, in property order.
  void LinkedFx(std::vector<std::string>& names) const override;

  /// The effect type of child i (0 to N - 1), "" for none.
  const std::string& ChildName(int i) const { return m_names[i]; }

 private:
  std::string m_names[N];
  // Set while the named types are walked, so that a type that names itself ends the walk.
  mutable bool m_walking = false;
};

template <int N>
class Obj : public FXManager::Object {
 public:
  /// Creates a child linked to own for each name of type, in order, and keeps the handles made.
  Obj(const Type<N>* type, FXManager::Handle own, FXManager::Handle parent, int argument);

  void SetTransform(const matrix4& transform) override;
  void SetScale(float scale) override;
  void SetLength(float length) override;
  void Display(float) override {}

  /// The children listed, in creation order.
  int ChildCount() const { return m_count; }
  FXManager::Handle Child(int i) const { return m_children[i]; }

 protected:
  /// Calls visit (manager, child) for each child listed.
  template <class Visit>
  void ForEachChild(Visit&& visit) const {
    FXManager* manager = FXManager::Instance();
    if (manager == nullptr) return;
    for (int i = 0; i < m_count; ++i) visit(*manager, m_children[i]);
  }

  FXManager::Handle m_children[N] = {};
  int m_count = 0;
};

}  // namespace FXGroup

namespace FXCombo {

class Type final : public FXGroup::Type<8> {
 public:
  /// Children "Fx1", "Fx2", "FX3" ... "FX8", all empty.
  explicit Type(const char* name);
  FXManager::Style GetStyle() const override { return FXManager::STYLE_COMBO; }
  void CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const override;
};

class Obj final : public FXGroup::Obj<8> {
 public:
  using FXGroup::Obj<8>::Obj;
  void SetVelocity(const vector3& velocity) override;
  bool SetFadeT(float fade) override;
  /// True when stopped or when no child is alive.
  bool Update(float dt) override;
};

/// The style's maker.
std::unique_ptr<FXManager::Type> Make(const char* name);

}  // namespace FXCombo

namespace FXConditional {

class Type final : public FXGroup::Type<2> {
 public:
  /// Children "Fx1" and "Fx2", both empty.
  explicit Type(const char* name);
  FXManager::Style GetStyle() const override { return FXManager::STYLE_CONDITIONAL; }
  void CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const override;
};

class Obj final : public FXGroup::Obj<2> {
 public:
  using FXGroup::Obj<2>::Obj;
  /// Destroys the children still listed.
  ~Obj() override;
  void SetVisible(bool visible) override;
  void SetStop() override;
  /// Drops the children that have ended and stops the others when one has; true once none is
  /// left.
  bool Update(float dt) override;
};

std::unique_ptr<FXManager::Type> Make(const char* name);

}  // namespace FXConditional
