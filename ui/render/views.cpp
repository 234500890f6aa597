// The installed font system and sound manager.

#include "ui/render/fontview.h"
#include "ui/render/soundview.h"

namespace {
UIFontView* s_font = nullptr;
UISoundView* s_sound = nullptr;
}  // namespace

UIFontView* UIFontView::instance() { return s_font; }
// The view is borrowed, not owned: replacing it deletes nothing, and the returned pointer lets a
// caller reinstall the earlier one afterwards. The sound view below works alike.
UIFontView* UIFontView::setInstance(UIFontView* view) {
  UIFontView* previous = s_font;
  s_font = view;
  return previous;
}

UISoundView* UISoundView::instance() { return s_sound; }
UISoundView* UISoundView::setInstance(UISoundView* view) {
  UISoundView* previous = s_sound;
  s_sound = view;
  return previous;
}
