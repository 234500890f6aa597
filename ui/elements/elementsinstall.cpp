/*
 * Binds the style sheet's creation and destruction and the key binder's setter to the
 * application's call names.
 */
#include "ui/elements/elementsinstall.h"

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "ui/elements/element.h"
#include "ui/elements/stylesheet.h"

void elementsInstall() {
  AppSystemInstall<bool()>(CallName::UI_StyleSheet_Create, UI::StyleSheet::Create);
  AppSystemInstall<bool()>(CallName::UI_StyleSheet_Destroy, UI::StyleSheet::Destroy);
  // The target is a variable, so a lambda does the assignment.
  AppSystemInstall<void(KeyBinderFunc)>(CallName::UI_InterfaceElement_ms_keybinder,
                                        [](KeyBinderFunc binder) { UI::InterfaceElement::ms_keybinder = binder; });
}
