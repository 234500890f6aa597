#include "ui/widgets/widgetsinstall.h"

#include "lua/luaconfig.h"
#include "ui/elements/stylesheet.h"
#include "ui/elements/upcalls.h"
#include "ui/widgets/button.h"
#include "ui/widgets/luauserinterface.h"
#include "ui/widgets/progressbar.h"
#include "ui/widgets/text.h"
#include "ui/widgets/textbutton.h"

namespace {

template <class T>
UI::InterfaceElement* make(LuaConfig& state) {
  return new T(state);
}

}  // namespace

void widgetsInstall() {
  using UI::InterfaceElement;
  using UI::StyleSheet;
  InterfaceElement::RegisterType("Button", make<UI::NewButton>);
  InterfaceElement::RegisterType("TextLabel", make<UI::NewTextLabel>);
  InterfaceElement::RegisterType("TextButton", make<UI::TextButton>);
  InterfaceElement::RegisterType("RadioButton", make<UI::RadioButton>);
  InterfaceElement::RegisterType("ProgressBar", make<UI::ProgressBar>);

  StyleSheet::RegisterKind(StyleSheet::kText, {[](LuaConfig& state, const char* name) -> void* {
                                                 auto* text = new UI::NewText(state);
                                                 text->m_name = name;
                                                 return text;
                                               },
                                               [](void* prototype) { delete static_cast<UI::NewText*>(prototype); }});
  StyleSheet::RegisterKind(StyleSheet::kButton,
                           {[](LuaConfig& state, const char* name) -> void* {
                              auto* button = new UI::TextButton(state);
                              button->m_name = name;
                              return button;
                            },
                            [](void* prototype) { delete static_cast<UI::TextButton*>(prototype); }});

  ElementsUpCalls elements = elementsUpCalls();
  elements.setTextLabelText = [](InterfaceElement* label, const wchar_t* text) {
    auto* textLabel = dynamic_cast<UI::NewTextLabel*>(label);
    if (textLabel == nullptr) return false;
    textLabel->SetText(text, true);
    return true;
  };
  setElementsUpCalls(elements);

  // Enters the library: its one instance lives in the same file as the functions it binds.
  (void)UI::LuaUserInterfaceLib::instance();
}
