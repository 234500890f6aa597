#pragma once
// UI::StringTable: short names mapped to localised texts for the screens' code (key labels,
// questions, error messages), read once from the section "StringTable" of
// "data:\UI\NewUI\UIStringTable.lua" when the screen manager is made. Each entry is a table
// with "name" and "string" (a localisation id as a number, or a text the localiser resolves).
//
// A file that does not run or lacks the section leaves the table empty with a warning; bad
// entries are traced and skipped; the first entry of a name wins. Main thread only.

#include <string>
#include <unordered_map>

namespace UI {

inline constexpr const char* STRINGTABLE_FILENAME = "data:\\UI\\NewUI\\UIStringTable.lua";

class StringTable {
 public:
  /// Makes and loads the table when there is none; true.
  static bool Create();
  /// Deletes the table when there is one; true.
  static bool Destroy();
  /// The table, or null.
  static StringTable* i();

  /// Adds the entries of section of file (see above).
  void Load(const char* file, const char* section);
  /// The text of name into text; false, traced, with text unchanged when there is none.
  bool GetString(const char* name, std::wstring& text) const;

 private:
  std::unordered_map<std::string, std::wstring> m_strings;
};

}  // namespace UI
