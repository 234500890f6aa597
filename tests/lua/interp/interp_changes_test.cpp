// The program's forms of the interpreter's libraries, its host callbacks, the fatal end of an
// unprotected error and the pool allocator.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/debug.h"
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
#include "lua/interp/funcproto.h"
#include "support/lua_test.h"

namespace {

// Runs small Lua snippets in fresh interpreter states and checks what comes back as results,
// through the print and alert callbacks and through the file hooks. State opens a chosen set of
// libraries, runs code and turns the outcome into a string, so that a case can be a plain string
// comparison. The callbacks take no context argument, so they append to these vectors, which the
// fixture empties before each of its tests. The tests outside the fixture cover number reading,
// the pool allocator and errors raised with no protected call around them, which must end the
// process.
std::vector<std::string> s_output;
std::vector<std::string> s_alerts;
void collectOutput(const char* text) { s_output.emplace_back(text); }
void collectAlert(const char* text) { s_alerts.emplace_back(text); }

// A state with the given openers, the callbacks collecting, and the message of the last
// error kept (the openers may replace the keeper with their own _ERRORMESSAGE).
class State {
 public:
  // The keeper goes in before the openers run, and the openers run in the given order, so a
  // library that sets its own _ERRORMESSAGE wins over it. Pass keepErrors as false when the test
  // looks at the globals or at the library's own handler, since the keeper is itself a global.
  explicit State(std::initializer_list<void (*)(lua_State*)> openers, bool keepErrors = true) : L_(lua_open(0)) {
    if (keepErrors) {
      lua_pushcfunction(L_, keepError);
      lua_setglobal(L_, LUA_ERRORMESSAGE);
    }
    for (auto open : openers) open(L_);
  }
  ~State() { lua_close(L_); }
  // The destructor closes L_, so a copy would close the same state twice.
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  lua_State* get() const { return L_; }

  /// Runs code; "" on success, else "error: " and the kept message.
  std::string run(const std::string& code) {
    // The message is shared by all States, so it is emptied first. If a library has replaced the
    // keeper, a failing run then gives a bare "error: " rather than the text of an earlier
    // failure.
    error().clear();
    const int top = lua_gettop(L_);
    const int status = lua_dostring(L_, code.c_str());
    lua_settop(L_, top);
    return status == 0 ? "" : "error: " + error();
  }

  /// The value of an expression as a number, or the error text as run gives it.
  std::string eval(const std::string& expr) {
    error().clear();
    const int top = lua_gettop(L_);
    const std::string code = "return " + expr;
    std::string out;
    if (lua_dostring(L_, code.c_str()) != 0)
      out = "error: " + error();
    else if (lua_gettop(L_) > top)
      out = lua_tostring(L_, top + 1) ? lua_tostring(L_, top + 1) : lua_typename(L_, lua_type(L_, top + 1));
    lua_settop(L_, top);
    return out;
  }

  /// Names of every global, sorted.
  std::vector<std::string> globals() {
    std::vector<std::string> names;
    lua_getglobals(L_);
    // The nil key starts the traversal. Each lua_next replaces the key with the next key and its
    // value, and popping just the value leaves the key for the following call. The last call takes
    // the key away too, so the pop after the loop removes the globals table. The keys must be
    // strings, because lua_tostring would convert a number key in place and confuse lua_next.
    lua_pushnil(L_);
    while (lua_next(L_, -2) != 0) {
      names.emplace_back(lua_tostring(L_, -2));
      lua_pop(L_, 1);
    }
    lua_pop(L_, 1);
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  // A static rather than a member, because keepError is a plain C function that gets the lua_State
  // and not the State object.
  static std::string& error() {
    static std::string message;
    return message;
  }
  static int keepError(lua_State* L) {
    error() = lua_isstring(L, 1) ? lua_tostring(L, 1) : "?";
    return 0;
  }

  lua_State* L_;
};

// Lets the expected lists be written in groups, in whatever order, and still compare equal to
// globals().
std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The callbacks are set without naming a state, so they outlast the State objects. TearDown
// removes them so that later tests start with none.
class InterpChanges : public testing::Test {
 protected:
  void SetUp() override {
    s_output.clear();
    s_alerts.clear();
    setOutputCallback(collectOutput);
    setAlertCallback(collectAlert);
  }
  void TearDown() override {
    setOutputCallback(nullptr);
    setAlertCallback(nullptr);
  }
};

TEST_F(InterpChanges, PrintHandsEachPieceToTheOutputCallback) {
  struct Case {
    const char* code;
    std::vector<std::string> pieces;
  };
  // Tabs arrive as pieces of their own and no newline follows the last argument. print() hands
  // over nothing at all, while print('') hands over one empty piece.
  const Case cases[] = {
      {"print('a', 1, nil)", {"a", "\t", "1", "\t", "nil"}},
      {"print()", {}},
      {"print('')", {""}},
      {"print(1.5, 'x\\ny')", {"1.5", "\t", "x\ny"}},
  };
  for (const Case& c : cases) {
    State lua({lua_minbaselibopen});
    s_output.clear();
    EXPECT_EQ(lua.run(c.code), "") << c.code;
    EXPECT_EQ(s_output, c.pieces) << c.code;
  }
}

TEST_F(InterpChanges, PrintConvertsEvenWithoutACallback) {
  setOutputCallback(nullptr);
  State lua({lua_minbaselibopen});
  EXPECT_EQ(lua.run("print('a', 1)"), "");
  // A tostring that returns a table is still an error with no callback set, which shows that print
  // converts its arguments before it matters whether anyone takes the text.
  EXPECT_EQ(lua.run("tostring = function (v) return {} end  print('a')"),
            "error: `tostring' must return a string to `print'");
  EXPECT_TRUE(s_output.empty());
}

TEST_F(InterpChanges, LuaPrintReportsWhetherACallbackTookTheText) {
  setOutputCallback(nullptr);
  EXPECT_EQ(lua_print("lost"), 0);
  setOutputCallback(collectOutput);
  EXPECT_EQ(lua_print("kept"), 1);
  // "lost" is dropped, not held back until a callback appears.
  EXPECT_EQ(s_output, std::vector<std::string>{"kept"});
}

TEST_F(InterpChanges, AlertExaminesItsArgumentOnlyWithACallback) {
  State lua({lua_minbaselibopen});
  EXPECT_EQ(lua.run("_ALERT('text') _ALERT(12)"), "");
  EXPECT_EQ(s_alerts, (std::vector<std::string>{"text", "12"}));
  EXPECT_NE(lua.run("_ALERT({})").find("bad argument #1 to `_ALERT'"), std::string::npos);
  // Without a callback the same wrong argument, and even a missing one, passes without an error.
  // The size stays at 2 because neither the rejected call above nor these two added a text.
  setAlertCallback(nullptr);
  EXPECT_EQ(lua.run("_ALERT({}) _ALERT()"), "");
  EXPECT_EQ(s_alerts.size(), 2u);
}

TEST_F(InterpChanges, TypeidAndTheBitOperations) {
  State lua({lua_minbaselibopen, lua_hostbaselibopen, lua_mathlibopen});
  struct Case {
    const char* expr;
    const char* result;
  };
  // Operands are cut toward zero (2.9 to 2, -2.9 to -2) and held to the signed 32-bit range, so
  // 4294967295 becomes 2147483647; NaN gives the lowest value. The shift results fit a count taken
  // modulo 64: 64 acts as 0 and leaves 3, while 32 and -1 (as 63) push every bit out. Right shifts
  // copy the sign, so -1 by 40 stays -1.
  const Case cases[] = {
      {"typeid()", "-1"},
      {"typeid(nil)", "1"},
      {"typeid(print)", "5"},
      {"typeid(1, 'x')", "2"},
      {"typeid('x')", "3"},
      {"typeid({})", "4"},
      {"math_and(12, 10)", "8"},
      {"math_or(12, 3)", "15"},
      {"math_and(2.9, 3)", "2"},
      {"math_and(-2.9, -1)", "-2"},
      {"math_and('12', ' 10 ')", "8"},
      {"math_shl(1, 4)", "16"},
      {"math_shl(1, 31)", "-2147483648"},
      {"math_shl(1, 32)", "0"},
      {"math_shl(3, 64)", "3"},
      {"math_shl(1, -1)", "0"},
      {"math_shr(-16, 2)", "-4"},
      {"math_shr(-1, 40)", "-1"},
      {"math_shr(5, 33)", "0"},
      {"math_shr(-2147483648, 31)", "-1"},
      {"math_or(4294967295, 0)", "2147483647"},
      {"math_or(-1e10, 0)", "-2147483648"},
      {"math_or(0/0, 0)", "-2147483648"},
  };
  for (const Case& c : cases) EXPECT_EQ(lua.eval(c.expr), c.result) << c.expr;
  for (const char* bad : {"math_and({}, 1)", "math_or(1, 'x')", "math_shl(1)", "math_shr()"})
    EXPECT_NE(lua.eval(bad).find("bad argument"), std::string::npos) << bad;
}

TEST_F(InterpChanges, MinimalStateHoldsOnlyTheMinimalLibraries) {
  State lua({lua_minbaselibopen, lua_miniolibopen}, false);
  EXPECT_EQ(lua.globals(), sorted({"_ALERT", "_ERRORMESSAGE", "_VERSION", "print", "tonumber", "tostring"}));
  EXPECT_EQ(lua.eval("_VERSION"), "Lua 4.0");
}

TEST_F(InterpChanges, FullFormsRegisterExactlyTheirLists) {
  // Opened without the keeper, which would add an _ERRORMESSAGE that this library does not
  // register. Since the whole sorted list is compared, an extra name fails the test just as a
  // missing one does.
  State base({lua_hostbaselibopen}, false);
  EXPECT_EQ(base.globals(),
            sorted({"_ALERT",   "print",        "tonumber",     "tostring",    "call",        "collectgarbage",
                    "copytagmethods", "dofile",  "dostring",     "error",       "foreach",     "foreachi",
                    "gcinfo",   "getglobal",    "getn",         "gettagmethod", "globals",    "newtag",
                    "next",     "rawget",       "rawset",       "rawgettable", "rawsettable", "setglobal",
                    "settag",   "settagmethod", "tag",          "type",        "typeid",      "assert",
                    "sort",     "tinsert",      "tremove",      "foreachvar",  "nextvar",     "rawgetglobal",
                    "rawsetglobal"}));
  State io({lua_hostiolibopen}, false);
  EXPECT_EQ(io.globals(), sorted({"_ERRORMESSAGE", "clock", "date", "debug", "getenv", "remove", "rename",
                                  "tmpname", "appendto", "closefile", "flush", "openfile", "read", "readfrom",
                                  "seek", "write", "writeto", "_INPUT", "_OUTPUT", "_STDIN", "_STDOUT",
                                  "_STDERR"}));
  State math({lua_mathlibopen}, false);
  EXPECT_EQ(math.globals(),
            sorted({"abs", "sin", "cos", "tan", "asin", "acos", "atan", "atan2", "ceil", "floor", "mod", "frexp",
                    "ldexp", "sqrt", "min", "max", "log", "log10", "exp", "deg", "rad", "random", "randomseed",
                    "math_and", "math_or", "math_shl", "math_shr", "PI"}));
}

TEST_F(InterpChanges, FullBaseKeepsTheMinimalVersionAndHandler) {
  // The order matters: the full base library opens last, so it would overwrite _VERSION or the
  // handler if it registered either. The handler is compared by its C function pointer, which is
  // the same in different states.
  State lua({lua_minbaselibopen, lua_miniolibopen, lua_hostbaselibopen}, false);
  EXPECT_EQ(lua.eval("_VERSION"), "Lua 4.0");
  lua_getglobal(lua.get(), LUA_ERRORMESSAGE);
  lua_CFunction handler = lua_tocfunction(lua.get(), -1);
  lua_pop(lua.get(), 1);
  State minimal({lua_miniolibopen}, false);
  lua_getglobal(minimal.get(), LUA_ERRORMESSAGE);
  EXPECT_EQ(handler, lua_tocfunction(minimal.get(), -1));
  lua_pop(minimal.get(), 1);
}

TEST_F(InterpChanges, DeprecatedGlobalFunctionsRaiseAnErrorNamingThem) {
  State lua({lua_hostbaselibopen});
  for (const char* name : {"foreachvar", "nextvar", "rawgetglobal", "rawsetglobal"})
    EXPECT_EQ(lua.run(std::string(name) + "('x')"), "error: function `" + std::string(name) + "' is deprecated");
}

TEST_F(InterpChanges, ErrorReportBeginsWithParameterAndGoesToAlert) {
  // No keeper here, so the library's own handler builds the report. It reaches the alert callback
  // as one text, traceback included.
  State lua({lua_minbaselibopen, lua_miniolibopen}, false);
  lua.run("x = nosuch()");
  ASSERT_EQ(s_alerts.size(), 1u);
  EXPECT_EQ(s_alerts[0],
            "parameter: attempt to call global `nosuch' (a nil value)\n"
            "stack traceback:\n"
            "   1:  main of string \"x = nosuch()\" at line 1\n");
  State full({lua_minbaselibopen, lua_hostiolibopen}, false);
  full.run("x = {} .. 'a'");
  ASSERT_EQ(s_alerts.size(), 2u);
  EXPECT_EQ(s_alerts[1].rfind("parameter: attempt to concat", 0), 0u) << s_alerts[1];
}

// The program's forms name files only through the host's hooks, and refuse every name without
// them: a real path, a command, a temporary name, the terminal.
std::vector<std::string> s_asked;
// Notes the mode and name asked for, then fails the way fopen does for a missing file, so the test
// sees each request without opening anything.
FILE* refuseOpen(lua_State*, const char* name, const char* mode) {
  s_asked.push_back(std::string(mode) + " " + name);
  errno = ENOENT;
  return nullptr;
}

TEST_F(InterpChanges, ProgramFormsReachFilesOnlyThroughTheHost) {
  State lua({lua_minbaselibopen, lua_hostbaselibopen, lua_hostiolibopen});
  setHostFiles(nullptr);
  const std::string real = VR2_SOURCE_DIR "/CMakeLists.txt";
  const std::string refused[] = {"openfile('" + real + "', 'r')", "readfrom('|echo hi')", "writeto('|cat')",
                                 "tmpname()", "remove('" + real + "')", "dofile('" + real + "')"};
  for (const std::string& expr : refused) EXPECT_EQ(lua.eval(expr), "nil") << expr;
  // The io library opened last and replaced the keeper, so the message of the next error is found
  // in the alerts, and run returns just a bare "error: ". Emptying the list first makes the count
  // below cover this one call.
  s_alerts.clear();
  EXPECT_NE(lua.run("dofile()"), "");
  ASSERT_EQ(s_alerts.size(), 1u);
  EXPECT_NE(s_alerts[0].find("bad argument #1 to `dofile' (string expected, got no value)"), std::string::npos);

  s_asked.clear();
  const lua_HostFiles hooks = {refuseOpen, nullptr, nullptr, nullptr};
  setHostFiles(&hooks);
  // The five opens all fail, yet the script goes on to the end. Names reach the hook unchanged,
  // with the '|' still in front, and each function brings its own mode: dofile asks for "rb", and
  // openfile passes on the "r+" it was given.
  lua.run("readfrom('a')  writeto('|b')  appendto('c')  openfile('d', 'r+')  dofile('e')");
  setHostFiles(nullptr);
  EXPECT_EQ(s_asked, (std::vector<std::string>{"r a", "w |b", "a c", "r+ d", "rb e"}));
}

// The published libraries stay as they were for hosts that open them directly.
TEST_F(InterpChanges, PublishedLibrariesAreUnchanged) {
  State lua({lua_baselibopen, lua_iolibopen}, false);
  for (const char* name : {"execute", "exit", "setlocale", "_VERSION"})
    EXPECT_NE(lua.eval(std::string("type(") + name + ")"), "nil") << name;
  EXPECT_EQ(lua.eval("typeid"), "nil");
}

TEST(InterpNumbers, TonumberWithABaseReadsOnlyAscii) {
  State lua({lua_minbaselibopen});
  EXPECT_EQ(lua.eval("tonumber(' ff ', 16)"), "255");
  EXPECT_EQ(lua.eval("tonumber('0x1F', 16)"), "31");
  // 35 * 36 + 35 = 1295, the largest two-digit value in base 36.
  EXPECT_EQ(lua.eval("tonumber('zz', 36)"), "1295");
  // The Lua escape \160 is byte 0xA0, a no-break space in Latin-1, and must not be skipped as a
  // blank. Likewise \233 (0xE9) is not a letter digit, and it spoils the whole string instead of
  // ending the number at 7.
  EXPECT_EQ(lua.eval("tonumber('\\160 7', 10)"), "nil");
  EXPECT_EQ(lua.eval("tonumber('\\160 7', 8)"), "nil");
  EXPECT_EQ(lua.eval("tonumber('7\\233', 16)"), "nil");
  EXPECT_EQ(lua.eval("tonumber(' 1.5 ')"), "1.5");
}

// ---- the pool "Lua" ------------------------------------------------------------------------

uint32_t headerWord(void* block, int i) {
  uint32_t word;
  // The header is two 32-bit words directly before the block: word 0 is a fixed marker, word 1 the
  // size in bytes. memcpy reads them without assuming a type for that memory.
  std::memcpy(&word, static_cast<unsigned char*>(block) - 8 + 4 * i, sizeof word);
  return word;
}

TEST(InterpPool, BlocksCarryTheirHeaderAndNeverShrink) {
  auto* block = static_cast<unsigned char*>(luaOverload_realloc(nullptr, 40));
  ASSERT_NE(block, nullptr);
  // userdata blocks hold types of 16-byte alignment
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  EXPECT_EQ(headerWord(block, 0), 0x4C414D43u);
  EXPECT_EQ(headerWord(block, 1), 40u);
  for (int i = 0; i < 40; ++i) block[i] = static_cast<unsigned char>(i + 1);

  // A smaller request keeps the block and its recorded size of 40, which is why asking for 40
  // again still fits in place.
  EXPECT_EQ(luaOverload_realloc(block, 16), block);
  EXPECT_EQ(headerWord(block, 1), 40u);
  EXPECT_EQ(luaOverload_realloc(block, 40), block);

  // One byte beyond the recorded size forces a new block holding the old 40 bytes. The old pointer
  // may be compared after this but no longer read or freed.
  auto* grown = static_cast<unsigned char*>(luaOverload_realloc(block, 41));
  ASSERT_NE(grown, nullptr);
  EXPECT_NE(grown, block);
  EXPECT_EQ(headerWord(grown, 0), 0x4C414D43u);
  EXPECT_EQ(headerWord(grown, 1), 41u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(grown[i], i + 1) << i;
  luaOverload_free(grown);
  luaOverload_free(nullptr);
}

TEST(InterpPool, StatesRunOnThePool) {
  LuaUsePoolAllocator();
  {
    State lua({lua_minbaselibopen, lua_hostbaselibopen, lua_strlibopen, lua_mathlibopen, lua_hostiolibopen});
    EXPECT_EQ(lua.run("t = {} for i = 1, 500 do t[i] = strrep('x', i) .. i end "
                      "for i = 1, 500, 2 do t[i] = nil end collectgarbage() s = 0 "
                      "for k, v in t do s = s + strlen(v) end"),
              "");
    // The even i from 2 to 500 survive, each string having i characters plus the digits of i:
    // 62750 for the repeats and 4 + 90 + 603 = 697 for the digits, together 63447.
    EXPECT_EQ(lua.eval("s"), "63447");
    EXPECT_EQ(lua.eval("1 + ").rfind("error: ", 0), 0u);
  }
  // The inner scope has closed the state by now. Taking the hook out earlier would leave the
  // state's pool blocks to be released by a different allocator.
  lua4::setReallocHook(nullptr);
}

// ---- the fatal end ---------------------------------------------------------------------------

void alertToStderr(const char* text) { std::fputs(text, stderr); }

int raiseError(lua_State* L) {
  lua_error(L, "boom");
  return 0;
}

TEST(InterpDeathTest, AnUnprotectedErrorEndsInTheFatalReport) {
  struct Case {
    const char* name;
    void (*run)(lua_State*);
    const char* report;
  };
  const Case cases[] = {
      {"lua_error from the host", [](lua_State* L) { lua_error(L, "boom"); },
       "parameter: boom.*unable to recover; exiting.*Lua -- Critical error"},
      {"a C function called without protection",
       [](lua_State* L) {
         lua_pushcfunction(L, raiseError);
         lua_rawcall(L, 0, 0);
       },
       "parameter: boom.*unable to recover; exiting.*Lua -- Critical error"},
      {"endless recursion called without protection",
       [](lua_State* L) {
         // lua_dostring is protected but merely defines f. The lua_rawcall below has no
         // protection, so the overflow has nowhere to return to.
         lua_dostring(L, "function f() return f() + 1 end");
         lua_getglobal(L, "f");
         lua_rawcall(L, 0, 0);
       },
       "parameter: stack overflow.*Lua -- Critical error"},
      {"running out of memory without protection",
       [](lua_State* L) {
         vr2test::LuaAllocBudget budget(0);
         lua_newtable(L);
       },
       "Lua -- Critical error"},
      {"an error without a handler", [](lua_State* L) {
         // With the handler gone no "parameter:" report can be made, so the pattern asks for the
         // closing line alone.
         lua_pushnil(L);
         lua_setglobal(L, LUA_ERRORMESSAGE);
         lua_error(L, "boom");
       },
       "Lua -- Critical error"},
  };
  for (const Case& c : cases) {
    // The statement runs in a child process, whose exit code and stderr are then checked. Hence
    // the alert callback is set inside it and writes to stderr, where the pattern can find the
    // report.
    EXPECT_EXIT(
        {
          setAlertCallback(alertToStderr);
          lua_State* L = lua_open(0);
          lua_minbaselibopen(L);
          lua_miniolibopen(L);
          c.run(L);
        },
        testing::ExitedWithCode(DB_FATAL_EXIT_STATUS), c.report)
        << c.name;
  }
}

}  // namespace
