#pragma once
// The typed properties through which every effect type publishes its settings by name, the four
// functions that answer a type's property operations over its list of them, and the evaluation
// of keyed curves.
//
// A property points into its type's own field; setting it checks the value's tag against the
// field's and, where the property has one, its limits, and a refused value leaves the field as
// it was. Property names are matched exactly (letter case counts). Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/math/vector.h"
#include "fx/fxmanager.h"
#include "fx/varmulti.h"

/// The abstract base of one typed property of a type.
class FXProp {
 public:
  /// name and description are the style's static texts.
  FXProp(const char* name, const char* description) : m_name(name), m_description(description) {}
  virtual ~FXProp() = default;
  FXProp(const FXProp&) = delete;
  FXProp& operator=(const FXProp&) = delete;

  /// The current setting, as a value of the property's tag.
  virtual VarMulti GetValue() const = 0;
  /// Stores value when its tag is the property's and it passes the check; false otherwise.
  virtual bool SetValue(const VarMulti& value) = 0;

  const char* GetName() const { return m_name; }
  const char* GetDescription() const { return m_description; }

 private:
  const char* m_name;
  const char* m_description;
};

/// A type's properties, in publication order; the type owns them.
using FXPropList = std::vector<std::unique_ptr<FXProp>>;

/// Checks: inclusive bounds.
template <class T>
struct FXPropPredLimit {
  T min;
  T max;
  bool Check(const T& value) const { return min <= value && value <= max; }
};
/// Checks: none.
struct FXPropPredUnchecked {
  template <class T>
  bool Check(const T&) const {
    return true;
  }
};
/// Checks: no component below 0.
struct FXPropPredVolume {
  bool Check(const vector3& value) const { return value.x >= 0.0f && value.y >= 0.0f && value.z >= 0.0f; }
};

/// How a stored field becomes a VarMulti and back: one specialisation per stored type that a
/// style may publish (no plain vector3 and no plain arrays).
template <class T>
struct VarMultiTraits;
template <>
struct VarMultiTraits<float> {
  static constexpr VarMulti::VarType kTag = VarMulti::VARTYPE_FLOAT;
  static void Fill(VarMulti& out, float v) { out.SetFloat(v); }
  static bool Read(const VarMulti& in, float& v) { return in.GetFloat(v); }
};
template <>
struct VarMultiTraits<int32_t> {
  static constexpr VarMulti::VarType kTag = VarMulti::VARTYPE_INT;
  static void Fill(VarMulti& out, int32_t v) { out.SetInt(v); }
  static bool Read(const VarMulti& in, int32_t& v) { return in.GetInt(v); }
};
template <>
struct VarMultiTraits<bool> {
  static constexpr VarMulti::VarType kTag = VarMulti::VARTYPE_BOOL;
  static void Fill(VarMulti& out, bool v) { out.SetBool(v); }
  static bool Read(const VarMulti& in, bool& v) { return in.GetBool(v); }
};
template <>
struct VarMultiTraits<std::string> {
  static constexpr VarMulti::VarType kTag = VarMulti::VARTYPE_STRING;
  static void Fill(VarMulti& out, const std::string& v) { out.SetString(v.c_str()); }
  static bool Read(const VarMulti& in, std::string& v) { return in.GetString(v); }
};
template <>
struct VarMultiTraits<vector4> {
  static constexpr VarMulti::VarType kTag = VarMulti::VARTYPE_COLOUR;
  static void Fill(VarMulti& out, const vector4& v) { out.SetColour(v); }
  static bool Read(const VarMulti& in, vector4& v) { return in.GetColour(v); }
};
template <>
struct VarMultiTraits<std::vector<FXTimeFloat>> {
  static constexpr VarMulti::VarType kTag = VarMulti::VARTYPE_ARRAY_TIMEFLOAT;
  static void Fill(VarMulti& out, const std::vector<FXTimeFloat>& v) { out.SetArrayTimeFloat(v); }
  static bool Read(const VarMulti& in, std::vector<FXTimeFloat>& v) { return in.GetArrayTimeFloat(v); }
};
template <>
struct VarMultiTraits<std::vector<FXTimeVector3>> {
  static constexpr VarMulti::VarType kTag = VarMulti::VARTYPE_ARRAY_TIMEVECTOR3;
  static void Fill(VarMulti& out, const std::vector<FXTimeVector3>& v) { out.SetArrayTimeVector3(v); }
  static bool Read(const VarMulti& in, std::vector<FXTimeVector3>& v) { return in.GetArrayTimeVector3(v); }
};
template <>
struct VarMultiTraits<std::vector<FXTimeColour>> {
  static constexpr VarMulti::VarType kTag = VarMulti::VARTYPE_ARRAY_TIMECOLOUR;
  static void Fill(VarMulti& out, const std::vector<FXTimeColour>& v) { out.SetArrayTimeColour(v); }
  static bool Read(const VarMulti& in, std::vector<FXTimeColour>& v) { return in.GetArrayTimeColour(v); }
};

/// A VarMulti of T's tag holding value.
template <class T>
VarMulti VarMultiFill(const T& value) {
  VarMulti out;
  VarMultiTraits<T>::Fill(out, value);
  return out;
}

/// A property of stored type T whose whole value passes Pred.
template <class T, class Pred = FXPropPredUnchecked>
class FXPropLimit final : public FXProp {
 public:
  /// Publishes *variable (a field of the type, which outlives the property).
  FXPropLimit(const char* name, const char* description, T* variable, Pred pred = Pred{})
      : FXProp(name, description), m_variable(variable), m_pred(pred) {}

  VarMulti GetValue() const override { return VarMultiFill(*m_variable); }
  bool SetValue(const VarMulti& value) override {
    T read{};
    if (!VarMultiTraits<T>::Read(value, read) || !m_pred.Check(read)) return false;
    *m_variable = std::move(read);
    return true;
  }

 private:
  T* m_variable;
  Pred m_pred;
};

/// A keyed curve of values V whose every value (not the time) passes Pred.
template <class V, class Pred = FXPropPredUnchecked>
class FXPropLimitTimeArray final : public FXProp {
 public:
  using Keys = std::vector<std::pair<float, V>>;

  FXPropLimitTimeArray(const char* name, const char* description, Keys* variable, Pred pred = Pred{})
      : FXProp(name, description), m_variable(variable), m_pred(pred) {}

  VarMulti GetValue() const override { return VarMultiFill(*m_variable); }
  bool SetValue(const VarMulti& value) override {
    Keys read;
    if (!VarMultiTraits<Keys>::Read(value, read)) return false;
    for (const auto& key : read) {
      if (!m_pred.Check(key.second)) return false;
    }
    *m_variable = std::move(read);
    return true;
  }

 private:
  Keys* m_variable;
  Pred m_pred;
};

/// Replaces list by one property per entry of props, in order; true.
bool FXProp2Property_List(const FXPropList& props, std::vector<FXManager::Type::Property>& list);
/// The property at index; false when index is not below the count.
bool FXProp2Property_At(const FXPropList& props, unsigned index, FXManager::Type::Property& property);
/// The current value of the first property named name; false when there is none.
bool FXProp2Property_Get(const FXPropList& props, const char* name, VarMulti& value);
/// Sets the first property named name; false when there is none, the tags differ or the
/// property refuses the value. A text ending in ".lua" (any case) is cut to the file's base
/// name, and every "\" of a text becomes "/".
bool FXProp2Property_Set(const FXPropList& props, const char* name, const VarMulti& value);

/// A type that publishes the properties of its list: the four property operations answered by
/// the functions above. The style fills the list in its constructor.
class FXPropertyType : public FXManager::Type {
 public:
  using FXManager::Type::Type;

  bool PropertyList(std::vector<Property>& list) const override { return FXProp2Property_List(m_props, list); }
  bool PropertyAt(unsigned index, Property& property) const override {
    return FXProp2Property_At(m_props, index, property);
  }
  bool PropertyGet(const char* name, VarMulti& value) const override { return FXProp2Property_Get(m_props, name, value); }
  bool PropertySet(const char* name, const VarMulti& value) override { return FXProp2Property_Set(m_props, name, value); }

 protected:
  FXPropList m_props;
};

/// The value of a keyed curve (keys in ascending time) at t. Between two keys the value is
/// interpolated linearly; before the first key it is the first key's value and after the last
/// the last's; an empty curve gives fallback.
template <class T>
T FXCurveValue(const std::vector<std::pair<float, T>>& keys, float t, const T& fallback) {
  const std::size_t count = keys.size();
  if (count == 0) return fallback;
  // Written so that a t that is no number gives the first key.
  if (count == 1 || !(t > keys.front().first)) return keys.front().second;
  if (t > keys.back().first) return keys.back().second;
  // The first key whose time is not less than t: here never the first, so that the segment
  // before it has a length above 0 even where keys are out of order.
  std::size_t low = 0;
  std::size_t high = count;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (keys[middle].first < t) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  const std::size_t i = low - 1;
  const float u = (t - keys[i].first) / (keys[i + 1].first - keys[i].first);
  const T& a = keys[i].second;
  const T& b = keys[i + 1].second;
  if constexpr (std::is_same_v<T, vector4>) {
    return a + (b - a) * u;
  } else {
    if (a == b) return a;
    return a * (1.0f - u) + b * u;
  }
}
