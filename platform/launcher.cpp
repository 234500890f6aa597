/*
 * Draws and runs the options window shown ahead of the game. ShowModal loops over three things: a
 * host event changes controls through HandleEvent, ProcessIdle polls keyboard and gamepad to bind
 * keys and buttons, and Redraw paints the control list when something called Invalidate. Field and
 * checkbox edits stay in their controls until Finish copies them into the options object, whose
 * file is written by a separate Save. The calibration dialog runs a loop of the same shape over
 * the launcher's picture. A non-zero m_result ends either loop before it touches the host again.
 */
#include "platform/launcher.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/tkconsole.h"
#include "platform/entry.h"
#include "platform/inputgamepad.h"
#include "platform/keycodes.h"
#include "platform/launcherfont.h"

namespace {

using Colour = LauncherPainter::Colour;
using Kind = LauncherControlKind;

// A control is found by signature and id together, so ids may repeat across signatures: KYED 0 and
// PDED 0 are the key and gamepad fields of the same action.
constexpr uint32_t SIG_TABS = LauncherSig("PRTT");
constexpr uint32_t SIG_PANE = LauncherSig("PRTB");
constexpr uint32_t SIG_BUTTON = LauncherSig("PREF");
constexpr uint32_t SIG_KEY = LauncherSig("KYED");
constexpr uint32_t SIG_PAD = LauncherSig("PDED");
constexpr uint32_t SIG_POPUP = LauncherSig("PDCM");
constexpr uint32_t SIG_AXIS = LauncherSig("AXLS");
constexpr uint32_t SIG_RES = LauncherSig("hres");
constexpr uint32_t SIG_OPTIONS = LauncherSig("MOPT");
constexpr uint32_t SIG_WINDOW = LauncherSig("MWIN");

// The pane ids run on in tab order, because OnTab computes a pane as PANE_OPTIONS + tab - 1: tab 3
// shows 1002.
constexpr int PANE_OPTIONS = 1000, PANE_KEYS = 1001, PANE_PADS = 1002;
constexpr int BUTTON_PLAY = 5000, BUTTON_QUIT = 5001, BUTTON_SAVE_AND_QUIT = 5002, BUTTON_REVERT = 5003;
constexpr int POPUP_PAD_PLAYER = 0, POPUP_KEY_PLAYER = 1, POPUP_PAD = 2;
constexpr int AXIS_LIST = 0, AXIS_ASSIGN = 1, AXIS_CALIBRATE = 2;

constexpr uint8_t MAC_KEY_RETURN = 36;
constexpr uint8_t MAC_KEY_ENTER = 76;
constexpr uint8_t MAC_KEY_FORWARD_DELETE = 117;

constexpr int ALERT_NOTE = 129;
constexpr int ALERT_QUESTION = 130;
constexpr int ALERT_DECLINED = 2;

constexpr const char* NO_GAMEPAD_TEXT = "No gamepad detected. Gamepad customization is disabled.";
constexpr const char* REVERT_TEXT = "Are you sure you want to revert to the default options and controls?";
constexpr const char* KEY_TAKEN_TEXT =
    "This key is already assigned to a command for player %d. Are you sure you want to assign this key and delete "
    "any other reference to it?";
constexpr const char* SELECT_ACTION_TEXT =
    "First, you must select an action to assign this axis to. Click into any field and click on this button again.";
constexpr const char* PAD_LOST_TEXT =
    "This gamepad is no longer detected. Please check that this gamepad is correctly plugged in your computer.";
constexpr const char* NO_AXIS_TEXT = "No axis detected for the current gamepad! No calibration required.";

// Layout: text is drawn two pixels per font dot.
constexpr int SCALE = 2;
constexpr int CHAR_W = LAUNCHER_FONT_CELL_W * SCALE;
constexpr int TEXT_H = LAUNCHER_FONT_GLYPH_H * SCALE;
// The pitch of the tabs. Each is painted 4 pixels narrower, but a click in the gap counts for the
// tab on its left.
constexpr int TAB_W = 160;
constexpr int ROW_H = 20;
constexpr int MENU_ROW_H = 24;
constexpr int FIELD_ROWS = 8;
constexpr int LIST_ROWS = 12;

constexpr Colour WINDOW_COLOUR{48, 52, 60};
constexpr Colour PANE_COLOUR{62, 66, 78};
constexpr Colour TAB_COLOUR{70, 74, 88};
constexpr Colour TAB_SELECTED_COLOUR{98, 108, 140};
constexpr Colour BUTTON_COLOUR{92, 98, 124};
constexpr Colour DISABLED_COLOUR{72, 74, 82};
constexpr Colour TEXT_COLOUR{232, 232, 236};
constexpr Colour DIM_TEXT_COLOUR{130, 132, 140};
constexpr Colour FIELD_COLOUR{236, 236, 240};
constexpr Colour FIELD_TEXT_COLOUR{20, 20, 24};
constexpr Colour HIGHLIGHT_COLOUR{56, 104, 204};
constexpr Colour POPUP_COLOUR{196, 198, 210};
constexpr Colour MENU_COLOUR{246, 246, 250};

int textWidth(const std::string& text) { return static_cast<int>(text.size()) * CHAR_W; }

void drawText(LauncherPainter& painter, int x, int y, const std::string& text, Colour colour) {
  for (char c : text) {
    // A character without a glyph draws nothing yet still takes its cell, so the text stays
    // aligned with textWidth.
    if (const uint8_t* glyph = launcherFontGlyph(c)) {
      for (int row = 0; row < LAUNCHER_FONT_GLYPH_H; ++row) {
        for (int col = 0; col < LAUNCHER_FONT_GLYPH_W; ++col) {
          // Bit 4 of a row byte is the leftmost dot; each set dot becomes a square of SCALE
          // pixels.
          if (glyph[row] & (0x10 >> col)) painter.FillRect({x + col * SCALE, y + row * SCALE, SCALE, SCALE}, colour);
        }
      }
    }
    x += CHAR_W;
  }
}

// Text centred vertically in rect, from its left edge plus inset (or centred with inset < 0).
void drawTextIn(LauncherPainter& painter, const LauncherRect& rect, const std::string& text, Colour colour,
                int inset) {
  const int x = inset < 0 ? rect.x + (rect.w - textWidth(text)) / 2 : rect.x + inset;
  drawText(painter, x, rect.y + (rect.h - TEXT_H) / 2, text, colour);
}

// Places a row relative to the first visible one, inside a 2-pixel border. The click handlers undo
// the same sum, so border, height and offset must change together.
LauncherRect rowRect(const LauncherControl& list, int row) {
  return {list.rect.x + 2, list.rect.y + 2 + (row - list.top) * ROW_H, list.rect.w - 4, ROW_H};
}

LauncherRect menuItemRect(const LauncherControl& popup, int item) {
  return {popup.rect.x, popup.rect.y + popup.rect.h + item * MENU_ROW_H, popup.rect.w, MENU_ROW_H};
}

void paintControl(LauncherPainter& painter, const LauncherControl& c, bool enabled) {
  const Colour text = enabled ? TEXT_COLOUR : DIM_TEXT_COLOUR;
  // Selections are one-based in value, with 0 for none, hence the + 1 and - 1 around item indexes
  // below.
  switch (c.kind) {
    case Kind::Pane:
      painter.FillRect(c.rect, PANE_COLOUR);
      break;
    case Kind::Label:
      drawTextIn(painter, c.rect, c.text, text, 0);
      break;
    case Kind::Tabs:
      for (int t = 0; t < static_cast<int>(c.items.size()); ++t) {
        const LauncherRect tab{c.rect.x + t * TAB_W, c.rect.y, TAB_W - 4, c.rect.h};
        painter.FillRect(tab, c.value == t + 1 ? TAB_SELECTED_COLOUR : TAB_COLOUR);
        drawTextIn(painter, tab, c.items[static_cast<std::size_t>(t)], text, -1);
      }
      break;
    case Kind::Button:
      painter.FillRect(c.rect, enabled ? BUTTON_COLOUR : DISABLED_COLOUR);
      drawTextIn(painter, c.rect, c.text, text, -1);
      break;
    case Kind::CheckBox: {
      const LauncherRect box{c.rect.x, c.rect.y + (c.rect.h - 20) / 2, 20, 20};
      painter.FillRect(box, enabled ? FIELD_COLOUR : DISABLED_COLOUR);
      if (c.value) painter.FillRect({box.x + 4, box.y + 4, 12, 12}, HIGHLIGHT_COLOUR);
      drawTextIn(painter, c.rect, c.text, text, 28);
      break;
    }
    case Kind::Field: {
      painter.FillRect(c.rect, enabled ? FIELD_COLOUR : DISABLED_COLOUR);
      if (c.selected) {
        const LauncherRect mark{c.rect.x + 3, c.rect.y + 3, std::min(textWidth(c.text) + 6, c.rect.w - 6), c.rect.h - 6};
        painter.FillRect(mark, HIGHLIGHT_COLOUR);
      }
      drawTextIn(painter, c.rect, c.text, c.selected ? TEXT_COLOUR : FIELD_TEXT_COLOUR, 6);
      break;
    }
    case Kind::PopUp: {
      painter.FillRect(c.rect, enabled ? POPUP_COLOUR : DISABLED_COLOUR);
      const int sel = c.value - 1;
      if (sel >= 0 && sel < static_cast<int>(c.items.size()))
        drawTextIn(painter, c.rect, c.items[static_cast<std::size_t>(sel)], FIELD_TEXT_COLOUR, 6);
      drawText(painter, c.rect.x + c.rect.w - CHAR_W - 6, c.rect.y + (c.rect.h - TEXT_H) / 2, "v", FIELD_TEXT_COLOUR);
      break;
    }
    case Kind::List:
    case Kind::AxisList: {
      painter.FillRect(c.rect, enabled ? FIELD_COLOUR : DISABLED_COLOUR);
      // Only whole rows are drawn: a list 244 pixels high leaves 240 inside its border, which is
      // 12 rows.
      const int rows = (c.rect.h - 4) / ROW_H;
      for (int r = c.top; r < static_cast<int>(c.items.size()) && r < c.top + rows; ++r) {
        const LauncherRect row = rowRect(c, r);
        const bool chosen = c.value == r + 1;
        if (chosen) painter.FillRect(row, HIGHLIGHT_COLOUR);
        const Colour ink = chosen ? TEXT_COLOUR : FIELD_TEXT_COLOUR;
        drawTextIn(painter, row, c.items[static_cast<std::size_t>(r)], ink, 6);
        if (c.kind == Kind::AxisList && r < static_cast<int>(c.values.size()))
          drawTextIn(painter, row, c.values[static_cast<std::size_t>(r)], ink, 6 + 5 * CHAR_W);
      }
      break;
    }
  }
}

void paintMenu(LauncherPainter& painter, const LauncherControl& popup) {
  for (int i = 0; i < static_cast<int>(popup.items.size()); ++i) {
    const LauncherRect item = menuItemRect(popup, i);
    painter.FillRect(item, popup.value == i + 1 ? HIGHLIGHT_COLOUR : MENU_COLOUR);
    drawTextIn(painter, item, popup.items[static_cast<std::size_t>(i)],
               popup.value == i + 1 ? TEXT_COLOUR : FIELD_TEXT_COLOUR, 6);
  }
}

// An axis reading as the axis list shows it.
std::string axisText(int32_t v) {
  char text[32];
  // Readings from -49 to 49 show as 0%, the rest are divided by 10 and truncated: 567 gives 56%
  // and -1000 gives -100%.
  std::snprintf(text, sizeof text, "%i%%", v >= -49 && v <= 49 ? 0 : v / 10);
  return text;
}

std::string percentText(double v) {
  char text[32];
  if (v < 0) {
    std::snprintf(text, sizeof text, "-%0.0f%%", -v);
  } else {
    std::snprintf(text, sizeof text, "%0.0f%%", v);
  }
  return text;
}

// The point of view's direction (its reading -1000 to 1000 spans a full turn clockwise from
// up) as its position within its quarter turn, across and up.
void povTexts(int32_t pov, std::string& across, std::string& up) {
  // Worked values: -1000 gives turn 0, so across 0 and up 100; -500 gives turn 1, full right; 0
  // gives turn 2, straight down; 500 gives turn 3, full left.
  const double turn = (static_cast<double>(pov) + 1000.0) / 2000.0 * 4.0;
  // The clamp is for 1000, where turn is 4: it stays in quarter 3 with f at 100, which is up
  // again.
  const int quarter = std::clamp(static_cast<int>(std::floor(turn)), 0, 3);
  const double f = (turn - quarter) * 100.0;
  const double x[4] = {f, 100.0 - f, -f, -(100.0 - f)};
  const double y[4] = {100.0 - f, -f, -(100.0 - f), f};
  across = percentText(x[quarter]);
  up = percentText(y[quarter]);
}

// Matches by address in either array. The callers step to (index + 1) % ACTIONS, so -1 for a
// stranger would lead them to field 0.
int fieldIndex(const CEdit* field, const std::unique_ptr<CKeyEdit> (&keys)[TKLauncher::ACTIONS],
               const std::unique_ptr<CPadEdit> (&pads)[TKLauncher::ACTIONS]) {
  for (int k = 0; k < TKLauncher::ACTIONS; ++k) {
    if (keys[k].get() == field || pads[k].get() == field) return k;
  }
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Resolution list

bool GetResolutionTable(const std::vector<TKDisplayMode>& modes, std::vector<VR2ResList::Entry>& table) {
  table.clear();
  // False means no modes were given; a list in which no mode passes the filter returns true with
  // an empty table.
  if (modes.empty()) return false;
  for (const TKDisplayMode& mode : modes) {
    if (mode.bitsPerPixel != 32 || mode.width < 800 || mode.height < 600) continue;
    const bool known = std::any_of(table.begin(), table.end(), [&](const VR2ResList::Entry& e) {
      return e.width == mode.width && e.height == mode.height;
    });
    if (known) continue;
    // The limit applies before the sort, so a long list keeps its first MAX_ENTRIES distinct sizes
    // in the order given, not the smallest.
    if (static_cast<int>(table.size()) == VR2ResList::MAX_ENTRIES) break;
    char name[64];
    std::snprintf(name, sizeof name, "%d x %d", mode.width, mode.height);
    table.push_back({mode.width, mode.height, std::string(name).substr(0, 30)});
  }
  const auto key = [](const VR2ResList::Entry& e) {
    // Packs width above height so that one comparison sorts by width, then height: 800 x 600
    // becomes 52429400 and 1024 x 768 becomes 67109632. It holds for heights below 65536.
    return static_cast<uint32_t>(e.width) * 65536u + static_cast<uint32_t>(e.height);
  };
  std::stable_sort(table.begin(), table.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
  return true;
}

void VR2ResList::SetControls(LauncherControl* list, const std::vector<TKDisplayMode>& modes) {
  // The control is borrowed from the launcher's list and has to outlive this object's use of it.
  // Rows match m_entries one to one, which lets a row number serve as a table index.
  m_list = list;
  GetResolutionTable(modes, m_entries);
  m_list->items.clear();
  for (const Entry& e : m_entries) m_list->items.push_back(e.name);
  m_list->value = 0;
  m_curSel = 0;
}

void VR2ResList::SetCurSel(int index) {
  const int count = static_cast<int>(m_entries.size());
  // An index outside the table, as a stored one can be when the modes have changed, falls back to
  // the first entry.
  m_curSel = index >= 0 && index < count ? index : 0;
  if (!m_list) return;
  m_list->value = count > 0 ? m_curSel + 1 : 0;
  // Scrolls just far enough to show the selection: with 12 visible rows and top at 0, index 15
  // moves top to 4.
  if (m_curSel < m_list->top) m_list->top = m_curSel;
  if (m_curSel >= m_list->top + VisibleRows()) m_list->top = m_curSel - VisibleRows() + 1;
}

int VR2ResList::GetCurWidth() const { return m_entries.empty() ? 0 : m_entries[static_cast<std::size_t>(m_curSel)].width; }
int VR2ResList::GetCurHeight() const {
  return m_entries.empty() ? 0 : m_entries[static_cast<std::size_t>(m_curSel)].height;
}

int VR2ResList::VisibleRows() const { return m_list ? std::max(1, (m_list->rect.h - 4) / ROW_H) : 1; }

void VR2ResList::Scroll(int rows) {
  // The last useful top leaves the list full: 20 entries in 12 rows stop at 8, and a list that
  // fits does not scroll.
  const int last = std::max(0, static_cast<int>(m_entries.size()) - VisibleRows());
  m_list->top = std::clamp(m_list->top + rows, 0, last);
}

// ---------------------------------------------------------------------------------------------
// The launcher

TKLauncher::TKLauncher(LauncherHost& host) : m_host(host) {
  // These statics outlive a launcher, so it clears them at both ends of its life; after the
  // destructor they would otherwise point at destroyed fields.
  CKeyEdit::mCurKeyEditCtrl = nullptr;
  CPadEdit::mCurPadEditCtrl = nullptr;
  LauncherControl& tabs = AddControl("PRTT", 1000, Kind::Tabs, 0, {10, 10, 3 * TAB_W, 28});
  tabs.items = {"Options", "Keyboard", "Gamepad"};
  tabs.value = 1;
  // Panes join the list ahead of their contents because painting follows list order and would
  // cover whatever came earlier.
  for (int pane = PANE_OPTIONS; pane <= PANE_PADS; ++pane) {
    AddControl("PRTB", pane, Kind::Pane, 0, {10, 44, WIDTH - 20, 458}).visible = pane == PANE_OPTIONS;
  }
  AddControl("PREF", BUTTON_REVERT, Kind::Button, 0, {10, 512, 120, 36}, "Revert");
  AddControl("PREF", BUTTON_QUIT, Kind::Button, 0, {400, 512, 100, 36}, "Quit");
  AddControl("PREF", BUTTON_SAVE_AND_QUIT, Kind::Button, 0, {510, 512, 170, 36}, "Save and Quit");
  AddControl("PREF", BUTTON_PLAY, Kind::Button, 0, {690, 512, 100, 36}, "Play");

  m_keyPlayerPopUp.Set(&AddControl("PDCM", POPUP_KEY_PLAYER, Kind::PopUp, PANE_KEYS, {30, 58, 420, 26}));
  m_padPlayerPopUp.Set(&AddControl("PDCM", POPUP_PAD_PLAYER, Kind::PopUp, PANE_PADS, {30, 58, 420, 26}));
  m_padPopUp.Set(&AddControl("PDCM", POPUP_PAD, Kind::PopUp, PANE_PADS, {460, 58, 320, 26}));
  for (int k = 0; k < ACTIONS; ++k) {
    char label[16];
    std::snprintf(label, sizeof label, "Action %d", k + 1);
    // Actions fill a column of eight before starting the next: index 9 would be column 1, row 1,
    // at y 96 + 36 = 132.
    const int col = k / FIELD_ROWS, row = k % FIELD_ROWS;
    const int y = 96 + row * 36;
    AddControl("LABL", k, Kind::Label, PANE_KEYS, {30 + col * 380, y, 130, 26}, label);
    m_keyFields[k] = std::make_unique<CKeyEdit>(
        *this, AddControl("KYED", k, Kind::Field, PANE_KEYS, {160 + col * 380, y, 210, 26}));
    // Offset by 100 because the key labels already use LABL with ids from 0.
    AddControl("LABL", 100 + k, Kind::Label, PANE_PADS, {30 + col * 290, y, 120, 26}, label);
    m_padFields[k] = std::make_unique<CPadEdit>(
        *this, AddControl("PDED", k, Kind::Field, PANE_PADS, {150 + col * 290, y, 150, 26}));
  }
  LauncherControl& axes = AddControl("AXLS", AXIS_LIST, Kind::AxisList, PANE_PADS,
                                     {610, 96, 170, CAxisListCtrl::ROWS * ROW_H + 4});
  LauncherControl& assign = AddControl("AXLS", AXIS_ASSIGN, Kind::Button, PANE_PADS, {610, 312, 170, 30}, "Assign");
  AddControl("AXLS", AXIS_CALIBRATE, Kind::Button, PANE_PADS, {610, 350, 170, 30}, "Calibrate");
  m_axisList.Set(&axes, &assign);

  m_keyPlayerPopUp.DeleteAllStrings();
  m_padPlayerPopUp.DeleteAllStrings();
  m_padPopUp.DeleteAllStrings();
  m_keyPlayerPopUp.AddString("Player 1 Keyboard Configuration");
  m_keyPlayerPopUp.AddString("Player 2 Keyboard Configuration");
  m_keyPlayerPopUp.SetCurSel(0);
  m_padPlayerPopUp.AddString("Player 1 Gamepad Configuration");
  m_padPlayerPopUp.AddString("Player 2 Gamepad Configuration");
  m_padPlayerPopUp.SetCurSel(0);
  // A value standing for not yet shown, so the first poll on the gamepad tab finds a difference
  // and writes the row's text.
  for (int32_t& v : m_shownAxes) v = INT32_MIN;
}

TKLauncher::~TKLauncher() {
  CKeyEdit::mCurKeyEditCtrl = nullptr;
  CPadEdit::mCurPadEditCtrl = nullptr;
}

LauncherControl& TKLauncher::AddControl(const char (&signature)[5], int id, LauncherControlKind kind, int pane,
                                        LauncherRect rect, const char* text) {
  auto control = std::make_unique<LauncherControl>();
  control->signature = LauncherSig(signature);
  control->id = id;
  control->kind = kind;
  control->pane = pane;
  control->rect = rect;
  control->text = text;
  // Each control has its own allocation, so the references and pointers handed out stay good when
  // the vector grows.
  m_controls.push_back(std::move(control));
  return *m_controls.back();
}

LauncherControl* TKLauncher::GetControl(uint32_t signature, int id) {
  for (const auto& c : m_controls) {
    if (c->signature == signature && c->id == id) return c.get();
  }
  return nullptr;
}

bool TKLauncher::IsShown(const LauncherControl& control) const {
  if (!control.visible) return false;
  if (control.pane == 0) return true;
  const LauncherControl* pane = const_cast<TKLauncher*>(this)->GetControl(SIG_PANE, control.pane);
  return pane && pane->visible;
}

bool TKLauncher::IsEnabled(const LauncherControl& control) const {
  // A disabled pane disables everything on it, which is how a missing gamepad shuts off its whole
  // tab while the tab itself can be opened.
  if (!control.enabled) return false;
  if (control.pane == 0) return true;
  const LauncherControl* pane = const_cast<TKLauncher*>(this)->GetControl(SIG_PANE, control.pane);
  return pane && pane->enabled;
}

int TKLauncher::CurrentTab() const { return m_tab; }

void TKLauncher::FocusField(CEdit* field) {
  // Refocusing the same field does nothing, so its callbacks do not run again. Null drops the
  // focus altogether.
  if (field == m_focus) return;
  if (m_focus) m_focus->OnKillfocus();
  m_focus = field;
  if (m_focus) m_focus->OnSetfocus();
  Invalidate();
}

int TKLauncher::ShowModal(TKGameOptions* options) {
  // 0 means still running, so it is reset for each showing, and the LAUNCHER_ results must differ
  // from it.
  m_result = 0;
  m_options = options;
  // Order matters: the pad list is filled before InitGamePads reads it, and m_options is set
  // before UpdateKeyAndPadControls reads its maps.
  m_host.ListGamepads();
  InitGamePads();
  OnRefreshOptionControls(*options);
  UpdateKeyAndPadControls();
  PadField(0).SetAxisCtrl(&PadField(1), true);
  PadField(2).SetAxisCtrl(&PadField(3), true);
  // A window that cannot be opened counts as quitting, with the options left as they were.
  if (!m_host.Open("Voidreach 2", WIDTH, HEIGHT)) return LAUNCHER_QUIT;
  Invalidate();
  while (m_result == 0) {
    LauncherEvent event;
    // The short wait lets the loop return to polling when no event comes. An event may end the
    // launcher and close the host, so polling and painting check m_result again.
    if (m_host.WaitEvent(0.001, event)) HandleEvent(event);
    if (m_result == 0) ProcessIdle();
    if (m_result == 0 && m_dirty) Redraw();
  }
  return m_result;
}

void TKLauncher::Redraw() {
  // Cleared first, so an Invalidate raised during the presentation leads to another pass instead
  // of being wiped.
  m_dirty = false;
  m_host.Present([this](LauncherPainter& painter) { Paint(painter); });
}

// Play, Save and Quit, and Quit all come through here and store the edits in the options object;
// they differ in the result alone. Closing the window takes another path and stores nothing.
void TKLauncher::Finish(int result) {
  OnSaveSettings(*m_options);
  SaveInputSettings();
  m_host.Close();
  m_result = result;
}

void TKLauncher::SaveInputSettings() {
  for (int p = 0; p < TKGameOptions::PLAYERS; ++p) {
    TKInputMap& map = m_options->inputMaps[p];
    // Bind fills the first free slot, so each map is emptied and the key goes in before the
    // button. That puts them in bindings 0 and 1. An action without a key is still bound, with -1
    // becoming 0xFFFFFFFF; skipping it would let the gamepad code slide into slot 0.
    map.UnbindAll();
    for (int k = 0; k < ACTIONS; ++k) {
      map.Bind(static_cast<unsigned long>(k), TKID_Keyboard, static_cast<uint32_t>(KeyField(k).GetScanCode(p)));
      map.Bind(static_cast<unsigned long>(k), TKID_Gamepad, static_cast<uint32_t>(PadField(k).GetScanCode(p)));
    }
  }
}

void TKLauncher::UpdateKeyAndPadControls() {
  for (int p = 0; p < TKGameOptions::PLAYERS; ++p) {
    const TKInputMap& map = m_options->inputMaps[p];
    for (int k = 0; k < ACTIONS; ++k) {
      // An action the map lacks shows no binding.
      unsigned long key = TKID_NoKey, pad = 0;
      map.GetBinding(static_cast<unsigned long>(k), TKGameOptions::KEY_SLOT, nullptr, &key);
      map.GetBinding(static_cast<unsigned long>(k), TKGameOptions::PAD_SLOT, nullptr, &pad);
      // 0xFFFFFFFF turns into -1 here, the fields' mark for no key, since 0 is the A key. Gamepad
      // fields use 0 for none.
      KeyField(k).SetScanCode(static_cast<int32_t>(key), p);
      PadField(k).SetScanCode(static_cast<int32_t>(pad), p, false);
    }
  }
  for (int k = 0; k < ACTIONS; ++k) {
    KeyField(k).UpdateScanCodeDisplay();
    PadField(k).UpdateScanCodeDisplay(false);
  }
  Invalidate();
}

void TKLauncher::HandleEvent(const LauncherEvent& event) {
  Invalidate();
  if (event.kind == LauncherEvent::Close) {
    m_host.Close();
    m_result = LAUNCHER_QUIT;
    return;
  }
  if (event.kind == LauncherEvent::Redraw) return;
  // An open menu takes the next press wherever it lands: on an item it chooses, elsewhere it just
  // closes. The controls beneath do not see that click.
  if (event.kind == LauncherEvent::MouseDown && m_openMenu) {
    LauncherControl& popup = *m_openMenu;
    m_openMenu = nullptr;
    for (int i = 0; i < static_cast<int>(popup.items.size()); ++i) {
      if (menuItemRect(popup, i).Contains(event.x, event.y)) {
        OnPopUp(popup, i);
        return;
      }
    }
    return;
  }
  LauncherControl* hit = nullptr;
  // The search runs to the end, so of overlapping controls the one painted last wins. Panes and
  // labels do not react and are left out.
  for (const auto& c : m_controls) {
    if (c->kind != Kind::Pane && c->kind != Kind::Label && IsShown(*c) && IsEnabled(*c) &&
        c->rect.Contains(event.x, event.y))
      hit = c.get();
  }
  if (!hit) return;
  if (event.kind == LauncherEvent::Wheel) {
    OnControlWheel(*hit, event.rows);
    return;
  }
  switch (hit->kind) {
    case Kind::Tabs: {
      // With the strip starting at x 10, a click at 180 gives 170 / 160 + 1 = 2, the keyboard tab.
      const int tab = (event.x - hit->rect.x) / TAB_W + 1;
      if (tab >= 1 && tab <= static_cast<int>(hit->items.size()) && tab != hit->value) OnTab(tab);
      break;
    }
    case Kind::Button:
      if (hit->signature == SIG_AXIS) {
        if (hit->id == AXIS_ASSIGN) {
          CPadEdit* current = CPadEdit::mCurPadEditCtrl;
          // Row r of the axis list has code r + 1, leaving 0 for none. The duplicate is cleared
          // before the field is set, since the other order would wipe the new code from the field
          // itself.
          const int row = m_axisList.GetCurSel();
          if (!current) {
            m_host.Alert(ALERT_NOTE, SELECT_ACTION_TEXT);
          } else if (row >= 0) {
            RemovePadDuplicate(row + 1);
            current->SetScanCode(row + 1, m_padPlayer, true);
            current->UpdateScanCodeDisplay(true);
          }
        } else if (hit->id == AXIS_CALIBRATE) {
          OnCalibrateAxis();
        }
      } else {
        OnButton(hit->id);
      }
      break;
    case Kind::CheckBox:
      hit->value = hit->value ? 0 : 1;
      break;
    case Kind::Field:
      for (int k = 0; k < ACTIONS; ++k) {
        if (&KeyField(k).Control() == hit) FocusField(&KeyField(k));
        if (&PadField(k).Control() == hit) FocusField(&PadField(k));
      }
      break;
    case Kind::PopUp:
      if (!hit->items.empty()) m_openMenu = hit;
      break;
    case Kind::AxisList:
      OnAxisListClick(event.y);
      break;
    default:
      OnControlHit(*hit, event.x, event.y);
      break;
  }
}

void TKLauncher::OnTab(int value) {
  LauncherControl* tabs = GetControl(SIG_TABS, 1000);
  // The old pane is worked out from tabs->value, so it has to be hidden before the value changes.
  if (LauncherControl* old = GetControl(SIG_PANE, PANE_OPTIONS + tabs->value - 1)) old->visible = false;
  if (LauncherControl* now = GetControl(SIG_PANE, PANE_OPTIONS + value - 1)) now->visible = true;
  tabs->value = value;
  m_tab = value;
  // A field on a hidden pane keeps no keyboard focus, so Return plays again.
  if (m_focus && !IsShown(m_focus->Control())) FocusField(nullptr);
  if (value == 3 && !m_curPad) m_host.Alert(ALERT_NOTE, NO_GAMEPAD_TEXT);
}

void TKLauncher::OnButton(int id) {
  switch (id) {
    case BUTTON_PLAY: Finish(LAUNCHER_PLAY); break;
    case BUTTON_SAVE_AND_QUIT: Finish(LAUNCHER_SAVE_AND_QUIT); break;
    case BUTTON_QUIT: Finish(LAUNCHER_QUIT); break;
    case BUTTON_REVERT:
      // Only the option words return to their defaults; the fields show the maps as stored.
      if (m_host.Alert(ALERT_QUESTION, REVERT_TEXT) == ALERT_DECLINED) return;
      m_options->resolutionIndex = 0;
      m_options->flags = LAUNCHER_FULL_SCREEN;
      m_options->reserved = 0;
      OnRefreshOptionControls(*m_options);
      // Reloading the fields from the stored maps also throws away key and button edits not yet
      // saved.
      UpdateKeyAndPadControls();
      break;
    default: break;
  }
}

void TKLauncher::OnPopUp(LauncherControl& popup, int index) {
  if (popup.signature != SIG_POPUP) return;
  if (popup.id == POPUP_KEY_PLAYER || popup.id == POPUP_PAD_PLAYER) {
    if (index < 0 || index >= TKGameOptions::PLAYERS) return;
    SelectPlayer(index, popup.id == POPUP_PAD_PLAYER);
  } else if (popup.id == POPUP_PAD) {
    m_padPopUp.SetCurSel(index);
    // The menu lists the pads in the order of DIUtil::mPad, so the item number is the pad index.
    // The choice is remembered per player.
    DIGamepad* pad = index >= 0 && index < DIUtil::mNbPads ? DIUtil::mPad[index] : nullptr;
    m_playerPad[m_padPlayer] = pad;
    m_curPad = pad;
  }
}

void TKLauncher::SelectPlayer(int player, bool fromPadPopUp) {
  for (int k = 0; k < ACTIONS; ++k) {
    KeyField(k).SetActiveSet(player);
    PadField(k).SetActiveSet(player);
  }
  m_keyPlayer = m_padPlayer = player;
  m_keyPlayerPopUp.SetCurSel(player);
  m_padPlayerPopUp.SetCurSel(player);
  // Chosen from the keyboard tab, the player changes but the gamepad being read stays the same.
  if (!fromPadPopUp) return;
  // A player without a gamepad gets the first one, so with a single pad both players can share it.
  if (!m_playerPad[player] && DIUtil::mNbPads > 0) m_playerPad[player] = DIUtil::mPad[0];
  long index = 0;
  if (!m_playerPad[player] || !DIUtil::GetGamePadWithUniqueName(m_playerPad[player]->GetUniqueName(), &index))
    index = 0;
  m_padPopUp.SetCurSel(static_cast<int>(index));
  m_curPad = m_playerPad[player];
}

void TKLauncher::OnAxisListClick(int y) {
  const LauncherControl& list = *m_axisList.Control();
  const int row = (y - list.rect.y - 2) / ROW_H + list.top;
  // A click on the row already chosen, or below the last row, clears the selection.
  if (row >= 0 && row < CAxisListCtrl::ROWS && row != m_axisList.GetCurSel()) {
    m_axisList.OnSelect(row);
  } else {
    m_axisList.OnSelect(-1);
  }
}

void TKLauncher::ProcessIdle() {
  m_host.PollKeyboard();
  const bool down = DIUtil::mCurKeyPressed;
  const uint8_t key = DIUtil::mCurKeyCode;
  // Return starts the game unless a key field has the focus, where it can be bound like any key.
  // The test looks at the key being down, not at a fresh press.
  if (down && (key == MAC_KEY_RETURN || key == MAC_KEY_ENTER) && !CKeyEdit::mCurKeyEditCtrl) {
    Finish(LAUNCHER_PLAY);
    return;
  }
  // Acts on the change from no key to some key. A second key pressed while the first is held goes
  // unnoticed until all have been released.
  if (down && !m_keyWasDown) DIKeyPressed();
  m_keyWasDown = down;
  if (m_curPad) GamepadStep();
}

void TKLauncher::DIKeyPressed() {
  const int32_t key = DIUtil::mCurKeyCode;
  const int p = m_keyPlayer;
  if (CKeyEdit* field = CKeyEdit::mCurKeyEditCtrl) {
    Invalidate();
    // Forward Delete clears a bound field; pressed on an empty one it falls through and is bound
    // as a key itself.
    if (key == MAC_KEY_FORWARD_DELETE && field->GetScanCode(p) != -1) {
      field->SetScanCode(-1, p);
      field->UpdateScanCodeDisplay();
      return;
    }
    // The question comes before any change, so declining leaves both players' bindings alone.
    if (!CheckIfScanKeyIsAlreadyUsed(key)) return;
    // Within one player a key serves a single action, and earlier holders lose it without a
    // question.
    for (int k = 0; k < ACTIONS; ++k) {
      if (KeyField(k).GetScanCode(p) != key) continue;
      KeyField(k).SetScanCode(-1, p);
      KeyField(k).UpdateScanCodeDisplay();
    }
    field->SetScanCode(key, p);
    field->UpdateScanCodeDisplay();
    // Moves on to the next action, from the last back to the first, so a whole set can be entered
    // in one run.
    FocusField(&KeyField((fieldIndex(field, m_keyFields, m_padFields) + 1) % ACTIONS));
    return;
  }
  if (CPadEdit* pad = CPadEdit::mCurPadEditCtrl; pad && key == MAC_KEY_FORWARD_DELETE) {
    pad->SetScanCode(0, m_padPlayer, true);
    pad->UpdateScanCodeDisplay(true);
    Invalidate();
  }
}

bool TKLauncher::CheckIfScanKeyIsAlreadyUsed(int32_t code) {
  const int other = 1 - m_keyPlayer;
  std::vector<CKeyEdit*> holders;
  for (int k = 0; k < ACTIONS; ++k) {
    if (KeyField(k).GetScanCode(other) != code) continue;
    char text[256];
    std::snprintf(text, sizeof text, KEY_TAKEN_TEXT, other + 1);
    if (m_host.Alert(ALERT_QUESTION, text) == ALERT_DECLINED) return false;
    // Holders are gathered first and cleared after the last question, so a refusal part way
    // through leaves no action stripped.
    holders.push_back(&KeyField(k));
  }
  for (CKeyEdit* holder : holders) holder->SetScanCode(-1, other);
  return true;
}

// Clears the code from the current player's gamepad fields without asking; the other player may
// use the same button.
void TKLauncher::RemovePadDuplicate(int32_t code) {
  for (int k = 0; k < ACTIONS; ++k) {
    if (PadField(k).GetScanCode(m_padPlayer) != code) continue;
    PadField(k).SetScanCode(0, m_padPlayer, true);
    PadField(k).UpdateScanCodeDisplay(true);
  }
}

void TKLauncher::DIPadPressed() {
  CPadEdit* current = CPadEdit::mCurPadEditCtrl;
  if (CurrentTab() != 3 || !current || !m_curPad) return;
  const int32_t code = static_cast<int32_t>(m_curPad->GetButtonPressed());
  RemovePadDuplicate(code);
  current->SetScanCode(code, m_padPlayer, true);
  current->UpdateScanCodeDisplay(true);
  FocusField(&PadField((fieldIndex(current, m_keyFields, m_padFields) + 1) % ACTIONS));
}

void TKLauncher::InitGamePads() {
  m_padPopUp.DeleteAllStrings();
  LauncherControl* pane = GetControl(SIG_PANE, PANE_PADS);
  if (DIUtil::mNbPads == 0) {
    // Disabling the pane stops clicks on its controls; the tab still opens and OnTab explains why.
    pane->enabled = false;
    m_curPad = nullptr;
    return;
  }
  for (int k = 0; k < DIUtil::mNbPads; ++k) m_padPopUp.AddString(DIUtil::mPad[k]->GetName());
  m_playerPad[0] = DIUtil::mPad[0];
  // A lone pad goes to player 1; player 2 receives it in SelectPlayer when chosen on the gamepad
  // tab.
  m_playerPad[1] = DIUtil::mNbPads > 1 ? DIUtil::mPad[1] : nullptr;
  m_padPopUp.SetCurSel(0);
  for (int row = 0; row < 8; ++row) m_axisList.SetItemText(row, 1, "-");
  m_curPad = m_playerPad[0];
}

void TKLauncher::GamepadStep() {
  LauncherControl* pane = GetControl(SIG_PANE, PANE_PADS);
  m_curPad->Read();
  if (!m_curPad->IsConnected()) {
    // The flag limits the alert to once per loss. A pad that answers again re-enables the pane
    // further down.
    if (m_padWasConnected) {
      m_padWasConnected = false;
      m_host.Alert(ALERT_NOTE, PAD_LOST_TEXT);
      pane->enabled = false;
      Invalidate();
    }
    return;
  }
  m_padWasConnected = true;
  if (!pane->enabled) {
    pane->enabled = true;
    Invalidate();
  }
  const bool pressed = m_curPad->GetButtonPressed() != 0;
  // One press gives one binding, however many polls it lasts; without the edge test a held button
  // would run through all the fields.
  if (pressed && !m_padButtonWasDown) DIPadPressed();
  m_padButtonWasDown = pressed;
  if (CurrentTab() != 3) return;
  const DIGamepad::State& s = m_curPad->GetState();
  // The row order fixes the axis codes, row + 1, so it cannot be rearranged without changing what
  // saved bindings mean. The point of view takes rows 3 and 4, for across and up.
  const int32_t readings[CAxisListCtrl::ROWS] = {s.lX, s.lY, s.lZ, s.pov, s.pov, s.lRx, s.lRy, s.lRz,
                                                 s.sliders[0], s.sliders[1]};
  for (int row = 0; row < CAxisListCtrl::ROWS; ++row) {
    if (readings[row] == m_shownAxes[row]) continue;
    m_shownAxes[row] = readings[row];
    Invalidate();
    if (row == 3 || row == 4) {
      std::string across, up;
      povTexts(s.pov, across, up);
      m_axisList.SetItemText(row, 1, (row == 3 ? across : up).c_str());
    } else {
      m_axisList.SetItemText(row, 1, axisText(readings[row]).c_str());
    }
  }
}

void TKLauncher::OnCalibrateAxis() {
  if (!m_curPad) return;
  if (!CCalibrateDlg::NeedToBeCalibrated(*m_curPad)) {
    m_host.Alert(ALERT_NOTE, NO_AXIS_TEXT);
    return;
  }
  // Runs its own event loop on the same host, so the launcher stands still until the dialog ends.
  CCalibrateDlg::ShowModal(*this, *m_curPad);
  Invalidate();
}

void TKLauncher::Paint(LauncherPainter& painter) const {
  painter.FillRect({0, 0, WIDTH, HEIGHT}, WINDOW_COLOUR);
  for (const auto& c : m_controls) {
    if (IsShown(*c)) paintControl(painter, *c, IsEnabled(*c));
  }
  if (m_openMenu) paintMenu(painter, *m_openMenu);
}

// ---------------------------------------------------------------------------------------------
// The game's launcher

VR2Launcher::VR2Launcher(LauncherHost& host, const std::vector<TKDisplayMode>& modes) : TKLauncher(host) {
  AddControl("LABL", 200, Kind::Label, PANE_OPTIONS, {30, 56, 220, 26}, "Resolution");
  LauncherControl& list =
      AddControl("hres", 0, Kind::List, PANE_OPTIONS, {30, 84, 220, LIST_ROWS * ROW_H + 4});
  AddControl("MOPT", 3, Kind::CheckBox, PANE_OPTIONS, {280, 84, 28 + 30 * CHAR_W, 28},
             "Launcher only while Alt is held");
  AddControl("MWIN", 4, Kind::CheckBox, PANE_OPTIONS, {280, 124, 28 + 16 * CHAR_W, 28}, "Play in a window");
  m_resList.SetControls(&list, modes);
}

void VR2Launcher::OnRefreshOptionControls(TKGameOptions& options) {
  m_resList.SetCurSel(options.resolutionIndex);
  GetControl(SIG_OPTIONS, 3)->value = (options.flags & LAUNCHER_ONLY_WITH_OPTION_KEY) ? 1 : 0;
  // The box means the opposite of its flag: ticked is windowed, flag clear. OnSaveSettings inverts
  // it back.
  GetControl(SIG_WINDOW, 4)->value = (options.flags & LAUNCHER_FULL_SCREEN) ? 0 : 1;
  Invalidate();
}

void VR2Launcher::OnSaveSettings(TKGameOptions& options) {
  options.resolutionIndex = m_resList.GetCurSel();
  // The word is rebuilt from the two boxes, so other bits that were set do not survive.
  options.flags = 0;
  if (GetControl(SIG_OPTIONS, 3)->value) options.flags |= LAUNCHER_ONLY_WITH_OPTION_KEY;
  if (!GetControl(SIG_WINDOW, 4)->value) options.flags |= LAUNCHER_FULL_SCREEN;
}

void VR2Launcher::GetResolution(int* width, int* height) {
  *width = m_resList.GetCurWidth();
  *height = m_resList.GetCurHeight();
}

bool VR2Launcher::OnControlHit(LauncherControl& control, int, int y) {
  if (control.signature != SIG_RES) return false;
  // Undoes rowRect: with the list at y 84, a click at 131 gives 45 / 20 = 2 plus top. Space below
  // the last entry changes nothing.
  const int row = (y - control.rect.y - 2) / ROW_H + control.top;
  if (row >= 0 && row < static_cast<int>(m_resList.Entries().size())) m_resList.SetCurSel(row);
  return true;
}

void VR2Launcher::OnControlWheel(LauncherControl& control, int rows) {
  if (control.signature == SIG_RES) m_resList.Scroll(rows);
}

// ---------------------------------------------------------------------------------------------
// Calibration

namespace {

struct CalibrationStep {
  int axis;
  const char* name;
};
// One step per axis to measure, by DIGamepad axis index. Index 6 has none and is covered by Store
// from the pad's own range.
constexpr CalibrationStep CALIBRATION_STEPS[CCalibrateDlg::STEPS] = {
    {0, "lX"}, {1, "lY"}, {2, "lZ"}, {3, "lRx"}, {4, "lRy"}, {5, "lRz"}, {7, "rglSlider"},
};

constexpr int AXSB_DONE = 0, AXSB_CANCEL = 1, AXSB_PREVIOUS = 2, AXSB_NEXT = 3;

// The dialog's state over the launcher's window.
class Calibration {
 public:
  Calibration(TKLauncher& launcher, DIGamepad& pad) : m_launcher(launcher), m_pad(pad) {
    const LauncherRect panel{150, 110, 500, 320};
    m_panel.kind = Kind::Pane;
    m_panel.rect = panel;
    char title[DIGamepad::NAME_CHARS + 16];
    std::snprintf(title, sizeof title, "Calibrate %s", pad.GetName());
    add(Kind::Label, "AXSN", 100, {170, 120, 460, 26}, title);
    m_name = add(Kind::Label, "AXSN", 0, {170, 160, 460, 26});
    const char* values[3] = {"Minimum", "Centre", "Maximum"};
    for (int v = 0; v < 3; ++v) {
      add(Kind::Label, "AXSL", v, {170, 196 + v * 32, 140, 26}, values[v]);
      m_values[v] = add(Kind::Label, "AXSV", v, {320, 196 + v * 32, 200, 26});
    }
    m_instruction = add(Kind::Label, "AXST", 0, {170, 300, 460, 26});
    const char* buttons[4] = {"Done", "Cancel", "Previous", "Next"};
    const int xs[4] = {530, 410, 170, 290};
    for (int b = 0; b < 4; ++b) m_buttons[b] = add(Kind::Button, "AXSB", b, {xs[b], 380, 110, 34}, buttons[b]);
    for (int s = 0; s < CCalibrateDlg::STEPS; ++s) {
      const int axis = CALIBRATION_STEPS[s].axis;
      m_present[s] = pad.HasAxis(axis);
      if (!m_present[s]) continue;
      // Starting from the pad's own limits means a step that is not visited before Done still
      // stores that range.
      m_min[s] = pad.AxisMin(axis);
      m_max[s] = pad.AxisMax(axis);
      m_centre[s] = (m_max[s] - m_min[s]) / 2;
    }
  }

  int Run() {
    // Starts on the first axis the pad has. OnCalibrateAxis checks NeedToBeCalibrated beforehand,
    // as without an axis m_step would stay at 0.
    Enter(Next(-1));
    while (m_result == 0) {
      LauncherEvent event;
      if (m_launcher.Host().WaitEvent(0.001, event)) Handle(event);
      if (m_result != 0) break;
      Poll();
      if (m_dirty) {
        m_dirty = false;
        m_launcher.Host().Present([this](LauncherPainter& painter) {
          m_launcher.Paint(painter);
          paintControl(painter, m_panel, true);
          for (const auto& c : m_controls) paintControl(painter, *c, c->enabled);
        });
      }
    }
    // 1 is done and 2 cancelled or closed; a cancelled dialog leaves the pad's calibration as it
    // was.
    if (m_result == 1) Store();
    return m_result;
  }

 private:
  LauncherControl* add(Kind kind, const char (&sig)[5], int id, LauncherRect rect, const char* text = "") {
    auto c = std::make_unique<LauncherControl>();
    c->kind = kind;
    c->signature = LauncherSig(sig);
    c->id = id;
    c->rect = rect;
    c->text = text;
    m_controls.push_back(std::move(c));
    return m_controls.back().get();
  }

  int Next(int from) const {
    for (int s = from + 1; s < CCalibrateDlg::STEPS; ++s) {
      if (m_present[s]) return s;
    }
    return -1;
  }
  int Previous(int from) const {
    for (int s = from - 1; s >= 0; --s) {
      if (m_present[s]) return s;
    }
    return -1;
  }

  void Enter(int step) {
    // Previous and Next give -1 at the ends, which is ignored here.
    if (step < 0) return;
    m_step = step;
    // The range collapses onto the centre and grows again with the readings: from 127, readings of
    // 3 and 250 give 3 to 250. Going back to an axis therefore measures it afresh.
    m_min[step] = m_max[step] = m_centre[step];
    m_name->text = CALIBRATION_STEPS[step].name;
    const bool later = Next(step) >= 0;
    m_instruction->text = later ? "Press any button to continue." : "Press any button to finish.";
    m_buttons[AXSB_NEXT]->enabled = later;
    m_buttons[AXSB_PREVIOUS]->enabled = Previous(step) >= 0;
    ShowValues();
  }

  void ShowValues() {
    const int32_t v[3] = {m_min[m_step], m_centre[m_step], m_max[m_step]};
    for (int k = 0; k < 3; ++k) {
      char text[16];
      std::snprintf(text, sizeof text, "%i", v[k]);
      m_values[k]->text = text;
    }
    m_dirty = true;
  }

  void Advance() {
    const int next = Next(m_step);
    if (next < 0) {
      m_result = 1;
    } else {
      Enter(next);
    }
  }

  void Handle(const LauncherEvent& event) {
    m_dirty = true;
    if (event.kind == LauncherEvent::Close) m_result = 2;
    if (event.kind != LauncherEvent::MouseDown) return;
    for (int b = 0; b < 4; ++b) {
      if (!m_buttons[b]->enabled || !m_buttons[b]->rect.Contains(event.x, event.y)) continue;
      if (b == AXSB_DONE) m_result = 1;
      if (b == AXSB_CANCEL) m_result = 2;
      if (b == AXSB_PREVIOUS) Enter(Previous(m_step));
      if (b == AXSB_NEXT) Enter(Next(m_step));
    }
  }

  void Poll() {
    m_pad.Read();
    const int32_t v = m_pad.AxisValue(CALIBRATION_STEPS[m_step].axis);
    const int32_t before[3] = {m_min[m_step], m_centre[m_step], m_max[m_step]};
    if (v < m_min[m_step]) m_min[m_step] = v;
    if (v > m_max[m_step]) m_max[m_step] = v;
    // The centre follows the current reading, so what is stored is where the axis stood when its
    // step was left.
    m_centre[m_step] = v;
    if (before[0] != m_min[m_step] || before[1] != m_centre[m_step] || before[2] != m_max[m_step]) ShowValues();
    const bool pressed = m_pad.GetButtonPressed() != 0;
    // Tested after the reading is taken in, so the press that ends a step still counts that poll's
    // value.
    if (pressed && !m_buttonWasDown) Advance();
    m_buttonWasDown = pressed;
  }

  // The axes without a step keep scaling over their element's own range.
  void Store() {
    // Three blocks of CALIBRATION_AXES entries: minimums, centres, maximums. With N for that
    // count, axis 1 uses entries 1, N + 1 and 2N + 1.
    int32_t table[3 * DIGamepad::CALIBRATION_AXES] = {};
    for (int axis = 0; axis < DIGamepad::AXES; ++axis) {
      if (!m_pad.HasAxis(axis)) continue;
      table[axis] = m_pad.AxisMin(axis);
      table[2 * DIGamepad::CALIBRATION_AXES + axis] = m_pad.AxisMax(axis);
      table[DIGamepad::CALIBRATION_AXES + axis] = (m_pad.AxisMax(axis) - m_pad.AxisMin(axis)) / 2;
    }
    // Measured values go over the defaults from the first loop, so this loop has to come second.
    for (int s = 0; s < CCalibrateDlg::STEPS; ++s) {
      if (!m_present[s]) continue;
      const int axis = CALIBRATION_STEPS[s].axis;
      table[axis] = m_min[s];
      table[DIGamepad::CALIBRATION_AXES + axis] = m_centre[s];
      table[2 * DIGamepad::CALIBRATION_AXES + axis] = m_max[s];
    }
    m_pad.SetCalibration(table);
  }

  TKLauncher& m_launcher;
  DIGamepad& m_pad;
  LauncherControl m_panel;
  std::vector<std::unique_ptr<LauncherControl>> m_controls;
  LauncherControl* m_name = nullptr;
  LauncherControl* m_values[3] = {};
  LauncherControl* m_instruction = nullptr;
  LauncherControl* m_buttons[4] = {};
  bool m_present[CCalibrateDlg::STEPS] = {};
  int32_t m_min[CCalibrateDlg::STEPS] = {};
  int32_t m_centre[CCalibrateDlg::STEPS] = {};
  int32_t m_max[CCalibrateDlg::STEPS] = {};
  int m_step = 0;
  int m_result = 0;
  bool m_buttonWasDown = false;
  bool m_dirty = true;
};

}  // namespace

// Asks whether the pad has an axis to measure, not whether it has been calibrated before.
bool CCalibrateDlg::NeedToBeCalibrated(const DIGamepad& pad) {
  return std::any_of(std::begin(CALIBRATION_STEPS), std::end(CALIBRATION_STEPS),
                     [&](const CalibrationStep& s) { return pad.HasAxis(s.axis); });
}

int CCalibrateDlg::ShowModal(TKLauncher& launcher, DIGamepad& pad) {
  Calibration dialog(launcher, pad);
  return dialog.Run();
}

// ---------------------------------------------------------------------------------------------
// The launcher as the program entry drives it

namespace {

class EntryLauncherImpl final : public EntryLauncher {
 public:
  EntryLauncherImpl(std::unique_ptr<LauncherHost> host, std::string prefsPath, const std::vector<TKDisplayMode>& modes)
      : m_host(std::move(host)), m_options(std::move(prefsPath)), m_launcher(*m_host, modes) {}

  void Reset() override { m_options.Reset(); }
  uint32_t Flags() const override { return m_options.flags; }
  int ShowModal() override { return m_launcher.ShowModal(&m_options); }
  void Save() override {
    // A failed write is reported on the console alone; the caller gets no result.
    if (!m_options.Save()) tkPrintf("The launcher's options could not be written to %s\n", m_options.Path().c_str());
  }
  void OnRefreshOptionControls() override { m_launcher.OnRefreshOptionControls(m_options); }
  void GetResolution(int* width, int* height) override { m_launcher.GetResolution(width, height); }

 private:
  // Declaration order is construction order: the launcher takes a reference to the host, so the
  // host comes first and is destroyed last.
  std::unique_ptr<LauncherHost> m_host;
  VR2GameOptions m_options;
  VR2Launcher m_launcher;
};

}  // namespace

std::unique_ptr<EntryLauncher> makeEntryLauncher(std::unique_ptr<LauncherHost> host, std::string prefsPath,
                                                 const std::vector<TKDisplayMode>& modes) {
  return std::make_unique<EntryLauncherImpl>(std::move(host), std::move(prefsPath), modes);
}
