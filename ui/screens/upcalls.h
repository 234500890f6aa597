#pragma once
// The screen manager's calls into the widgets and the game interface above it: closing the open
// drop-down list when a press outside it is released (the list boxes fill it), and telling the
// in-game command interface that a text input gained or lost the focus (the interface fills
// it). An unfilled slot answers its neutral value and traces once (core/upcall.h). Main thread
// only.

#include "core/upcall.h"

namespace UI {
class InterfaceElement;
}  // namespace UI

struct ScreensUpCalls {
  /// Closes the focused drop-down list box when list is its open list; whether it did.
  UpCall<bool(UI::InterfaceElement* list)> closeDropDownList{"ScreensUpCalls.closeDropDownList", false};
  /// A text input gained (true) or lost the focus: the game interface takes no keys and does
  /// not pan meanwhile.
  UpCall<void(bool focused)> textInputFocus{"ScreensUpCalls.textInputFocus"};
};
void setScreensUpCalls(const ScreensUpCalls& calls);
const ScreensUpCalls& screensUpCalls();
