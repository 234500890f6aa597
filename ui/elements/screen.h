#pragma once
// What an element asks of the screen whose tree holds it. The screens implement it; an element
// only keeps a pointer to its screen, which it does not own.

#include "ui/render/uitypes.h"

namespace UI {

class InterfaceElement;
struct KeyModifier;

class ElementScreen {
 public:
  virtual ~ElementScreen() = default;
  /// Keys the root element did not take.
  virtual void OnKeyPressed(unsigned char key, const KeyModifier& modifier) = 0;
  virtual void OnKeyReleased(unsigned char key, const KeyModifier& modifier) = 0;
  virtual void OnKeyRepeat(unsigned char key, const KeyModifier& modifier) = 0;
  /// The screen's top left in the virtual screen; root elements are placed relative to it.
  virtual Vector_2i GetScreenPosition() const = 0;
  virtual Size GetScreenSize() const = 0;
  /// An auto-sized root element asks its screen to take its size.
  virtual void Resize(int width, int height) = 0;
  /// The element of the screen's tree named name (ASCII case ignored); null when none.
  virtual InterfaceElement* FindNamedElement(const char* name) = 0;
};

}  // namespace UI
