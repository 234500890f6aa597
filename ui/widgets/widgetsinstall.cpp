/*
 * Connects the widget classes to the element and screen code, which reaches them by name, style
 * kind or call slot and not by class. A type name leads to a function that builds the element from
 * a Lua description; a style kind leads to a pair that builds a named prototype and releases it
 * again. Two call tables then get functions that need the concrete widget classes, and the script
 * library's instance is requested last.
 */
#include "ui/widgets/widgetsinstall.h"

#include "lua/luaconfig.h"
#include "ui/elements/stylesheet.h"
#include "ui/elements/upcalls.h"
#include "ui/screens/upcalls.h"
#include "ui/widgets/button.h"
#include "ui/widgets/dropdown.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/luauserinterface.h"
#include "ui/widgets/movie.h"
#include "ui/widgets/progressbar.h"
#include "ui/widgets/scrollbar.h"
#include "ui/widgets/scrollview.h"
#include "ui/widgets/table.h"
#include "ui/widgets/text.h"
#include "ui/widgets/textbutton.h"
#include "ui/widgets/textinput.h"

namespace {

// T needs a constructor from LuaConfig& and InterfaceElement as a base. The new element is handed
// over as a raw pointer; nothing here keeps or frees it.
template <class T>
UI::InterfaceElement* make(LuaConfig& state) {
  return new T(state);
}

/// The style-sheet kind built by T from a style table, named by the style.
template <class T>
UI::StyleSheet::KindMaker kindOf() {
  // The prototype travels as void*, so the releaser must cast back to the same T* the maker
  // returned before Destroy can take it as an InterfaceElement. Keeping both in one template ties
  // them to one T.
  return {[](LuaConfig& state, const char* name) -> void* {
            auto* prototype = new T(state);
            prototype->m_name = name;
            return prototype;
          },
          [](void* prototype) { UI::InterfaceElement::Destroy(static_cast<T*>(prototype)); }};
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
  InterfaceElement::RegisterType("ScrollBar", make<UI::NewScrollBar>);
  InterfaceElement::RegisterType("ListBoxItem", make<UI::ListBoxItem>);
  InterfaceElement::RegisterType("TextListBoxItem", make<UI::TextListBoxItem>);
  InterfaceElement::RegisterType("ListBox", make<UI::NewListBox>);
  InterfaceElement::RegisterType("DropDownListBox", make<UI::NewDropDownListBox>);
  InterfaceElement::RegisterType("TextInput", make<UI::NewTextInput>);
  InterfaceElement::RegisterType("DestinationTextInput", make<UI::DestinationTextInput>);
  InterfaceElement::RegisterType("ScrollView", make<UI::ScrollView>);
  InterfaceElement::RegisterType("Table", make<UI::Table>);
  InterfaceElement::RegisterType("Movie", make<UI::Movie>);

  StyleSheet::RegisterKind(StyleSheet::kText, {[](LuaConfig& state, const char* name) -> void* {
                                                 auto* text = new UI::NewText(state);
                                                 text->m_name = name;
                                                 return text;
                                               },
                                               [](void* prototype) { delete static_cast<UI::NewText*>(prototype); }});
  // A button style is held as a TextButton, while the type name "Button" builds a NewButton.
  StyleSheet::RegisterKind(StyleSheet::kButton,
                           {[](LuaConfig& state, const char* name) -> void* {
                              auto* button = new UI::TextButton(state);
                              button->m_name = name;
                              return button;
                            },
                            [](void* prototype) { delete static_cast<UI::TextButton*>(prototype); }});

  StyleSheet::RegisterKind(StyleSheet::kScrollBar, kindOf<UI::NewScrollBar>());
  StyleSheet::RegisterKind(StyleSheet::kListBox, kindOf<UI::NewListBox>());
  StyleSheet::RegisterKind(StyleSheet::kDropDownListBox, kindOf<UI::NewDropDownListBox>());
  StyleSheet::RegisterKind(StyleSheet::kTextInput, kindOf<UI::NewTextInput>());
  StyleSheet::RegisterKind(StyleSheet::kScrollView, kindOf<UI::ScrollView>());
  StyleSheet::RegisterKind(StyleSheet::kTable, kindOf<UI::Table>());

  // Works on a copy of the current table, so slots already filled keep their functions when the
  // whole table is set again. Starting from a fresh table would empty them.
  ScreensUpCalls screens = screensUpCalls();
  screens.closeDropDownList = [](InterfaceElement* list) { return UI::NewDropDownListBox::CloseIfOpenList(list); };
  setScreensUpCalls(screens);

  ElementsUpCalls elements = elementsUpCalls();
  elements.setTextLabelText = [](InterfaceElement* label, const wchar_t* text) {
    auto* textLabel = dynamic_cast<UI::NewTextLabel*>(label);
    // The cast gives null for a null element as well as for one that is no text label; both answer
    // false and change nothing. A NewTextInput passes, and its own SetText then cuts the text to
    // its maximum length and puts the cursor at 0.
    if (textLabel == nullptr) return false;
    textLabel->SetText(text, true);
    return true;
  };
  setElementsUpCalls(elements);

  // Enters the library: its one instance lives in the same file as the functions it binds.
  (void)UI::LuaUserInterfaceLib::instance();
}
