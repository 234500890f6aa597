/*
 * Keeps the launcher's control records in step with the choices made in it: each wrapper writes
 * into the LauncherControl it is bound to, and drawing happens elsewhere. Key and gamepad fields
 * hold a code per player and show that of the active set. SetScanCode changes only the stored
 * code, so UpdateScanCodeDisplay has to follow before the text shows it.
 */
#include "platform/launchercontrols.h"

#include "platform/keycodes.h"
#include "platform/launcher.h"

namespace {

constexpr const char* PAD_CODE_NAMES[] = {
    "(none)",    "Axis LX",   "Axis LY",   "Axis LZ",   "PoV X",     "PoV Y",     "Axis RX",   "Axis RY",
    "Axis RZ",   "Axis S1",   "Axis S2",   "Button 1",  "Button 2",  "Button 3",  "Button 4",  "Button 5",
    "Button 6",  "Button 7",  "Button 8",  "Button 9",  "Button 10", "Button 11", "Button 12", "Button 13",
    "Button 14", "Button 15", "Button 16", "Button 17", "Button 18", "Button 19", "Button 20", "Button 21",
    "Button 22", "Button 23", "Button 24", "Button 25", "Button 26", "Button 27", "Button 28", "Button 29",
    "",
};
constexpr int PAD_CODE_COUNT = sizeof PAD_CODE_NAMES / sizeof PAD_CODE_NAMES[0];

constexpr const char* AXIS_NAMES[CAxisListCtrl::ROWS] = {"LX", "LY", "LZ", "PVX", "PVY",
                                                          "RX", "RY", "RZ", "S1",  "S2"};

}  // namespace

CKeyEdit* CKeyEdit::mCurKeyEditCtrl = nullptr;
CPadEdit* CPadEdit::mCurPadEditCtrl = nullptr;

const char* padScanCodeDisplay(int32_t code) {
  // Code 11 gives "Button 1" and 39 "Button 29"; -1 and codes from 41 up fall back to entry 0.
  return code >= 0 && code < PAD_CODE_COUNT ? PAD_CODE_NAMES[code] : PAD_CODE_NAMES[0];
}

void CEdit::SetFocus() { m_launcher.FocusField(this); }

void CEdit::SetSel(int start, int end) { m_control.selected = start == 0 && end == -1; }

void CEdit::SetText(const char* text) { m_control.text = text ? text : ""; }

void CKeyEdit::SetActiveSet(int player) {
  if (player == m_activeSet) return;
  m_activeSet = player;
  UpdateScanCodeDisplay();
}

void CKeyEdit::UpdateScanCodeDisplay() { SetText(DIUtil::GetScanCodeDisplayName(m_codes[m_activeSet])); }

void CKeyEdit::OnSetfocus() {
  mCurKeyEditCtrl = this;
  SetSel(0, -1);
}

void CKeyEdit::OnKillfocus() {
  SetSel(-1, -1);
  mCurKeyEditCtrl = nullptr;
}

void CPadEdit::SetScanCode(int32_t code, int player, bool withPartner) {
  if (withPartner && m_partner) {
    // The partner's old axis goes first, so both fields never keep different axes. If the partner
    // holds 1, a new code 3 leaves 3 in both, while button code 12 leaves the partner at 0. A
    // button held by the partner survives unless the new code is an axis.
    if (padCodeIsAxis(m_partner->m_codes[player])) m_partner->m_codes[player] = 0;
    if (padCodeIsAxis(code)) m_partner->m_codes[player] = code;
  }
  m_codes[player] = code;
}

void CPadEdit::SetActiveSet(int player) {
  if (player == m_activeSet) return;
  m_activeSet = player;
  UpdateScanCodeDisplay(false);
}

void CPadEdit::UpdateScanCodeDisplay(bool withPartner) {
  SetText(padScanCodeDisplay(m_codes[m_activeSet]));
  if (mCurPadEditCtrl == this) SetSel(0, -1);
  // Passing false stops two fields that are each other's partner from calling back and forth
  // without end.
  if (withPartner && m_partner) m_partner->UpdateScanCodeDisplay(false);
}

void CPadEdit::SetAxisCtrl(CPadEdit* partner, bool both) {
  m_partner = partner;
  if (both && partner) partner->m_partner = this;
}

void CPadEdit::OnSetfocus() {
  // OnKillfocus leaves the old field highlighted, so its highlight is removed here, once another
  // gamepad field takes over.
  if (mCurPadEditCtrl && mCurPadEditCtrl != this) mCurPadEditCtrl->SetSel(-1, -1);
  mCurPadEditCtrl = this;
  SetSel(0, -1);
}

void CPadEdit::OnKillfocus() { SetSel(0, -1); }

void CAxisListCtrl::Set(LauncherControl* list, LauncherControl* button) {
  m_list = list;
  m_button = button;
  m_list->items.assign(AXIS_NAMES, AXIS_NAMES + ROWS);
  m_list->values.assign(ROWS, "-");
  // Needs both pointers set above, as it clears the selection and disables the button.
  OnSelect(-1);
}

void CAxisListCtrl::SetItemText(int row, int column, const char* text) {
  if (row < 0 || row >= ROWS) return;
  (column == 1 ? m_list->values : m_list->items)[static_cast<std::size_t>(row)] = text ? text : "";
}

const char* CAxisListCtrl::GetItemText(int row, int column) const {
  if (row < 0 || row >= ROWS) return "";
  return (column == 1 ? m_list->values : m_list->items)[static_cast<std::size_t>(row)].c_str();
}

void CAxisListCtrl::OnSelect(int row) {
  const bool any = row >= 0 && row < ROWS;
  // Stored one higher, so 0 can mean none: row 4 is kept as 5.
  m_list->value = any ? row + 1 : 0;
  m_button->enabled = any;
}
