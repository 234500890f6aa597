#pragma once
// The screen manager's calls into the widgets above it: closing the open drop-down list when a
// press outside it is released. An unfilled slot answers false and traces once
// (core/upcall.h); the list boxes fill it. Main thread only.

#include "core/upcall.h"

namespace UI {
class InterfaceElement;
}  // namespace UI

struct ScreensUpCalls {
  /// Closes the focused drop-down list box when list is its open list; whether it did.
  UpCall<bool(UI::InterfaceElement* list)> closeDropDownList{"ScreensUpCalls.closeDropDownList", false};
};
void setScreensUpCalls(const ScreensUpCalls& calls);
const ScreensUpCalls& screensUpCalls();
