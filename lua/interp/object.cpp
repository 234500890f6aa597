#include <charconv>
#include <cmath>
#include <cstring>

#include "lua/interp/object.h"

namespace lua4 {

const char* typeName(int t) {
  static const char* const names[] = {"userdata", "nil", "number", "string", "table", "function"};
  if (t >= 0 && t < 6) return names[t];
  return "no value";
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

bool str2number(const char* s, size_t len, Number* out) {
  const char* p = s;
  const char* end = s + len;
  while (p < end && isBlank(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    ++p;
  }
  // Only decimal digits, a point and an exponent: no hexadecimal, "inf" or "nan", whatever
  // the C library would accept.
  const char* q = p;
  bool digits = false;
  while (q < end && *q >= '0' && *q <= '9') ++q, digits = true;
  if (q < end && *q == '.') {
    ++q;
    while (q < end && *q >= '0' && *q <= '9') ++q, digits = true;
  }
  if (!digits) return false;
  if (q < end && (*q == 'e' || *q == 'E')) {
    const char* e = q + 1;
    if (e < end && (*e == '-' || *e == '+')) ++e;
    if (e >= end || *e < '0' || *e > '9') return false;
    while (e < end && *e >= '0' && *e <= '9') ++e;
    q = e;
  }
  Number value = 0;
  auto res = std::from_chars(p, q, value, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // from_chars refuses what strtod rounds to infinity or zero
    value = (p[0] == '0' || p[0] == '.') ? 0.0 : HUGE_VAL;
    for (const char* d = p; d < q && *d != 'e' && *d != 'E'; ++d)
      if (*d >= '1' && *d <= '9') {
        // a non-zero mantissa: the exponent decides between underflow and overflow
        const char* ex = q;
        while (ex > p && *(ex - 1) != 'e' && *(ex - 1) != 'E') --ex;
        value = (ex > p && *ex == '-') ? 0.0 : HUGE_VAL;
        break;
      }
  } else if (res.ec != std::errc() || res.ptr != q) {
    return false;
  }
  while (q < end && isBlank(*q)) ++q;
  if (q != end) return false;
  *out = negative ? -value : value;
  return true;
}

int number2str(Number n, char* buf) {
  auto res = std::to_chars(buf, buf + 31, n, std::chars_format::general, 16);
  int len = static_cast<int>(res.ptr - buf);
  // printf's spelling of the special values
  if (std::isnan(n)) len = static_cast<int>(std::strlen(std::strcpy(buf, std::signbit(n) ? "-nan" : "nan")));
  buf[len] = '\0';
  return len;
}

}  // namespace lua4
