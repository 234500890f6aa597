#pragma once
// UI::StyleSheet: the named looks element descriptions refer to. It holds prototypes of nine
// kinds (plain elements, texts, scroll views, buttons, scroll bars, list boxes, drop-down list
// boxes, text inputs and tables), one default prototype per kind, and named text attributes
// (colour strings). There is one sheet, made from "DATA:\UI\NewUI\UISettings.lua" by the
// interface's start-up row and destroyed at its shut-down.
//
// A kind is built by the class that implements it: each widget registers the maker of its kind
// (RegisterKind); until then styles of that kind are not built and their lookups answer null.
//
// Failures: a settings file that does not run or lacks "StyleSheets", a sheet without
// "filename" and a sheet file without its section fail Create, which gives the message as the
// start-up row's failure reason. A style of an unknown type is skipped with a warning; a
// missing style warns and answers null; a bad attribute entry is traced and skipped. Main
// thread only.

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class LuaConfig;

namespace UI {

class InterfaceElement;
class NewText;
class ScrollView;
class TextButton;
class NewScrollBar;
class NewListBox;
class NewDropDownListBox;
class NewTextInput;
class Table;

class StyleSheet {
 public:
  /// The kinds of prototypes, in the order of the sheet's lists.
  enum Kind : int {
    kElement,
    kText,
    kScrollView,
    kButton,
    kScrollBar,
    kListBox,
    kDropDownListBox,
    kTextInput,
    kTable,
    kKindCount
  };
  /// How a kind's prototype is built from the style table on top of state and named name, and
  /// destroyed.
  struct KindMaker {
    void* (*create)(LuaConfig& state, const char* name) = nullptr;
    void (*destroy)(void* prototype) = nullptr;
  };
  /// Registers the maker of kind (the widgets do); returns the previous one.
  static KindMaker RegisterKind(Kind kind, KindMaker maker);
  /// "InterfaceElement", "Text", ... as style tables name the kinds.
  static const char* KindName(Kind kind);

  static constexpr const char* kSettingsFile = "DATA:\\UI\\NewUI\\UISettings.lua";

  /// Makes the sheet from the settings file; false when one exists, and false, with the failure
  /// reason given to the start-up row and no sheet left, when the settings cannot be read.
  static bool Create();
  /// The sheet, made by Create when there is none (null when that fails).
  static StyleSheet* i();
  /// The sheet, or null; never makes one. Elements built outside the interface's start-up take
  /// no default style.
  static StyleSheet* Current();
  /// Deletes the sheet and its prototypes; false when there is none.
  static bool Destroy();

  StyleSheet() = default;
  ~StyleSheet();
  StyleSheet(const StyleSheet&) = delete;
  StyleSheet& operator=(const StyleSheet&) = delete;

  /// Loads the sheet section name of file into this sheet. A file that does not run adds
  /// nothing; false, with the message in error (may be null), when the file has no section name.
  bool Load(const char* file, const char* name, std::string* error = nullptr);
  /// Loads the style name of the kind type names; an unknown type is skipped with a warning.
  void LoadStyle(LuaConfig& state, const char* type, const char* name);

  /// The prototype of kind named name, loaded on demand from the global table named like the
  /// sheet in state; null when there is none.
  void* FindStyle(Kind kind, LuaConfig& state, const char* name);
  InterfaceElement* FindElementStyle(LuaConfig& state, const char* name);
  NewText* FindTextStyle(LuaConfig& state, const char* name);
  ScrollView* FindScrollViewStyle(LuaConfig& state, const char* name);
  TextButton* FindButtonStyle(LuaConfig& state, const char* name);
  NewScrollBar* FindScrollBarStyle(LuaConfig& state, const char* name);
  NewListBox* FindListBoxStyle(LuaConfig& state, const char* name);
  NewDropDownListBox* FindDropDownListBoxStyle(LuaConfig& state, const char* name);
  NewTextInput* FindTextInputStyle(LuaConfig& state, const char* name);
  Table* FindTableStyle(LuaConfig& state, const char* name);

  /// The attribute's text, valid until the sheet changes; null, traced, when there is none.
  const char* FindAttribute(const char* name) const;

  /// The kind's default prototype, or null.
  void* DefaultStyle(Kind kind) const { return m_defaults[kind]; }
  InterfaceElement* DefaultElementStyle() const { return static_cast<InterfaceElement*>(m_defaults[kElement]); }
  NewText* DefaultTextStyle() const { return static_cast<NewText*>(m_defaults[kText]); }
  /// The number of prototypes of kind.
  size_t StyleCount(Kind kind) const { return m_styles[kind].size(); }

  const std::string& GetName() const { return m_name; }
  const std::string& GetFilename() const { return m_filename; }

 private:
  struct Prototype {
    std::string name;
    void* object = nullptr;
  };

  std::string m_name;
  std::string m_filename;
  std::vector<Prototype> m_styles[kKindCount];
  std::unordered_map<std::string, std::string> m_stringAttributes;
  void* m_defaults[kKindCount] = {};
  /// Styles being built: a style whose table names itself again gets no prototype.
  std::vector<std::pair<int, std::string>> m_building;
};

}  // namespace UI
