#pragma once
// Small text tools shared by the whole program: locale-independent number parsing, a
// case-insensitive equality test, the 32-bit string hash, a file-name wildcard matcher and
// conversion between wide text and UTF-8.
//
// Number parsing always reads with the C locale's rules (a point as the decimal separator)
// and never reads or changes the process locale.

#include <cstddef>
#include <cstdint>

/// The text read as a double; 0.0 when anything follows the number, when there is no
/// number, or when the value overflows a double.
double ascii_atod(const char* text);
/// strtod with the C locale's rules; end (may be null) receives the first unread character.
double ascii_strtod(const char* text, const char** end);
/// strtoul with the C locale's rules; end (may be null) receives the first unread character.
unsigned long ascii_strtoul(const char* text, const char** end, int base);

/// True when both texts have the same length and equal characters, ASCII letters compared
/// without regard to case.
bool strimatch(const char* a, const char* b);

/// The lookup2 hash of length bytes with initval; these values are saved and sent to peers,
/// so they never change.
uint32_t hash(const unsigned char* data, std::size_t length, uint32_t initval);
/// hash over the characters of text (without the terminator), initval 0.
uint32_t hashString(const char* text);

/// Encodes the zero-terminated wide text as UTF-8 into dst (dstSize bytes). False for null or
/// zero arguments, for a surrogate or a value above U+10FFFF (dst then holds an empty text),
/// and when the text does not fit (dst then holds the characters that did, terminated).
bool UTF8ConvertFromUnicode(const wchar_t* src, char* dst, unsigned long dstSize);
/// Decodes the zero-terminated UTF-8 text into dst (dstCount wide characters, always
/// terminated; longer text is cut). False with an empty dst for null or zero arguments and for
/// malformed input: bad lead or continuation bytes, a cut sequence, overlong forms, surrogates
/// and values above U+10FFFF.
bool UTF8ConvertToUnicode(const char* src, wchar_t* dst, unsigned long dstCount);

/// Matches file names against one shell-style pattern ("*", "?", and "." that may match
/// nothing); the "*" never backtracks.
class WildcardMatcher {
 public:
  /// Characters of the pattern kept (longer patterns are cut).
  static constexpr std::size_t PATTERN_CHARS = 1023;

  /// Copies the pattern.
  explicit WildcardMatcher(const char* pattern);
  /// Whether name matches the pattern (letters compare with their case).
  bool FileMatch(const char* name) const;

 private:
  char m_pattern[PATTERN_CHARS + 1];
};
