/*
 * Parses numbers and compares, hashes, converts and matches text, keeping nothing between calls
 * except one locale object that the three parsers share. hashString is hash over the bytes of a
 * text. The two UTF-8 converters check each character before storing it and, once past the
 * argument check, leave dst terminated on every return. WildcardMatcher holds its own copy of the
 * pattern, which FileMatch walks side by side with the name.
 */
#include "core/strings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// The C locale as an object of its own: conversions read with it and the process locale,
// which another library may have changed, is never consulted nor touched.
locale_t cLocale() {
  // Made at the first call and kept for the rest of the run.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// Built byte by byte, so the result does not depend on the machine's byte order and k needs no
// alignment: 01 02 00 00 gives 513.
inline uint32_t readLittle32(const unsigned char* k) {
  return static_cast<uint32_t>(k[0]) | (static_cast<uint32_t>(k[1]) << 8) | (static_cast<uint32_t>(k[2]) << 16) |
         (static_cast<uint32_t>(k[3]) << 24);
}

// Relies on unsigned wrap-around, and each line uses the results of those before it. Changing a
// shift count or the order changes the hash values.
inline void mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= b; a -= c; a ^= (c >> 13);
  b -= c; b -= a; b ^= (a << 8);
  c -= a; c -= b; c ^= (b >> 13);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 16);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 3);
  b -= c; b -= a; b ^= (a << 10);
  c -= a; c -= b; c ^= (b >> 15);
}

constexpr uint32_t GOLDEN_RATIO = 0x9e3779b9u;

inline bool isContinuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

}  // namespace

double ascii_atod(const char* text) {
  char* end = nullptr;
  double value = strtod_l(text, &end, cLocale());
  // strtod_l reports overflow as plus or minus HUGE_VAL; the text "inf" gives the same value and
  // so also ends as 0.0.
  if (value == HUGE_VAL || value == -HUGE_VAL) return 0.0;
  // Without a number end stays at the start, so "abc" stops at 'a'. Trailing blanks are refused
  // too: "12 " gives 0.0, while strtod_l itself skips leading ones.
  if (*end != '\0') return 0.0;
  return value;
}

double ascii_strtod(const char* text, const char** end) {
  char* stop = nullptr;
  double value = strtod_l(text, &stop, cLocale());
  if (end) *end = stop;
  return value;
}

unsigned long ascii_strtoul(const char* text, const char** end, int base) {
  char* stop = nullptr;
  // As with strtoul, a leading minus is accepted and wraps: "-1" in base 10 gives ULONG_MAX, the
  // same value as an overflow.
  unsigned long value = strtoul_l(text, &stop, base, cLocale());
  if (end) *end = stop;
  return value;
}

bool strimatch(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // "ab" against "abc" ends here, comparing the terminator with 'c'.
    if (*a == '\0' || *b == '\0') return *a == *b;
    if (*a == *b) continue;
    unsigned char ua = static_cast<unsigned char>(*a) & ~0x20u;
    unsigned char ub = static_cast<unsigned char>(*b) & ~0x20u;
    // Clearing bit 0x20 turns 'a' (0x61) into 'A' (0x41), but also '{' (0x7B) into '[' (0x5B). The
    // range test keeps such pairs of non-letters unequal.
    if (ua != ub || ua < 'A' || ua > 'Z') return false;
  }
}

uint32_t hash(const unsigned char* k, std::size_t length, uint32_t initval) {
  uint32_t a = GOLDEN_RATIO;
  uint32_t b = GOLDEN_RATIO;
  uint32_t c = initval;
  std::size_t len = length;
  while (len >= 12) {
    a += readLittle32(k);
    b += readLittle32(k + 4);
    c += readLittle32(k + 8);
    mix(a, b, c);
    k += 12;
    len -= 12;
  }
  // Keeps trailing zero bytes significant: without the length, one byte 'a' and 'a' followed by a
  // zero byte would hash alike.
  c += static_cast<uint32_t>(length);
  // The lowest byte of c is left to the length.
  switch (len) {
    // Enters at the count of bytes left and falls through to 1: with 5 left, k[4] goes into b and
    // k[3] to k[0] fill a.
    case 11: c += static_cast<uint32_t>(k[10]) << 24; [[fallthrough]];
    case 10: c += static_cast<uint32_t>(k[9]) << 16; [[fallthrough]];
    case 9: c += static_cast<uint32_t>(k[8]) << 8; [[fallthrough]];
    case 8: b += static_cast<uint32_t>(k[7]) << 24; [[fallthrough]];
    case 7: b += static_cast<uint32_t>(k[6]) << 16; [[fallthrough]];
    case 6: b += static_cast<uint32_t>(k[5]) << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += static_cast<uint32_t>(k[3]) << 24; [[fallthrough]];
    case 3: a += static_cast<uint32_t>(k[2]) << 16; [[fallthrough]];
    case 2: a += static_cast<uint32_t>(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0]; [[fallthrough]];
    default: break;
  }
  // Runs even when no bytes are left, so the length is mixed in for every input.
  mix(a, b, c);
  return c;
}

uint32_t hashString(const char* text) {
  return hash(reinterpret_cast<const unsigned char*>(text), std::strlen(text), 0);
}

bool UTF8ConvertFromUnicode(const wchar_t* src, char* dst, unsigned long dstSize) {
  if (!src || !dst || dstSize == 0) return false;
  unsigned long out = 0;
  for (; *src; ++src) {
    // Each wide character has to be a whole code point, as surrogate pairs are not joined. A
    // negative wchar_t becomes a huge value and fails the range test.
    uint32_t cp = static_cast<uint32_t>(*src);
    // Such values have no UTF-8 form; writing them would hand a peer text it cannot read.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      dst[0] = '\0';
      return false;
    }
    unsigned long len = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    // The extra byte is for the terminator. With dstSize 4 and two characters of 2 bytes each, the
    // second needs 3 bytes and finds 2, so only the first is kept.
    if (len + 1 > dstSize - out) {
      dst[out] = '\0';
      return false;
    }
    unsigned char* d = reinterpret_cast<unsigned char*>(dst + out);
    switch (len) {
      case 1:
        d[0] = static_cast<unsigned char>(cp);
        break;
      case 2:
        d[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        d[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        break;
      case 3:
        // U+20AC becomes E2 82 AC.
        d[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        d[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        d[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        break;
      default:
        d[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
        d[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
        d[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        d[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        break;
    }
    out += len;
  }
  dst[out] = '\0';
  return true;
}

bool UTF8ConvertToUnicode(const char* src, wchar_t* dst, unsigned long dstCount) {
  if (!src || !dst || dstCount == 0) return false;
  const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
  const std::size_t length = std::strlen(src);
  std::size_t i = 0;
  unsigned long stored = 0;
  // One place is held back for the terminator. Text cut here still returns true, and what follows
  // the cut is not checked.
  while (i < length && stored < dstCount - 1) {
    unsigned char lead = in[i];
    std::size_t len;
    uint32_t value;
    // The smallest value that needs this many bytes. C0 AF decodes to 0x2F, below the 0x80 of a
    // two-byte form, and is refused.
    uint32_t minimum;
    if (lead < 0x80) {
      len = 1, value = lead, minimum = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      len = 2, value = lead & 0x1Fu, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      len = 3, value = lead & 0x0Fu, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      len = 4, value = lead & 0x07u, minimum = 0x10000;
    } else {
      dst[0] = L'\0';
      return false;
    }
    // Comes before the loop below so that it cannot read beyond the end of the text.
    if (len > length - i) {
      dst[0] = L'\0';
      return false;
    }
    for (std::size_t j = 1; j < len; ++j) {
      if (!isContinuation(in[i + j])) {
        dst[0] = L'\0';
        return false;
      }
      // For E2 82 AC the value goes from 2 to 0x82 to 0x20AC.
      value = (value << 6) | (in[i + j] & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters: refusing them
    // keeps a peer from smuggling a second spelling of a name or an unencodable value.
    if (value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
      dst[0] = L'\0';
      return false;
    }
    dst[stored++] = static_cast<wchar_t>(value);
    i += len;
  }
  dst[stored] = L'\0';
  return true;
}

WildcardMatcher::WildcardMatcher(const char* pattern) {
  std::size_t n = 0;
  // The bound is tested first, and stopping at PATTERN_CHARS leaves the last element for the
  // terminator.
  for (; n < PATTERN_CHARS && pattern[n]; ++n) m_pattern[n] = pattern[n];
  m_pattern[n] = '\0';
}

// Each round either returns or moves p forward, so the walk ends with the pattern at the latest.
bool WildcardMatcher::FileMatch(const char* name) const {
  const char* p = m_pattern;
  const char* n = name;
  for (;;) {
    if (*p == '\0' && *n == '\0') return true;
    switch (*p) {
      case '*': {
        if (p[1] == '\0') return true;
        // The star stops at the first place where the character after it occurs, and both are used
        // up. "*.txt" therefore refuses "a.b.txt": it stops at the first point, and then 't' meets
        // 'b'.
        const char target = p[1];
        while (*n != '\0' && *n != target) ++n;
        if (*n != '\0') {
          p += 2;
          ++n;
        } else {
          // The name is used up, but the rest of the pattern may still match nothing: "*.*"
          // accepts "readme", since the point may be absent and the last star takes the empty
          // rest.
          ++p;
        }
        break;
      }
      case '?':
        if (*n == '\0') return false;
        ++p;
        ++n;
        break;
      case '.':
        if (*n == '.') ++n;
        ++p;
        break;
      default:
        // Also ends the walk when the pattern runs out before the name, since '\0' differs from
        // the character left.
        if (*p != *n) return false;
        ++p;
        ++n;
        break;
    }
  }
}
