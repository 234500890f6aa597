/*
 * Type names map to maker functions, and CreateMenu looks one up, builds the screen and loads it.
 * All checks come before the maker runs, so a refused request creates no object.
 */
#include "ui/screens/menufactory.h"

#include <map>
#include <string>

#include "core/debug.h"
#include "ui/screens/dialog.h"

namespace UI {

namespace {

// The table is built on first call, so a type may be registered during static initialisation of
// another source file without depending on the order.
std::map<std::string, MenuFactory::Maker>& makers() {
  static std::map<std::string, MenuFactory::Maker> table = {
      {"UIScreen", [](const char* name) -> NewUIScreen* { return new NewUIScreen(name); }},
      {"", [](const char* name) -> NewUIScreen* { return new NewUIScreen(name); }},
      {"UIDialog", [](const char* name) -> NewUIScreen* { return new UIDialog(name); }},
  };
  return table;
}

}  // namespace

MenuFactory::Maker MenuFactory::RegisterType(const char* type, Maker maker) {
  const std::string key = type != nullptr ? type : "";
  const auto it = makers().find(key);
  // Read before the table changes, since erasing would invalidate the iterator. Passing the
  // returned maker back in restores the earlier state, also when it is null.
  const Maker previous = it != makers().end() ? it->second : nullptr;
  if (maker != nullptr)
    makers()[key] = maker;
  else if (it != makers().end())
    makers().erase(it);
  return previous;
}

NewUIScreen* MenuFactory::CreateMenu(const char* file, const char* name, const char* type, bool callPostLoad) {
  if (file == nullptr || file[0] == '\0') {
    dbWarningf(0, "filename does not exist for screen %s", name != nullptr ? name : "");
    return nullptr;
  }
  // A null type is looked up as the empty name, which yields a plain NewUIScreen unless that entry
  // was replaced.
  const auto it = makers().find(type != nullptr ? type : "");
  if (it == makers().end()) {
    dbWarningf(0, "Unknown UIScreen type %s in screen %s", type != nullptr ? type : "", name != nullptr ? name : "");
    return nullptr;
  }
  if (!IsDataTreeName(file)) {
    dbTracef("Screen file %s of screen %s is no data-tree name", file, name != nullptr ? name : "");
    return nullptr;
  }
  NewUIScreen* screen = it->second(name);
  screen->Load(file, name, callPostLoad);
  return screen;
}

}  // namespace UI
