/*
 * Exercises a LuaConfig by running short Lua 4.0 scripts in it and checking the effects from C++:
 * globals, stack height, bound variables, files on disk and the texts that reach the hooks. The
 * fixture resets what outlives a single state, namely the path aliases, the collected texts and
 * the up-calls. A typical test writes files to the temporary folder, adds an alias if scripts are
 * to reach them, opens libraries by bit mask, runs a string and reads the outcome back by name. A
 * failing script shows as a false return, often with a report text that a ReportCapture opened
 * beforehand has to catch.
 */
#include "lua/luaconfig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/debug.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/streams/ramstream.h"
#include "lua/luabinding.h"
#include "lua/upcalls.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

// What the process-wide print hook received, piece by piece.
std::vector<std::string> s_printed;
// A plain function carries no context, so the list it fills sits at file scope and SetUp has to
// empty it. Pieces are kept apart, which lets a test count the calls as well as read the text.
void CollectPrint(const char* text) { s_printed.emplace_back(text); }

// Names given to the register and clear hooks, in call order. Both kinds would land in this one
// list, so a test installs just one of the two hooks.
std::vector<std::string> s_hookNames;
void CollectHook(const char* name) { s_hookNames.emplace_back(name); }

// Gives every test the same process-wide starting point, whatever the test before it left behind.
class LuaConfigTest : public ::testing::Test {
 protected:
  // Only print is set here; the other up-calls keep the values of a default-built LuaUpCalls. A
  // test that needs one more copies the current set with luaUpCalls(), changes it and sets it
  // again, so that print is not lost.
  void SetUp() override {
    FilePath::RemoveAllAliases();
    s_printed.clear();
    s_hookNames.clear();
    LuaUpCalls lua;
    lua.print = &CollectPrint;
    setLuaUpCalls(lua);
  }
  // Runs before the fixture's members are destroyed, so the aliases that point into m_dir are gone
  // before the folder is.
  void TearDown() override {
    setLuaUpCalls({});
    FilePath::RemoveAllAliases();
  }

  // The number a global holds, or -999 when it is no number.
  static double Number(LuaConfig& config, const char* name) {
    // The name is looked up in the current table, which is the global one only until a test pushes
    // another. After PushTable("inner") the same call reads a field of inner.
    double value = -999;
    // The result is dropped on purpose: a failed read leaves the preset value in place, and that
    // is what the caller sees.
    config.GetDouble(name, value);
    return value;
  }

  static std::string Text(LuaConfig& config, const char* name) {
    std::string text = "<none>";
    config.GetString(name, text);
    return text;
  }

  // A new fixture object is built for each test, so file names can repeat between tests without
  // clashing.
  vr2test::TempDir m_dir;
};

// Looks at a state straight after construction, before RegisterDefaultLibs. The LT_NIL rows count
// as much as the others: openfile, dofile, call and strlen appear once their libraries are opened,
// while exit and execute are held back even then.
TEST_F(LuaConfigTest, NewStateHoldsItsGlobalsAndMinimalLibraries) {
  LuaConfig config("tuning");
  EXPECT_STREQ(config.GetName(), "tuning");
  EXPECT_STREQ(LuaConfig::GetConfigName(config.GetState()), "tuning");
  // A C function called by Lua gets just the lua_State pointer, so there must be a way from it
  // back to the C++ object.
  EXPECT_EQ(LuaConfig::FromState(config.GetState()), &config);
  EXPECT_EQ(lua_gettop(config.GetState()), 1);  // the global table, current

  struct Expected {
    const char* name;
    LuaConfig::LuaType type;
  };
  const Expected globals[] = {
      {"_LuaConfig", LuaConfig::LT_USERDATA}, {"_LuaConfigName", LuaConfig::LT_STRING},
      {"_tagTable", LuaConfig::LT_TABLE},     {"_ALERT", LuaConfig::LT_FUNCTION},
      {"dofilepath", LuaConfig::LT_FUNCTION}, {"function_set_error", LuaConfig::LT_FUNCTION},
      {"print", LuaConfig::LT_FUNCTION},      {"tostring", LuaConfig::LT_FUNCTION},
      {"tonumber", LuaConfig::LT_FUNCTION},   {"_ERRORMESSAGE", LuaConfig::LT_FUNCTION},
      {"sin", LuaConfig::LT_FUNCTION},        {"_VERSION", LuaConfig::LT_STRING},
      {"exit", LuaConfig::LT_NIL},            {"dofile", LuaConfig::LT_NIL},
      {"call", LuaConfig::LT_NIL},            {"openfile", LuaConfig::LT_NIL},
      {"execute", LuaConfig::LT_NIL},         {"strlen", LuaConfig::LT_NIL},
  };
  for (const Expected& e : globals) EXPECT_EQ(config.GetType(e.name), e.type) << e.name;
  EXPECT_EQ(Text(config, "_VERSION"), "Lua 4.0");
}

// An empty name means that the first file loaded gives the state its name. The second load runs in
// the same state, so a and b are both there afterwards, but it leaves the name alone.
TEST_F(LuaConfigTest, UnnamedStateTakesThePathOfItsFirstFile) {
  const std::string first = m_dir.write("first.lua", "a = 1").string();
  const std::string second = m_dir.write("second.lua", "b = 2").string();
  LuaConfig config("");
  ASSERT_TRUE(config.LoadFile(first.c_str()));
  ASSERT_TRUE(config.LoadFile(second.c_str()));
  EXPECT_EQ(config.GetName(), first);
  EXPECT_EQ(Number(config, "a"), 1);
  EXPECT_EQ(Number(config, "b"), 2);
  EXPECT_FALSE(config.LoadFile((m_dir.path() / "missing.lua").c_str()));
}

// Covers three kinds of failure: text that does not compile, a call of a nil global while running,
// and a file that does not compile. The last run shows that the state still works after all of
// them.
TEST_F(LuaConfigTest, ScriptErrorsAreTracedWithTheStateNameAndLeaveItUsable) {
  vr2test::ReportCapture capture;
  LuaConfig config("broken");
  EXPECT_FALSE(config.RunString("x = = 1", false));
  EXPECT_TRUE(capture.contains("LUA 'broken' -- "));
  // Both failures are reported with the same prefix, so without this the second check could be met
  // by the first report.
  capture.clear();
  EXPECT_FALSE(config.RunString("undefinedFunction()", false));
  EXPECT_TRUE(capture.contains("LUA 'broken' -- "));
  const std::string bad = m_dir.write("bad.lua", "y = 1 +").string();
  EXPECT_FALSE(config.LoadFile(bad.c_str()));
  EXPECT_TRUE(config.RunString("x = 3", false));
  EXPECT_EQ(Number(config, "x"), 3);
}

TEST_F(LuaConfigTest, RegisterDefaultLibsOpensEachLibraryOnceAndRemovesExit) {
  LuaConfig config("libs");
  config.SetOnClear(CollectHook);
  // Gives the removal something to find. The value is a number, yet it is removed like a function
  // and the clear hook hears of it once.
  ASSERT_TRUE(config.RunString("exit = 1", false));
  config.RegisterDefaultLibs(2);
  EXPECT_EQ(config.GetType("openfile"), LuaConfig::LT_FUNCTION);
  EXPECT_EQ(config.GetType("exit"), LuaConfig::LT_NIL);
  EXPECT_EQ(s_hookNames, std::vector<std::string>{"exit"});
  // Scripts never get the means to run shell commands or change the locale.
  EXPECT_EQ(config.GetType("execute"), LuaConfig::LT_NIL);
  EXPECT_EQ(config.GetType("setlocale"), LuaConfig::LT_NIL);

  // A second request opens nothing again: a removed function stays removed.
  config.FunctionOverwriteProtection(false);
  // Protection has to be off first, otherwise the assignment would be refused and openfile would
  // stay a function.
  ASSERT_TRUE(config.RunString("openfile = nil", false));
  config.RegisterDefaultLibs(2);
  EXPECT_EQ(config.GetType("openfile"), LuaConfig::LT_NIL);
  // Still the one entry from the first request, as exit was already gone.
  EXPECT_EQ(s_hookNames.size(), 1u);

  // The bits combine and add to what is open already, so library 2 need not be named again.
  config.RegisterDefaultLibs(1 | 4 | 16);
  for (const char* name : {"dofile", "call", "strlen", "getinfo", "print"})
    EXPECT_EQ(config.GetType(name), LuaConfig::LT_FUNCTION) << name;
  EXPECT_EQ(config.GetType("exit"), LuaConfig::LT_NIL);
}

// The hook gets one call for each value and one for each tab between two values: three arguments
// give 3 + 2 = 5 pieces. No newline is sent, which is why print() without arguments makes no call
// at all.
TEST_F(LuaConfigTest, PrintHandsEachPieceToTheHook) {
  LuaConfig config("print");
  ASSERT_TRUE(config.RunString("print('a', 1, nil)", false));
  EXPECT_EQ(s_printed, (std::vector<std::string>{"a", "\t", "1", "\t", "nil"}));
  s_printed.clear();
  ASSERT_TRUE(config.RunString("print()", false));
  EXPECT_TRUE(s_printed.empty());
}

// With the flag set, a text that is just the name of a function becomes a call, so 'bump' takes
// calls from 0 to 1. Other texts run unchanged: 'bump()' gives 2 and not 3, and 'n = 6' is a plain
// assignment.
TEST_F(LuaConfigTest, RunStringCallsABareFunctionName) {
  LuaConfig config("console");
  ASSERT_TRUE(config.RunString("calls = 0  function bump() calls = calls + 1 end  n = 5", false));
  EXPECT_TRUE(config.RunString("bump", true));
  EXPECT_EQ(Number(config, "calls"), 1);
  EXPECT_TRUE(config.RunString("bump()", true));
  EXPECT_EQ(Number(config, "calls"), 2);
  EXPECT_TRUE(config.RunString("n = 6", true));
  EXPECT_EQ(Number(config, "n"), 6);
  // A name that holds no function runs as it is: not a statement.
  vr2test::ReportCapture capture;
  // n holds the number 6, so nothing is added to the text, and a lone name does not compile in
  // Lua.
  EXPECT_FALSE(config.RunString("n", true));
  EXPECT_TRUE(capture.contains("LUA 'console' -- "));
  // Without the flag the name is not called either.
  EXPECT_FALSE(config.RunString("bump", false));
  EXPECT_EQ(Number(config, "calls"), 2);
}

// The text is 5 + 2990 + 1 = 2996 characters long, above the 2047 asserted below. Cut at that
// length it would lack its closing quote and not compile, so a true return already shows that all
// of it got through.
TEST_F(LuaConfigTest, LongTextsRunWholeWhateverTheFlag) {
  LuaConfig config("long");
  const std::string body(2990, 'a');
  for (bool bareName : {false, true}) {
    const std::string text = "s = '" + body + "'";
    ASSERT_GT(text.size(), 2047u);
    ASSERT_TRUE(config.RunString(text.c_str(), bareName)) << bareName;
    EXPECT_EQ(Text(config, "s").size(), body.size());
    // Without this the second pass could read the value left by the first.
    ASSERT_TRUE(config.RunString("s = nil", false));
  }
}

// Protection is on from construction. The first definition passes because g held no function yet.
// The next two are refused without an error: RunString still returns true, g keeps its first body,
// and each refusal prints one text through the hook.
TEST_F(LuaConfigTest, OverwriteProtectionKeepsScriptFunctions) {
  LuaConfig config("protect");
  ASSERT_TRUE(config.RunString("function g() return 1 end", false));
  ASSERT_TRUE(config.RunString("g = function() return 2 end", false));
  ASSERT_TRUE(config.RunString("g = nil", false));
  ASSERT_TRUE(config.RunString("r = g()", false));
  EXPECT_EQ(Number(config, "r"), 1);
  EXPECT_EQ(s_printed, (std::vector<std::string>{"Cannot overwrite function g", "Cannot overwrite function g"}));

  // The program always replaces it with a C function.
  config.RegisterCFunc("g", [](lua_State* L) {
    // Lua takes as many results from the top of the stack as the function returns, here the single
    // number 3.
    lua_pushnumber(L, 3);
    return 1;
  });
  ASSERT_TRUE(config.RunString("r = g()", false));
  EXPECT_EQ(Number(config, "r"), 3);

  config.FunctionOverwriteProtection(false);
  ASSERT_TRUE(config.RunString("g = function() return 4 end  r = g()", false));
  EXPECT_EQ(Number(config, "r"), 4);
  ASSERT_TRUE(config.RunString("g = nil", false));
  EXPECT_EQ(config.GetType("g"), LuaConfig::LT_NIL);

  // Turning it on again works even after a script replaced the handler.
  ASSERT_TRUE(config.RunString("function_set_error = 1  function h() end", false));
  config.FunctionOverwriteProtection(true);
  // The assignment is still refused although the script had put the number 1 in
  // function_set_error, so the switch does not depend on what that global holds.
  ASSERT_TRUE(config.RunString("h = 2", false));
  EXPECT_EQ(config.GetType("h"), LuaConfig::LT_FUNCTION);
}

TEST_F(LuaConfigTest, RegisteredFunctionsReceiveTheirUpvaluesAndCallTheHook) {
  LuaConfig config("upvalues");
  config.SetOnRegister(CollectHook);
  int first = 0;
  int second = 0;
  // Lua keeps the bare addresses, so both variables must stay alive for as long as a script can
  // call mark.
  void* const upvalues[] = {&first, &second};
  // Upvalues come after the arguments; each marks the variable it carries.
  config.RegisterCFunc(
      "mark",
      [](lua_State* L) {
        // With no arguments and two upvalues top is 2, so first is at index 1 and second at index
        // 2. Counting down from the top stays right when a script passes arguments: with three of
        // them the upvalues are at 4 and 5.
        const int top = lua_gettop(L);
        *static_cast<int*>(lua_touserdata(L, top - 1)) = 1;
        *static_cast<int*>(lua_touserdata(L, top)) = 2;
        return 0;
      },
      2, upvalues);
  ASSERT_TRUE(config.RunString("mark()", false));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(s_hookNames, std::vector<std::string>{"mark"});
}

TEST_F(LuaConfigTest, BoundVariablesConvertAssignedNumbers) {
  LuaConfig config("bound");
  config.SetOnRegister(CollectHook);
  config.RegisterDefaultTypes();
  int i = 3;
  unsigned long u = 1;
  float f = 0.5f;
  bool b = false;
  config.AddInt(&i, "i");
  config.AddULong(&u, "u");
  config.AddFloat(&f, "f");
  config.AddBool(&b, "b");
  // Binding a variable counts as a registration, so the hook gets each name in the order of the
  // Add calls.
  EXPECT_EQ(s_hookNames, (std::vector<std::string>{"i", "u", "f", "b"}));

  // Reading a bound name gives the value the C++ variable has at that moment: 3 + 0.5 = 3.5.
  ASSERT_TRUE(config.RunString("seen = i + f", false));
  EXPECT_EQ(Number(config, "seen"), 3.5);

  struct Case {
    const char* code;
    int i;
    unsigned long u;
  };
  // Fractions are cut toward zero, and values out of range stop at the nearest limit instead of
  // wrapping: 7.9 gives 7, -7.9 gives -7, and 1e12 gives the largest int. For u, -1 gives 0 and
  // 4294967296 gives 4294967295, so it stays within 32 bits even where unsigned long is wider.
  // Text that reads as a number is converted. The order matters, as the last row leaves i at 12
  // for the check further down.
  const Case cases[] = {
      {"i = 7.9  u = 7.9", 7, 7},
      {"i = -7.9  u = -1", -7, 0},
      {"i = 1e12  u = 5e9", 2147483647, 4294967295UL},
      {"i = -1e12  u = 4294967296", -2147483647 - 1, 4294967295UL},
      {"i = '12'  u = '13'", 12, 13},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(config.RunString(c.code, false)) << c.code;
    EXPECT_EQ(i, c.i) << c.code;
    EXPECT_EQ(u, c.u) << c.code;
  }
  // 0.5 makes b true, so the value is not cut to an integer first, which would give 0.
  ASSERT_TRUE(config.RunString("f = 0.1  b = 0.5", false));
  // Compared with 0.1f because the assignment rounds to float; the double 0.1 would not be equal
  // to f.
  EXPECT_EQ(f, 0.1f);
  EXPECT_TRUE(b);
  ASSERT_TRUE(config.RunString("b = 0  bb = b", false));
  EXPECT_FALSE(b);
  // Lua 4.0 has no boolean type, so a script reads a bound bool as a number.
  EXPECT_EQ(Number(config, "bb"), 0);

  // A value that is no number is an argument error in the script; the variable keeps its value.
  vr2test::ReportCapture capture;
  EXPECT_FALSE(config.RunString("i = 'abc'", false));
  // 12 comes from the last row of the table: the refused text changed nothing.
  EXPECT_EQ(i, 12);
  EXPECT_TRUE(capture.contains("LUA 'bound' -- "));
  // The binding survives assignments.
  ASSERT_TRUE(config.RunString("i = 5", false));
  EXPECT_EQ(i, 5);
}

TEST_F(LuaConfigTest, BoundVariableHandlersRefuseOtherUserdata) {
  LuaConfig config("forge");
  config.RegisterDefaultTypes();
  config.RegisterDefaultLibs(1);
  int i = 1;
  config.AddInt(&i, "i");
  // Calling the handler directly with the state's own userdata must not write through it.
  // The full base library routes errors to the alert up-call.
  LuaUpCalls lua = luaUpCalls();
  // The print collector also serves as the alert sink here, so the error text ends up in
  // s_printed.
  lua.alert = &CollectPrint;
  setLuaUpCalls(lua);
  // rawget is needed to get hold of the bound userdata itself, as a plain read of i would run its
  // getglobal tag method and give the number. A setglobal handler is called with the name, the old
  // value and the new value; here the old value is the wrong userdata.
  EXPECT_FALSE(config.RunString(
      "local set = gettagmethod(tag(rawget(globals(), 'i')), 'setglobal')\n"
      "set('i', rawget(globals(), '_LuaConfig'), 5)",
      false));
  ASSERT_FALSE(s_printed.empty());
  EXPECT_NE(s_printed.back().find("bound variable expected"), std::string::npos);
  EXPECT_TRUE(config.RunString("i = 2  x = 1", false));
  EXPECT_EQ(i, 2);
  EXPECT_EQ(Number(config, "x"), 1);
}

// AddTag returns the existing tag for a name it knows, and 0 means that there is none. The names
// are kept in the global _tagTable, which a script can overwrite; from then on adding and looking
// up both give 0 instead of raising an error.
TEST_F(LuaConfigTest, TagsAreRegisteredOncePerName) {
  LuaConfig config("tags");
  const int tag = config.AddTag("wchar_t");
  EXPECT_NE(tag, 0);
  EXPECT_EQ(config.AddTag("wchar_t"), tag);
  EXPECT_EQ(LuaConfig::GetTag(config.GetState(), "wchar_t"), tag);
  EXPECT_EQ(LuaConfig::GetTag(config.GetState(), "never"), 0);
  ASSERT_TRUE(config.RunString("_tagTable = 1", false));
  EXPECT_EQ(config.AddTag("other"), 0);
  EXPECT_EQ(LuaConfig::GetTag(config.GetState(), "wchar_t"), 0);
}

TEST_F(LuaConfigTest, ClearFunctionCallsTheHookOnlyForPresentNames) {
  LuaConfig config("clear");
  config.SetOnClear(CollectHook);
  config.ClearFunction("missing");
  EXPECT_TRUE(s_hookNames.empty());
  ASSERT_TRUE(config.RunString("function f() end  v = 1", false));
  // Overwrite protection is still on, but it applies to assignments by scripts and not to a
  // removal by the program.
  config.ClearFunction("f");
  config.ClearVariable("v");
  EXPECT_EQ(config.GetType("f"), LuaConfig::LT_NIL);
  EXPECT_EQ(config.GetType("v"), LuaConfig::LT_NIL);
  EXPECT_EQ(s_hookNames, (std::vector<std::string>{"f", "v"}));
}

TEST_F(LuaConfigTest, CurrentTableMovesThroughNestedTables) {
  LuaConfig config("cursor");
  lua_State* L = config.GetState();
  ASSERT_TRUE(config.RunString("outer = { inner = { x = 1 }, n = 4 }", false));
  // Each push adds one stack slot and makes that table the current one. The height goes from 1 to
  // 2 for outer and to 3 for inner.
  config.PushTable("outer");
  config.PushTable("inner");
  EXPECT_EQ(Number(config, "x"), 1);
  // Names are looked up in the current table alone, so outer cannot be seen from inner until the
  // global table is pushed on top.
  config.PushGlobalTable();
  EXPECT_EQ(config.GetType("outer"), LuaConfig::LT_TABLE);
  config.PopTable();
  config.PopTable();
  // An entry that is no table becomes an empty one.
  config.PushTableEx("n");
  // The two pops left outer as the current table, so the slots are the global table, outer and the
  // new n.
  EXPECT_EQ(lua_gettop(L), 3);
  EXPECT_EQ(config.CountEntry(), 0);
  // The number goes into the table that replaced n = 4. Reading outer.n.y below shows that this
  // table is stored in outer and not just on the stack.
  config.SetNumber("y", 2);
  config.PopTable();
  // An entry that does not exist is created in the same way, and it stays in outer after the pop.
  config.PushTableEx("fresh");
  config.PopTable();
  config.PopTable();
  EXPECT_EQ(lua_gettop(L), 1);
  ASSERT_TRUE(config.RunString("r = outer.n.y", false));
  EXPECT_EQ(Number(config, "r"), 2);
  config.PushTable("outer");
  EXPECT_EQ(config.GetType("fresh"), LuaConfig::LT_TABLE);
  config.PopTable();
}

TEST_F(LuaConfigTest, ReferencesHoldEntries) {
  LuaConfig config("refs");
  lua_State* L = config.GetState();
  ASSERT_TRUE(config.RunString("t = { 1, 2 }", false));
  const int ref = config.CreateRef("t");
  EXPECT_EQ(lua_gettop(L), 1);
  ASSERT_TRUE(lua_getref(L, ref));
  EXPECT_TRUE(lua_istable(L, -1));
  // lua_getref pushed the table, so it has to come off again to leave the global table on top.
  lua_pop(L, 1);
  config.RemoveRef(ref);
  // A nil entry gives LUA_REFNIL. LUA_NOREF is kept for a lookup under something that is no table,
  // as a later test shows.
  EXPECT_EQ(config.CreateRef("missing"), LUA_REFNIL);
}

// A stream that claims a length and serves at most `chunk` bytes per read, up to `available`.
class TrickleStream : public ByteStream {
 public:
  // claimed is what GetLen reports and is not checked against the data, which makes it possible to
  // build a stream that ends too early. The name set here is the one quoted in the short-read
  // report.
  TrickleStream(std::string data, unsigned long claimed, unsigned long chunk)
      : m_data(std::move(data)), m_claimed(claimed), m_chunk(chunk) {
    SetStreamName("trickle");
  }
  // Gives the smallest of the request, the chunk and what is left: a request for 64 with a chunk
  // of 1 gives 1. m_pos never passes the end, so the subtraction cannot wrap. Once the data is
  // used up the result is 0, which a reader must take as the end or it would loop for ever.
  unsigned long Read(void* dst, unsigned long len) override {
    const unsigned long n = std::min({len, m_chunk, static_cast<unsigned long>(m_data.size() - m_pos)});
    std::memcpy(dst, m_data.data() + m_pos, n);
    m_pos += n;
    return n;
  }
  unsigned long Write(const void*, unsigned long) override { return 0; }
  void Flush() override {}
  // Refuses to move, so the loader has to manage with reads from front to back.
  bool SetPos(unsigned long) override { return false; }
  unsigned long GetPos() override { return m_pos; }
  unsigned long GetLen() override { return m_claimed; }

 private:
  std::string m_data;
  unsigned long m_claimed;
  unsigned long m_chunk;
  unsigned long m_pos = 0;
};

TEST_F(LuaConfigTest, StreamsRunWholeOrNotAtAll) {
  LuaConfig config("streams");
  // An empty stream succeeds without running anything.
  TrickleStream empty("", 0, 1);
  EXPECT_TRUE(config.Load(&empty, 0));
  EXPECT_FALSE(config.Load(nullptr, 0));
  // A negative second argument is refused as well, even for a stream that has just been accepted.
  EXPECT_FALSE(config.Load(&empty, -1));

  // Small and large scripts read one byte at a time still run whole.
  for (size_t padding : {10u, 20000u}) {
    // The padding is a Lua comment, so it changes the length but not the effect: the two scripts
    // have 20 and 20010 characters.
    const std::string code = "ran = 1 --" + std::string(padding, 'x');
    TrickleStream slow(code, code.size(), 1);
    EXPECT_TRUE(LuaConfigSave::LoadLua(config, slow)) << padding;
    EXPECT_EQ(Number(config, "ran"), 1);
    ASSERT_TRUE(config.RunString("ran = nil", false));
  }

  // A stream that ends before its length fails and runs nothing.
  vr2test::ReportCapture capture;
  for (size_t padding : {10u, 20000u}) {
    const std::string code = "ran = 1 --" + std::string(padding, 'x');
    // Claims 50 bytes more than it has. The part that does arrive is a valid script by itself, so
    // ran staying nil shows that nothing runs before the full length has been read.
    TrickleStream shortStream(code, code.size() + 50, 64);
    EXPECT_FALSE(LuaConfigSave::LoadLua(config, shortStream)) << padding;
    EXPECT_EQ(config.GetType("ran"), LuaConfig::LT_NIL);
  }
  EXPECT_TRUE(capture.contains("LUA 'streams' -- short read of 'trickle'"));

  // A memory stream runs in place.
  std::string code = "inplace = 2";
  RamStream ram;
  ASSERT_TRUE(ram.Attach(code.data(), code.size(), false, SM_Read));
  EXPECT_TRUE(config.Load(&ram, 0));
  EXPECT_EQ(Number(config, "inplace"), 2);
}

TEST_F(LuaConfigTest, DofilepathRunsFilesInTheCallingState) {
  // Counts its own runs, starting from 0 when loaded is still nil.
  const std::string good = m_dir.write("good.lua", "loaded = (loaded or 0) + 1").string();
  const std::string bad = m_dir.write("bad.lua", "loaded = ").string();
  LuaConfig config("dofile");
  const std::string script = "r1 = dofilepath('" + good + "')  r2 = dofilepath('" + bad + "')  r3 = dofilepath('" +
                             (m_dir.path() / "none.lua").string() + "')";
  // A file that fails to load gives 0 and lets the calling script go on, so all three results are
  // set in one run: 1 for the good file and 0 for the broken and the absent one.
  ASSERT_TRUE(config.RunString(script.c_str(), false));
  EXPECT_EQ(Number(config, "r1"), 1);
  EXPECT_EQ(Number(config, "r2"), 0);
  EXPECT_EQ(Number(config, "r3"), 0);
  EXPECT_EQ(Number(config, "loaded"), 1);

  vr2test::ReportCapture capture;
  // A call without a path is an error in the calling script and ends it, unlike a file that fails
  // to load.
  EXPECT_FALSE(config.RunString("dofilepath()", false));
  EXPECT_TRUE(capture.contains("dofilepath missing argument"));

  // A script that replaces the state's own global cannot point dofilepath elsewhere.
  config.RegisterDefaultLibs(2);
  const std::string forged = "_LuaConfig = _STDOUT  r4 = dofilepath('" + good + "')";
  ASSERT_TRUE(config.RunString(forged.c_str(), false));
  EXPECT_EQ(Number(config, "r4"), 1);
  EXPECT_EQ(Number(config, "loaded"), 2);
  capture.clear();
  // Taking the global away is handled differently from replacing it: dofilepath raises an error
  // and the script fails.
  const std::string removed = "_LuaConfig = nil  dofilepath('" + good + "')";
  EXPECT_FALSE(config.RunString(removed.c_str(), false));
  EXPECT_TRUE(capture.contains("dofilepath missing self"));
}

TEST_F(LuaConfigTest, IoFileFunctionsReachOnlyAliasedFolders) {
  m_dir.write("data/keep.txt", "kept");
  m_dir.write("outside.txt", "secret");
  // The alias stands for the data folder only, so outside.txt, one level up, has no name that a
  // script could use.
  ASSERT_TRUE(FilePath::AddAlias("data", "hd", 100, FilePathHD::Create((m_dir.path() / "data").c_str(), SM_ReadWrite)));
  LuaConfig config("io");
  config.RegisterDefaultLibs(1 | 2);
  const std::string outside = (m_dir.path() / "outside.txt").string();

  ASSERT_TRUE(config.RunString("h = openfile('data:new.txt', 'w')  write(h, 'hello')  closefile(h)", false));
  EXPECT_EQ(m_dir.read("data/new.txt"), "hello");
  ASSERT_TRUE(config.RunString("h = openfile('data:keep.txt', 'r')  got = read(h, '*a')  closefile(h)", false));
  EXPECT_EQ(Text(config, "got"), "kept");
  ASSERT_TRUE(config.RunString("readfrom('data:keep.txt')  line = read()  readfrom()", false));
  EXPECT_EQ(Text(config, "line"), "kept");

  vr2test::ReportCapture capture;
  struct Refused {
    const char* what;
    std::string code;
  };
  // Each of these calls gives nil and lets the script go on, so RunString still succeeds. A
  // backslash in a path is written four times because C++ halves them to two and the Lua string
  // halves those to one.
  const Refused refused[] = {
      {"real path", "r = openfile('" + outside + "', 'r')"},
      {"parent folder", "r = openfile('data:..\\\\outside.txt', 'r')"},
      {"unknown alias", "r = openfile('nowhere:x.txt', 'w')"},
      {"command", "r = readfrom('|echo hi')"},
      {"command output", "r = writeto('|cat')"},
      {"append", "r = appendto('" + outside + "')"},
      {"remove", "r = remove('" + outside + "')"},
      {"rename", "r = rename('data:keep.txt', '" + outside + "')"},
      {"dofile", "r = dofile('" + outside + "')"},
  };
  for (const Refused& c : refused) {
    // r starts at 1, so a nil afterwards must come from the call itself.
    ASSERT_TRUE(config.RunString(("r = 1  " + c.code).c_str(), false)) << c.what;
    EXPECT_EQ(config.GetType("r"), LuaConfig::LT_NIL) << c.what;
  }
  EXPECT_TRUE(capture.contains("LUA 'io' -- no file '" + outside + "' in the game's folders"));
  EXPECT_EQ(m_dir.read("outside.txt"), "secret");

  ASSERT_TRUE(config.RunString("r = rename('data:new.txt', 'data:moved.txt')", false));
  EXPECT_EQ(m_dir.read("data/moved.txt"), "hello");
  ASSERT_TRUE(config.RunString("r = remove('data:moved.txt')", false));
  EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "data" / "moved.txt"));
  m_dir.write("data/run.lua", "ran = 7");
  ASSERT_TRUE(config.RunString("dofile('data:run.lua')", false));
  EXPECT_EQ(Number(config, "ran"), 7);
}

TEST_F(LuaConfigTest, IoFileFunctionsNeverFollowLinksOutOfTheFolders) {
  m_dir.write("outside.txt", "secret");
  m_dir.write("outside.lua", "escaped = 1");
  // Also creates the data folder, which has to exist before links can be made in it.
  m_dir.write("data/inside.txt", "inside");
  std::filesystem::create_symlink("../outside.txt", m_dir.path() / "data/out");
  std::filesystem::create_symlink(m_dir.path() / "outside.lua", m_dir.path() / "data/out.lua");
  // Leads to the parent folder under a plain name, so 'data:up\outside.txt' leaves the folder
  // without a '..' in its text. Looking at the path text alone would not show it.
  std::filesystem::create_symlink("..", m_dir.path() / "data/up");
  std::filesystem::create_symlink("inside.txt", m_dir.path() / "data/in");
  ASSERT_TRUE(FilePath::AddAlias("data", "hd", 100, FilePathHD::Create((m_dir.path() / "data").c_str(), SM_ReadWrite)));
  LuaConfig config("io");
  config.RegisterDefaultLibs(1 | 2);

  const char* refused[] = {
      "r = readfrom('data:out')",
      "r = openfile('data:up\\\\outside.txt', 'r')",
      "r = writeto('data:out')",
      "r = appendto('data:up\\\\outside.txt')",
      "r = openfile('data:out', 'r+')",
      "r = remove('data:up\\\\outside.txt')",
      "r = remove('data:')",
      "r = rename('data:up\\\\outside.txt', 'data:taken.txt')",
      "r = rename('data:inside.txt', 'data:up\\\\moved.txt')",
      "r = dofile('data:out.lua')",
  };
  for (const char* code : refused) {
    ASSERT_TRUE(config.RunString((std::string("r = 1  ") + code).c_str(), false)) << code;
    EXPECT_EQ(config.GetType("r"), LuaConfig::LT_NIL) << code;
  }
  // writeto would have emptied the file just by opening it, so the unchanged text also shows that
  // it was never opened for writing.
  EXPECT_EQ(m_dir.read("outside.txt"), "secret");
  EXPECT_EQ(config.GetType("escaped"), LuaConfig::LT_NIL);
  EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "moved.txt"));
  // remove('data:') names the aliased folder itself, which must still be there.
  EXPECT_TRUE(std::filesystem::is_directory(m_dir.path() / "data"));

  // A link that stays inside works as the file it names.
  ASSERT_TRUE(config.RunString("readfrom('data:in')  line = read()  readfrom()", false));
  EXPECT_EQ(Text(config, "line"), "inside");
}

TEST_F(LuaConfigTest, IoFileModesWorkThroughTheAliases) {
  ASSERT_TRUE(FilePath::AddAlias("data", "hd", 100, FilePathHD::Create((m_dir.path() / "data").c_str(), SM_ReadWrite)));
  LuaConfig config("io");
  config.RegisterDefaultLibs(1 | 2);
  // Each step starts from what the one before left, and file is the text of f.txt after it. In
  // append mode the seek does not move the write, so '!' lands at the end. 'r+' writes in place,
  // so at offset 1 the b becomes X. 'w+' empties the file first. The last step writes another
  // file, in a folder that it creates, and f.txt stays at "hi".
  const struct {
    const char* code;
    const char* file;
  } steps[] = {
      {"h = openfile('data:f.txt', 'w')  write(h, 'abc', 12)  closefile(h)", "abc12"},
      {"appendto('data:f.txt')  write('de')  writeto()", "abc12de"},
      {"h = openfile('data:f.txt', 'a')  seek(h, 'set')  write(h, '!')  closefile(h)", "abc12de!"},
      {"h = openfile('data:f.txt', 'r+')  seek(h, 'set', 1)  write(h, 'X')  closefile(h)", "aXc12de!"},
      {"h = openfile('data:f.txt', 'w+')  write(h, 'hi')  seek(h, 'set')  got = read(h, '*a')  closefile(h)", "hi"},
      {"h = openfile('data:new\\\\g.txt', 'a+')  write(h, 'g')  closefile(h)", "hi"},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(config.RunString(step.code, false)) << step.code;
    EXPECT_EQ(m_dir.read("data/f.txt"), step.file) << step.code;
  }
  EXPECT_EQ(Text(config, "got"), "hi");
  EXPECT_EQ(m_dir.read("data/new/g.txt"), "g");
  // The offset at the end is 2, the length of "hi". No number can be read there, so n is nil.
  ASSERT_TRUE(config.RunString("h = openfile('data:f.txt', 'r')  at = seek(h, 'end')  n = read(h, '*n')", false));
  EXPECT_EQ(Number(config, "at"), 2);
  EXPECT_EQ(config.GetType("n"), LuaConfig::LT_NIL);
}

TEST_F(LuaConfigTest, TemporaryNamesAreMadeInTheCacheFolder) {
  LuaConfig config("io");
  config.RegisterDefaultLibs(2);
  {
    vr2test::ReportCapture capture;
    ASSERT_TRUE(config.RunString("n = tmpname()", false));
    EXPECT_EQ(config.GetType("n"), LuaConfig::LT_NIL) << "no alias for temporary files";
  }
  ASSERT_TRUE(FilePath::AddAlias("cache", "hd", 100, FilePathHD::Create((m_dir.path() / "cache").c_str(), SM_ReadWrite)));
  ASSERT_TRUE(config.RunString("a = tmpname()  b = tmpname()  writeto(a)  write('t')  writeto()", false));
  const std::string a = Text(config, "a");
  // Searching backwards from position 0 can match only at the start, so this checks the prefix.
  ASSERT_EQ(a.rfind("cache:", 0), 0u) << a;
  EXPECT_NE(a, Text(config, "b"));
  // Skips the 6 characters of "cache:" to get the name on disk.
  EXPECT_EQ(m_dir.read("cache/" + a.substr(6)), "t");
  // The script never wrote to b, yet its file exists: tmpname creates the file at once, so that a
  // later call cannot hand out the same name.
  EXPECT_TRUE(std::filesystem::exists(m_dir.path() / "cache" / Text(config, "b").substr(6))) << "the name is taken";
  ASSERT_TRUE(config.RunString("r = remove(a)", false));
  EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "cache" / a.substr(6)));
}

// Scripts get nothing from the terminal: what waits on the standard input stays unread.
TEST_F(LuaConfigTest, ScriptsNeverReadTheStandardInput) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // Input that the prompt of Lua's debug() would act on: it would run the first line, setting
  // typed, and leave at cont.
  const std::string waiting = "typed = 1\ncont\n";
  ASSERT_EQ(write(pipeEnds[1], waiting.data(), waiting.size()), ssize_t(waiting.size()));
  // With the write end closed, a read beyond the waiting text would meet the end of the input
  // instead of blocking the test.
  close(pipeEnds[1]);
  std::fflush(stdin);
  // Keeps the real input so that it can be put back. The swap is made on the descriptor, so
  // buffered and direct reads would both meet the pipe.
  const int savedInput = dup(0);
  dup2(pipeEnds[0], 0);
  close(pipeEnds[0]);

  LuaConfig config("terminal");
  config.RegisterDefaultLibs(1 | 2);
  ASSERT_TRUE(config.RunString("debug()  a = read()  b = read(_STDIN, '*l')  readfrom()  c = read()", false));
  // Without a name, dofile in stock Lua 4.0 runs the standard input; here the call fails.
  EXPECT_FALSE(config.RunString("dofile()", false));
  ASSERT_TRUE(config.RunString("same = _INPUT == _STDIN  closefile(_STDIN)  d = read()", false));

  char unread[64] = {};
  // Reads the pipe directly, past Lua: getting the full length back means that no byte was taken.
  // One byte of the zeroed buffer is left over to end the string.
  const ssize_t got = read(0, unread, sizeof unread - 1);
  dup2(savedInput, 0);
  close(savedInput);
  // Clears end-of-file and error marks on stdin, which would otherwise stay for later tests.
  clearerr(stdin);

  EXPECT_EQ(got, ssize_t(waiting.size()));
  EXPECT_EQ(unread, waiting);
  for (const char* name : {"typed", "a", "b", "c", "d"}) EXPECT_EQ(config.GetType(name), LuaConfig::LT_NIL) << name;
  EXPECT_EQ(Number(config, "same"), 1);
}

TEST_F(LuaConfigTest, ScopedGuardHoldsTheGlobalTableOfTheGlobalState) {
  LuaConfig global("app");
  lua_State* L = global.GetState();
  ASSERT_TRUE(global.RunString("t = { inner = 1 }  top = 2", false));
  LuaSetGlobalState(&global);
  // Moves the current table away from the globals, so that reading top in the block works only
  // through the guard. When the guard goes, t is current again.
  global.PushTable("t");
  {
    LuaScopedGuard guard;
    EXPECT_EQ(Number(global, "top"), 2);
  }
  EXPECT_EQ(Number(global, "inner"), 1);
  global.PopTable();
  EXPECT_EQ(lua_gettop(L), 1);
  // The state is a local object, so the process-wide setting must not go on naming it after the
  // test.
  LuaSetGlobalState(nullptr);
}

// A file that lacks a table its reader pushes: every access under it fails softly, the first
// is recorded with the file, the path and the field, and the pushes and pops still pair.
TEST_F(LuaConfigTest, AccessUnderAMissingTableRecordsTheFirstDataError) {
  ASSERT_TRUE(FilePath::AddAlias("data", "temp", 10, FilePathHD::Create(m_dir.path().c_str(), SM_Read)));
  m_dir.write("ship.lua", "Ship = { engine = 5 }");
  LuaConfig config("loader");
  lua_State* L = config.GetState();
  ASSERT_TRUE(config.LoadFile("data:ship.lua"));
  EXPECT_EQ(config.GetDataError(), nullptr);

  config.PushTable("Ship");
  // The push takes its stack slot even so, because the caller will pop in any case.
  config.PushTable("engine");  // a number, not a table
  float speed = 42;
  EXPECT_FALSE(config.GetFloat("speed", speed));
  EXPECT_EQ(speed, 42);
  config.PushTable("inner");  // still pairs with its pop
  EXPECT_EQ(config.GetType("x"), LuaConfig::LT_NIL);
  config.PushTableEx("y");
  config.AddTable("z");
  config.ClearFunction("z");
  EXPECT_EQ(config.CreateRef("z"), LUA_NOREF);
  EXPECT_TRUE(config.RunString("bare", true) == false);
  // Ship, engine, inner and y were pushed, so four pops bring the height back to 1. AddTable takes
  // no part in this, as it does not move the current table.
  config.PopTable();
  config.PopTable();
  config.PopTable();
  config.PopTable();
  EXPECT_EQ(lua_gettop(L), 1);

  const LuaConfig::DataError* error = config.GetDataError();
  ASSERT_NE(error, nullptr);
  // The file is recorded under the alias path it was loaded with, not its place on disk. The later
  // accesses to inner, y and z failed too but did not replace this first record.
  EXPECT_EQ(error->file, "data:ship.lua");
  EXPECT_EQ(error->tablePath, "Ship.engine");
  EXPECT_EQ(error->field, "speed");
  EXPECT_EQ(error->expected, "table");
  EXPECT_EQ(error->found, "number");
  EXPECT_NE(error->message.find("data:ship.lua"), std::string::npos) << error->message;
  EXPECT_NE(error->message.find("'Ship.engine'"), std::string::npos) << error->message;
  EXPECT_NE(error->message.find("'speed'"), std::string::npos) << error->message;

  // Makes room for a new record, since the first one is kept until it is cleared.
  config.ClearDataError();
  EXPECT_EQ(config.GetDataError(), nullptr);
  // Lookups start again from the globals here, so the recorded path is just "Missing" with nothing
  // before it.
  config.PushGlobalTable();
  config.PushTable("Missing");
  double d = 0;
  EXPECT_FALSE(config.GetDouble("x", d));
  config.PopTable();
  config.PopTable();
  ASSERT_NE(config.GetDataError(), nullptr);
  EXPECT_EQ(config.GetDataError()->tablePath, "Missing");
  EXPECT_EQ(config.GetDataError()->found, "nil");

  // A script error of a loaded file is traced with the file's name and the line.
  m_dir.write("bad.lua", "x = 1\nx = = 2");
  vr2test::ReportCapture capture;
  EXPECT_FALSE(config.LoadFile("data:bad.lua"));
  EXPECT_TRUE(capture.contains("at line 2 in file `data:bad.lua'"));
}

// The host's own global access runs no script tag method: with guards that raise an error for
// every nil global read or written, each of these goes on (each used to end the program).
TEST_F(LuaConfigTest, HostGlobalAccessRunsNoScriptTagMethods) {
  LuaConfig config("guarded");
  config.RegisterDefaultLibs(1);
  config.RegisterDefaultTypes();
  // The guards hang on the tag of nil, so they run for a global that holds nil. r gets its value
  // before they are set, because a first write to it later would be stopped.
  ASSERT_TRUE(config.RunString("r = 0  settagmethod(tag(nil), 'getglobal', function(n) error('read of ' .. n) end)"
                               "settagmethod(tag(nil), 'setglobal', function(n) error('write of ' .. n) end)",
                               false));
  EXPECT_FALSE(LuaBinding::Call<void>().Execute(&config, "missing"));
  // The reference made for a nil global is refused by the call as well, again with a false return
  // and no error.
  EXPECT_FALSE(LuaBinding::CallRef<void>().Execute(&config, config.CreateRef("missing")));
  config.RegisterCFunc("seven", [](lua_State* L) {
    lua_pushnumber(L, 7);
    return 1;
  });
  // The plus turns the lambda, which captures nothing, into a plain function pointer.
  LuaBinding::Obj bound = LuaBinding::Bind(&config, "twice", +[](int v) { return 2 * v; }, "");
  int i = 3;
  bool b = true;
  unsigned long u = 4;
  float f = 0.5f;
  config.AddInt(&i, "i");
  config.AddBool(&b, "b");
  config.AddULong(&u, "u");
  config.AddFloat(&f, "f");
  ASSERT_TRUE(config.RunString("r = seven() + twice(i) + b + u + f", false));
  // seven() gives 7, twice(i) gives 2 * 3 = 6, b counts as 1, and u and f add 4 and 0.5, which
  // makes 18.5.
  EXPECT_EQ(Number(config, "r"), 7 + 6 + 1 + 4 + 0.5);
  LuaBinding::Call<float> call;
  EXPECT_TRUE(call.Execute(&config, "twice", 2));
  EXPECT_EQ(call.GetResult(), 4.0f);
  // Releasing the only handle also takes the function out of the state.
  bound.Reset();
  EXPECT_EQ(config.GetType("twice"), LuaConfig::LT_NIL);
  config.RegisterDefaultLibs(4);  // the guard stops the string library's first global
  EXPECT_TRUE(config.RunString("r = 1", false));
}

// Handles may outlive their state: releasing one afterwards only frees the binding.
TEST_F(LuaConfigTest, HandlesReleasedAfterTheirStateDoNoHarm) {
  LuaBinding::Obj kept;
  LuaBinding::Obj copy;
  {
    LuaConfig config("short-lived");
    kept = LuaBinding::Bind(&config, "twice", +[](int v) { return 2 * v; }, "");
    // Two handles on one binding, so that both the first and the last release happen after the
    // state is gone.
    copy = kept;
    ASSERT_TRUE(config.RunString("r = twice(4)", false));
  }
  copy.Reset();
  kept.Reset();
  EXPECT_TRUE(kept.IsEmpty());
}

// A tag the program made under "wchar_t" is the one the wide-text conversions use.
TEST_F(LuaConfigTest, WideTextReusesTheTagTheProgramMade) {
  LuaConfig config("tags");
  // The program's tag comes first, and the wide-text code must then adopt it. Two tags under one
  // name would leave values marked with one unknown to code that checks the other.
  const int made = config.AddTag("wchar_t");
  ASSERT_NE(made, 0);
  EXPECT_EQ(LuaConfig::GetProgramTag(config.GetState(), "wchar_t"), made);
  EXPECT_EQ(LuaBinding::AddWideTextTag(config), made);
  EXPECT_EQ(LuaBinding::GetWideTextTag(config.GetState()), made);
}

// A pop without its push is a broken invariant of the program, and fatal.
TEST(LuaConfigDeathTest, PopWithoutPushIsFatal) {
  // The block runs in a process of its own, so its exit does not end the test run. The pushed
  // number brings the height to 2, just as a real push would, but it is no table, so PopTable
  // cannot be going by the height alone.
  EXPECT_EXIT(
      {
        LuaConfig config("fatal");
        lua_pushnumber(config.GetState(), 1);
        config.PopTable();
      },
      testing::ExitedWithCode(DB_FATAL_EXIT_STATUS), "LUA -- incorrect use of PushTable/PopTable");
}

}  // namespace
