// The front end of the interpreter: syntax errors and limits with their published messages,
// the instructions chosen for small pieces of code, the number reader and the lexer's
// strings.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/lua_test.h"
#include "lua.h"
#include "lua/interp/front_listing.h"
#include "lua/interp/funcproto.h"
#include "lua/interp/lexer.h"

namespace {

// Turns Lua source held in strings into function prototypes and compares what comes out, or the
// error thrown, with fixed tables. The tests for errors and limits go through compileError, which
// turns a thrown lua4::Error into its message, while the tests for code call this helper directly
// and read the prototype through instructions and joined. The size is passed along with the
// pointer, and the default name "=t" is what appears as "t" at the end of the messages. The
// numeral reader and chunkId are called directly, without compiling anything.
std::unique_ptr<lua4::FuncProto> compileText(const std::string& text, const char* name = "=t") {
  return lua4::compile(text.data(), text.size(), name);
}

// The error message compiling text gives, or "" when it compiles.
std::string compileError(const std::string& text, const char* name = "=t") {
  try {
    compileText(text, name);
  } catch (const lua4::Error& e) {
    // This check is not fatal, so the message is still returned and a wrong status shows up beside
    // any mismatch in the text. An out-of-memory error would fail here, which is why the memory
    // test catches its errors itself.
    EXPECT_EQ(e.status, LUA_ERRSYNTAX);
    return e.message;
  }
  return "";
}

// Gives one line of text per instruction in code order, so an index into the result is also the
// program counter that jump offsets and debug information refer to.
std::vector<std::string> instructions(const lua4::FuncProto& p) {
  std::vector<std::string> out;
  for (lua4::Instruction i : p.code) out.emplace_back(lua4::instructionText(i).c_str());
  return out;
}

// Ends each line with a newline so that two listings can be compared as one multi-line string; on
// a mismatch GoogleTest then prints a line-by-line difference instead of two long vectors.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Each row is a complete chunk that must stop at its first error. The message names the token
// being looked at when the parser gave up, which may come after the real mistake: "x = 0x10" reads
// the number 0, takes x10 as the start of a new statement, and complains only at the end of the
// file.
TEST(CompilerErrors, GiveThePublishedMessages) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Backslashes are doubled where the Lua text needs one, so "\\300" reaches the lexer as a
  // decimal escape above 255, while "\1" is a real control byte, shown as 0x01. The last row pins
  // the cut of long tokens: the quote, 26 letters and three digits make 30 characters, and the
  // rest is dropped.
  const Case cases[] = {
      {"x = = 1", "<expression> expected;\n  last token read: `=' at line 1 in t"},
      {"if x then", "`end' expected;\n  last token read: `<eof>' at line 1 in t"},
      {"if x then\n\n", "`end' expected (to close `if' at line 1);\n  last token read: `<eof>' at line 3 in t"},
      {"while x do\ny = 1", "`end' expected (to close `while' at line 1);\n  last token read: `<eof>' at line 2 in t"},
      {"x = \"abc", "unfinished string;\n  last token read: `\"abc' at line 1 in t"},
      {"x = 'ab\ncd'", "unfinished string;\n  last token read: `'ab' at line 1 in t"},
      {"x = [[abc", "unfinished long string;\n  last token read: `[[abc' at line 1 in t"},
      {"x = 'a\\300'", "escape sequence too large;\n  last token read: `'a' at line 1 in t"},
      {"x = 1..2", "ambiguous syntax (decimal point x string concatenation);\n  last token read: `1..' at line 1 in t"},
      {"x = 1e", "malformed number;\n  last token read: `1e' at line 1 in t"},
      {"x = 1e+", "malformed number;\n  last token read: `1e+' at line 1 in t"},
      {"x = 0x10", "`=' expected;\n  last token read: `<eof>' at line 1 in t"},  // no hexadecimal numerals
      {"x = \1", "invalid control char;\n  last token read: `0x01' at line 1 in t"},
      {"x = @", "<expression> expected;\n  last token read: `@' at line 1 in t"},
      {"break", "no loop to break;\n  last token read: `break' at line 1 in t"},
      {"function f() break end", "no loop to break;\n  last token read: `break' at line 1 in t"},
      {"x, f() = 1", "syntax error;\n  last token read: `=' at line 1 in t"},
      {"%x = 1", "cannot access upvalue in main;\n  last token read: `x' at line 1 in t"},
      {"x", "`=' expected;\n  last token read: `<eof>' at line 1 in t"},
      {"x = (a)(1)", "<name> expected;\n  last token read: `(' at line 1 in t"},
      {"local function f() end", "<name> expected;\n  last token read: `function' at line 1 in t"},
      {"function f(a, 1) end", "<name> or `...' expected;\n  last token read: `1' at line 1 in t"},
      {"function f(..., a) end", "`)' expected;\n  last token read: `,' at line 1 in t"},
      {"t = {1; 2}", "invalid constructor syntax;\n  last token read: `}' at line 1 in t"},
      {"t = {x = 1; y = 2}", "invalid constructor syntax;\n  last token read: `}' at line 1 in t"},
      {"t = {;;}", "invalid constructor syntax;\n  last token read: `;' at line 1 in t"},
      {"t = {1, x = 2}", "`}' expected;\n  last token read: `=' at line 1 in t"},
      {"t = {[1] 2}", "`=' expected;\n  last token read: `2' at line 1 in t"},
      {"t = {x = 1; 2;}", "`}' expected;\n  last token read: `;' at line 1 in t"},
      {"for i in t do end", "`=' or `,' expected;\n  last token read: `in' at line 1 in t"},
      {"for k, v on t do end", "`in' expected;\n  last token read: `on' at line 1 in t"},
      {"return 1 x = 2", "<eof> expected;\n  last token read: `x' at line 1 in t"},
      {"do break end", "no loop to break;\n  last token read: `break' at line 1 in t"},
      {"while 1 do break x = 1 end", "`end' expected;\n  last token read: `x' at line 1 in t"},
      {"x = a:b", "function arguments expected;\n  last token read: `<eof>' at line 1 in t"},
      {"a.b:c = 1", "function arguments expected;\n  last token read: `=' at line 1 in t"},
      {"x = 1 +", "<expression> expected;\n  last token read: `<eof>' at line 1 in t"},
      {"f(1", "`)' expected;\n  last token read: `<eof>' at line 1 in t"},
      {"f(1\n,2", "`)' expected (to close `(' at line 1);\n  last token read: `<eof>' at line 2 in t"},
      {"repeat x = 1", "`until' expected;\n  last token read: `<eof>' at line 1 in t"},
      {"x = 'abcdefghijklmnopqrstuvwxyz0123456789",
       "unfinished string;\n  last token read: `'abcdefghijklmnopqrstuvwxyz012' at line 1 in t"},
  };
  for (const Case& c : cases) EXPECT_EQ(compileError(c.text), c.message) << c.text;
}

// A plain name that matches a local of an enclosing function is an error for reading and for
// assigning; it does not fall back to a global. The % form reaches exactly one function outwards,
// so h cannot use %a when a belongs to f, two levels up, and a function cannot apply % to its own
// parameter.
TEST(CompilerErrors, UpvaluesFollowThePublishedScopeRules) {
  const struct {
    const char* text;
    const char* message;  // "" when it compiles
  } cases[] = {
      {"local a function f() return %a end", ""},
      {"function f() return %print end", ""},  // a global's value when the closure is made
      {"function f() local x function g() return x end end",
       "cannot access a variable in outer scope;\n  last token read: `x' at line 1 in t"},
      {"function f(x) return %x end",
       "cannot access an upvalue in current scope;\n  last token read: `x' at line 1 in t"},
      {"function f() local a function g() function h() return %a end end end",
       "cannot access a variable in outer scope;\n  last token read: `a' at line 1 in t"},
      {"local a function f() a = 1 end", "cannot access a variable in outer scope;\n  last token read: `a' at line 1 in t"},
  };
  for (const auto& c : cases) EXPECT_EQ(compileError(c.text), c.message) << c.text;
}

// The first character of the chunk name picks the form: `@' gives a file name, and a name with no
// marker is taken as source text and quoted. Only the first line of such text is shown, followed
// by "..." when more follows, even if the error is on a later line.
TEST(CompilerErrors, NameTheChunkAsPublished) {
  EXPECT_EQ(compileError("x = = 1", "@data/ships/fighter.lua"),
            "<expression> expected;\n  last token read: `=' at line 1 in file `data/ships/fighter.lua'");
  EXPECT_EQ(compileError("x = = 1", "x = = 1"), "<expression> expected;\n  last token read: `=' at line 1 in string \"x = = 1\"");
  EXPECT_EQ(compileError("y = 1\nx = = 1", "y = 1\nx = = 1"),
            "<expression> expected;\n  last token read: `=' at line 2 in string \"y = 1...\"");
}

// Apart from upvalues, where just the refused count is tried, each limit is tested on both sides:
// the largest accepted count compiles, and one more (or a clearly longer chain) gives the message.
TEST(CompilerLimits, GiveThePublishedMessages) {
  // Builds a numbered list: names("a", 3, ",") gives "a1,a2,a3". An empty prefix gives plain
  // numbers for use as arguments, and "%u" with "+" gives a sum of upvalues.
  auto names = [](const char* prefix, int n, const char* sep) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += (i > 1 ? sep : "") + std::string(prefix) + std::to_string(i);
    return s;
  };
  EXPECT_EQ(compileError("local " + names("a", 200, ",")), "");
  EXPECT_EQ(compileError("local " + names("a", 201, ",")),
            "too many local variables (limit=200);\n  last token read: `<eof>' at line 1 in t");
  EXPECT_EQ(compileError("function f(" + names("a", 100, ",") + ") end"), "");
  EXPECT_EQ(compileError("function f(" + names("a", 101, ",") + ") end"),
            "too many parameters (limit=100);\n  last token read: `)' at line 1 in t");
  EXPECT_EQ(compileError(names("a", 100, ",") + " = 1"), "");
  EXPECT_EQ(compileError(names("a", 101, ",") + " = 1"),
            "too many variables in a multiple assignment (limit=100);\n  last token read: `=' at line 1 in t");

  // The 33 names must be distinct, because repeated use of one upvalue takes a single entry. The
  // error is reported at `end' because that token has already been read when the last name, %u33,
  // is added.
  std::string locals = "local " + names("u", 33, ",") + " function f() return " + names("%u", 33, "+") + " end";
  EXPECT_EQ(compileError(locals), "too many upvalues (limit=32);\n  last token read: `end' at line 1 in t");

  // 255 arguments and the function fill the 256 stack slots a function may use.
  EXPECT_EQ(compileError("f(" + names("", 255, ",") + ")"), "");
  EXPECT_EQ(compileError("f(" + names("", 256, ",") + ")"),
            "function or expression too complex;\n  last token read: `)' at line 1 in t");
  // Right-associative chains recurse once per operand; the stack limit comes first.
  EXPECT_EQ(compileError("x = " + names("a", 250, " .. ")), "");
  // The 34 characters are exactly the length of the message without its token part, so the test
  // does not depend on which operand uses up the stack.
  EXPECT_EQ(compileError("x = " + names("a", 300, " .. ")).substr(0, 34), "function or expression too complex");
}

// A recursive parser uses native stack for each nested construct, so without a level count these
// inputs could crash the process. The limit must be hit in expressions, unary operators, blocks
// and function bodies alike.
TEST(CompilerLimits, DeepNestingIsRefusedNotOverflowingTheStack) {
  const std::string expectedStart = "too many syntax levels (limit=400)";
  // The `do' and function texts have no closing `end'. This doesn't matter, since the level limit
  // must stop the parser long before it reaches the end of the text.
  const std::vector<std::string> texts = {
      "x = " + std::string(100000, '(') + "1" + std::string(100000, ')'),
      "x = " + [] {
        std::string s;
        for (int i = 0; i < 100000; ++i) s += "not ";
        return s;
      }() + "1",
      [] {
        std::string s;
        for (int i = 0; i < 100000; ++i) s += "do ";
        return s;
      }(),
      [] {
        std::string s;
        for (int i = 0; i < 100000; ++i) s += "f = function() ";
        return s;
      }(),
  };
  for (const std::string& text : texts) EXPECT_EQ(compileError(text).substr(0, expectedStart.size()), expectedStart);
  // Guards the other side: 300 levels stay under the limit of 400 and must compile.
  EXPECT_EQ(compileError("x = " + std::string(300, '(') + "1" + std::string(300, ')')), "");
  // Nested constructors each hold a table on the stack, whose limit comes first.
  EXPECT_EQ(compileError("x = " + std::string(100000, '{')).substr(0, 34), "function or expression too complex");
}

// Compares whole listings, so a change in operands, jump distances or constant order shows up as
// well as a different opcode. Rows that differ in a small detail sit next to each other to show
// which form of the source selects which instruction.
TEST(CompilerCode, ChoosesThePublishedInstructions) {
  struct Case {
    const char* text;
    // For globals and strings the operand is a constant index, given in order of first use: in "x
    // = t.a.b", x is 0, t is 1, a is 2 and b is 3. CALL takes the stack slot of the function and
    // the number of results wanted, with 255 for all of them. Jumps count from the next
    // instruction, so JMP -3 at index 2 returns to index 0.
    std::vector<std::string> code;
  };
  // Assignments store from right to left. For "a, t.x, b = 1, 2, 3" the stack is t, "x", 1, 2, 3:
  // SETGLOBAL 3 takes the 3 for b, SETTABLE 4 1 finds t four slots down and pops only the 2,
  // SETGLOBAL 0 takes the 1, and POP 2 removes t and "x". A break must also drop loop slots: in
  // the numeric `for' row, POP 4 removes the three control values and x before jumping past the
  // loop.
  const Case cases[] = {
      // Globals are read by name, so that errors can name them.
      {"f()", {"GETGLOBAL 0", "CALL 0 0", "END"}},
      {"local a = f(x)", {"GETGLOBAL 0", "GETGLOBAL 1", "CALL 0 1", "END"}},
      {"local a, b = f()", {"GETGLOBAL 0", "CALL 0 2", "END"}},
      {"local a, b = 1, 2, f()", {"PUSHINT 1", "PUSHINT 2", "GETGLOBAL 0", "CALL 2 0", "END"}},
      {"local a, b, c = 1", {"PUSHINT 1", "PUSHNIL 2", "END"}},
      {"local a, b = 1, 2, 3", {"PUSHINT 1", "PUSHINT 2", "PUSHINT 3", "POP 1", "END"}},
      // Calls in the last place of a call or a return keep every result; returning a call is a tail call.
      {"return f(g())", {"GETGLOBAL 0", "GETGLOBAL 1", "CALL 1 255", "TAILCALL 0 0", "END"}},
      {"return 1, f()", {"PUSHINT 1", "GETGLOBAL 0", "TAILCALL 1 0", "END"}},
      {"return (f())", {"GETGLOBAL 0", "TAILCALL 0 0", "END"}},
      {"return x or f()", {"GETGLOBAL 0", "JMPONT 2", "GETGLOBAL 1", "CALL 0 1", "RETURN 0", "END"}},
      {"return f(), 1", {"GETGLOBAL 0", "CALL 0 1", "PUSHINT 1", "RETURN 0", "END"}},
      // Fields, indexes and methods.
      {"x = t.a.b", {"GETGLOBAL 1", "GETDOTTED 2", "GETDOTTED 3", "SETGLOBAL 0", "END"}},
      {"local i x = t[i]", {"PUSHNIL 1", "GETGLOBAL 1", "GETINDEXED 0", "SETGLOBAL 0", "END"}},
      {"x = t[1]", {"GETGLOBAL 1", "PUSHINT 1", "GETTABLE", "SETGLOBAL 0", "END"}},
      {"t:m(1)", {"GETGLOBAL 0", "PUSHSELF 1", "PUSHINT 1", "CALL 0 0", "END"}},
      {"f'x' f{}", {"GETGLOBAL 0", "PUSHSTRING 1", "CALL 0 0", "GETGLOBAL 0", "CREATETABLE 0", "CALL 0 0", "END"}},
      {"t.x = 1", {"GETGLOBAL 0", "PUSHSTRING 1", "PUSHINT 1", "SETTABLE 3 3", "END"}},
      {"a, t.x, b = 1, 2, 3",
       {"GETGLOBAL 1", "PUSHSTRING 2", "PUSHINT 1", "PUSHINT 2", "PUSHINT 3", "SETGLOBAL 3", "SETTABLE 4 1",
        "SETGLOBAL 0", "POP 2", "END"}},
      {"function t.a.b:c() end",
       {"GETGLOBAL 0", "GETDOTTED 1", "GETDOTTED 2", "PUSHSTRING 3", "CLOSURE 0 0", "SETTABLE 3 3", "END"}},
      // Arithmetic and strings.
      {"x = a + 1 - 2 * 3", {"GETGLOBAL 1", "ADDI 1", "PUSHINT 2", "PUSHINT 3", "MULT", "SUB", "SETGLOBAL 0", "END"}},
      {"x = -3 - -2.5", {"PUSHINT -3", "PUSHNEGNUM 0", "SUB", "SETGLOBAL 0", "END"}},
      {"x = a .. b .. c", {"GETGLOBAL 1", "GETGLOBAL 2", "GETGLOBAL 3", "CONCAT 3", "SETGLOBAL 0", "END"}},
      {"x = 2 ^ 3 ^ 2", {"PUSHINT 2", "PUSHINT 3", "PUSHINT 2", "POW", "POW", "SETGLOBAL 0", "END"}},
      {"x = -2 ^ 2", {"PUSHINT 2", "PUSHINT 2", "POW", "MINUS", "SETGLOBAL 0", "END"}},
      // `and' and `or' share one priority and associate to the left.
      {"x = a or b and c",
       {"GETGLOBAL 1", "JMPT 2", "GETGLOBAL 2", "JMPONF 1", "GETGLOBAL 3", "SETGLOBAL 0", "END"}},
      // Comparisons with nil and `not'.
      {"x = a == nil", {"GETGLOBAL 1", "NOT", "SETGLOBAL 0", "END"}},
      {"x = a ~= nil", {"GETGLOBAL 1", "JMPT 1", "PUSHNILJMP", "PUSHINT 1", "SETGLOBAL 0", "END"}},
      {"x = a < b", {"GETGLOBAL 1", "GETGLOBAL 2", "JMPLT 1", "PUSHNILJMP", "PUSHINT 1", "SETGLOBAL 0", "END"}},
      {"x = not (a < b)", {"GETGLOBAL 1", "GETGLOBAL 2", "JMPGE 1", "PUSHNILJMP", "PUSHINT 1", "SETGLOBAL 0", "END"}},
      {"x = a and b < c",
       {"GETGLOBAL 1", "JMPONF 5", "GETGLOBAL 2", "GETGLOBAL 3", "JMPLT 1", "PUSHNILJMP", "PUSHINT 1", "SETGLOBAL 0",
        "END"}},
      {"x = a < b and c",
       {"GETGLOBAL 1", "GETGLOBAL 2", "JMPGE 3", "GETGLOBAL 3", "JMP 3", "POP 1", "PUSHNILJMP", "PUSHINT 1",
        "SETGLOBAL 0", "END"}},
      // Conditions and loops.
      {"if a then b() end", {"GETGLOBAL 0", "JMPF 2", "GETGLOBAL 1", "CALL 0 0", "END"}},
      {"if not a then b() end", {"GETGLOBAL 0", "JMPT 2", "GETGLOBAL 1", "CALL 0 0", "END"}},
      {"if a == nil then b() end", {"GETGLOBAL 0", "JMPT 2", "GETGLOBAL 1", "CALL 0 0", "END"}},
      {"if a then b() else c() end",
       {"GETGLOBAL 0", "JMPF 3", "GETGLOBAL 1", "CALL 0 0", "JMP 2", "GETGLOBAL 2", "CALL 0 0", "END"}},
      {"while 1 do f() end", {"GETGLOBAL 0", "CALL 0 0", "JMP -3", "END"}},
      {"repeat f() until nil", {"GETGLOBAL 0", "CALL 0 0", "JMP -3", "END"}},
      {"while a do break end", {"GETGLOBAL 0", "JMPF 2", "JMP 1", "JMP -4", "END"}},
      {"for i = 1, 2 do local x = i break end",
       {"PUSHINT 1", "PUSHINT 2", "PUSHINT 1", "FORPREP 6", "GETLOCAL 0", "POP 4", "JMP 3", "PUSHNIL 4", "POP 1",
        "FORLOOP -6", "END"}},
      {"for k, v in t do f(k, v) end",
       {"GETGLOBAL 0", "LFORPREP 5", "GETGLOBAL 1", "GETLOCAL 1", "GETLOCAL 2", "CALL 3 0", "LFORLOOP -5", "END"}},
      // Functions: parameters, `...', upvalues.
      {"local a, b function f() return %a, %b, %a end",
       {"PUSHNIL 2", "GETLOCAL 0", "GETLOCAL 1", "CLOSURE 0 2", "SETGLOBAL 0", "END"}},
  };
  for (const Case& c : cases) {
    auto p = compileText(c.text);
    EXPECT_EQ(joined(instructions(*p)), joined(c.code)) << c.text;
  }
}

// Constructor items wait on the stack and are stored in batches, which keeps the stack bounded
// however long the constructor is. The counts sit on the batch boundaries: exactly one full batch,
// and one that spills over.
TEST(CompilerCode, FlushesTableItemsInGroups) {
  // items(3, false) gives "t = {0,0,0}", and items(2, true) gives "t = {k1=0,k2=0}".
  auto items = [](int n, bool record) {
    std::string s = "t = {";
    for (int i = 1; i <= n; ++i) s += (i > 1 ? "," : "") + (record ? "k" + std::to_string(i) + "=" : "") + "0";
    return s + "}";
  };
  // Returns the matching instructions with their operands, not a number. The match is by prefix,
  // so "SET" picks up SETLIST, SETMAP and SETGLOBAL together, in code order.
  auto count = [](const lua4::FuncProto& p, const std::string& op) {
    std::vector<std::string> found;
    for (const std::string& i : instructions(p))
      if (i.rfind(op, 0) == 0) found.push_back(i);
    return found;
  };
  auto p = compileText(items(64, false));
  EXPECT_EQ(count(*p, "SETLIST"), (std::vector<std::string>{"SETLIST 0 64"}));
  EXPECT_EQ(count(*p, "CREATETABLE"), (std::vector<std::string>{"CREATETABLE 64"}));
  p = compileText(items(130, false));
  // 130 items split into 64, 64 and 2. The first operand is the batch number, which tells where in
  // the list the batch belongs, and the second is the number of values in it.
  EXPECT_EQ(count(*p, "SETLIST"), (std::vector<std::string>{"SETLIST 0 64", "SETLIST 1 64", "SETLIST 2 2"}));
  // One slot for the table and 64 for a full batch of waiting items; a third batch does not raise
  // it.
  EXPECT_EQ(p->maxstacksize, 65);
  p = compileText(items(32, true));
  // A record item takes two slots, key and value, so 32 pairs fill the same 64 slots as a full
  // list batch.
  EXPECT_EQ(count(*p, "SETMAP"), (std::vector<std::string>{"SETMAP 32"}));
  p = compileText(items(33, true));
  EXPECT_EQ(count(*p, "SETMAP"), (std::vector<std::string>{"SETMAP 32", "SETMAP 1"}));
  p = compileText("t = {1, 2; a = 1, [f()] = g(),}");
  // The size hint counts list and record items together, two of each here, and the trailing comma
  // adds nothing.
  EXPECT_EQ(count(*p, "CREATETABLE"), (std::vector<std::string>{"CREATETABLE 4"}));
  EXPECT_EQ(count(*p, "SET"), (std::vector<std::string>{"SETLIST 0 2", "SETMAP 2", "SETGLOBAL 0"}));
}

TEST(CompilerCode, RecordsFunctionsAndDebugInformation) {
  auto p = compileText("local a = 1\n\nfunction f(x, y, ...)\n  local z = x\n  return z\nend\n");
  EXPECT_EQ(p->numparams, 0);
  EXPECT_FALSE(p->is_vararg);
  EXPECT_EQ(p->source, "=t");
  // Fatal, because the next line indexes the vector.
  ASSERT_EQ(p->kproto.size(), 1u);
  const lua4::FuncProto& f = *p->kproto[0];
  EXPECT_EQ(f.lineDefined, 3);
  // The `arg' table of a vararg function is a local but not a parameter, so only x and y are
  // counted here.
  EXPECT_EQ(f.numparams, 2);
  EXPECT_TRUE(f.is_vararg);
  EXPECT_EQ(f.source, "=t");
  // x, y, arg and z occupy slots 0 to 3. GETLOCAL 0 creates z simply by leaving a copy of x in
  // slot 3, and RETURN 4 gives the slot where the returned values begin.
  EXPECT_EQ(joined(instructions(f)), joined({"GETLOCAL 0", "GETLOCAL 3", "RETURN 4", "END"}));
  EXPECT_EQ(f.maxstacksize, 5);  // x y arg z and the returned value
  EXPECT_EQ(std::vector<int>(f.lineinfo.begin(), f.lineinfo.end()), (std::vector<int>{4, 5, 5, 6}));
  ASSERT_EQ(f.locvars.size(), 4u);
  const char* names[] = {"x", "y", "arg", "z"};
  // Parameters and arg are live from the first instruction. z becomes visible only at 1, after the
  // instruction that computes its value, so the initializer of a local cannot see the new
  // variable.
  const int starts[] = {0, 0, 0, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(f.locvars[i].name, names[i]);
    EXPECT_EQ(f.locvars[i].startpc, starts[i]);
    // The end is one past the last instruction, as the function has four.
    EXPECT_EQ(f.locvars[i].endpc, 4);
  }
  EXPECT_EQ(std::vector<int>(p->lineinfo.begin(), p->lineinfo.end()), (std::vector<int>{1, 6, 6, 6}));

  auto m = compileText("function o:m(a) return self end");
  // The colon form adds a hidden first parameter, so self and a make two.
  EXPECT_EQ(m->kproto[0]->numparams, 2);
  EXPECT_EQ(m->kproto[0]->locvars[0].name, "self");
  auto loop = compileText("for i = 1, 2 do end for k, v in t do end");
  std::vector<std::string> loopNames;
  for (const auto& v : loop->locvars) loopNames.emplace_back(v.name.c_str());
  // Loops keep their control values in locals of their own. The parentheses make names that no Lua
  // identifier can equal, so a script can't reach them.
  EXPECT_EQ(loopNames, (std::vector<std::string>{"i", "(limit)", "(step)", "(table)", "k", "v"}));
}

// Results are compared with plain equality, so a value off by the last bit fails. Overflow and
// underflow are not errors: they read as infinity and zero.
TEST(CompilerNumbers, ReadDecimalNumeralsExactly) {
  const struct {
    const char* text;
    double value;
  } good[] = {
      {"0", 0},          {"1", 1},          {"1.5", 1.5},        {".5", 0.5},        {"5.", 5},
      {"1e10", 1e10},    {"1E+2", 100},     {"2.5e-3", 2.5e-3},  {"0.1", 0.1},       {"5.e1", 50},
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
      {"1e400", std::numeric_limits<double>::infinity()},          {"1e-400", 0},
      {"0.000000000000000000000000000000000000000000000000000000000000001e-300", 0},
      {"100000000000000000000000000000000000000000000000000000000000000000e300",
       std::numeric_limits<double>::infinity()},
      {"4.9406564584124654e-324", 4.9406564584124654e-324},
  };
  for (const auto& c : good) {
    // Starts at a value no row expects, so a reader that reports success without storing a result
    // is caught even where the answer is 0.
    double value = -1;
    EXPECT_TRUE(lua4::readDecimal(c.text, std::strlen(c.text), &value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  // The whole text must be a numeral, with no spaces or signs around it. A minus belongs to the
  // expression parser, which makes PUSHINT -3 out of "-3". Words and hexadecimal forms that strtod
  // would accept are refused.
  const char* bad[] = {"", ".", "e1", "1e", "1e+", "0x10", "1.2.3", " 1", "1 ", "+1", "-1", "1,5", "inf", "nan"};
  for (const char* text : bad) {
    double value = 0;
    EXPECT_FALSE(lua4::readDecimal(text, std::strlen(text), &value)) << text;
  }
}

// In a locale with a decimal comma, strtod stops at the point and would read 1.5 as 1. The test
// compiles under such a locale to show that the numeral reader does not depend on it.
TEST(CompilerNumbers, IgnoreTheProcessLocale) {
  const char* locales[] = {"de_DE.UTF-8", "de_DE", "fr_FR.UTF-8", "ru_RU.UTF-8"};
  const char* chosen = nullptr;
  // Copied into a string because the pointer setlocale returns may be overwritten by the next
  // call.
  std::string old = std::setlocale(LC_ALL, nullptr);
  for (const char* l : locales) {
    // A failed setlocale returns null and leaves the locale unchanged, so the first success is the
    // one in force below, and when none succeeds there is nothing to restore.
    if (std::setlocale(LC_ALL, l) != nullptr) {
      chosen = l;
      break;
    }
  }
  if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
  auto p = compileText("x = 1.5 y = 3.25e-2 z = 3.0");
  // Restored before the checks, so that neither they nor later tests run under the changed locale.
  std::setlocale(LC_ALL, old.c_str());
  // Only two constants are expected, since 3.0 has an integral value and is pushed directly as an
  // integer.
  EXPECT_EQ(std::vector<double>(p->knum.begin(), p->knum.end()), (std::vector<double>{1.5, 3.25e-2}));
  // Each assignment takes two instructions, a push and a store, so the third one starts at index
  // 4.
  EXPECT_EQ(lua4::instructionText(p->code[4]), "PUSHINT 3");
}

// Decimal escapes take at most three digits: "\0677" is character 67, a C, followed by the digit
// 7. A long string drops one newline right after its opening brackets, keeps a second one, and
// ends only when nested brackets are balanced.
TEST(CompilerStrings, ReadEscapesAndLongStrings) {
  const struct {
    const char* text;
    // A std::string rather than a pointer, so that the row with a zero byte can give its length of
    // 4; a C string would end at that byte.
    std::string value;
  } cases[] = {
      {"x = 'a\\n\\t\\r\\a\\b\\f\\v\\\\\\\"\\''", std::string("a\n\t\r\a\b\f\v\\\"'")},
      {"x = \"\\65\\066\\0677\"", "AB\x43" "7"},
      {"x = '\\0end'", std::string("\0end", 4)},
      {"x = 'a\\q'", "aq"},
      {"x = 'a\\\nb'", "a\nb"},
      {"x = [[a[[b]]c]]", "a[[b]]c"},
      {"x = [[\nfirst]]", "first"},
      {"x = [[\n\nsecond]]", "\nsecond"},
      {"x = [[a]b]]", "a]b"},
      {"x = [[x\r\ny]]", "x\r\ny"},
  };
  for (const auto& c : cases) {
    auto p = compileText(c.text);
    // Constant 0 is the name x and constant 1 the string under test. The check is fatal because
    // the next line indexes the second entry.
    ASSERT_EQ(p->kstr.size(), 2u) << c.text;
    EXPECT_EQ(std::string(p->kstr[1].data(), p->kstr[1].size()), c.value) << c.text;
  }
  // Lines counted inside strings and comments.
  auto p = compileText("x = [[\na\nb]] -- c\n y = 'q\\\n' z = 1");
  EXPECT_EQ(p->lineinfo.back(), 5);
}

TEST(CompilerMemory, RunningOutAnywhereIsAMemoryError) {
  // Mixes a constructor, a method, varargs, an upvalue, a concatenation, a loop with a break and a
  // tail call, so that the failure can strike in many different parts of the compiler.
  const std::string text =
      "local t = {1, 2; x = 'a'}\nfunction t:m(a, ...) return %t, a .. 'b', arg end\n"
      "for i = 1, 2 do if i > 1 then break end end\nreturn t:m(1)\n";
  bool compiled = false;
  // Raises the budget by one each round until the text compiles, so the point of failure moves
  // through the whole compilation. The cap keeps the loop finite if it never succeeds.
  for (long budget = 0; !compiled && budget < 10000; ++budget) {
    // Declared inside the loop body and outside the try block, so each round has its own budget
    // and it is still in place while a failed compilation unwinds.
    vr2test::LuaAllocBudget limit(budget);
    try {
      auto p = compileText(text);
      compiled = true;
    } catch (const lua4::Error& e) {
      EXPECT_EQ(e.status, LUA_ERRMEM);
      EXPECT_EQ(e.message, "not enough memory");
    }
  }
  // Without this, a compiler that failed at each budget up to the cap would still pass.
  EXPECT_TRUE(compiled);
}

// The size includes the terminating zero: with 10, nine characters of the name remain. A long path
// loses its beginning, because the file name at the end says more, while source text loses its
// end. A size of 1 leaves room for the terminator alone and gives an empty string.
TEST(ChunkId, ShortensNamesAsPublished) {
  const struct {
    const char* source;
    size_t size;
    const char* shown;
  } cases[] = {
      {"=stdin", 60, "stdin"},
      {"=a long name that does not fit", 10, "a long na"},
      {"@file.lua", 60, "file `file.lua'"},
      {"@/a/very/long/path/to/some/script/file.lua", 30, "file `...e/script/file.lua'"},
      {"x = 1", 60, "string \"x = 1\""},
      {"x = 1\ny = 2", 60, "string \"x = 1...\""},
      {"local abcdefghijklmnopqrstuvwxyz = 1", 30, "string \"local abcdefg...\""},
      {"anything", 1, ""},
  };
  for (const auto& c : cases) {
    // Larger than the biggest size in the table, so an overrun of a smaller limit would be caught
    // by the length check below.
    char out[100];
    lua4::chunkId(out, c.source, c.size);
    EXPECT_STREQ(out, c.shown) << c.source;
    EXPECT_LT(std::strlen(out), c.size);
  }
}

}  // namespace
