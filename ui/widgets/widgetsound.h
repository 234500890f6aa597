#pragma once
// The widgets' one way to start an interface sound by name; an empty name plays nothing.

#include <string>

#include "ui/render/uisound.h"

namespace UI {

inline void PlayWidgetSound(const std::string& name) {
  if (name.empty()) return;
  if (UISoundManager* sounds = UISoundManager::Instance()) sounds->PlaySound(name.c_str());
}

}  // namespace UI
