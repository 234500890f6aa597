// The math library: angles in degrees, the `^' operator, and the program's own generator.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lib_testing.h"

namespace {

// Checks Lua's math functions and power operator against known results, its argument errors by
// their messages, and its random numbers by a fixed sequence and by their ranges. evalNumber hands
// back the double itself, so the table of plain results can be compared within a tolerance, while
// the other checks compare the text that LibState's eval returns. Each test opens its own state.
// The random tests seed it first, because a result depends on the seed and on how many draws came
// before.
constexpr double kPi = 3.14159265358979323846;

struct NumberCase {
  const char* code;  // an expression after `return'
  double expected;
};

// Runs the code as an expression that must give exactly one number. Otherwise it records a failure
// and returns NaN, which EXPECT_NEAR never accepts. Both ways out restore the stack to its height
// on entry, so one state can serve the whole table.
double evalNumber(lua_State* L, const std::string& code) {
  const int base = lua_gettop(L);
  const std::string chunk = "return " + code;
  // The order matters: the type at the top is looked at only once exactly one result is known to
  // be there.
  if (lua_dostring(L, chunk.c_str()) != 0 || lua_gettop(L) != base + 1 || lua_type(L, -1) != LUA_TNUMBER) {
    lua_settop(L, base);
    ADD_FAILURE() << "no number from " << code;
    return std::nan("");
  }
  const double d = lua_tonumber(L, -1);
  lua_settop(L, base);
  return d;
}

TEST(LibMath, Functions) {
  // `^' binds tighter than the minus sign, so -2^2 is -4, and groups to the right, so 2^3^2 is 2^9
  // = 512. mod takes the sign of its first argument: mod(-7, 3) is -1.
  const NumberCase cases[] = {
      {"abs(-3)", 3},          {"abs(2.5)", 2.5},        {"sin(90)", 1},         {"sin(30)", 0.5},
      {"cos(180)", -1},        {"cos(60)", 0.5},         {"tan(45)", 1},         {"asin(1)", 90},
      {"acos(0)", 90},         {"acos(-1)", 180},        {"atan(1)", 45},        {"atan2(1, 0)", 90},
      {"atan2(-1, -1)", -135}, {"atan2(0, -1)", 180},    {"ceil(1.2)", 2},       {"ceil(-1.2)", -1},
      {"floor(-1.2)", -2},     {"floor(3)", 3},          {"mod(7, 3)", 1},       {"mod(-7, 3)", -1},
      {"mod(5.5, 2)", 1.5},    {"sqrt(16)", 4},          {"min(3, 1, 2)", 1},    {"max(3, 1, 2)", 3},
      {"min(4)", 4},           {"max(-1, -5)", -1},      {"log(1)", 0},          {"log(exp(2))", 2},
      {"log10(1000)", 3},      {"exp(0)", 1},            {"deg(PI)", 180},       {"rad(180)", kPi},
      {"deg(rad(33))", 33},    {"ldexp(0.5, 4)", 8},     {"ldexp(3, -1)", 1.5},  {"PI", kPi},
      {"2^10", 1024},          {"2^-1", 0.5},            {"-2^2", -4},           {"2^3^2", 512},
      {"'3'^2", 9},
  };
  vr2test::LibState lua;
  // Converting between degrees and radians rounds, so sin(30) need not be 0.5 to the last bit.
  for (const NumberCase& c : cases) EXPECT_NEAR(evalNumber(lua.get(), c.code), c.expected, 1e-12) << c.code;
  // frexp returns two values, which evalNumber would refuse: 8 is 0.5 * 2^4.
  EXPECT_EQ(lua.eval("frexp(8)"), "0.5 4");
  EXPECT_EQ(lua.eval("frexp(0)"), "0 0");
}

TEST(LibMath, ArgumentErrors) {
  vr2test::LibState lua;
  EXPECT_EQ(lua.eval("sin()"), "error: bad argument #1 to `sin' (number expected, got no value)");
  EXPECT_EQ(lua.eval("min(1, 'x')"), "error: bad argument #2 to `min' (number expected, got string)");
  EXPECT_EQ(lua.eval("max()"), "error: bad argument #1 to `max' (number expected, got no value)");
  EXPECT_EQ(lua.eval("atan2(1)"), "error: bad argument #2 to `atan2' (number expected, got no value)");
}

TEST(LibMath, RandomFollowsTheCStandardGenerator) {
  vr2test::LibState lua;
  // The C standard's example generator from seed 1 gives 16838, 5758, 10113.
  lua.run("randomseed(1)");
  // Each call to random takes the next draw, so this line and the two after it must stay in this
  // order.
  EXPECT_EQ(lua.eval("random()"), lua.eval("16838 / 32767"));
  EXPECT_EQ(lua.eval("random(100)"), "18");           // floor(5758 / 32767 * 100) + 1
  EXPECT_EQ(lua.eval("random(10, 20)"), "13");        // floor(10113 / 32767 * 11) + 10
  // Seeding again repeats the sequence.
  lua.run("randomseed(42)");
  const std::string first = lua.eval("random(1000), random(1000), random(1000)");
  lua.run("randomseed(42)");
  EXPECT_EQ(lua.eval("random(1000), random(1000), random(1000)"), first);
}

TEST(LibMath, RandomRanges) {
  vr2test::LibState lua;
  lua.run("randomseed(7)\n"
          "ok = 1\n"
          "for i = 1, 2000 do\n"
          "  local r, s, t = random(), random(6), random(-3, 3)\n"
          "  if r < 0 or r >= 1 or s < 1 or s > 6 or s ~= floor(s) or t < -3 or t > 3 then ok = nil end\n"
          "end\n");
  EXPECT_EQ(lua.eval("ok"), "1");
  EXPECT_EQ(lua.eval("random(1), random(5, 5)"), "1 5");
  // This interval holds 2^32 values, more than a 32-bit integer can count.
  EXPECT_EQ(lua.eval("random(-2147483648, 2147483647) ~= nil"), "1");
  // One argument means the interval from 1 to it, so 0 leaves nothing to choose from.
  EXPECT_EQ(lua.eval("random(0)"), "error: bad argument #1 to `random' (interval is empty)");
  EXPECT_EQ(lua.eval("random(5, 1)"), "error: bad argument #2 to `random' (interval is empty)");
  EXPECT_EQ(lua.eval("random(1, 2, 3)"), "error: wrong number of arguments");
}

}  // namespace
