// The debug library and the published traceback of the default error handler.

#include <gtest/gtest.h>

#include <string>

#include "lib_testing.h"

namespace {

// Checks what scripts can learn about functions, stack levels and local variables, how call and
// line hooks fire, and the exact text of the default error traceback. The library tests run Lua
// code in a fresh LibState and compare the results as one string, with strings in quotes and
// values separated by spaces. The traceback tests go through a helper that provokes an error and
// returns the report that reached _ALERT.
TEST(LibDebug, GetinfoOfFunctions) {
  vr2test::LibState lua;
  // The functions must come from one chunk: its text is their source, and its first line followed
  // by "..." is their short_src, so changing the snippet changes the expected strings below.
  lua.run("function f(a, b)\n"
          "  local c = a\n"
          "end\n"
          "function mk() local x = 1 return function() return %x end end\n");
  EXPECT_EQ(lua.run("local t = getinfo(strlen) return t.what, t.source, t.short_src, t.linedefined, t.func == strlen"),
            "\"C\" \"=C\" \"C\" -1 1");
  EXPECT_EQ(lua.run("local t = getinfo(f) return t.what, t.short_src, t.linedefined, t.nups, t.func == f"),
            "\"Lua\" \"string \"function f(a, b)...\"\" 1 0 1");
  EXPECT_EQ(lua.eval("strsub(getinfo(f).source, 1, 16)"), "\"function f(a, b)\"");
  // The returned function holds %x as its one upvalue, against 0 for f above.
  EXPECT_EQ(lua.eval("getinfo(mk()).nups"), "1");
  // Only the fields the options ask for.
  EXPECT_EQ(lua.run("local t = getinfo(f, 'S') return t.what, t.currentline, t.nups, t.func"), "\"Lua\" nil nil nil");
  EXPECT_EQ(lua.run("local t = getinfo(f, 'u') return t.what, t.nups"), "nil 0");
}

TEST(LibDebug, GetinfoOfLevels) {
  vr2test::LibState lua;
  lua.run("function g()\n"
          "  local t = getinfo(1)\n"
          "  return t\n"
          "end\n");
  EXPECT_EQ(lua.run("local t = g() return t.name, t.namewhat, t.currentline, t.what, t.linedefined"),
            "\"g\" \"global\" 2 \"Lua\" 1");
  EXPECT_EQ(lua.run("local t = g() return t.func == g"), "1");
  EXPECT_EQ(lua.eval("getinfo(0).what, getinfo(0, 'f').func == getinfo"), "\"C\" 1");
  EXPECT_EQ(lua.run("\n\nlocal t = getinfo(1) return t.what, t.currentline"), "\"main\" 3");
  // A level beyond the stack is an ordinary nil, so a script can walk up until it gets one. An
  // argument that is neither a function nor a level is an error.
  EXPECT_EQ(lua.eval("getinfo(100)"), "nil");
  EXPECT_EQ(lua.eval("getinfo('x')"), "error: bad argument #1 to `getinfo' (function or level expected)");
  EXPECT_EQ(lua.eval("getinfo(strlen, 'q')"), "error: bad argument #2 to `getinfo' (invalid option)");
}

TEST(LibDebug, Locals) {
  vr2test::LibState lua;
  lua.run("function f(a, b)\n"
          "  local c = a + b\n"
          "  local name, value = getlocal(1, 3)\n"
          "  local none = getlocal(1, 10)\n"
          "  local set = setlocal(1, 1, 100)\n"
          "  local unset = setlocal(1, 10, 0)\n"
          "  return name, value, none, set, unset, a\n"
          "end\n");
  // Locals count from 1 with the parameters first, so a, b and c are 1, 2 and 3, and c holds 1 + 2
  // = 3. Index 10 gives nil without an error. The last result shows that setlocal changed the
  // running function's own a to 100.
  EXPECT_EQ(lua.eval("f(1, 2)"), "\"c\" 3 nil \"a\" nil 100");
  EXPECT_EQ(lua.eval("getlocal(50, 1)"), "error: bad argument #1 to `getlocal' (level out of range)");
  EXPECT_EQ(lua.eval("setlocal(50, 1, 0)"), "error: bad argument #1 to `setlocal' (level out of range)");
  EXPECT_EQ(lua.eval("setlocal(1, 1)"), "error: bad argument #3 to `setlocal' (value expected)");
}

TEST(LibDebug, Hooks) {
  vr2test::LibState lua;
  lua.run("events = ''\n"
          "function rec(e) events = events .. e .. ' ' end\n"
          "function f() end\n");
  // Setting a hook returns the one before it: nil at first, then rec when the hook is removed.
  EXPECT_EQ(lua.run("old = setcallhook(rec)\n"
                    "f()\n"
                    "prev = setcallhook(nil)\n"
                    "return old, prev == rec"),
            "nil 1");
  // Searched for rather than compared whole, since calls other than f() can be recorded too while
  // the hook is on.
  EXPECT_NE(lua.eval("events").find("call return"), std::string::npos) << lua.eval("events");
  lua.run("events = '' f()");
  EXPECT_EQ(lua.eval("events"), "\"\"");

  lua.run("lines = ''\n"
          "function lrec(l) lines = lines .. l .. ' ' end\n");
  // A running function keeps the line hook it started with: the hook shows in g, not in the
  // chunk that installs it.
  lua.run("function g()\n"
          "  local x = 1\n"
          "  local y = 2\n"
          "end\n"
          "setlinehook(lrec)\n"
          "z = 0\n"
          "g()\n"
          "setlinehook(nil)\n");
  EXPECT_EQ(lua.eval("lines"), "\"2 3 4 \"");
  EXPECT_EQ(lua.eval("setcallhook(5)"), "error: bad argument #1 to `setcallhook' (function expected)");
  EXPECT_EQ(lua.eval("setlinehook({})"), "error: bad argument #1 to `setlinehook' (function expected)");
}

/// The report the default _ERRORMESSAGE hands to _ALERT for an error in code.
std::string traceback(const std::string& code) {
  vr2test::LibState lua(false);
  // the base library too, under the io library's handler
  lua_getglobal(lua.get(), LUA_ERRORMESSAGE);
  // The io library's handler waits on the stack while the base library opens and sets its own
  // _ERRORMESSAGE; lua_setglobal then puts it back and pops it. The _ALERT below must also come
  // after this, because the base library registers one of its own.
  lua_baselibopen(lua.get());
  lua_setglobal(lua.get(), LUA_ERRORMESSAGE);
  lua.run("function _ALERT(s) report = s end");
  lua.run(code);
  lua_getglobal(lua.get(), "report");
  // Copied into a std::string before the pop, after which Lua may collect the text. If no report
  // was made, the placeholder shows up in the failed comparison.
  std::string report = lua_isstring(lua.get(), -1) ? lua_tostring(lua.get(), -1) : "(no report)";
  lua_pop(lua.get(), 1);
  return report;
}

TEST(LibDebug, Traceback) {
  // Levels run from the innermost call outward, each with the line it had reached. The missing h
  // is no level, because its call never began.
  EXPECT_EQ(traceback("function f() g() end\n"
                      "function g() h() end\n"
                      "f()\n"),
            "error: attempt to call global `h' (a nil value)\n"
            "stack traceback:\n"
            "   1:  function `g' at line 2 [string \"function f() g() end...\"]\n"
            "   2:  function `f' at line 1 [string \"function f() g() end...\"]\n"
            "   3:  main of string \"function f() g() end...\" at line 3\n");
  // When a C function raises the error it is a level itself, marked [C] in place of a line.
  EXPECT_EQ(traceback("strsub()"),
            "error: bad argument #1 to `strsub' (string expected, got no value)\n"
            "stack traceback:\n"
            "   1:  function `strsub' [C]\n"
            "   2:  main of string \"strsub()\" at line 1\n");
  // A function called through a table field is listed as a method, while f, a local, is still a
  // function.
  EXPECT_EQ(traceback("local t = {}\n"
                      "function t.m() nosuch() end\n"
                      "local f = function() %t.m() end\n"
                      "f()\n"),
            "error: attempt to call global `nosuch' (a nil value)\n"
            "stack traceback:\n"
            "   1:  method `m' at line 2 [string \"local t = {}...\"]\n"
            "   2:  function `f' at line 3 [string \"local t = {}...\"]\n"
            "   3:  main of string \"local t = {}...\" at line 4\n");
  // A tag method is named by its event; a function no call names, by a global holding it.
  EXPECT_EQ(traceback("settagmethod(tag(nil), 'getglobal', function (n) error('no ' .. n) end)\n"
                      "x = undefined\n"),
            "error: no undefined\n"
            "stack traceback:\n"
            "   1:  function `error' [C]\n"
            "   2:  `getglobal' tag method at line 1 [string \"settagmethod(tag(nil), 'getglobal', functio...\"]\n"
            "   3:  main of string \"settagmethod(tag(nil), 'getglobal', functio...\" at line 2\n");
  EXPECT_EQ(traceback("function f() nosuch() end\n"
                      "call(f, {})\n"),
            "error: attempt to call global `nosuch' (a nil value)\n"
            "stack traceback:\n"
            "   1:  function `f' at line 1 [string \"function f() nosuch() end...\"]\n"
            "   2:  function `call' [C]\n"
            "   3:  main of string \"function f() nosuch() end...\" at line 2\n");
}

TEST(LibDebug, TracebackOfADeepStackLeavesOutTheMiddle) {
  // r(n) makes n + 1 levels of r, and the main chunk adds one more.
  const std::string recurse = "function r(n) if n == 0 then nosuch() else r(n - 1) end end\n";
  // 21 levels of r and the main chunk: every level is listed.
  std::string all = traceback(recurse + "r(20)");
  EXPECT_EQ(all.find("\n       ...\n"), std::string::npos);
  EXPECT_NE(all.find("\n  22:  main of"), std::string::npos);
  // One level more: the first 11 levels, a "..." line and the last 10 (levels 12 and 13 go).
  std::string deep = traceback(recurse + "r(21)");
  EXPECT_NE(deep.find("\n  11:  function `r'"), std::string::npos);
  EXPECT_NE(deep.find("\n       ...\n  14:  function `r'"), std::string::npos);
  EXPECT_EQ(deep.find("\n  12:"), std::string::npos);
  EXPECT_EQ(deep.find("\n  13:"), std::string::npos);
  EXPECT_NE(deep.find("\n  23:  main of"), std::string::npos);
  // 201 levels of r and the main chunk make 202. However deep the stack, the report stays at 24
  // lines: the message, the heading, 11 levels, the "..." line and 10 levels.
  std::string deeper = traceback(recurse + "r(200)");
  size_t lines = 0;
  for (char c : deeper) lines += (c == '\n');
  EXPECT_EQ(lines, 2u + 11u + 1u + 10u);
  // The levels after the gap keep their true numbers, so the last one still tells the depth of the
  // stack.
  EXPECT_NE(deeper.find("\n 202:  main of"), std::string::npos);
}

}  // namespace
