#pragma once
// The screen factory: makes a screen of a type name and loads it from a section of a file.
// Screen classes register their type names; "UIScreen" (also the empty name) and "UIDialog"
// are known from the start.

#include "ui/screens/screen.h"

namespace UI {

class MenuFactory {
 public:
  using Maker = NewUIScreen* (*)(const char* name);
  /// The screen of type named name, loaded from file's section name (OnPostLoad when
  /// callPostLoad); null, with a warning, for a missing file or an unknown type.
  static NewUIScreen* CreateMenu(const char* file, const char* name, const char* type, bool callPostLoad);
  /// Registers (null: removes) the maker of type; returns the previous one.
  static Maker RegisterType(const char* type, Maker maker);
};

}  // namespace UI
