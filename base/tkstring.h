#pragma once
// Text and number routines that much of the program calls by their desktop-library names.
//
// Case mapping never consults the process locale: only the ASCII letters change case.
// Narrow comparisons compare the other bytes as signed characters. Wide characters are
// 32 bits wide. Every formatting routine is bounded by the size of its buffer and always
// terminates it (when the size is at least 1).

#include <cstdarg>
#include <cstddef>
#include <cstdint>

/// Fills count bytes at pointer with 0; a null pointer or a count of 0 does nothing.
void ZeroMemory(void* pointer, std::size_t count);

/// Upper-cases the ASCII letters of text in place; returns text (null stays null).
char* strupr(char* text);
/// Lower-cases the ASCII letters of text in place; returns text (null stays null).
char* strlwr(char* text);
/// Upper-cases the ASCII letters of a wide text in place; returns text (null stays null).
wchar_t* wcsupr(wchar_t* text);
/// Lower-cases the ASCII letters of a wide text in place; returns text (null stays null).
wchar_t* wcslwr(wchar_t* text);

/// Case-insensitive comparison: 0 when equal, -1 when a sorts first (or is a prefix of b), else 1.
int lstrcmpi(const char* a, const char* b);
/// lstrcmpi over at most n characters; n <= 0 gives 0.
int strnicmp(const char* a, const char* b, int n);
/// 0 when both wide texts are equal ignoring case, otherwise -1 (whichever sorts first).
int wcsicmp(const wchar_t* a, const wchar_t* b);
/// 0 when the first n wide characters (or the texts up to their terminator) are equal ignoring case, else -1.
int wcsnicmp(const wchar_t* a, const wchar_t* b, int n);

/// Reads a wide text as a decimal integer (leading blanks and a sign allowed, digits up to
/// the first other character); out-of-range values are clamped to the int range, no digits give 0.
int wtoi(const wchar_t* text);

/// Longest signed decimal text of an int ("-2147483648") with its terminator.
inline constexpr std::size_t TK_INT_TEXT_SIZE = 12;

/// Writes value as signed decimal into buffer (size characters, always terminated); returns buffer.
char* itoaSized(int value, char* buffer, std::size_t size);
/// Wide form of itoaSized.
wchar_t* itowSized(int value, wchar_t* buffer, std::size_t size);

/// Writes value as signed decimal; the radix is ignored (always decimal). Returns buffer.
template <std::size_t N>
char* itoa(int value, char (&buffer)[N], int radix) {
  static_assert(N >= TK_INT_TEXT_SIZE, "itoa needs room for the longest int");
  (void)radix;
  return itoaSized(value, buffer, N);
}

/// Writes value as signed decimal wide text; the radix is ignored. Returns buffer.
template <std::size_t N>
wchar_t* itow(int value, wchar_t (&buffer)[N], int radix) {
  static_assert(N >= TK_INT_TEXT_SIZE, "itow needs room for the longest int");
  (void)radix;
  return itowSized(value, buffer, N);
}

/// Writes the unsigned value as a signed decimal (as the int of the same bits); the radix is ignored.
template <std::size_t N>
wchar_t* _ltow(unsigned long value, wchar_t (&buffer)[N], int radix) {
  static_assert(N >= TK_INT_TEXT_SIZE, "_ltow needs room for the longest int");
  (void)radix;
  return itowSized(static_cast<int>(static_cast<uint32_t>(value)), buffer, N);
}

/// Formatted print into buffer of size bytes (at most size - 1 characters and a terminator);
/// returns the length the full text would have, or a negative value on a format error.
int wsprintf(char* buffer, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

/// Formatted print into buffer of size bytes from an argument list; returns as wsprintf.
int vwsprintf(char* buffer, std::size_t size, const char* format, va_list args);

/// Formatted print into an array, bounded by its size; returns as the sized form.
template <std::size_t N>
__attribute__((format(printf, 2, 3))) int wsprintf(char (&buffer)[N], const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = vwsprintf(buffer, N, format, args);
  va_end(args);
  return result;
}

/// Wide formatted print into buffer of size wide characters, in which "%s" takes a wide-text
/// argument ("%5s" and other qualified forms stay narrow); returns the standard vswprintf result
/// (-1 when the text did not fit, with the buffer still terminated).
int tkswprintf(wchar_t* buffer, std::size_t size, const wchar_t* format, ...);

/// Replaces every oldChar in text by newChar, in place; null text does nothing.
void convertPathSeparator(char* text, char newChar, char oldChar);

/// Copies path into buffer (size bytes) with slashes for backslashes: the host's form of a
/// program path. False when path is null or does not fit (the name is refused, never cut).
bool tkHostPath(const char* path, char* buffer, std::size_t size);
