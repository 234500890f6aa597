#pragma once
// UI::UIDialog: a screen closed by accepting or cancelling. Either runs the connected callbacks,
// then the dialog's script, then its own hook, and hides the dialog; it stays loaded for reuse.

#include <string>

#include "ui/screens/screen.h"

namespace UI {

class UIDialog : public NewUIScreen {
 public:
  explicit UIDialog(const char* name) : NewUIScreen(name) {}
  void OnActivate(bool) override {}
  /// Reads "onAccept" and "onCancel".
  void OnLoad(LuaConfig& state) override;
  void OnPostLoad() override {}
  virtual void OnAccept() {}
  virtual void OnCancel() {}

  void Accept();
  void Cancel();
  /// Empties both signals.
  void DisconnectSlots();

  UISignal m_acceptSignal;
  UISignal m_cancelSignal;
  std::string m_onAccept;
  std::string m_onCancel;

 private:
  void close(const UISignal& signal, const std::string& script, void (UIDialog::*hook)());
};

}  // namespace UI
