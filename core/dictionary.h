#pragma once
// Dictionary: interns strings as 32-bit keys so that names can be stored and compared as
// numbers and turned back into text.
//
// A text's key is its hashString unless earlier texts took that key (and the ones after it),
// so keys depend on the order of insertion; they are never removed. Nothing is reported.
// One thread at a time.

#include <cstdint>
#include <map>
#include <string>

class Dictionary {
 public:
  /// Longest text a case-insensitive dictionary keeps; longer texts are cut to it.
  static constexpr std::size_t MAX_FOLDED_LENGTH = 1023;

  /// An empty dictionary; a case-insensitive one stores and returns lower-cased texts.
  explicit Dictionary(bool caseSensitive);

  /// The key of text, adding the text when it is new; null counts as the empty text.
  unsigned long GetKey(const char* text);
  /// The stored text of key, or "" when no text has that key (valid while the dictionary lives).
  const char* GetString(unsigned long key) const;

 private:
  std::map<uint32_t, std::string> m_strings;
  bool m_caseSensitive;
};
