#pragma once
// Strings of fixed capacity that keep names and paths by value, without heap memory.
//
// A fixedstring<N> holds up to N characters and a terminator; longer text is cut without a
// report. Copies copy the whole array.

#include <cstddef>
#include <cstring>
#include <cwchar>

/// Character operations of a fixed string, per character type.
template <typename C>
struct ostrastring_trait;

template <>
struct ostrastring_trait<char> {
  using char_type = char;
  /// Copies min(length of src, n - 1) characters and a terminator (n >= 1; src may lie in dst).
  static void copyN(char* dst, const char* src, std::size_t n) {
    std::size_t length = ::strnlen(src, n - 1);
    std::memmove(dst, src, length);
    dst[length] = '\0';
  }
  /// strncmp over at most n characters.
  static int compareN(const char* a, const char* b, std::size_t n) { return std::strncmp(a, b, n); }
};

template <>
struct ostrastring_trait<wchar_t> {
  using char_type = wchar_t;
  /// Copies up to n characters, zero-filling the rest of the n, then terminates at n - 1
  /// (n >= 1; src may lie at or after dst).
  static void copyN(wchar_t* dst, const wchar_t* src, std::size_t n) {
    std::size_t i = 0;
    for (; i < n && src[i] != L'\0'; ++i) dst[i] = src[i];
    for (; i < n; ++i) dst[i] = L'\0';
    dst[n - 1] = L'\0';
  }
  /// wcsncmp over at most n characters.
  static int compareN(const wchar_t* a, const wchar_t* b, std::size_t n) { return std::wcsncmp(a, b, n); }
};

/// A string of at most N characters of the trait's type, held in place.
template <std::size_t N, typename Trait>
class fixedstring {
 public:
  using char_type = typename Trait::char_type;
  /// Most characters the string holds.
  static constexpr std::size_t capacity = N;

  /// The empty string.
  fixedstring() = default;
  /// A copy of text, cut to N characters.
  fixedstring(const char_type* text) { assign(text); }
  fixedstring(const fixedstring&) = default;
  fixedstring& operator=(const fixedstring&) = default;
  /// Replaces the text with a copy of text, cut to N characters; the string's own text changes nothing.
  fixedstring& operator=(const char_type* text) {
    assign(text);
    return *this;
  }

  /// The terminated characters.
  const char_type* c_str() const { return m_text; }
  /// The bounded comparison over at most N characters: negative, 0 or positive.
  int compare(const char_type* text) const { return Trait::compareN(m_text, text, N); }

  friend bool operator<(const fixedstring& a, const fixedstring& b) { return a.compare(b.m_text) < 0; }
  friend bool operator<(const fixedstring& a, const char_type* b) { return a.compare(b) < 0; }
  friend bool operator<(const char_type* a, const fixedstring& b) { return Trait::compareN(a, b.m_text, N) < 0; }

 private:
  void assign(const char_type* text) {
    if (text != m_text) Trait::copyN(m_text, text, N + 1);
  }

  // Zero-filled so that the whole-array copy never reads uninitialised memory.
  char_type m_text[N + 1] = {};
};

/// Narrow fixed string of capacity N.
template <std::size_t N>
using fstring = fixedstring<N, ostrastring_trait<char>>;

/// Wide fixed string of capacity N (32-bit characters).
template <std::size_t N>
using fwstring = fixedstring<N, ostrastring_trait<wchar_t>>;
