#pragma once
// VarMulti: the tagged value of one effect property, as effect definition files give it and as
// effect types publish their settings. A value owns its text and arrays: copies are deep, and
// every setter drops what the value held before. Main thread only; nothing here fails.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/math/vector.h"

/// One key of a keyed curve: a time (0 birth, 1 end of the effect) and the value there.
using FXTimeFloat = std::pair<float, float>;
using FXTimeVector3 = std::pair<float, vector3>;
using FXTimeColour = std::pair<float, vector4>;

class VarMulti {
 public:
  /// The tags, numbered as effect files and types know them; VARTYPE_NONE holds nothing.
  enum VarType : int32_t {
    VARTYPE_FLOAT = 0,
    VARTYPE_BOOL = 1,
    VARTYPE_INT = 2,
    VARTYPE_VECTOR3 = 3,
    VARTYPE_STRING = 4,
    VARTYPE_COLOUR = 5,
    VARTYPE_ARRAY_FLOAT = 6,
    VARTYPE_ARRAY_VECTOR3 = 7,
    VARTYPE_ARRAY_COLOUR = 8,
    VARTYPE_ARRAY_TIMEFLOAT = 9,
    VARTYPE_ARRAY_TIMEVECTOR3 = 10,
    VARTYPE_ARRAY_TIMECOLOUR = 11,
    VARTYPE_NONE = 12,
  };

  /// A value of tag VARTYPE_NONE.
  VarMulti() = default;

  /// The value's tag.
  VarType GetType() const { return static_cast<VarType>(m_value.index()); }
  /// Drops what the value held; the tag becomes VARTYPE_NONE.
  void Reset() { m_value = std::monostate{}; }

  // Each setter replaces the value and its tag.
  void SetFloat(float value) { m_value.emplace<VARTYPE_FLOAT>(value); }
  void SetBool(bool value) { m_value.emplace<VARTYPE_BOOL>(value); }
  void SetInt(int32_t value) { m_value.emplace<VARTYPE_INT>(value); }
  void SetVector3(const vector3& value) { m_value.emplace<VARTYPE_VECTOR3>(value); }
  /// Copies the text; null stores "".
  void SetString(const char* value) { m_value.emplace<VARTYPE_STRING>(value != nullptr ? value : ""); }
  void SetColour(const vector4& value) { m_value.emplace<VARTYPE_COLOUR>(value); }
  void SetArrayFloat(const std::vector<float>& values) { m_value.emplace<VARTYPE_ARRAY_FLOAT>(values); }
  void SetArrayVector3(const std::vector<vector3>& values) { m_value.emplace<VARTYPE_ARRAY_VECTOR3>(values); }
  void SetArrayColour(const std::vector<vector4>& values) { m_value.emplace<VARTYPE_ARRAY_COLOUR>(values); }
  void SetArrayTimeFloat(const std::vector<FXTimeFloat>& values) { m_value.emplace<VARTYPE_ARRAY_TIMEFLOAT>(values); }
  void SetArrayTimeVector3(const std::vector<FXTimeVector3>& values) {
    m_value.emplace<VARTYPE_ARRAY_TIMEVECTOR3>(values);
  }
  void SetArrayTimeColour(const std::vector<FXTimeColour>& values) {
    m_value.emplace<VARTYPE_ARRAY_TIMECOLOUR>(values);
  }

  // Each getter answers false, leaving out as it was, when the tag differs.
  bool GetFloat(float& out) const { return Get<VARTYPE_FLOAT>(out); }
  bool GetBool(bool& out) const { return Get<VARTYPE_BOOL>(out); }
  bool GetInt(int32_t& out) const { return Get<VARTYPE_INT>(out); }
  bool GetVector3(vector3& out) const { return Get<VARTYPE_VECTOR3>(out); }
  bool GetString(std::string& out) const { return Get<VARTYPE_STRING>(out); }
  bool GetColour(vector4& out) const { return Get<VARTYPE_COLOUR>(out); }
  /// The text of a VARTYPE_STRING value; null for any other tag.
  const char* GetString() const {
    const std::string* text = std::get_if<VARTYPE_STRING>(&m_value);
    return text != nullptr ? text->c_str() : nullptr;
  }

  // The array getters empty out first, then copy the elements when the tag matches.
  bool GetArrayFloat(std::vector<float>& out) const { return GetArray<VARTYPE_ARRAY_FLOAT>(out); }
  bool GetArrayVector3(std::vector<vector3>& out) const { return GetArray<VARTYPE_ARRAY_VECTOR3>(out); }
  bool GetArrayColour(std::vector<vector4>& out) const { return GetArray<VARTYPE_ARRAY_COLOUR>(out); }
  bool GetArrayTimeFloat(std::vector<FXTimeFloat>& out) const { return GetArray<VARTYPE_ARRAY_TIMEFLOAT>(out); }
  bool GetArrayTimeVector3(std::vector<FXTimeVector3>& out) const { return GetArray<VARTYPE_ARRAY_TIMEVECTOR3>(out); }
  bool GetArrayTimeColour(std::vector<FXTimeColour>& out) const { return GetArray<VARTYPE_ARRAY_TIMECOLOUR>(out); }

  /// Equal tags and equal payloads.
  bool operator==(const VarMulti&) const = default;

 private:
  template <VarType Tag, class T>
  bool Get(T& out) const {
    const auto* value = std::get_if<Tag>(&m_value);
    if (value == nullptr) return false;
    out = *value;
    return true;
  }
  template <VarType Tag, class T>
  bool GetArray(std::vector<T>& out) const {
    out.clear();
    return Get<Tag>(out);
  }

  // The alternatives in tag order, VARTYPE_NONE's last, so that the index is the tag.
  std::variant<float, bool, int32_t, vector3, std::string, vector4, std::vector<float>, std::vector<vector3>,
               std::vector<vector4>, std::vector<FXTimeFloat>, std::vector<FXTimeVector3>, std::vector<FXTimeColour>,
               std::monostate>
      m_value{std::monostate{}};
};
