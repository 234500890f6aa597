// The math library: the published functions with angles in degrees, random numbers from the
// program's own generator, the program's four bit operations, the `pow' tag method for `^' on
// numbers and the global PI.

#include <cmath>
#include <cstdint>

#include "lauxlib.h"
#include "lua.h"
#include "core/stdrandom.h"
#include "lua/interp/lib_support.h"
#include "lualib.h"

namespace lua4 {
namespace {

using lib::checkInt;

constexpr double kPi = 3.14159265358979323846;
// Both directions share this one factor, multiplied going in and divided coming out: 180 degrees
// becomes kPi, and kPi becomes 180 again.
constexpr double kRadiansPerDegree = kPi / 180.0;

double toRadians(double degrees) { return degrees * kRadiansPerDegree; }
double fromRadians(double radians) { return radians / kRadiansPerDegree; }

constexpr int kRandMax = STD_RAND_MAX;

// The maths function is a template argument, so each instantiation is a plain function with the
// signature kMathLib needs. An argument that is not a number raises an error before fn runs.
template <double (*fn)(double)>
int unary(lua_State* L) {
  lua_pushnumber(L, fn(luaL_check_number(L, 1)));
  return 1;
}

double sinDeg(double x) { return std::sin(toRadians(x)); }
double cosDeg(double x) { return std::cos(toRadians(x)); }
double tanDeg(double x) { return std::tan(toRadians(x)); }
// Outside -1 to 1 the arc sine is NaN, and the conversion to degrees passes that on to the script.
double asinDeg(double x) { return fromRadians(std::asin(x)); }
double acosDeg(double x) { return fromRadians(std::acos(x)); }
double atanDeg(double x) { return fromRadians(std::atan(x)); }
double absOf(double x) { return std::fabs(x); }
double ceilOf(double x) { return std::ceil(x); }
double floorOf(double x) { return std::floor(x); }
double sqrtOf(double x) { return std::sqrt(x); }
double logOf(double x) { return std::log(x); }
double log10Of(double x) { return std::log10(x); }
double expOf(double x) { return std::exp(x); }

int mathAtan2(lua_State* L) {
  // The first argument is y and the second x, so the signs of both pick the quadrant: (1, -1)
  // gives 135, not -45.
  lua_pushnumber(L, fromRadians(std::atan2(luaL_check_number(L, 1), luaL_check_number(L, 2))));
  return 1;
}

int mathMod(lua_State* L) {
  // The result takes the sign of the dividend, so -7 and 3 give -1. A zero divisor gives NaN.
  lua_pushnumber(L, std::fmod(luaL_check_number(L, 1), luaL_check_number(L, 2)));
  return 1;
}

int mathFrexp(lua_State* L) {
  int e;
  // This call fills e, so it has to come before the push of e. For 8 the results are 0.5 and 4.
  lua_pushnumber(L, std::frexp(luaL_check_number(L, 1), &e));
  lua_pushnumber(L, e);
  return 2;
}

int mathLdexp(lua_State* L) {
  lua_pushnumber(L, std::ldexp(luaL_check_number(L, 1), checkInt(L, 2)));
  return 1;
}

int mathMin(lua_State* L) {
  const int n = lua_gettop(L);
  // Reading argument 1 outside the loop makes a call without arguments an error. A NaN here stays
  // the result, while a later NaN fails the comparison and is skipped.
  double result = luaL_check_number(L, 1);
  for (int i = 2; i <= n; i++) {
    const double d = luaL_check_number(L, i);
    if (d < result) result = d;
  }
  lua_pushnumber(L, result);
  return 1;
}

int mathMax(lua_State* L) {
  const int n = lua_gettop(L);
  double result = luaL_check_number(L, 1);
  for (int i = 2; i <= n; i++) {
    const double d = luaL_check_number(L, i);
    if (d > result) result = d;
  }
  lua_pushnumber(L, result);
  return 1;
}

// The generator advances before the arguments are looked at, so even a call that ends in an error
// uses up a number.
int mathRandom(lua_State* L) {
  // The `%' keeps r below 1.
  const double r = static_cast<double>(StdRand() % kRandMax) / static_cast<double>(kRandMax);
  switch (lua_gettop(L)) {
    case 0:
      lua_pushnumber(L, r);
      break;
    case 1: {
      const int u = checkInt(L, 1);
      luaL_arg_check(L, 1 <= u, 1, "interval is empty");
      // Truncation gives 0 to u - 1, and the 1 shifts that to 1 to u: r = 0.5 with u = 6 gives 4.
      lua_pushnumber(L, static_cast<double>(static_cast<int>(r * u) + 1));
      break;
    }
    case 2: {
      const int l = checkInt(L, 1);
      const int u = checkInt(L, 2);
      luaL_arg_check(L, l <= u, 2, "interval is empty");
      // In 64 bits: the width of [INT_MIN, INT_MAX] does not fit an int.
      const int64_t width = static_cast<int64_t>(u) - l + 1;
      // Truncate before adding l. With l = -2, u = 2 and r = 0.5, 2.5 becomes 2 and the result is
      // 0; adding l first would round negative values toward zero and favour 0.
      lua_pushnumber(L, static_cast<double>(static_cast<int64_t>(r * static_cast<double>(width)) + l));
      break;
    }
    default:
      lua_error(L, "wrong number of arguments");
  }
  return 1;
}

int mathRandomseed(lua_State* L) {
  // Negative seeds wrap, so -1 seeds with 4294967295.
  StdSrand(static_cast<uint32_t>(checkInt(L, 1)));
  return 0;
}

// The bit operations work on signed 32-bit values: each argument is truncated, and saturates
// rather than wraps, so that 4294967295 is 2147483647. Shift counts keep their low six bits,
// and a count from 32 on shifts everything out.
int32_t checkInt32(lua_State* L, int arg) { return lib::toInteger<int32_t>(luaL_check_number(L, arg)); }

int mathAnd(lua_State* L) {
  const int32_t a = checkInt32(L, 1);
  lua_pushnumber(L, a & checkInt32(L, 2));
  return 1;
}

int mathOr(lua_State* L) {
  const int32_t a = checkInt32(L, 1);
  lua_pushnumber(L, a | checkInt32(L, 2));
  return 1;
}

int mathShl(lua_State* L) {
  const int32_t a = checkInt32(L, 1);
  // The mask works on the unsigned form, so a count of -1 becomes 63 and shifts everything out.
  const uint32_t n = static_cast<uint32_t>(checkInt32(L, 2)) & 63u;
  // C++ leaves shifts by 32 or more undefined for this type, hence the test. Shifting unsigned
  // lets a bit reach the sign: 1 shifted by 31 gives -2147483648.
  lua_pushnumber(L, n >= 32 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(a) << n));
  return 1;
}

int mathShr(lua_State* L) {
  const int32_t a = checkInt32(L, 1);
  const uint32_t n = static_cast<uint32_t>(checkInt32(L, 2)) & 63u;
  // The sign bit fills in from the left, so -8 shifted by 1 is -4, and long counts settle at -1 or
  // 0.
  lua_pushnumber(L, n >= 32 ? (a < 0 ? -1 : 0) : a >> n);
  return 1;
}

int mathPow(lua_State* L) {
  lua_pushnumber(L, std::pow(luaL_check_number(L, 1), luaL_check_number(L, 2)));
  return 1;
}

const luaL_reg kMathLib[] = {
    {"abs", unary<absOf>},
    {"sin", unary<sinDeg>},
    {"cos", unary<cosDeg>},
    {"tan", unary<tanDeg>},
    {"asin", unary<asinDeg>},
    {"acos", unary<acosDeg>},
    {"atan", unary<atanDeg>},
    {"atan2", mathAtan2},
    {"ceil", unary<ceilOf>},
    {"floor", unary<floorOf>},
    {"mod", mathMod},
    {"frexp", mathFrexp},
    {"ldexp", mathLdexp},
    {"sqrt", unary<sqrtOf>},
    {"min", mathMin},
    {"max", mathMax},
    {"log", unary<logOf>},
    {"log10", unary<log10Of>},
    {"exp", unary<expOf>},
    {"deg", unary<fromRadians>},
    {"rad", unary<toRadians>},
    {"random", mathRandom},
    {"randomseed", mathRandomseed},
    {"math_and", mathAnd},
    {"math_or", mathOr},
    {"math_shl", mathShl},
    {"math_shr", mathShr},
};

}  // namespace
}  // namespace lua4

extern "C" void lua_mathlibopen(lua_State* L) {
  luaL_openl(L, lua4::kMathLib);
  lua_pushcfunction(L, lua4::mathPow);
  // This takes the function just pushed off the stack, so the push must come directly before it.
  lua_settagmethod(L, LUA_TNUMBER, "pow");
  lua_pushnumber(L, lua4::kPi);
  lua_setglobal(L, "PI");
}
