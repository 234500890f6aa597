/*
 * Edits a line of text from key presses and mouse clicks, and adds an input that completes and
 * recognises an addressee at the start of the text. The typed string is kept in m_input, while the
 * label's text is what is shown, stars for a password; SetTextInternal derives the second from the
 * first. A key changes m_input and the cursor, the shown text is rebuilt, and then the signals
 * fire, type or edit before keypress. The addressee input hangs its own steps on those signals and
 * relies on that order: it completes a name on type, undoes the completion on keypress and splits
 * the text on accept.
 */
#include "ui/widgets/textinput.h"

#include <algorithm>

#include "base/tkstring.h"
#include "core/debug.h"
#include "lua/luaconfig.h"
#include "platform/platinterface.h"
#include "ui/elements/stylesheet.h"
#include "ui/render/fontview.h"
#include "ui/screens/screen.h"
#include "ui/screens/screenmanager.h"
#include "ui/screens/upcalls.h"
#include "ui/widgets/widgetsound.h"

namespace UI {

namespace {

constexpr unsigned long kTextinputNameCapacity = 256;
/// Room for a key's name as the keyboard layout gives it.
constexpr unsigned long kKeyNameCapacity = 256;
/// The most stars a password shows.
constexpr size_t kMaxStars = 255;
/// A completed addressee and its plain form, in characters.
constexpr size_t kCompletionCapacity = 1024;

constexpr unsigned char kShiftBit = 16;

// The values are the Windows virtual-key codes, the same numbers that index g_keyEntryTable.
enum KeyCode : unsigned char {
  kBackspace = 8,
  kReturn = 13,
  kEscape = 27,
  kSpace = 32,
  kEnd = 35,
  kHome = 36,
  kLeft = 37,
  kRight = 39,
  kDelete = 46,
};

// Maps a key code to its plain character at 0 and its shifted one at 1, for example 49 to "1" and
// "!". A zero means that the key types nothing.
constexpr std::array<std::array<wchar_t, 2>, 256> makeKeyEntryTable() {
  std::array<std::array<wchar_t, 2>, 256> table{};
  auto row = [&](int first, const wchar_t* plain, const wchar_t* shifted) {
    for (int i = 0; plain[i] != L'\0'; ++i) table[first + i] = {plain[i], shifted != nullptr ? shifted[i] : L'\0'};
  };
  row(32, L" ", L" ");
  row(45, L"-", L"_");
  row(48, L"0123456789", L")!@#$%^&*(");
  row(58, L":;<=>?@", nullptr);
  // Has to follow the row from 58, which also covers 61 but without a shifted form; this one adds
  // the plus sign.
  row(61, L"=", L"+");
  row(65, L"abcdefghijklmnopqrstuvwxyz", L"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  // Without a shifted string the second form is zero, so these keys type nothing while shift is
  // held.
  row(96, L"0123456789", nullptr);
  row(106, L"*+", nullptr);
  row(109, L"-./", nullptr);
  row(186, L";=,-./`", L":+<_>?~");
  row(219, L"[\\]'", L"{|}\"");
  return table;
}

// Case of a letter from the keyboard layout, for the scripts layouts commonly name keys in
// (Latin with its accented letters, Greek, Cyrillic); never the process locale.
wchar_t caseShift(wchar_t c, bool upper) {
  auto pair = [&](wchar_t lowerForm, wchar_t upperForm) { return upper ? upperForm : lowerForm; };
  // Accepts either case and returns the one asked for. The excluded codes are the division sign
  // and the final sigma, which have no capital 32 places below; the next test likewise leaves out
  // the multiplication sign and an unassigned code.
  if ((c >= L'a' && c <= L'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
      (c >= 0x430 && c <= 0x44F))
    return pair(c, static_cast<wchar_t>(c - 32));
  if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) ||
      (c >= 0x410 && c <= 0x42F))
    return pair(static_cast<wchar_t>(c + 32), c);
  if (c >= 0x450 && c <= 0x45F) return pair(c, static_cast<wchar_t>(c - 80));
  if (c >= 0x400 && c <= 0x40F) return pair(static_cast<wchar_t>(c + 80), c);
  if (c == 0xFF || c == 0x178) return pair(0xFF, 0x178);
  // Latin Extended-A: pairs of an upper then a lower form, the odd-started runs aside.
  const bool oddRun = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  const bool evenRun = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
  if (oddRun || evenRun) {
    // In an even run the capital is the even code, in an odd run the odd one. 0x101 lies in an
    // even run and is odd, so it is the small form of 0x100; 0x139 lies in an odd run and is
    // itself the capital.
    const bool isUpper = (c % 2 == 1) == oddRun;
    const wchar_t upperForm = isUpper ? c : static_cast<wchar_t>(c - 1);
    return pair(static_cast<wchar_t>(upperForm + 1), upperForm);
  }
  return c;
}

/// Whether text starts with head, ASCII letters compared without case.
bool startsWithNoCase(const std::wstring& text, size_t at, const std::wstring& head) {
  // The position is limited to the size because the subtraction is unsigned: a position of 5 in a
  // text of 3 would otherwise wrap to a huge remainder. An empty head matches.
  return text.size() - std::min(at, text.size()) >= head.size() &&
         wcsnicmp(text.c_str() + at, head.c_str(), static_cast<int>(head.size())) == 0;
}

/// format with its first "%s" replaced by name; every other per-cent sign is text.
std::wstring fillName(const std::wstring& format, const std::wstring& name) {
  std::wstring filled = format;
  const size_t at = filled.find(L"%s");
  if (at != std::wstring::npos) filled.replace(at, 2, name);
  if (filled.size() > kCompletionCapacity) filled.resize(kCompletionCapacity);
  return filled;
}

void fire(const UISignal& signal, InterfaceElement* element) {
  // Over a copy: a handler may connect or disconnect others.
  const UISignal handlers = signal;
  for (auto handler : handlers) handler(element);
}

}  // namespace

const std::array<std::array<wchar_t, 2>, 256> g_keyEntryTable = makeKeyEntryTable();
// These keys go to the element's own handlers and do not edit the text.
const unsigned char g_keyDelegates[5] = {9, 33, 34, 38, 40};

// ---- UI::NewTextInput ---------------------------------------------------------------------------

NewTextInput::NewTextInput(LuaConfig& state) : NewTextLabel(nullptr, "") {
  StyleSheet* sheet = StyleSheet::Current();
  // Copied before Load so that the description overrides the default style. copySettings is used
  // because it leaves the input's own name and children alone.
  if (const auto* style = sheet != nullptr ? static_cast<const NewTextInput*>(sheet->DefaultStyle(StyleSheet::kTextInput))
                                           : nullptr)
    copySettings(*style);
  Load(state);
}

// Handlers connected from code are not in this list, so a clone needs its own; the Lua strings run
// on accept and cancel are copied.
NewTextInput::NewTextInput(const NewTextInput& other) : NewTextLabel(other) {
  m_cursorPosition = other.m_cursorPosition;
  m_cursorDelay = other.m_cursorDelay;
  m_cursorColor = other.m_cursorColor;
  m_hasCursorColor = other.m_hasCursorColor;
  m_cursorWidth = other.m_cursorWidth;
  m_password = other.m_password;
  m_input = other.m_input;
  m_maxTextLength = other.m_maxTextLength;
  m_soundOnAccept = other.m_soundOnAccept;
  m_soundOnCancel = other.m_soundOnCancel;
  m_onAccept = other.m_onAccept;
  m_onCancel = other.m_onCancel;
  m_readOnly = other.m_readOnly;
}

NewTextInput::~NewTextInput() {
  // The manager forgets a dying focused element without telling it.
  if (m_holdsFocus) screensUpCalls().textInputFocus(false);
}

InterfaceElement* NewTextInput::clone() const { return new NewTextInput(*this); }

// CopyNoChildren brings the style's name along, so the given one is saved and put back. The fields
// match those of the copy constructor; a new setting belongs in both.
void NewTextInput::copySettings(const NewTextInput& o) {
  const std::string given = m_name;
  CopyNoChildren(o);
  m_name = given;
  m_text = o.m_text;
  m_wrapping = o.m_wrapping;
  m_cursorPosition = o.m_cursorPosition;
  m_cursorDelay = o.m_cursorDelay;
  m_cursorColor = o.m_cursorColor;
  m_hasCursorColor = o.m_hasCursorColor;
  m_cursorWidth = o.m_cursorWidth;
  m_password = o.m_password;
  m_input = o.m_input;
  m_maxTextLength = o.m_maxTextLength;
  m_soundOnAccept = o.m_soundOnAccept;
  m_soundOnCancel = o.m_soundOnCancel;
  m_onAccept = o.m_onAccept;
  m_onCancel = o.m_onCancel;
  m_readOnly = o.m_readOnly;
}

void NewTextInput::Load(LuaConfig& state) {
  char style[kTextinputNameCapacity];
  if (state.GetString("textInputStyle", style, sizeof style)) {
    StyleSheet* sheet = StyleSheet::Current();
    if (const NewTextInput* found = sheet != nullptr ? sheet->FindTextInputStyle(state, style) : nullptr)
      copySettings(*found);
    else
      dbWarningfAux(0, "Style %s not found in style sheet", style);
  }
  NewTextLabel::Load(state);
  std::wstring text = m_text.m_string;
  if (m_maxTextLength != -1 && text.size() > static_cast<size_t>(std::max(0, m_maxTextLength)))
    text.resize(static_cast<size_t>(std::max(0, m_maxTextLength)));
  // NewTextLabel::Load fills only m_text. This brings the same text into m_input, the string that
  // keys edit.
  SetTextInternal(text.c_str(), true);

  m_cursorPosition = 0;
  int value = 0;
  // A description's cursor stays within the text it describes.
  if (state.GetInt("cursorPosition", value))
    m_cursorPosition = std::clamp(value, 0, static_cast<int>(m_text.m_string.size()));
  if (state.GetInt("cursorDelay", value)) m_cursorDelay = static_cast<uint32_t>(value);
  if (LoadColor(state, "cursorColor", m_cursorColor)) m_hasCursorColor = true;
  if (state.GetInt("cursorWidth", value)) m_cursorWidth = value;
  if (state.GetInt("maxTextLength", value)) m_maxTextLength = value;
  state.GetBool("readOnly", m_readOnly);
  // An absent "password" turns the stars off even when the style had them on, whereas an absent
  // "readOnly" keeps the style's value.
  bool password = false;
  state.GetBool("password", password);
  m_password = password;
  state.GetString("onAccept", m_onAccept);
  state.GetString("onCancel", m_onCancel);
  state.GetString("soundOnAccept", m_soundOnAccept);
  state.GetString("soundOnCancel", m_soundOnCancel);
}

// A limit of -1 means none; other negative limits count as 0. With a limit of 3 "hello" becomes
// "hel". The cursor goes to the start, so a caller that wants it behind the text calls
// SetCursorPositionToEnd afterwards.
void NewTextInput::SetText(const wchar_t* text, bool fancy) {
  std::wstring cut = text != nullptr ? text : L"";
  if (m_maxTextLength != -1 && cut.size() > static_cast<size_t>(std::max(0, m_maxTextLength)))
    cut.resize(static_cast<size_t>(std::max(0, m_maxTextLength)));
  SetTextInternal(text != nullptr ? cut.c_str() : nullptr, fancy);
  m_cursorPosition = 0;
}

void NewTextInput::SetTextInternal(const wchar_t* text, bool fancy) {
  if (text == nullptr) {
    m_input.clear();
    NewTextLabel::SetText(nullptr, fancy);
    m_cursorPosition = 0;
    return;
  }
  m_input = text;
  if (m_password)
    NewTextLabel::SetText(std::wstring(std::min(m_input.size(), kMaxStars), L'*').c_str(), fancy);
  else
    NewTextLabel::SetText(m_input.c_str(), fancy);
  // Only pulls the cursor back when the text has become shorter; otherwise it stays, which lets
  // HandleKeyPressed place it before calling.
  m_cursorPosition = std::min(m_cursorPosition, static_cast<int32_t>(m_input.size()));
}

void NewTextInput::ClearInput() {
  m_cursorPosition = 0;
  SetText(L"", true);
}

// Limited by the shown text, which for a password is the row of stars.
void NewTextInput::SetCursorPosition(unsigned long index) {
  m_cursorPosition = static_cast<int32_t>(std::min<unsigned long>(index, m_text.m_string.size()));
}

void NewTextInput::SetCursorPositionToEnd() { m_cursorPosition = static_cast<int32_t>(m_text.m_string.size()); }

// Handlers run in the order they were connected, and one connected twice runs twice.
void NewTextInput::ConnectOnAccept(void (*handler)(InterfaceElement*)) { m_acceptSignal.push_back(handler); }
void NewTextInput::ConnectOnCancel(void (*handler)(InterfaceElement*)) { m_cancelSignal.push_back(handler); }
void NewTextInput::ConnectOnType(void (*handler)(InterfaceElement*)) { m_typeSignal.push_back(handler); }
void NewTextInput::ConnectOnEdit(void (*handler)(InterfaceElement*)) { m_editSignal.push_back(handler); }

bool NewTextInput::isDelegate(unsigned char key) {
  return std::find(std::begin(g_keyDelegates), std::end(g_keyDelegates), key) != std::end(g_keyDelegates);
}

// Works in three steps: the switch handles the editing and cursor keys, the table lookup inserts a
// character, and the shown text and signals follow. The keys of the switch have zero entries in
// the table, so they insert nothing. A read-only input ignores Return and Escape as well.
void NewTextInput::HandleKeyPressed(unsigned char key, KeyModifier& modifier) {
  if (m_readOnly) return;
  // Chooses the signal at the end. Type is the default, so a key that inserts nothing still fires
  // the type signal.
  enum class Class { Edit, Cursor, Type } kind = Class::Type;
  const int32_t length = static_cast<int32_t>(m_input.size());
  switch (key) {
    case kBackspace:
      kind = Class::Edit;
      // With "abc" and the cursor at 2, the "b" goes and the cursor moves to 1. At 0 there is
      // nothing to remove, but the edit signal still fires.
      if (m_cursorPosition > 0) {
        m_input.erase(static_cast<size_t>(m_cursorPosition - 1), 1);
        --m_cursorPosition;
      }
      break;
    case kDelete:
      kind = Class::Edit;
      if (m_cursorPosition < length) m_input.erase(static_cast<size_t>(m_cursorPosition), 1);
      break;
    case kReturn:
      kind = Class::Edit;
      // Focus is dropped before the handlers run, so a handler can give it to this or another
      // element and keep it there.
      if (NewUIScreenManager* manager = NewUIScreenManager::i()) manager->ClearFocus();
      PlayWidgetSound(m_soundOnAccept);
      fire(m_acceptSignal, this);
      RunLuaString(m_onAccept);
      break;
    case kEscape:
      if (NewUIScreenManager* manager = NewUIScreenManager::i()) manager->ClearFocus();
      PlayWidgetSound(m_soundOnCancel);
      fire(m_cancelSignal, this);
      RunLuaString(m_onCancel);
      // Leaves at once: the typed text stays, and neither the edit nor the keypress signal fires.
      return;
    case kEnd:
      kind = Class::Cursor;
      m_cursorPosition = length;
      break;
    case kHome:
      kind = Class::Cursor;
      m_cursorPosition = 0;
      break;
    case kLeft:
      kind = Class::Cursor;
      m_cursorPosition = std::max(0, m_cursorPosition - 1);
      break;
    case kRight:
      kind = Class::Cursor;
      m_cursorPosition = std::min(length, m_cursorPosition + 1);
      break;
    default:
      break;
  }

  const bool shift = (modifier.m_modifiers & kShiftBit) != 0;
  const wchar_t c = g_keyEntryTable[key][shift ? 1 : 0];
  // With a limit of 10 a character is taken at size 9 and refused at size 10. Deleting and moving
  // the cursor are not limited.
  if (c != 0 && (m_maxTextLength == -1 || static_cast<int64_t>(m_input.size()) < m_maxTextLength)) {
    wchar_t insert = 0;
    if (key == kSpace) {
      insert = L' ';
    } else if (key == 45 || (key >= 48 && key <= 57) || key == 61 || (key >= 96 && key <= 111)) {
      insert = c;
    } else if (InputInterface* input = NewUIScreen::Input()) {
      // Letters and punctuation as the keyboard layout names them.
      wchar_t name[kKeyNameCapacity] = {};
      if (input->GetKeyLocalizedName(key, name, kKeyNameCapacity) && name[0] != L'\0') {
        // When the layout's name is the table's plain character, the table also supplies the
        // shifted one: ";" gives ":". Otherwise only the case changes: key 65 named "A" gives "a",
        // or "A" with shift. A key without a name types nothing.
        insert = name[0] == g_keyEntryTable[key][0] ? c : caseShift(name[0], shift);
      }
    }
    if (insert != 0) {
      // The cursor is brought into the text before inserting. "ac" with the cursor at 1 and a
      // typed "b" gives "abc" and the cursor at 2.
      const size_t at = std::min(static_cast<size_t>(std::max(0, m_cursorPosition)), m_input.size());
      m_input.insert(at, 1, insert);
      m_cursorPosition = static_cast<int32_t>(at) + 1;
    }
  }

  // Reads m_input again after the accept handlers, so a text set or cleared by one of them is what
  // gets shown.
  SetTextInternal(m_input.c_str(), true);
  if (kind == Class::Edit) fire(m_editSignal, this);
  if (kind == Class::Type) fire(m_typeSignal, this);
  fire(m_keypressSignal, this);
}

void NewTextInput::OnKeyPressed(unsigned char key, const KeyModifier& modifier) {
  if (isDelegate(key)) {
    InterfaceElement::OnKeyPressed(key, modifier);
    return;
  }
  // HandleKeyPressed takes the modifier by non-const reference, so it gets a copy.
  KeyModifier held = modifier;
  HandleKeyPressed(key, held);
}

void NewTextInput::OnKeyRepeat(unsigned char key, const KeyModifier& modifier) {
  if (isDelegate(key)) {
    InterfaceElement::OnKeyRepeat(key, modifier);
    return;
  }
  KeyModifier held = modifier;
  HandleKeyPressed(key, held);
}

void NewTextInput::OnKeyReleased(unsigned char key, const KeyModifier& modifier) {
  // Releases of the other keys end here, since their presses were not passed on either.
  if (isDelegate(key)) InterfaceElement::OnKeyReleased(key, modifier);
}

// Relative to the text's own corner: 200 by 30 with margins of 5 gives 190 by 20 at (0, 0).
// Callers add the margin and the position.
Rect_i NewTextInput::textBox() const {
  return Rect_i(0, 0, m_size.width - 2 * m_marginWidth, m_size.height - 2 * m_marginHeight);
}

void NewTextInput::OnMousePressed(const Vector_2i& position, const MouseButton& button) {
  NewTextLabel::OnMousePressed(position, button);
  long wi = 0, hi = 0;
  // The "i" supplies the line height and a small tolerance for the hit test below.
  m_text.GetStringSize(L"i", wi, hi);
  const long shown = static_cast<long>(m_text.m_string.size());
  const Rect_i box = textBox();
  long cursor = 0;
  // Finds the first character whose right edge lies beyond the click by testing where the next one
  // starts. With that edge at 40 and an "i" 4 wide, a click left of 38 on the line stops there. A
  // click above the next character's line stops too, and one behind the text leaves the cursor at
  // the end.
  while (cursor < shown) {
    long cx = 0, cy = 0;
    m_text.GetTextCharOffset(box, cursor + 1, cx, cy);
    // Where the character is seen: a long text is scrolled sideways while it is edited.
    cx += m_marginWidth + m_text.m_offset.x;
    cy += m_marginHeight;
    if (position.y < cy || (position.y < cy + hi && position.x < cx - wi / 2)) break;
    ++cursor;
  }
  m_cursorPosition = static_cast<int32_t>(cursor);
  if (NewUIScreenManager* manager = NewUIScreenManager::i()) manager->SetFocus(this);
}

void NewTextInput::OnUpdate(unsigned long milliseconds) {
  NewTextLabel::OnUpdate(milliseconds);
  // Counts down from twice the delay; the cursor shows while at least one delay is left. A delay
  // of 500 shows it from 1000 down to 500 and hides it below. The comparison keeps the unsigned
  // timer from wrapping.
  if (m_blinkTimer < milliseconds)
    m_blinkTimer = 2 * m_cursorDelay;
  else
    m_blinkTimer -= static_cast<uint32_t>(milliseconds);
}

void NewTextInput::OnFocus(bool gained) {
  NewTextLabel::OnFocus(gained);
  // At zero the next update that brings any time starts a full cycle, so the cursor shows soon
  // after focus arrives.
  m_blinkTimer = 0;
  // Remembered so that the destructor can report the loss of focus when the input dies while
  // holding it.
  m_holdsFocus = gained;
  screensUpCalls().textInputFocus(gained);
}

void NewTextInput::Draw2(const Vector_2i& position, const Rect_i& clip) {
  const bool active = NewUIScreenManager::GetFocusedElement() == this && !m_readOnly;
  const Vector_2i offset = m_text.m_offset;
  long cx = 0, cy = 0, h = 0;
  if (active) {
    const long width = m_size.width - 2 * m_marginWidth;
    m_text.GetTextCharOffset(textBox(), m_cursorPosition, cx, cy);
    long w = 0;
    m_text.GetStringSize(L"W", w, h);
    long ox = m_text.m_offset.x;
    // Scrolls far enough to leave three line heights beyond the cursor. With a width of 100, cx
    // 120, a cursor width of 1 and h 10, the offset becomes -51.
    if (cx + m_cursorWidth + ox > width) ox = width - cx - m_cursorWidth - 3 * h;
    // The same towards the left: at cx 40 an offset of -51 would hide the cursor, so it becomes
    // -10. At cx 20 the result would be 10, which the next line cuts to 0, as the text does not
    // move right of its start.
    if (cx + ox <= 0) ox = 3 * h - cx;
    if (ox > 0) ox = 0;
    m_text.m_offset.x = static_cast<int32_t>(ox);
  } else {
    // An input that is not being edited shows its text from the start again.
    m_text.m_offset = {0, 0};
  }
  // The compiled text is placed by the offset: a new one compiles again.
  if (!(m_text.m_offset == offset)) m_text.MarkDirty();
  NewTextLabel::Draw2(position, clip);
  if (!active || !m_visible || m_blinkTimer < m_cursorDelay) return;
  const Vector_2i top{static_cast<int>(position.x + m_marginWidth + cx + m_text.m_offset.x),
                      static_cast<int>(position.y + m_marginHeight + cy + m_text.m_offset.y)};
  // Drawn to the right of its place, inside the box at the start of the text.
  DrawLine(CursorColor(), top, {top.x, static_cast<int>(top.y + h)}, m_cursorWidth, m_clipRect, true);
}

// ---- UI::DestinationTextInput -------------------------------------------------------------------

namespace {

DestinationTextInput* destinationOf(InterfaceElement* element) { return dynamic_cast<DestinationTextInput*>(element); }

}  // namespace

DestinationTextInput::DestinationTextInput(LuaConfig& state) : NewTextInput(state) {
  // The input's own steps sit in the base signals. Handlers from outside go into separate lists,
  // fired at the end of OnAccept, OnType and OnKeypress, so they see the text and the destination
  // already updated.
  m_acceptSignal.push_back([](InterfaceElement* e) {
    if (DestinationTextInput* input = destinationOf(e)) input->OnAccept();
  });
  m_typeSignal.push_back([](InterfaceElement* e) {
    if (DestinationTextInput* input = destinationOf(e)) input->OnType();
  });
  m_keypressSignal.push_back([](InterfaceElement* e) {
    if (DestinationTextInput* input = destinationOf(e)) input->OnKeypress();
  });
}

void DestinationTextInput::ConnectOnAccept(void (*handler)(InterfaceElement*)) { m_destAcceptSignal.push_back(handler); }
void DestinationTextInput::ConnectOnType(void (*handler)(InterfaceElement*)) { m_destTypeSignal.push_back(handler); }
void DestinationTextInput::ConnectOnKeypress(void (*handler)(InterfaceElement*)) {
  m_destKeypressSignal.push_back(handler);
}

// Completes only while typing at the end of the text, and only when a single name fits. With the
// prefix "@" and the names Anna and Bob, "@b" is completed to Bob; with Ann and Anna, "@an" fits
// both and stays as typed.
void DestinationTextInput::OnType() {
  if (m_prefix.size() < m_input.size() && startsWithNoCase(m_input, 0, m_prefix) &&
      m_cursorPosition == static_cast<int32_t>(m_input.size())) {
    const std::wstring typed = m_input.substr(m_prefix.size());
    const std::wstring* match = nullptr;
    int matches = 0;
    for (const std::wstring& name : m_names) {
      if (startsWithNoCase(name, 0, typed)) {
        match = &name;
        ++matches;
      }
    }
    if (matches == 1) {
      const std::wstring name = *match;
      SetText(fillName(m_destinationFormat, name).c_str(), true);
      SetCursorPositionToEnd();
      m_completedName = name;
      // The completion is what was set: its markup and whatever the format adds around the name.
      m_completedLength = m_input.size();
    }
  }
  fire(m_destTypeSignal, this);
}

void DestinationTextInput::OnKeypress() {
  // The cursor has entered the completion, by Backspace or a cursor key for instance. The markup
  // is then removed, so that the user edits plain characters.
  if (!m_completedName.empty() && m_cursorPosition < static_cast<int32_t>(m_completedLength)) {
    std::wstring plain = m_input;
    if (UIFontView* fonts = UIFontView::instance()) {
      std::vector<wchar_t> buffer(kCompletionCapacity + 1);
      fonts->makeNotFancy(buffer.data(), static_cast<unsigned int>(buffer.size()), m_input.c_str());
      plain = buffer.data();
    }
    const int32_t removed = static_cast<int32_t>(m_input.size()) - static_cast<int32_t>(plain.size());
    // Moves the cursor back by the number of characters the markup took. An input of 19 whose
    // plain form has 9 loses 10, so a cursor at 19 lands on 9.
    const int32_t cursor = std::max(0, m_cursorPosition - std::max(0, removed));
    SetTextInternal(plain.c_str(), true);
    m_cursorPosition = std::min(cursor, static_cast<int32_t>(m_input.size()));
    // From here on the text counts as typed by hand, and OnAccept looks for the prefix and a name
    // instead.
    m_completedName.clear();
    m_completedLength = 0;
  }
  fire(m_destKeypressSignal, this);
}

// Leaves the index of the addressee in m_destination, or -1 when none is recognised, and in the
// text only the message. Without a match the text stays whole.
void DestinationTextInput::OnAccept() {
  m_destination = -1;
  if (!m_completedName.empty()) {
    for (size_t i = 0; i < m_names.size(); ++i) {
      if (!m_names[i].empty() && wcsicmp(m_names[i].c_str(), m_completedName.c_str()) == 0) {
        m_destination = static_cast<int32_t>(i);
        const std::wstring rest = m_input.substr(std::min(m_completedLength, m_input.size()));
        SetText(rest.c_str(), true);
        break;
      }
    }
    // Return fires the keypress signal after this, and SetText has put the cursor at 0. A name
    // still kept would make OnKeypress take the cursor to be inside the completion.
    m_completedName.clear();
    m_completedLength = 0;
  } else if (startsWithNoCase(m_input, 0, m_prefix)) {
    size_t best = 0;
    for (size_t i = 0; i < m_names.size(); ++i) {
      const std::wstring& name = m_names[i];
      if (!startsWithNoCase(m_input, m_prefix.size(), name) ||
          !startsWithNoCase(m_input, m_prefix.size() + name.size(), m_suffix))
        continue;
      // The longest name wins, and the first among equally long ones. With the prefix "@", an
      // empty suffix and the names Ann and Anna, "@Anna hi" fits both; Anna is chosen and " hi" is
      // left.
      if (m_destination == -1 || name.size() > best) {
        m_destination = static_cast<int32_t>(i);
        best = name.size();
      }
    }
    if (m_destination != -1) {
      const std::wstring rest = m_input.substr(m_prefix.size() + best + m_suffix.size());
      SetText(rest.c_str(), true);
    }
  }
  fire(m_destAcceptSignal, this);
}

}  // namespace UI
