#pragma once
// Installs the interface elements' named calls of the application: "UI::StyleSheet::Create",
// "UI::StyleSheet::Destroy" and "UI::InterfaceElement::ms_keybinder".
void elementsInstall();
