#pragma once
// The elements' calls into the screen manager above them: dropping an element that dies from
// wherever the manager holds it, finding a screen by name for help tips, and whether an element
// is the manager's top-level element, and showing a help tip in a text label. An unfilled slot answers nothing, null or false and traces
// once (core/upcall.h); the screen manager fills them. Main thread only.

#include "core/upcall.h"

namespace UI {
class ElementScreen;
class InterfaceElement;
}  // namespace UI

struct ElementsUpCalls {
  /// The element is being destroyed: the manager forgets its mouse lock, top-level element,
  /// focus or pressed element when it is this one.
  UpCall<void(UI::InterfaceElement* element)> onElementDestruction{"ElementsUpCalls.onElementDestruction"};
  /// The screen of that name, or null.
  UpCall<UI::ElementScreen*(const char* name)> findScreen{"ElementsUpCalls.findScreen", nullptr};
  /// Whether element is the manager's top-level element, and showing a help tip in a text label.
  UpCall<bool(const UI::InterfaceElement* element)> isTopLevelElement{"ElementsUpCalls.isTopLevelElement", false};
  /// Shows text in label when label is a text label (help tips); false when it is none.
  UpCall<bool(UI::InterfaceElement* label, const wchar_t* text)> setTextLabelText{"ElementsUpCalls.setTextLabelText",
                                                                                   false};
};
void setElementsUpCalls(const ElementsUpCalls& calls);
const ElementsUpCalls& elementsUpCalls();
