#pragma once
// The controls of the launcher window: a plain record per control (the launcher lays them out
// and draws them itself), and the wrappers the launcher edits them through: key fields and
// gamepad fields that hold one code per player, pop-up menus and the axis list.
//
// Fields never take typed text: the launcher polls the keyboard and hands each new press to
// the focused key field. Main thread only; nothing here fails.

#include <cstdint>
#include <string>
#include <vector>

/// A control's four-character signature ("KYED") as one number.
constexpr uint32_t LauncherSig(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}

struct LauncherRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

enum class LauncherControlKind { Pane, Label, Tabs, Button, CheckBox, List, Field, PopUp, AxisList };

/// One control of the launcher window, as laid out and drawn.
struct LauncherControl {
  uint32_t signature = 0;
  int id = 0;
  LauncherControlKind kind = LauncherControlKind::Label;
  /// The pane ("PRTB" id) the control lies on; 0 for the controls outside the panes.
  int pane = 0;
  LauncherRect rect;
  bool visible = true;
  bool enabled = true;
  /// Check box: 0 or 1; tabs: 1 to 3; pop-up and lists: the item chosen + 1 (0 none).
  int value = 0;
  /// Field and label text; button title.
  std::string text;
  /// Pop-up menu items; tab titles; list rows (the axis list's first column).
  std::vector<std::string> items;
  /// The axis list's second column.
  std::vector<std::string> values;
  /// Lists: the first row shown.
  int top = 0;
  /// Field: the text is shown selected.
  bool selected = false;
};

class TKLauncher;

/// A text field of the launcher.
class CEdit {
 public:
  CEdit(TKLauncher& launcher, LauncherControl& control) : m_launcher(launcher), m_control(control) {}
  virtual ~CEdit() = default;
  CEdit(const CEdit&) = delete;
  CEdit& operator=(const CEdit&) = delete;

  virtual void OnSetfocus() {}
  virtual void OnKillfocus() {}
  /// Gives the field the keyboard focus (the focused field loses it first).
  void SetFocus();
  /// Selects the text: (0, -1) all of it, (-1, -1) none.
  void SetSel(int start, int end);
  void SetText(const char* text);
  LauncherControl& Control() { return m_control; }
  const LauncherControl& Control() const { return m_control; }

 protected:
  TKLauncher& m_launcher;
  LauncherControl& m_control;
};

/// A key field: one Mac key code (or -1, none) per player.
class CKeyEdit : public CEdit {
 public:
  static constexpr int SETS = 50;
  CKeyEdit(TKLauncher& launcher, LauncherControl& control) : CEdit(launcher, control) {
    for (int32_t& c : m_codes) c = -1;
  }

  int32_t GetScanCode(int player) const { return m_codes[player]; }
  void SetScanCode(int32_t code, int player) { m_codes[player] = code; }
  bool CheckIfKeyIsPresent(int player, int32_t code) const { return m_codes[player] == code; }
  /// Shows that player's code when it is not the one shown.
  void SetActiveSet(int player);
  int GetActiveSet() const { return m_activeSet; }
  /// The text: the name of the shown code ("(none)" for -1).
  void UpdateScanCodeDisplay();
  void OnSetfocus() override;
  void OnKillfocus() override;

  /// The key field with the keyboard focus, or null.
  static CKeyEdit* mCurKeyEditCtrl;

 private:
  int32_t m_codes[SETS];
  int m_activeSet = 0;
};

/// A gamepad field: one gamepad code (0 none, 1 to 10 axes, 11 + j button j; -1 none) per
/// player, and a partner field that shares its axis.
class CPadEdit : public CEdit {
 public:
  static constexpr int SETS = 50;
  CPadEdit(TKLauncher& launcher, LauncherControl& control) : CEdit(launcher, control) {
    for (int32_t& c : m_codes) c = -1;
  }

  int32_t GetScanCode(int player) const { return m_codes[player]; }
  /// Sets the player's code. withPartner: a partner holding an axis loses it, then takes the
  /// new code when that is an axis.
  void SetScanCode(int32_t code, int player, bool withPartner);
  void SetActiveSet(int player);
  int GetActiveSet() const { return m_activeSet; }
  /// The text: the name of the shown code, and the partner's too with withPartner.
  void UpdateScanCodeDisplay(bool withPartner);
  /// Sets the partner; with both, the partner's partner is this field.
  void SetAxisCtrl(CPadEdit* partner, bool both);
  CPadEdit* GetPartner() const { return m_partner; }
  void OnSetfocus() override;
  void OnKillfocus() override;

  /// The gamepad field focused last; it stays current after it loses the focus.
  static CPadEdit* mCurPadEditCtrl;

 private:
  int32_t m_codes[SETS];
  int m_activeSet = 0;
  CPadEdit* m_partner = nullptr;
};

/// The name of a gamepad code: "(none)", "Axis LX" ..., "Button 1" up to "Button 29"; "(none)"
/// for -1 and codes past the table.
const char* padScanCodeDisplay(int32_t code);
/// Gamepad codes 1 to 10 are axes.
inline bool padCodeIsAxis(int32_t code) { return code >= 1 && code <= 10; }

/// A pop-up menu; its selection is the control's value - 1.
class CComboBox {
 public:
  void Set(LauncherControl* control) { m_control = control; }
  int GetCurSel() const { return m_control->value - 1; }
  void SetCurSel(int index) { m_control->value = index + 1; }
  /// Appends an item.
  void AddString(const char* text) { m_control->items.emplace_back(text); }
  void DeleteAllStrings() {
    m_control->items.clear();
    m_control->value = 0;
  }
  LauncherControl* Control() const { return m_control; }

 private:
  LauncherControl* m_control = nullptr;
};

/// The axis list: ten rows of an axis name and its value (the control's two columns), and the
/// button enabled while a row is selected.
class CAxisListCtrl {
 public:
  static constexpr int ROWS = 10;
  /// Binds the list and its button and fills the rows (values "-").
  void Set(LauncherControl* list, LauncherControl* button);
  /// Column 0 the name, column 1 the value; rows outside 0 to 9 are ignored.
  void SetItemText(int row, int column, const char* text);
  const char* GetItemText(int row, int column) const;
  /// The selected row, -1 for none.
  int GetCurSel() const { return m_list->value - 1; }
  /// A row selected enables the button; -1 clears the selection and disables it.
  void OnSelect(int row);
  LauncherControl* Control() const { return m_list; }

 private:
  LauncherControl* m_list = nullptr;
  LauncherControl* m_button = nullptr;
};
