/*
 * Converts, compares and formats text in buffers the caller owns, keeping no state between calls.
 * The comparisons fold both characters through the lower-case helpers and leave their input
 * unchanged; the unbounded ones run the bounded ones with INT_MAX. The variadic wsprintf hands its
 * arguments to vwsprintf, and tkHostPath copies a path before convertPathSeparator edits the copy.
 * The in-place converters accept null, whereas the comparisons need two real texts.
 */
#include "base/tkstring.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

// The locale is never changed, so only the ASCII letters have a case partner; mapping them
// here keeps every comparison independent of whatever locale a library might install.
inline int lowerNarrow(char c) {
  // Whether plain char is signed depends on the target; the cast fixes the order, so byte 0xE9
  // counts as -23 and sorts before the ASCII letters.
  int v = static_cast<signed char>(c);
  return (v >= 'A' && v <= 'Z') ? v + ('a' - 'A') : v;
}

inline wchar_t lowerWide(wchar_t c) { return (c >= L'A' && c <= L'Z') ? c + (L'a' - L'A') : c; }
inline wchar_t upperWide(wchar_t c) { return (c >= L'a' && c <= L'z') ? c - (L'a' - L'A') : c; }

inline bool isBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

// Working format of tkswprintf: the caller's format with "%s" widened to "%ls".
constexpr std::size_t WIDE_FORMAT_SIZE = 1024;

}  // namespace

void ZeroMemory(void* pointer, std::size_t count) {
  if (pointer && count) std::memset(pointer, 0, count);
}

char* strupr(char* text) {
  if (!text) return text;
  for (char* c = text; *c; ++c) {
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - ('a' - 'A'));
  }
  return text;
}

char* strlwr(char* text) {
  if (!text) return text;
  for (char* c = text; *c; ++c) {
    if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c + ('a' - 'A'));
  }
  return text;
}

wchar_t* wcsupr(wchar_t* text) {
  if (!text) return text;
  for (wchar_t* c = text; *c; ++c) *c = upperWide(*c);
  return text;
}

wchar_t* wcslwr(wchar_t* text) {
  if (!text) return text;
  for (wchar_t* c = text; *c; ++c) *c = lowerWide(*c);
  return text;
}

int lstrcmpi(const char* a, const char* b) { return strnicmp(a, b, INT_MAX); }

// The end tests come before folding, so a prefix sorts first even against bytes that count as
// negative. Folding to lower case also settles punctuation: '_' (95) sorts before 'a' (97), and
// therefore before 'A' too.
int strnicmp(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    if (a[i] == '\0' && b[i] == '\0') return 0;
    if (a[i] == '\0') return -1;
    if (b[i] == '\0') return 1;
    int ca = lowerNarrow(a[i]);
    int cb = lowerNarrow(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

int wcsicmp(const wchar_t* a, const wchar_t* b) { return wcsnicmp(a, b, INT_MAX); }

int wcsnicmp(const wchar_t* a, const wchar_t* b, int n) {
  for (int i = 0; i < n; ++i) {
    if (lowerWide(a[i]) != lowerWide(b[i])) return -1;
    // Both characters matched above, so one terminator means both texts ended; texts of unequal
    // length already differed at the shorter one's terminator.
    if (a[i] == L'\0') return 0;
  }
  return 0;
}

int wtoi(const wchar_t* text) {
  if (!text) return 0;
  while (isBlank(*text)) ++text;
  bool negative = false;
  if (*text == L'+' || *text == L'-') negative = *text++ == L'-';
  // Accumulate towards the negative side, whose range is one larger.
  long long value = 0;
  for (; *text >= L'0' && *text <= L'9'; ++text) {
    value = value * 10 - (*text - L'0');
    // Overflow sticks at one below INT_MIN, so more digits cannot overflow the long long and the
    // clamps below still see it. "2147483648" reaches -2147483648, is negated and returns INT_MAX;
    // with a minus sign it is returned exactly.
    if (value < static_cast<long long>(INT_MIN)) value = static_cast<long long>(INT_MIN) - 1;
  }
  if (!negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

char* itoaSized(int value, char* buffer, std::size_t size) {
  if (size) std::snprintf(buffer, size, "%d", value);
  return buffer;
}

wchar_t* itowSized(int value, wchar_t* buffer, std::size_t size) {
  if (!size) return buffer;
  char text[TK_INT_TEXT_SIZE];
  std::snprintf(text, sizeof text, "%d", value);
  std::size_t i = 0;
  for (; text[i] && i + 1 < size; ++i) buffer[i] = static_cast<wchar_t>(text[i]);
  buffer[i] = L'\0';
  return buffer;
}

int vwsprintf(char* buffer, std::size_t size, const char* format, va_list args) {
  if (!size) return std::vsnprintf(nullptr, 0, format, args);
  return std::vsnprintf(buffer, size, format, args);
}

int wsprintf(char* buffer, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = vwsprintf(buffer, size, format, args);
  va_end(args);
  return result;
}

int tkswprintf(wchar_t* buffer, std::size_t size, const wchar_t* format, ...) {
  if (!buffer || !size) return -1;
  wchar_t working[WIDE_FORMAT_SIZE];
  std::size_t out = 0;
  const std::size_t limit = WIDE_FORMAT_SIZE - 1;
  // Inserts 'l' where 's' directly follows '%': "%s: %d%%" becomes "%ls: %d%%". In "%5s" a digit
  // follows the '%', so it passes through unchanged.
  for (const wchar_t* c = format; *c && out < limit; ++c) {
    working[out++] = *c;
    if (*c != L'%') continue;
    wchar_t next = c[1];
    if (next == L'%') {
      // A literal percent sign: its second half must not start a conversion.
      if (out < limit) working[out++] = next;
      ++c;
    } else if (next == L's' && out < limit) {
      working[out++] = L'l';
    }
  }
  working[out] = L'\0';
  va_list args;
  va_start(args, format);
  int result = std::vswprintf(buffer, size, working, args);
  va_end(args);
  // A text that does not fit (or a narrow argument that does not convert) fails with -1;
  // the buffer is still left terminated for the caller.
  if (result < 0) buffer[size - 1] = L'\0';
  return result;
}

void convertPathSeparator(char* text, char newChar, char oldChar) {
  if (!text) return;
  for (char* c = text; *c; ++c) {
    if (*c == oldChar) *c = newChar;
  }
}

bool tkHostPath(const char* path, char* buffer, std::size_t size) {
  if (!path || !buffer || size == 0) return false;
  // strnlen looks at no more than size bytes, so a length equal to size means no terminator was
  // found. With size 8, seven characters fit and eight are refused.
  std::size_t length = strnlen(path, size);
  if (length >= size) return false;
  std::memcpy(buffer, path, length + 1);
  convertPathSeparator(buffer, '/', '\\');
  return true;
}
