// Precompiled chunks: the published format as 32- and 64-bit machines of either byte order
// write it (built here by a writer of the test's own), round trips through dump and undump,
// and the refusal of chunks with a bad header, truncated, forged or corrupted.

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/lua_test.h"
#include "lua.h"
#include "lualib.h"
#include "lua/interp/front_listing.h"
#include "lua/interp/funcproto.h"
#include "lua/interp/opcodes.h"

namespace {

using lua4::FuncProto;
using lua4::Instruction;

// Built from the source directory, so the scripts are found whatever the working directory is.
const std::filesystem::path kConformance = std::filesystem::path(VR2_SOURCE_DIR) / "tests/lua/interp/conformance";

// Binary mode keeps the line ends and any zero bytes exactly as they are in the file.
std::string readChunkFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::unique_ptr<FuncProto> compileChunkText(const std::string& text) {
  return lua4::compile(text.data(), text.size(), "@test.lua");
}

// Passes "t" as the chunk's name, which is what the expected messages quote.
std::unique_ptr<FuncProto> load(const std::string& bytes) { return lua4::undump(bytes.data(), bytes.size(), "t"); }

// Returns the message of a refused chunk, or an empty string when it loads, so success can be
// compared for as well. A refusal must carry the syntax status, whatever its cause.
std::string loadError(const std::string& bytes) {
  try {
    load(bytes);
  } catch (const lua4::Error& e) {
    EXPECT_EQ(e.status, LUA_ERRSYNTAX);
    return e.message;
  }
  return "";
}

std::string str(const lua4::Str& s) { return std::string(s.data(), s.size()); }

// Compares two functions field by field and then their children in order. The ASSERT on each size
// comes before the loop that indexes both lists; it leaves this call only, not the whole test.
void expectSame(const FuncProto& a, const FuncProto& b) {
  EXPECT_EQ(str(a.source), str(b.source));
  EXPECT_EQ(a.lineDefined, b.lineDefined);
  EXPECT_EQ(a.numparams, b.numparams);
  EXPECT_EQ(a.is_vararg, b.is_vararg);
  EXPECT_EQ(a.maxstacksize, b.maxstacksize);
  EXPECT_EQ(std::vector<Instruction>(a.code.begin(), a.code.end()), std::vector<Instruction>(b.code.begin(), b.code.end()));
  EXPECT_EQ(std::vector<int>(a.lineinfo.begin(), a.lineinfo.end()), std::vector<int>(b.lineinfo.begin(), b.lineinfo.end()));
  ASSERT_EQ(a.kstr.size(), b.kstr.size());
  for (size_t i = 0; i < a.kstr.size(); ++i) EXPECT_EQ(str(a.kstr[i]), str(b.kstr[i]));
  ASSERT_EQ(a.knum.size(), b.knum.size());
  // Numbers are compared by their bits, which tells -0 from 0 and lets a NaN equal itself.
  for (size_t i = 0; i < a.knum.size(); ++i)
    EXPECT_EQ(std::bit_cast<uint64_t>(a.knum[i]), std::bit_cast<uint64_t>(b.knum[i]));
  ASSERT_EQ(a.locvars.size(), b.locvars.size());
  for (size_t i = 0; i < a.locvars.size(); ++i) {
    EXPECT_EQ(str(a.locvars[i].name), str(b.locvars[i].name));
    EXPECT_EQ(a.locvars[i].startpc, b.locvars[i].startpc);
    EXPECT_EQ(a.locvars[i].endpc, b.locvars[i].endpc);
  }
  ASSERT_EQ(a.kproto.size(), b.kproto.size());
  for (size_t i = 0; i < a.kproto.size(); ++i) expectSame(*a.kproto[i], *b.kproto[i]);
}

// The published layout, written independently of the interpreter's own writer.
struct Format {
  int intSize;
  int sizeTSize;
  int instructionSize;
  bool bigEndian;
};

// The form this machine writes: what dump should produce, and the only one whose header the
// refusal tests alter.
constexpr Format kNative = {4, sizeof(size_t), 4, std::endian::native == std::endian::big};

// Appends to one string in the order of the calls, so header must come before function. Both
// return the writer, so that the calls can be chained.
class ChunkWriter {
 public:
  explicit ChunkWriter(Format f) : f_(f) {}

  // Lays out 21 bytes: the signature at 0 to 3, the version at 4, the byte order at 5, seven sizes
  // at 6 to 12 and the test number at 13 to 20. Tests that alter bytes by position rely on this.
  ChunkWriter& header(int version = 0x40, double test = 314159265.358979323846) {
    out_ += "\033Lua";
    byte(version);
    byte(f_.bigEndian ? 0 : 1);
    // The last four are the bits of an instruction, of its opcode and of its B operand, and the
    // bytes of a number.
    for (int b : {f_.intSize, f_.sizeTSize, f_.instructionSize, 32, 6, 9, 8}) byte(b);
    number(test);
    return *this;
  }

  // The order of the writes is the format itself, so no field can move. Children are written
  // whole, by recursion, before the code of the function that holds them.
  ChunkWriter& function(const FuncProto& p) {
    string(str(p.source));
    integer(p.lineDefined);
    integer(p.numparams);
    byte(p.is_vararg);
    integer(p.maxstacksize);
    integer(static_cast<int>(p.locvars.size()));
    for (const auto& v : p.locvars) {
      string(str(v.name));
      integer(v.startpc);
      integer(v.endpc);
    }
    // Lines: where each higher line begins, skips as negative counts, a final INT_MAX.
    std::vector<int> lines;
    int line = 0;
    for (size_t pc = 0; pc < p.lineinfo.size(); ++pc) {
      if (p.lineinfo[pc] <= line) continue;
      if (p.lineinfo[pc] > line + 1) lines.push_back(line + 1 - p.lineinfo[pc]);
      lines.push_back(static_cast<int>(pc));
      line = p.lineinfo[pc];
    }
    if (!p.lineinfo.empty()) lines.push_back(0x7FFFFFFF);
    integer(static_cast<int>(lines.size()));
    for (int l : lines) integer(l);
    integer(static_cast<int>(p.kstr.size()));
    for (const auto& s : p.kstr) string(str(s));
    integer(static_cast<int>(p.knum.size()));
    for (double n : p.knum) number(n);
    integer(static_cast<int>(p.kproto.size()));
    for (const auto& child : p.kproto) function(*child);
    integer(static_cast<int>(p.code.size()));
    for (Instruction i : p.code) value(i, f_.instructionSize);
    return *this;
  }

  const std::string& bytes() const { return out_; }

 private:
  void byte(int b) { out_.push_back(static_cast<char>(b)); }
  // Collects the low byte first and reverses the bytes for big-endian. A size smaller than 8 drops
  // the high bytes of v.
  void value(uint64_t v, int size) {
    std::string b;
    for (int k = 0; k < size; ++k) b.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    if (f_.bigEndian) b.assign(b.rbegin(), b.rend());
    out_ += b;
  }
  // Widened with its sign, so a negative count such as -2 becomes FE and then FF bytes at any
  // width.
  void integer(int v) { value(static_cast<uint64_t>(static_cast<int64_t>(v)), f_.intSize); }
  void number(double v) { value(std::bit_cast<uint64_t>(v), 8); }
  // The length counts the closing zero byte: "x" is written as 2, then x, then 0. Because the
  // length is stored, zero bytes inside the string survive.
  void string(const std::string& s) {
    value(s.size() + 1, f_.sizeTSize);
    out_ += s;
    byte(0);
  }

  Format f_;
  std::string out_;
};

std::string written(const FuncProto& p, Format f = kNative) { return ChunkWriter(f).header().function(p).bytes(); }

// Takes in a table with list and named parts, a string with a zero byte, a large number, a method
// with variable arguments, a nested function with an upvalue, two kinds of loop and a gap in the
// lines, so the tests below meet all of these.
const char* kSample =
    "local t = {1, 2.5, 'x\\0y'; k = 1e300}\n"
    "function t:m(a, ...)\n"
    "  local f = function(x) return %a, x end\n"
    "  for i = 1, 3 do a = a .. i end\n"
    "  return self, a, arg.n, f\n"
    "end\n"
    "\n\n"
    "while t.k do t.k = nil end\n"
    "return t:m(1, 2, 3)\n";

TEST(ChunkFormat, ReadsThePublishedFormsOfEveryMachine) {
  auto p = compileChunkText(kSample);
  const Format formats[] = {
      {4, 4, 4, false},  // 32-bit little-endian
      {4, 8, 8, false},  // 64-bit little-endian, 8-byte instructions
      {4, 8, 4, false},  // 64-bit little-endian, 4-byte instructions
      {4, 4, 4, true},   // 32-bit big-endian
      {4, 8, 8, true},   // 64-bit big-endian
  };
  for (const Format& f : formats) {
    SCOPED_TRACE(testing::Message() << f.intSize << "/" << f.sizeTSize << "/" << f.instructionSize << "/" << f.bigEndian);
    // Whatever the sizes and byte order in the file, the loaded function must equal the compiled
    // one.
    auto loaded = load(written(*p, f));
    expectSame(*p, *loaded);
  }
}

TEST(ChunkFormat, DumpWritesThisMachinesForm) {
  auto p = compileChunkText(kSample);
  // Compares byte for byte, so any difference between the two writers shows, even one that the
  // loader would accept.
  EXPECT_EQ(str(lua4::dump(*p)), written(*p));
  // One byte is enough to recognize a chunk. The temporary string lives until the end of the whole
  // expression, so the pointer into it stays valid during the call.
  EXPECT_TRUE(lua4::isPrecompiled(str(lua4::dump(*p)).data(), 1));
  EXPECT_FALSE(lua4::isPrecompiled("x = 1", 5));
  EXPECT_FALSE(lua4::isPrecompiled("", 0));
}

TEST(ChunkFormat, RoundTripsEveryConformanceScript) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kConformance)) {
    if (entry.path().extension() != ".lua") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::string text = readChunkFile(entry.path());
    std::unique_ptr<FuncProto> p;
    try {
      p = compileChunkText(text);
    } catch (const lua4::Error& e) {
      continue;  // scripts about syntax errors
    }
    lua4::Str bytes = lua4::dump(*p);
    auto loaded = lua4::undump(bytes.data(), bytes.size(), "t");
    expectSame(*p, *loaded);
    // The listings are compared as well, as a second view of the same code that does not go
    // through expectSame.
    EXPECT_EQ(str(lua4::listCode(*p)), str(lua4::listCode(*loaded)));
    ++count;
  }
  // Without this the test would pass having checked nothing, were the directory empty or every
  // script refused.
  EXPECT_GT(count, 0);
}

TEST(ChunkFormat, RefusesHeadersThatDoNotFit) {
  auto p = compileChunkText("x = 1");
  auto withByte = [&](size_t pos, int value) {
    std::string b = written(*p);
    b[pos] = static_cast<char>(value);
    return b;
  };
  // Each entry alters one thing in a valid chunk. The version byte holds the major number in its
  // high half and the minor in its low half, so 0x41 reads as 4.1 and 0x31 as 3.1.
  const struct {
    std::string bytes;
    std::string message;
  } cases[] = {
      {withByte(1, 'l'), "bad signature in `t'"},
      {withByte(4, 0x41), "`t' too new:\n  read version 4.1; expected at most 4.0"},
      {withByte(4, 0x31), "`t' too old:\n  read version 3.1; expected at least 4.0"},
      {withByte(6, 2), "virtual machine mismatch in `t':\n  sizeof(int) is 4 but read 2"},
      {withByte(7, 2), ("virtual machine mismatch in `t':\n  sizeof(size_t) is " + std::to_string(sizeof(size_t)) +
                        " but read 2")},
      {withByte(8, 2), "virtual machine mismatch in `t':\n  sizeof(Instruction) is 4 but read 2"},
      {withByte(9, 16), "virtual machine mismatch in `t':\n  SIZE_INSTRUCTION is 32 but read 16"},
      {withByte(10, 7), "virtual machine mismatch in `t':\n  SIZE_OP is 6 but read 7"},
      {withByte(11, 8), "virtual machine mismatch in `t':\n  SIZE_B is 9 but read 8"},
      {withByte(12, 4), "virtual machine mismatch in `t':\n  sizeof(Number) is 8 but read 4"},
      {ChunkWriter(kNative).header(0x40, 2.5).function(*p).bytes(),
       "unknown number format in `t':\n  read 2.5; expected 314159265.3589793"},
      {written(*p) + "x", "`t' apparently contains more than one chunk"},
  };
  for (const auto& c : cases) EXPECT_EQ(loadError(c.bytes), c.message);
}

TEST(ChunkFormat, RefusesEveryTruncation) {
  const std::string bytes = written(*compileChunkText(kSample));
  // Tries every proper prefix, the empty one included. None may pass for a shorter but complete
  // chunk.
  for (size_t length = 0; length < bytes.size(); ++length)
    EXPECT_EQ(loadError(bytes.substr(0, length)), "unexpected end of file in `t'") << length;
}

// What the machine needs of loaded code, checked independently of the loader.
void expectRunnable(const FuncProto& p) {
  // Fatal, because back() on empty code below would be undefined.
  ASSERT_FALSE(p.code.empty());
  EXPECT_EQ(lua4::getOpCode(p.code.back()), lua4::OP_END);
  EXPECT_LE(p.maxstacksize, 256);
  EXPECT_TRUE(p.lineinfo.empty() || p.lineinfo.size() == p.code.size());
  const int n = static_cast<int>(p.code.size());
  for (int pc = 0; pc < n; ++pc) {
    Instruction i = p.code[pc];
    lua4::OpCode o = lua4::getOpCode(i);
    ASSERT_LT(o, lua4::NUM_OPCODES);
    switch (o) {
      case lua4::OP_PUSHSTRING:
      case lua4::OP_GETGLOBAL:
      case lua4::OP_SETGLOBAL:
      case lua4::OP_GETDOTTED:
      case lua4::OP_PUSHSELF:
        EXPECT_LT(lua4::getArgU(i), static_cast<int>(p.kstr.size()));
        break;
      case lua4::OP_PUSHNUM:
      case lua4::OP_PUSHNEGNUM:
        EXPECT_LT(lua4::getArgU(i), static_cast<int>(p.knum.size()));
        break;
      case lua4::OP_GETLOCAL:
      case lua4::OP_SETLOCAL:
      case lua4::OP_GETINDEXED:
        EXPECT_LT(lua4::getArgU(i), p.maxstacksize);
        break;
      case lua4::OP_CLOSURE:
        EXPECT_LT(lua4::getArgA(i), static_cast<int>(p.kproto.size()));
        break;
      default:
        // Depends on the order of the opcodes, where the jumps stand together. PUSHNILJMP lies
        // among them but has no jump operand; it skips one instruction.
        if (o >= lua4::OP_JMPNE && o <= lua4::OP_LFORLOOP && o != lua4::OP_PUSHNILJMP) {
          // Jumps count from the next instruction: at pc 3 an operand of -4 leads to 3 + 1 - 4 =
          // 0.
          int target = pc + 1 + lua4::getArgS(i);
          EXPECT_GE(target, 0);
          EXPECT_LT(target, n);
        }
    }
  }
  for (const auto& child : p.kproto) expectRunnable(*child);
}

TEST(ChunkFormat, CorruptedBytesAreRefusedOrLoadRunnableCode) {
  const std::string bytes = written(*compileChunkText(kSample));
  int refused = 0;
  for (size_t pos = 0; pos < bytes.size(); ++pos) {
    // Flips the lowest bit, a middle one, the highest, and then all eight, at each position in
    // turn.
    for (int mask : {0x01, 0x10, 0x80, 0xFF}) {
      std::string corrupt = bytes;
      corrupt[pos] = static_cast<char>(corrupt[pos] ^ mask);
      try {
        auto p = load(corrupt);
        // Some changes leave a valid chunk, such as another letter inside a string, so loading is
        // allowed as long as the code keeps the machine's rules.
        expectRunnable(*p);
      } catch (const lua4::Error& e) {
        EXPECT_EQ(e.status, LUA_ERRSYNTAX);
        ++refused;
      }
    }
  }
  EXPECT_GT(refused, 0);
}

// A function with the given code and constants, checked as the loader reads it.
std::string forged(std::vector<Instruction> code, int maxstack = 4, std::vector<std::string> kstr = {"x"},
                   int upvaluesInChild = 0) {
  // The frame around the given code is fixed: one number, one child and, by default, one string.
  // Index 1 is therefore already past the end of each list.
  FuncProto p;
  p.source = "@forged";
  p.maxstacksize = maxstack;
  for (Instruction i : code) p.code.push_back(i);
  for (const auto& s : kstr) p.kstr.emplace_back(s);
  p.knum.push_back(1.5);
  std::unique_ptr<FuncProto> child(new FuncProto);
  child->maxstacksize = 1;
  // The child reads upvalues 0 up to the count and pushes one value for each, so its stack needs
  // exactly that many slots. A closure made with fewer upvalues does not fit it.
  for (int u = 0; u < upvaluesInChild; ++u) child->code.push_back(lua4::createU(lua4::OP_PUSHUPVALUE, u));
  child->maxstacksize = upvaluesInChild;
  child->code.push_back(lua4::createU(lua4::OP_RETURN, 0));
  child->code.push_back(lua4::createOp(lua4::OP_END));
  p.kproto.push_back(std::move(child));
  return written(p);
}

TEST(ChunkFormat, RefusesForgedCode) {
  using namespace lua4;
  const Instruction end = createOp(OP_END);
  const Instruction push = createS(OP_PUSHINT, 7);
  // The refusals share one message, so the text names the rule an entry breaks. In the growing
  // loop, the jump at pc 1 leads to 1 + 1 - 2 = 0, and each round would leave one more value on
  // the stack.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"string constant past the end", forged({createU(OP_PUSHSTRING, 1), createU(OP_POP, 1), end})},
      {"global name past the end", forged({createU(OP_GETGLOBAL, 5), createU(OP_POP, 1), end})},
      {"number constant past the end", forged({createU(OP_PUSHNUM, 1), createU(OP_POP, 1), end})},
      {"function past the end", forged({createAB(OP_CLOSURE, 1, 0), createU(OP_POP, 1), end})},
      {"closure without the upvalues its function reads",
       forged({push, createAB(OP_CLOSURE, 0, 1), createU(OP_POP, 1), end}, 4, {"x"}, 2)},
      {"upvalue in the main function", forged({createU(OP_PUSHUPVALUE, 0), createU(OP_POP, 1), end})},
      {"jump past the end", forged({createS(OP_JMP, 5), end})},
      {"jump before the start", forged({createS(OP_JMP, -3), end})},
      {"jump onto the end of the code", forged({createS(OP_JMP, 1), end})},
      {"no END", forged({push, createU(OP_POP, 1)})},
      {"unknown opcode", forged({static_cast<Instruction>(NUM_OPCODES), end})},
      {"local above the stack", forged({createU(OP_GETLOCAL, 0), createU(OP_POP, 1), end})},
      {"pop below the stack", forged({push, createU(OP_POP, 2), end})},
      {"store into a local above the stack", forged({push, createU(OP_SETLOCAL, 1), end})},
      {"stack above maxstacksize", forged({push, push, push, createU(OP_POP, 3), end}, 2)},
      {"maxstacksize above the limit", forged({end}, 300)},
      {"stack growing in a loop", forged({push, createS(OP_JMP, -2), end})},
      {"paths meeting at different levels", forged({push, createS(OP_JMPT, 1), push, end})},
      {"open call followed by a pop",
       forged({createU(OP_GETGLOBAL, 0), createAB(OP_CALL, 0, MULT_RET), createU(OP_POP, 1), end})},
      {"open call followed by a jump",
       forged({createU(OP_GETGLOBAL, 0), createAB(OP_CALL, 0, MULT_RET), createS(OP_JMP, 0), createU(OP_RETURN, 0),
               end})},
      {"call of a slot above the stack", forged({push, createAB(OP_CALL, 1, 0), end})},
      {"table store with its table inside the value", forged({push, push, createAB(OP_SETTABLE, 2, 2), end})},
      {"concat of one value", forged({push, createU(OP_CONCAT, 1), createU(OP_POP, 1), end})},
      {"skip past the end", forged({createOp(OP_PUSHNILJMP), end})},
      {"loop prepared without its values", forged({createS(OP_FORPREP, 0), end})},
      {"table far larger than the code", forged({createU(OP_CREATETABLE, 1000000), createU(OP_POP, 1), end})},
  };
  // Where paths meet at different levels, JMPT takes the pushed value and leads to pc 3 with an
  // empty stack, while falling through arrives there with one value.
  for (const auto& c : cases) EXPECT_EQ(loadError(c.bytes), "bad code in `t'") << c.what;
  // The same frame with sound code loads.
  EXPECT_EQ(loadError(forged({push, createAB(OP_CLOSURE, 0, 1), createU(OP_POP, 1), end}, 4, {"x"}, 1)), "");
}

TEST(ChunkFormat, RefusesBadCountsAndDeepNesting) {
  FuncProto p;
  p.source = "@x";
  p.code.push_back(lua4::createOp(lua4::OP_END));
  std::string bytes = written(p);
  // The locals count follows the source string (size_t + 3 bytes), lineDefined, numparams,
  // the vararg byte and maxstacksize.
  const size_t countPos = 13 + 8 + sizeof(size_t) + 3 + 4 + 4 + 1 + 4;
  // The position comes to 45 where size_t has 8 bytes. The four bytes written there read as -1 in
  // either byte order.
  std::string negative = bytes;
  negative.replace(countPos, 4, std::string("\xFF\xFF\xFF\xFF", 4));
  EXPECT_EQ(loadError(negative), "bad code in `t'");
  std::string huge = bytes;
  // Read low byte first this is 0x7FFFFFFF, a valid count but far more locals than the remaining
  // bytes can hold, so the loader runs out of data.
  huge.replace(countPos, 4, std::string("\xFF\xFF\xFF\x7F", 4));
  EXPECT_EQ(loadError(huge), "unexpected end of file in `t'");

  // Functions nested deeper than any source can nest them.
  auto deepest = std::make_unique<FuncProto>();
  deepest->code.push_back(lua4::createOp(lua4::OP_END));
  // Each round moves the function built so far into a new one as its only child, so the writer
  // recurses through 500 levels below the outermost.
  for (int depth = 0; depth < 500; ++depth) {
    auto outer = std::make_unique<FuncProto>();
    outer->code.push_back(lua4::createOp(lua4::OP_END));
    outer->kproto.push_back(std::move(deepest));
    deepest = std::move(outer);
  }
  EXPECT_EQ(loadError(written(*deepest)), "too many nested functions in `t'");
}

TEST(ChunkFormat, RunningOutOfMemoryWhileLoadingIsAMemoryError) {
  const std::string bytes = written(*compileChunkText(kSample));
  bool loaded = false;
  // Raises the budget by one each round until a load succeeds, so memory runs out at a later point
  // each time. The bound of 10000 ends the loop if none ever does, and the last check then fails.
  for (long budget = 0; !loaded && budget < 10000; ++budget) {
    vr2test::LuaAllocBudget limit(budget);
    try {
      auto p = load(bytes);
      loaded = true;
    } catch (const lua4::Error& e) {
      EXPECT_EQ(e.status, LUA_ERRMEM);
    }
  }
  EXPECT_TRUE(loaded);
}

// Runs text (source or chunk) in a fresh state and returns what it printed.
std::string run(const std::string& text, const std::string& name) {
  lua_State* L = lua_open(0);
  lua_baselibopen(L);
  lua_strlibopen(L);
  lua_mathlibopen(L);
  testing::internal::CaptureStdout();
  // The size is passed on because a chunk contains zero bytes. Source and chunk both go in here,
  // and the interpreter tells them apart.
  int status = lua_dobuffer(L, text.data(), text.size(), name.c_str());
  lua_close(L);
  // The state is closed and the buffered output flushed before the capture ends, so nothing
  // printed late is lost. The status is appended so that runs with equal output but different
  // outcomes do not compare equal.
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout() + "[status " + std::to_string(status) + "]";
}

TEST(ChunkFormat, PrecompiledLanguageScriptsRunLikeTheirSource) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kConformance)) {
    const std::string file = entry.path().filename().string();
    // rfind from position 0 matches at the start only, so this keeps the .lua files whose names
    // begin with "lang_".
    if (file.rfind("lang_", 0) != 0 || entry.path().extension() != ".lua") continue;
    SCOPED_TRACE(file);
    // Both runs use the same name, because it is stored in the chunk and may turn up in messages
    // the script prints.
    const std::string name = "@" + file;
    const std::string text = readChunkFile(entry.path());
    auto p = lua4::compile(text.data(), text.size(), name.c_str());
    lua4::Str chunk = lua4::dump(*p);
    EXPECT_EQ(run(str(chunk), name), run(text, name));
    ++count;
  }
  // Fails when no script was found, so an empty directory cannot pass for success.
  EXPECT_GT(count, 0);
}

}  // namespace
