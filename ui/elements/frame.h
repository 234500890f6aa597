#pragma once
// UI::NewFrame: the plain container of the interface, an element with nothing of its own
// ("Frame" in descriptions).

#include "ui/elements/element.h"

namespace UI {

class NewFrame : public InterfaceElement {
 public:
  /// From the description on top of state, with its children; no parent.
  explicit NewFrame(LuaConfig& state) : InterfaceElement(state) {}
  /// Named name under parent; nothing loaded.
  NewFrame(InterfaceElement* parent, const char* name) : InterfaceElement(parent, name) {}
  NewFrame(const NewFrame& other) = default;
  InterfaceElement* clone() const override { return new NewFrame(*this); }
};

}  // namespace UI
