/*
 * Shows subtitle texts and icons on named elements of the layout. Setting a text or an icon also
 * makes its element visible, and hiding goes by the same name. Both paths keep one count of
 * visible elements, from which the screen reports whether it is empty. Names the layout lacks are
 * ignored.
 */
#include "game/hud/screens/subtitlescreen.h"

#include <algorithm>

#include "ui/render/graphic.h"
#include "ui/render/sharedgraphic.h"
#include "ui/screens/menufactory.h"
#include "ui/widgets/text.h"

namespace UI {

SubtitleScreen::~SubtitleScreen() {
  if (m_shutdown != nullptr) m_shutdown();
}

void SubtitleScreen::Register() { MenuFactory::RegisterType("SubtitleScreen", &SubtitleScreen::Make); }

void SubtitleScreen::OnActivate(bool) {
  // The argument is ignored: the root is enabled on closing as well as on opening.
  if (m_rootElement != nullptr) m_rootElement->SetEnabled(true);
}

void SubtitleScreen::show(InterfaceElement& element) {
  // The count moves only when the flag flips, so setting the same element repeatedly counts it
  // once. hide() has the matching test.
  if (element.m_visible) return;
  element.m_visible = true;
  ++m_visibleCount;
}

void SubtitleScreen::hide(const char* name) {
  InterfaceElement* element = FindNamedElement(name);
  if (element == nullptr || !element->m_visible) return;
  element->m_visible = false;
  --m_visibleCount;
}

void SubtitleScreen::SetText(const char* name, const wchar_t* text, const vector4& colour, float progress) {
  auto* label = dynamic_cast<NewTextLabel*>(FindNamedElement(name));
  if (label == nullptr) return;
  // Setting the same text again skips the layout work. A null text compares as an empty one, and a
  // text not yet laid out with markup is set even if its string matches.
  NewText& shown = label->m_text;
  // Texts are laid out as the labels of screen files are, with their markup.
  if (shown.m_string != (text != nullptr ? text : L"") || !shown.m_fancy) label->SetText(text, true);
  const auto byte = [](float c) { return static_cast<uint8_t>(static_cast<int>(255.0f * std::clamp(c, 0.0f, 1.0f))); };
  const Color_4b wanted{byte(colour.x), byte(colour.y), byte(colour.z), byte(colour.w)};
  if (!(shown.GetColor() == wanted)) {
    shown.SetColor(wanted);
    shown.MarkDirty();
  }
  // A text taller than its label stays at its top for the first half window of progress,
  // rolls steadily and reaches its end half a window before the card does.
  long width = 0, textHeight = 0;
  shown.GetSize(width, textHeight);
  const long height = label->GetHeight() - 2 * label->m_marginHeight;
  int offset = 0;
  // For example, a text 200 high in a space of 100 gives a = 100 / 400 = 0.25. The offset stays 0
  // up to progress 0.25, is -50 at 0.5 and reaches -100 at 0.75. As the text is taller than the
  // space, a stays below 0.5 and the divisor above zero.
  if (textHeight > height && textHeight > 0) {
    const float p = std::clamp(progress, 0.0f, 1.0f);
    const float a = static_cast<float>(height) / (2.0f * static_cast<float>(textHeight));
    const float fraction = std::clamp((p - a) / (1.0f - 2.0f * a), 0.0f, 1.0f);
    offset = -static_cast<int>(fraction * static_cast<float>(textHeight - height));
  }
  if (shown.m_offset.y != offset) {
    shown.m_offset.y = offset;
    shown.MarkDirty();
  }
  show(*label);
}

void SubtitleScreen::SetIcon(const char* name, Texture* icon) {
  InterfaceElement* element = FindNamedElement(name);
  if (element == nullptr) return;
  element->SetBackgroundGraphic(SharedGraphicFactory::Instance()->Create(icon, name));
  show(*element);
}

void SubtitleScreen::HideText(const char* name) { hide(name); }
void SubtitleScreen::HideIcon(const char* name) { hide(name); }

bool SubtitleScreen::IsTextVisible(const char* name) {
  InterfaceElement* element = FindNamedElement(name);
  return element != nullptr && element->m_visible;
}

// Texts and icons share one namespace of elements and one visible flag, so the same lookup serves
// both.
bool SubtitleScreen::IsIconVisible(const char* name) { return IsTextVisible(name); }

}  // namespace UI
