#pragma once
// Helpers shared by the string, math, io and debug libraries; not part of the C interface.

#include <locale.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "lauxlib.h"
#include "lua.h"

namespace lua4::lib {

/// Opens a file a script names through the host's hooks (setHostFiles); null with errno set
/// when the host refuses it or has no hook.
FILE* hostOpen(lua_State* L, const char* name, const char* mode);

/// Truncates toward zero, saturating at the range of Int; NaN gives its minimum, as the
/// x86 conversion does. Scripts may pass any number where the library wants an integer.
template <class Int>
Int toInteger(double d) {
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  if (std::isnan(d) || d <= lo) return std::numeric_limits<Int>::min();
  if (d >= hi) return std::numeric_limits<Int>::max();
  return static_cast<Int>(d);
}

/// Argument arg as an int, with the published argument error when it is not a number.
inline int checkInt(lua_State* L, int arg) { return toInteger<int>(luaL_check_number(L, arg)); }
/// Argument arg as an int, or def when it is absent or nil.
inline int optInt(lua_State* L, int arg, int def) { return toInteger<int>(luaL_opt_number(L, arg, def)); }
/// Argument arg as a long long (positions and offsets).
inline long long checkLong(lua_State* L, int arg) { return toInteger<long long>(luaL_check_number(L, arg)); }
/// Argument arg as a long long, or def when it is absent or nil.
inline long long optLong(lua_State* L, int arg, long long def) {
  return toInteger<long long>(luaL_opt_number(L, arg, static_cast<double>(def)));
}

/// The "C" locale, so that numbers are written with a decimal point whatever the process
/// locale is (a script may change it through setlocale).
inline locale_t cLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

/// vsnprintf in the "C" locale; returns what vsnprintf returns.
__attribute__((format(printf, 3, 4))) inline int formatC(char* out, size_t size, const char* format, ...) {
  locale_t previous = uselocale(cLocale());
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(out, size, format, args);
  va_end(args);
  uselocale(previous);
  return n;
}

}  // namespace lua4::lib
