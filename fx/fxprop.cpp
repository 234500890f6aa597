/*
 * Answers the list, index, get and set operations of an effect type over its property list. Names
 * are looked up by a linear search in which the first match wins. Reads copy the current value
 * out, while a set checks the tag, rewrites texts and leaves the final decision to the property's
 * SetValue.
 */
#include "fx/fxprop.h"

#include <cstring>

#include "core/strings.h"

namespace {

// A null name finds nothing, which also keeps null away from strcmp.
FXProp* Find(const FXPropList& props, const char* name) {
  if (name == nullptr) return nullptr;
  for (const auto& prop : props) {
    if (std::strcmp(prop->GetName(), name) == 0) return prop.get();
  }
  return nullptr;
}

void Fill(const FXProp& prop, FXManager::Type::Property& property) {
  property.name = prop.GetName();
  property.description = prop.GetDescription();
  property.value = prop.GetValue();
}

// Definition files name effects by their files ("..\fx\sparks.lua"); the types know them by
// their base names. Other texts keep their folders, written with "/".
std::string NormalisedText(const char* text) {
  std::string result = text;
  const std::size_t dot = result.rfind('.');
  // "..\fx\sparks.lua" becomes "sparks", while "tex\smoke.dds" only turns into "tex/smoke.dds".
  if (dot != std::string::npos && strimatch(result.c_str() + dot, ".lua")) {
    std::size_t start = result.rfind('\\');
    if (start == std::string::npos) start = result.rfind('/');
    start = start == std::string::npos ? 0 : start + 1;
    result = result.substr(start, dot - start);
  }
  for (char& c : result) {
    if (c == '\\') c = '/';
  }
  return result;
}

}  // namespace

bool FXProp2Property_List(const FXPropList& props, std::vector<FXManager::Type::Property>& list) {
  list.clear();
  list.resize(props.size());
  for (std::size_t i = 0; i < props.size(); ++i) Fill(*props[i], list[i]);
  return true;
}

bool FXProp2Property_At(const FXPropList& props, unsigned index, FXManager::Type::Property& property) {
  if (index >= props.size()) return false;
  Fill(*props[index], property);
  return true;
}

bool FXProp2Property_Get(const FXPropList& props, const char* name, VarMulti& value) {
  const FXProp* prop = Find(props, name);
  if (prop == nullptr) return false;
  value = prop->GetValue();
  return true;
}

bool FXProp2Property_Set(const FXPropList& props, const char* name, const VarMulti& value) {
  FXProp* prop = Find(props, name);
  // The tags are compared before the text branch, so NormalisedText runs only for string
  // properties given a string.
  if (prop == nullptr || prop->GetValue().GetType() != value.GetType()) return false;
  if (value.GetType() != VarMulti::VARTYPE_STRING) return prop->SetValue(value);
  VarMulti text;
  text.SetString(NormalisedText(value.GetString()).c_str());
  return prop->SetValue(text);
}
