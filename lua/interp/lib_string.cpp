// The string library: strlen, strsub, strlower, strupper, strchar, strrep, strbyte (and its
// old name ascii), format, strfind and gsub, with the published pattern language.
//
// Character classes are those of the "C" locale whatever the process locale is, so that a
// pattern matches the same text on every machine.

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lauxlib.h"
#include "lua.h"
#include "lua/interp/funcproto.h"
#include "lua/interp/lib_support.h"
#include "lualib.h"

namespace lua4 {
namespace {

using lib::checkInt;
using lib::checkLong;
using lib::optInt;
using lib::optLong;

// ---- characters of the "C" locale ---------------------------------------------------------

bool strIsDigit(int c) { return c >= '0' && c <= '9'; }
bool isLower(int c) { return c >= 'a' && c <= 'z'; }
bool isUpper(int c) { return c >= 'A' && c <= 'Z'; }
bool strIsAlpha(int c) { return isLower(c) || isUpper(c); }
bool isAlnum(int c) { return strIsAlpha(c) || strIsDigit(c); }
bool strIsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isCntrl(int c) { return (c >= 0 && c < 32) || c == 127; }
bool isPunct(int c) { return c > 32 && c < 127 && !isAlnum(c); }
bool isXDigit(int c) { return strIsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int toLower(int c) { return isUpper(c) ? c - 'A' + 'a' : c; }
int toUpper(int c) { return isLower(c) ? c - 'a' + 'A' : c; }

/// A position from a script: negative counts from the end (-1 is the last character).
long long relativePosition(long long pos, size_t len) {
  return pos >= 0 ? pos : static_cast<long long>(len) + pos + 1;
}

/// A result buffer that refuses to grow past the longest string a state may hold, before it
/// takes the bytes that would pass it.
class BoundedBuffer {
 public:
  explicit BoundedBuffer(lua_State* L) : L_(L) { luaL_buffinit(L, &b_); }
  /// Counts n more bytes, or raises "string size overflow".
  void reserve(size_t n) {
    if (n > MAX_STRING_SIZE - size_) lua_error(L_, "string size overflow");
    size_ += n;
  }
  void add(const char* s, size_t n) {
    reserve(n);
    luaL_addlstring(&b_, s, n);
  }
  void put(char c) {
    reserve(1);
    luaL_putchar(&b_, c);
  }
  void pushResult() { luaL_pushresult(&b_); }
  /// The buffer itself, for bytes already counted with reserve.
  luaL_Buffer* raw() { return &b_; }

 private:
  lua_State* L_;
  luaL_Buffer b_;
  size_t size_ = 0;
};

// ---- simple functions -----------------------------------------------------------------------

int strLen(lua_State* L) {
  size_t len;
  luaL_check_lstr(L, 1, &len);
  lua_pushnumber(L, static_cast<double>(len));
  return 1;
}

int strSub(lua_State* L) {
  size_t len;
  const char* s = luaL_check_lstr(L, 1, &len);
  long long start = relativePosition(checkLong(L, 2), len);
  long long end = relativePosition(optLong(L, 3, -1), len);
  if (start < 1) start = 1;
  if (end > static_cast<long long>(len)) end = static_cast<long long>(len);
  if (start <= end)
    lua_pushlstring(L, s + start - 1, static_cast<size_t>(end - start + 1));
  else
    lua_pushstring(L, "");
  return 1;
}

template <int (*convert)(int)>
int strConvertCase(lua_State* L) {
  size_t len;
  const char* s = luaL_check_lstr(L, 1, &len);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (size_t i = 0; i < len; i++) luaL_putchar(&b, convert(static_cast<unsigned char>(s[i])));
  luaL_pushresult(&b);
  return 1;
}

int strRep(lua_State* L) {
  size_t len;
  const char* s = luaL_check_lstr(L, 1, &len);
  const double count = luaL_check_number(L, 2);
  // NaN and the infinities repeat nothing, as the published conversion to int makes of them.
  if (!(count >= 1) || std::isinf(count) || len == 0) {
    lua_pushstring(L, "");
    return 1;
  }
  const double n = std::floor(count);
  if (n > static_cast<double>(MAX_STRING_SIZE / len)) lua_error(L, "string size overflow");
  // built in one block by doubling what is there, so that a long result takes few copies
  const size_t total = static_cast<size_t>(n) * len;
  ScratchBuffer out(total);
  std::memcpy(out.data, s, len);
  for (size_t filled = len; filled < total; filled *= 2)
    std::memcpy(out.data + filled, out.data, filled < total - filled ? filled : total - filled);
  lua_pushlstring(L, out.data, total);
  return 1;
}

int strByte(lua_State* L) {
  size_t len;
  const char* s = luaL_check_lstr(L, 1, &len);
  long long pos = relativePosition(optLong(L, 2, 1), len);
  luaL_arg_check(L, 0 < pos && static_cast<size_t>(pos) <= len, 2, "out of range");
  lua_pushnumber(L, static_cast<unsigned char>(s[pos - 1]));
  return 1;
}

int strChar(lua_State* L) {
  const int n = lua_gettop(L);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (int i = 1; i <= n; i++) {
    int c = checkInt(L, i);
    luaL_arg_check(L, static_cast<unsigned char>(c) == c, i, "invalid value");
    luaL_putchar(&b, static_cast<unsigned char>(c));
  }
  luaL_pushresult(&b);
  return 1;
}

// ---- patterns -----------------------------------------------------------------------------------

constexpr int kMaxCaptures = 32;
constexpr ptrdiff_t kCapUnfinished = -1;
constexpr char kEsc = '%';
constexpr const char* kSpecials = "^$*+?.([%-";
// Quantifiers and captures recurse once per pattern item; a script's pattern of thousands of
// them would otherwise exhaust the C stack.
constexpr int kMaxMatchDepth = 2000;
// Steps one search may take (an item tried, a character scanned): a base plus some for every
// character of the subject, which covers any search that does not backtrack without bound, and
// ends one that does with "pattern too complex" instead of running for hours.
constexpr uint64_t kMatchStepsBase = 20'000'000;
constexpr uint64_t kMatchStepsPerChar = 64;

bool matchClass(int c, int cl) {
  bool res;
  switch (toLower(cl)) {
    case 'a': res = strIsAlpha(c); break;
    case 'c': res = isCntrl(c); break;
    case 'd': res = strIsDigit(c); break;
    case 'l': res = isLower(c); break;
    case 'p': res = isPunct(c); break;
    case 's': res = strIsSpace(c); break;
    case 'u': res = isUpper(c); break;
    case 'w': res = isAlnum(c); break;
    case 'x': res = isXDigit(c); break;
    case 'z': res = (c == 0); break;
    default: return cl == c;
  }
  return isUpper(cl) ? !res : res;
}

/// c against the set that starts with `[' at p and whose closing `]' is at close.
bool matchBracketClass(int c, const char* p, const char* close) {
  bool inSet = true;
  if (p[1] == '^') {
    inSet = false;
    p++;
  }
  while (++p < close) {
    if (*p == kEsc) {
      p++;
      if (matchClass(c, static_cast<unsigned char>(*p))) return inSet;
    } else if (p[1] == '-' && p + 2 < close) {
      const int lo = static_cast<unsigned char>(p[0]);
      const int hi = static_cast<unsigned char>(p[2]);
      p += 2;
      if (lo <= c && c <= hi) return inSet;
    } else if (static_cast<unsigned char>(*p) == c) {
      return inSet;
    }
  }
  return !inSet;
}

struct Capture {
  const char* init;
  ptrdiff_t len;  // or kCapUnfinished
};

/// One search of a pattern in a subject string (the pattern ends at its terminating zero).
class Matcher {
 public:
  Matcher(lua_State* L, const char* src, size_t len)
      : L_(L), srcInit_(src), srcEnd_(src + len), steps_(kMatchStepsBase + kMatchStepsPerChar * len) {}

  /// The end of the match of p at s, or null; captures are left in this matcher.
  const char* matchAt(const char* s, const char* p) {
    level_ = 0;
    depth_ = 0;
    return match(s, p);
  }

  int captureCount() const { return level_; }
  const char* srcInit() const { return srcInit_; }
  const char* srcEnd() const { return srcEnd_; }

  /// Pushes capture i. An empty pair of parentheses captures the empty string.
  void pushCapture(int i) const {
    const Capture& cap = capture_[i];
    if (cap.len == kCapUnfinished) lua_error(L_, "unfinished capture");
    lua_pushlstring(L_, cap.init, static_cast<size_t>(cap.len));
  }

  /// Pushes every capture; returns how many.
  int pushCaptures() const {
    luaL_checkstack(L_, level_, "too many captures");
    for (int i = 0; i < level_; i++) pushCapture(i);
    return level_;
  }

  /// The capture index named by the digit character l, checked.
  int checkCaptureIndex(int l) const {
    l -= '1';
    if (!(0 <= l && l < level_ && capture_[l].len != kCapUnfinished)) lua_error(L_, "invalid capture index");
    return l;
  }

 private:
  struct DepthGuard {
    explicit DepthGuard(Matcher& m) : m_(m) {
      if (++m_.depth_ > kMaxMatchDepth) lua_error(m_.L_, "pattern too complex");
    }
    ~DepthGuard() { --m_.depth_; }
    Matcher& m_;
  };

  bool singleMatch(const char* s, const char* p, const char* ep) const {
    return s < srcEnd_ && luaI_singlematch(static_cast<unsigned char>(*s), p, ep);
  }

  /// Counts n steps of the search against its budget.
  void spend(uint64_t n) {
    if (n > steps_) lua_error(L_, "pattern too complex");
    steps_ -= n;
  }

  const char* match(const char* s, const char* p) {
    DepthGuard guard(*this);
    for (;;) {
      spend(1);
      switch (*p) {
        case '(':
          return startCapture(s, p + 1);
        case ')':
          return endCapture(s, p + 1);
        case '\0':
          return s;
        case '$':
          if (p[1] == '\0') return s == srcEnd_ ? s : nullptr;
          break;
        case kEsc:
          if (p[1] == 'b') {
            s = matchBalance(s, p + 2);
            if (s == nullptr) return nullptr;
            p += 4;
            continue;
          }
          if (strIsDigit(static_cast<unsigned char>(p[1]))) {
            s = matchBackReference(s, p[1]);
            if (s == nullptr) return nullptr;
            p += 2;
            continue;
          }
          break;
        default:
          break;
      }
      // A single-character class, possibly followed by a quantifier.
      const char* ep = luaI_classend(L_, p);
      const bool m = singleMatch(s, p, ep);
      switch (*ep) {
        case '?':
          if (m) {
            const char* res = match(s + 1, ep + 1);
            if (res != nullptr) return res;
          }
          p = ep + 1;
          continue;
        case '*':
          return maxExpand(s, p, ep);
        case '+':
          return m ? maxExpand(s + 1, p, ep) : nullptr;
        case '-':
          return minExpand(s, p, ep);
        default:
          if (!m) return nullptr;
          s++;
          p = ep;
          continue;
      }
    }
  }

  const char* maxExpand(const char* s, const char* p, const char* ep) {
    ptrdiff_t i = 0;
    while (singleMatch(s + i, p, ep)) i++;
    spend(static_cast<uint64_t>(i));
    // Try the longest run first, then give back one character at a time.
    for (; i >= 0; i--) {
      const char* res = match(s + i, ep + 1);
      if (res != nullptr) return res;
    }
    return nullptr;
  }

  const char* minExpand(const char* s, const char* p, const char* ep) {
    for (;;) {
      const char* res = match(s, ep + 1);
      if (res != nullptr) return res;
      if (!singleMatch(s, p, ep)) return nullptr;
      s++;
    }
  }

  const char* startCapture(const char* s, const char* p) {
    if (level_ >= kMaxCaptures) lua_error(L_, "too many captures");
    capture_[level_].init = s;
    capture_[level_].len = kCapUnfinished;
    level_++;
    const char* res = match(s, p);
    if (res == nullptr) level_--;
    return res;
  }

  const char* endCapture(const char* s, const char* p) {
    const int l = captureToClose();
    capture_[l].len = s - capture_[l].init;
    const char* res = match(s, p);
    if (res == nullptr) capture_[l].len = kCapUnfinished;
    return res;
  }

  int captureToClose() const {
    for (int l = level_ - 1; l >= 0; l--)
      if (capture_[l].len == kCapUnfinished) return l;
    lua_error(L_, "invalid pattern capture");
    return 0;
  }

  /// %bxy at p: a run from x to its matching y.
  const char* matchBalance(const char* s, const char* p) {
    if (p[0] == '\0' || p[1] == '\0') lua_error(L_, "unbalanced pattern");
    if (s >= srcEnd_ || *s != p[0]) return nullptr;
    const char open = p[0];
    const char close = p[1];
    int depth = 1;
    const char* const start = s;
    while (++s < srcEnd_) {
      if (*s == close) {
        if (--depth == 0) break;
      } else if (*s == open) {
        depth++;
      }
    }
    spend(static_cast<uint64_t>(s - start));
    return s < srcEnd_ ? s + 1 : nullptr;
  }

  const char* matchBackReference(const char* s, int digit) {
    const Capture& cap = capture_[checkCaptureIndex(digit)];
    const size_t len = static_cast<size_t>(cap.len);
    spend(len);
    if (static_cast<size_t>(srcEnd_ - s) >= len && std::memcmp(cap.init, s, len) == 0) return s + len;
    return nullptr;
  }

  lua_State* L_;
  const char* srcInit_;
  const char* srcEnd_;
  int level_ = 0;
  int depth_ = 0;
  uint64_t steps_;  // left for this search
  Capture capture_[kMaxCaptures];
};

const char* findPlain(const char* s, size_t len, const char* pattern, size_t plen) {
  if (plen == 0) return s;
  if (plen > len) return nullptr;
  const char* last = s + (len - plen);
  for (const char* p = s; p <= last; p++) {
    p = static_cast<const char*>(std::memchr(p, pattern[0], static_cast<size_t>(last - p) + 1));
    if (p == nullptr) return nullptr;
    if (std::memcmp(p + 1, pattern + 1, plen - 1) == 0) return p;
  }
  return nullptr;
}

int strFind(lua_State* L) {
  size_t len, plen;
  const char* s = luaL_check_lstr(L, 1, &len);
  const char* p = luaL_check_lstr(L, 2, &plen);
  const long long init = relativePosition(optLong(L, 3, 1), len) - 1;
  luaL_arg_check(L, 0 <= init && static_cast<size_t>(init) <= len, 3, "out of range");
  // A fourth argument of any value asks for a plain search.
  if (lua_gettop(L) > 3 || std::strpbrk(p, kSpecials) == nullptr) {
    const char* found = findPlain(s + init, len - static_cast<size_t>(init), p, plen);
    if (found != nullptr) {
      lua_pushnumber(L, static_cast<double>(found - s + 1));
      lua_pushnumber(L, static_cast<double>(found - s + plen));
      return 2;
    }
  } else {
    const bool anchor = (*p == '^');
    if (anchor) p++;
    Matcher m(L, s, len);
    const char* s1 = s + init;
    do {
      const char* end = m.matchAt(s1, p);
      if (end != nullptr) {
        lua_pushnumber(L, static_cast<double>(s1 - s + 1));
        lua_pushnumber(L, static_cast<double>(end - s));
        return m.pushCaptures() + 2;
      }
    } while (s1++ < m.srcEnd() && !anchor);
  }
  lua_pushnil(L);
  return 1;
}

/// Adds the replacement for the match just found: the string at 3 with %1-%9 expanded, or
/// the string result of calling the function at 3 with the captures.
void addReplacement(lua_State* L, luaL_Buffer* b, const Matcher& m) {
  if (lua_isstring(L, 3)) {
    const char* repl = lua_tostring(L, 3);
    const size_t len = lua_strlen(L, 3);
    for (size_t i = 0; i < len; i++) {
      if (repl[i] != kEsc) {
        luaL_putchar(b, repl[i]);
        continue;
      }
      i++;
      // A trailing `%' stands before the string's terminating zero, which is what it adds.
      const char c = i < len ? repl[i] : '\0';
      if (!strIsDigit(static_cast<unsigned char>(c))) {
        luaL_putchar(b, c);
      } else {
        m.pushCapture(m.checkCaptureIndex(c));
        luaL_addvalue(b);
      }
    }
  } else {
    lua_pushvalue(L, 3);
    const int n = m.pushCaptures();
    lua_rawcall(L, n, 1);
    if (lua_isstring(L, -1))
      luaL_addvalue(b);
    else
      lua_pop(L, 1);  // a result that is not a string replaces the match by nothing
  }
}

int strGsub(lua_State* L) {
  size_t len;
  const char* src = luaL_check_lstr(L, 1, &len);
  const char* p = luaL_check_string(L, 2);
  const int maxSubs = optInt(L, 4, len >= static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(len) + 1);
  luaL_arg_check(L, lua_gettop(L) >= 3 && (lua_isstring(L, 3) || lua_isfunction(L, 3)), 3,
                 "string or function expected");
  const bool anchor = (*p == '^');
  if (anchor) p++;
  Matcher m(L, src, len);
  int n = 0;
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  while (n < maxSubs) {
    const char* end = m.matchAt(src, p);
    if (end != nullptr) {
      n++;
      addReplacement(L, &b, m);
    }
    if (end != nullptr && end > src)
      src = end;
    else if (src < m.srcEnd())
      luaL_putchar(&b, *src++);
    else
      break;
    if (anchor) break;
  }
  luaL_addlstring(&b, src, static_cast<size_t>(m.srcEnd() - src));
  luaL_pushresult(&b);
  lua_pushnumber(L, n);
  return 2;
}

// ---- format ------------------------------------------------------------------------------------

// Room for "%" flags width "." precision and the conversion: width and precision have at
// most two digits each, so every item fits kMaxItem.
constexpr int kMaxFormat = 20;
constexpr int kMaxItem = 512;
constexpr const char* kFormatFlags = "-+ #0";

void addQuoted(lua_State* L, BoundedBuffer& b, int arg) {
  size_t len;
  const char* s = luaL_check_lstr(L, arg, &len);
  // the whole item is counted before any of it goes in
  size_t quoted = len + 2;
  for (size_t i = 0; i < len; i++) quoted += s[i] == '\0' ? 3 : (s[i] == '"' || s[i] == '\\' || s[i] == '\n');
  b.reserve(quoted);
  luaL_Buffer* raw = b.raw();
  luaL_putchar(raw, '"');
  for (size_t i = 0; i < len; i++) {
    switch (s[i]) {
      case '"':
      case '\\':
      case '\n':
        luaL_putchar(raw, '\\');
        luaL_putchar(raw, s[i]);
        break;
      case '\0':
        luaL_addlstring(raw, "\\000", 4);
        break;
      default:
        luaL_putchar(raw, s[i]);
    }
  }
  luaL_putchar(raw, '"');
}

int strFormat(lua_State* L) {
  int arg = 1;
  size_t flen;
  const char* f = luaL_check_lstr(L, arg, &flen);
  const char* const fend = f + flen;
  BoundedBuffer b(L);
  while (f < fend) {
    if (*f != '%') {
      b.put(*f++);
      continue;
    }
    if (++f < fend && *f == '%') {
      b.put(*f++);
      continue;
    }
    // "%n$" picks argument n (counted after the format).
    if (fend - f >= 2 && strIsDigit(static_cast<unsigned char>(f[0])) && f[1] == '$') {
      arg = f[0] - '0';
      f += 2;
    }
    arg++;
    const char* spec = f;
    while (f < fend && std::strchr(kFormatFlags, *f) != nullptr && *f != '\0') f++;
    const char* widthStart = f;
    while (f < fend && strIsDigit(static_cast<unsigned char>(*f))) f++;
    const ptrdiff_t widthDigits = f - widthStart;
    ptrdiff_t precisionDigits = 0;
    if (f < fend && *f == '.') {
      f++;
      const char* precisionStart = f;
      while (f < fend && strIsDigit(static_cast<unsigned char>(*f))) f++;
      precisionDigits = f - precisionStart;
    }
    if (widthDigits > 2 || precisionDigits > 2 || f - spec > kMaxFormat - 2)
      lua_error(L, "invalid format (width or precision too long)");
    if (f >= fend) lua_error(L, "invalid option in `format'");
    char form[kMaxFormat + 1];
    form[0] = '%';
    std::memcpy(form + 1, spec, static_cast<size_t>(f - spec + 1));
    form[f - spec + 2] = '\0';
    char item[kMaxItem];
    int n;
    switch (*f++) {
      case 'c':
      case 'd':
      case 'i':
        n = lib::formatC(item, sizeof item, form, checkInt(L, arg));
        break;
      case 'o':
      case 'u':
      case 'x':
      case 'X':
        // As the published interpreter on a 64-bit machine: negative numbers wrap around.
        n = lib::formatC(item, sizeof item, form, static_cast<unsigned int>(checkLong(L, arg)));
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
        n = lib::formatC(item, sizeof item, form, luaL_check_number(L, arg));
        break;
      case 'q':
        addQuoted(L, b, arg);
        continue;
      case 's': {
        size_t slen;
        const char* s = luaL_check_lstr(L, arg, &slen);
        if (precisionDigits == 0 && slen >= 100) {
          // Too long for the item buffer and nothing to cut: the string goes in as it is.
          b.add(s, slen);
          continue;
        }
        n = lib::formatC(item, sizeof item, form, s);
        break;
      }
      default:
        lua_error(L, "invalid option in `format'");
        n = 0;
    }
    if (n > 0) b.add(item, static_cast<size_t>(n) < sizeof item ? static_cast<size_t>(n) : sizeof item - 1);
  }
  b.pushResult();
  return 1;
}

const luaL_reg kStringLib[] = {
    {"strlen", strLen},
    {"strsub", strSub},
    {"strlower", strConvertCase<toLower>},
    {"strupper", strConvertCase<toUpper>},
    {"strchar", strChar},
    {"strrep", strRep},
    {"ascii", strByte},  // the old name, kept by the published library
    {"strbyte", strByte},
    {"format", strFormat},
    {"strfind", strFind},
    {"gsub", strGsub},
};

}  // namespace
}  // namespace lua4

extern "C" {

const char* luaI_classend(lua_State* L, const char* p) {
  switch (*p++) {
    case lua4::kEsc:
      if (*p == '\0') lua_error(L, "malformed pattern (ends with `%')");
      return p + 1;
    case '[':
      if (*p == '^') p++;
      do {
        if (*p == '\0') lua_error(L, "malformed pattern (missing `]')");
        // An escaped character (as in `%]') never closes the set.
        if (*p++ == lua4::kEsc && *p != '\0') p++;
      } while (*p != ']');
      return p + 1;
    default:
      return p;
  }
}

int luaI_singlematch(int c, const char* p, const char* ep) {
  switch (*p) {
    case '.':
      return 1;
    case lua4::kEsc:
      return lua4::matchClass(c, static_cast<unsigned char>(p[1]));
    case '[':
      return lua4::matchBracketClass(c, p, ep - 1);
    default:
      return static_cast<unsigned char>(*p) == c;
  }
}

void lua_strlibopen(lua_State* L) { luaL_openl(L, lua4::kStringLib); }

}  // extern "C"
