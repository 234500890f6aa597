/*
 * Accept and Cancel share one closing sequence and differ only in the signal, script and hook they
 * pass to it. Hiding comes last, so callbacks, script and hook all run before the screen is
 * deactivated.
 */
#include "ui/screens/dialog.h"

#include "lua/luaconfig.h"
#include "ui/screens/screenmanager.h"

namespace UI {

void UIDialog::OnLoad(LuaConfig& state) {
  std::string text;
  // A missing key leaves the script set earlier untouched.
  if (state.GetString("onAccept", text)) m_onAccept = text;
  if (state.GetString("onCancel", text)) m_onCancel = text;
}

void UIDialog::close(const UISignal& signal, const std::string& script, void (UIDialog::*hook)()) {
  // A snapshot: a callback may connect or disconnect others.
  const UISignal callbacks = signal;
  for (auto callback : callbacks) callback(m_rootElement);
  RunLuaString(script);
  (this->*hook)();
  if (NewUIScreenManager* manager = NewUIScreenManager::i()) manager->DeactivateScreen(this);
}

void UIDialog::Accept() { close(m_acceptSignal, m_onAccept, &UIDialog::OnAccept); }
void UIDialog::Cancel() { close(m_cancelSignal, m_onCancel, &UIDialog::OnCancel); }

void UIDialog::DisconnectSlots() {
  m_acceptSignal.clear();
  m_cancelSignal.clear();
}

}  // namespace UI
