#pragma once
// UI::NewTextInput: the one-line text editor ("TextInput" in descriptions). A text label that,
// while it holds the screen manager's focus, shows a blinking cursor, scrolls its text sideways
// to keep the cursor in view and edits its text from key presses, with an optional maximum
// length, a password mode that shows stars and a read-only mode. Return accepts and Escape
// cancels; both give up the focus, play a sound, call the connected handlers and run a script.
// While an input holds the focus the in-game command interface takes no keys and does not pan
// (ScreensUpCalls.textInputFocus).
//
// UI::DestinationTextInput: the chat screens' input ("DestinationTextInput"). It completes the
// name of an addressee typed after a prefix and, on accept, splits the input into the addressee
// (an index into its names) and the message.
//
// Main thread only. Nothing here fails: a missing "textInputStyle" warns and loads without it;
// characters beyond the maximum length are dropped.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/widgets/text.h"

namespace UI {

/// Per key code: the character it types unshifted [0] and shifted [1]; 0 for none.
extern const std::array<std::array<wchar_t, 2>, 256> g_keyEntryTable;
/// Keys an input hands to its parent instead of editing: tab, page up and down, up and down.
extern const unsigned char g_keyDelegates[5];

class NewTextInput : public NewTextLabel {
 public:
  /// The defaults, the sheet's default text-input style when there is one, then Load.
  explicit NewTextInput(LuaConfig& state);
  /// The element, the text and the input's settings; no handlers, no blink timer.
  NewTextInput(const NewTextInput& other);
  /// Gives the command interface its keys back when it dies holding the focus.
  ~NewTextInput() override;

  /// A plain text input, also for a destination input.
  InterfaceElement* clone() const override;
  /// "textInputStyle", the label's keys, then the input's own.
  void Load(LuaConfig& state);

  /// Cut to m_maxTextLength when there is one, stored, cursor to 0.
  void SetText(const wchar_t* text, bool fancy) override;
  /// Stores text (null empties it) as the input and shows it, or its stars in password mode
  /// (at most 255); the cursor stays within the input.
  void SetTextInternal(const wchar_t* text, bool fancy);
  void ClearInput();
  /// The cursor goes to index, at most the shown text's length.
  void SetCursorPosition(unsigned long index);
  void SetCursorPositionToEnd();
  int32_t GetCursorPosition() const { return m_cursorPosition; }

  virtual void ConnectOnAccept(void (*handler)(InterfaceElement*));
  virtual void ConnectOnCancel(void (*handler)(InterfaceElement*));
  virtual void ConnectOnType(void (*handler)(InterfaceElement*));
  virtual void ConnectOnEdit(void (*handler)(InterfaceElement*));
  /// Edits by key (a read-only input ignores every key); modifier bit 16 is shift.
  virtual void HandleKeyPressed(unsigned char key, KeyModifier& modifier);

  void Draw2(const Vector_2i& position, const Rect_i& clip) override;
  /// Places the cursor at the press and takes the focus, also when read-only.
  void OnMousePressed(const Vector_2i& position, const MouseButton& button) override;
  void OnUpdate(unsigned long milliseconds) override;
  void OnFocus(bool gained) override;
  void OnKeyPressed(unsigned char key, const KeyModifier& modifier) override;
  void OnKeyReleased(unsigned char key, const KeyModifier& modifier) override;
  void OnKeyRepeat(unsigned char key, const KeyModifier& modifier) override;

  /// The colour the cursor is drawn in: its own, else the text's.
  Color_4b CursorColor() const { return m_hasCursorColor ? m_cursorColor : m_text.m_color; }

  int32_t m_cursorPosition = 0;
  uint32_t m_cursorDelay = 500;  ///< milliseconds, half the blink period
  Color_4b m_cursorColor;
  bool m_hasCursorColor = false;  ///< m_cursorColor came from a style or description
  int32_t m_cursorWidth = 1;
  int32_t m_maxTextLength = -1;  ///< -1: no limit
  uint32_t m_blinkTimer = 0;
  bool m_password = false;
  std::wstring m_input;
  bool m_readOnly = false;
  UISignal m_acceptSignal, m_cancelSignal, m_keypressSignal, m_typeSignal, m_editSignal;
  std::string m_soundOnAccept, m_soundOnCancel;
  std::string m_onAccept, m_onCancel;

 private:
  /// The input's settings of other (the style and copy fields).
  void copySettings(const NewTextInput& other);
  /// Keys 9, 33, 34, 38 and 40.
  static bool isDelegate(unsigned char key);
  /// The inner box of the text, at (0, 0).
  Rect_i textBox() const;
  /// This input told the command interface it holds the focus.
  bool m_holdsFocus = false;
};

class DestinationTextInput : public NewTextInput {
 public:
  /// A text input loaded from the description, with its own handlers connected first.
  explicit DestinationTextInput(LuaConfig& state);

  /// Handlers that run after the class's own accept, type and keypress handling.
  void ConnectOnAccept(void (*handler)(InterfaceElement*)) override;
  void ConnectOnType(void (*handler)(InterfaceElement*)) override;
  virtual void ConnectOnKeypress(void (*handler)(InterfaceElement*));

  void PushName(const std::wstring& name) { m_names.push_back(name); }
  void ClearNames() { m_names.clear(); }

  /// Completes a uniquely typed name after the prefix.
  void OnType();
  /// Turns a completion the cursor moved back into into plain text.
  void OnKeypress();
  /// Splits the input into the addressee and the message.
  void OnAccept();

  std::wstring m_completedName;  ///< the completion standing, or empty
  std::vector<std::wstring> m_names;
  int32_t m_destination = -1;  ///< after an accept: the addressee's index, -1 for none
  std::wstring m_prefix;
  std::wstring m_destinationFormat;  ///< one "%s" for the name; may hold markup
  std::wstring m_suffix;
  UISignal m_destAcceptSignal, m_destTypeSignal, m_destKeypressSignal;

 private:
  /// The length of the completed text the completion set (it starts the input).
  size_t m_completedLength = 0;
};

}  // namespace UI
