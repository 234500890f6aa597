// The check of precompiled code: forged instruction streams are refused before they run,
// and everything the compiler produces passes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lua.h"
#include "lua/interp/funcproto.h"
#include "lua/interp/opcodes.h"

namespace {

using namespace lua4;

/// The verifier's refusal, or "" when it accepts the code.
std::string refusal(const FuncProto& p) {
  try {
    // The name given here comes back in the message, so the tests expect "bad code in `t'".
    verifyChunk(p, "t");
  } catch (const Error& e) {
    // A wrong status is recorded without leaving the function, so the caller still gets the
    // message to compare.
    EXPECT_EQ(e.status, LUA_ERRSYNTAX);
    return e.message;
  }
  return "";
}

// Builds a function around the instructions. With the defaults it has a frame of four slots and
// one constant of each kind, so constant 0 exists and constant 1 is already out of range. Nothing
// is appended to the code: a case that should end properly must bring its own OP_END.
std::unique_ptr<FuncProto> proto(std::vector<Instruction> code, int maxstack = 4, int nk = 1) {
  auto p = std::make_unique<FuncProto>();
  for (Instruction i : code) p->code.push_back(i);
  p->maxstacksize = maxstack;
  for (int k = 0; k < nk; ++k) {
    p->knum.push_back(1.5);
    p->kstr.push_back(Str("s"));
  }
  return p;
}

TEST(VerifyCode, RefusesForgedCode) {
  struct Case {
    const char* what;
    std::vector<Instruction> code;
  };
  // Most cases end in OP_END so that the fault they name is what gets them refused. NUM_OPCODES is
  // the first number that is no opcode. Where the paths meet, the taken jump arrives with an empty
  // stack and the other path with one integer on it. A call with MULT_RET leaves an unknown number
  // of values, which neither arithmetic nor a jump may follow.
  const Case cases[] = {
      {"empty", {}},
      {"falls off the end", {createS(OP_PUSHINT, 1)}},
      {"pops an empty stack", {createU(OP_POP, 1), createOp(OP_END)}},
      {"pushes past the frame", {createU(OP_PUSHNIL, 5), createOp(OP_END)}},
      {"string constant out of range", {createU(OP_PUSHSTRING, 1), createOp(OP_END)}},
      {"number constant out of range", {createU(OP_PUSHNUM, 7), createOp(OP_END)}},
      {"global name out of range", {createU(OP_GETGLOBAL, 3), createOp(OP_END)}},
      {"local beyond the stack", {createU(OP_GETLOCAL, 0), createOp(OP_END)}},
      {"jump out of the code", {createS(OP_JMP, 5), createOp(OP_END)}},
      {"jump before the code", {createS(OP_JMP, -3), createOp(OP_END)}},
      {"upvalue in the main function", {createU(OP_PUSHUPVALUE, 0), createOp(OP_END)}},
      {"unknown opcode", {static_cast<Instruction>(NUM_OPCODES), createOp(OP_END)}},
      {"call of an empty slot", {createAB(OP_CALL, 0, 0), createOp(OP_END)}},
      {"open results taken by arithmetic",
       {createU(OP_GETGLOBAL, 0), createAB(OP_CALL, 0, MULT_RET), createS(OP_ADDI, 1), createOp(OP_END)}},
      {"depths differ where paths meet",
       {createU(OP_PUSHNIL, 1), createS(OP_JMPT, 1), createS(OP_PUSHINT, 1), createOp(OP_END)}},
      {"return past the top", {createU(OP_RETURN, 2), createOp(OP_END)}},
      {"closure of a missing function", {createAB(OP_CLOSURE, 0, 0), createOp(OP_END)}},
      {"concatenation of one value", {createS(OP_PUSHINT, 1), createU(OP_CONCAT, 1), createOp(OP_END)}},
      {"table store reaching above the top", {createU(OP_PUSHNIL, 2), createAB(OP_SETTABLE, 1, 1), createOp(OP_END)}},
      {"table far larger than the code", {createU(OP_CREATETABLE, 1000), createU(OP_POP, 1), createOp(OP_END)}},
      {"open results taken by a jump",
       {createU(OP_GETGLOBAL, 0), createAB(OP_CALL, 0, MULT_RET), createS(OP_JMP, 0), createU(OP_RETURN, 0),
        createOp(OP_END)}},
      {"loop without its table", {createS(OP_LFORPREP, 0), createOp(OP_END)}},
  };
  for (const Case& c : cases) {
    auto p = proto(c.code);
    EXPECT_EQ(refusal(*p), "bad code in `t'") << c.what;
  }

  // a nested function that reads more upvalues than its closure gives it
  auto outer = proto({createS(OP_PUSHINT, 1), createAB(OP_CLOSURE, 0, 1), createOp(OP_END)});
  outer->kproto.push_back(proto({createU(OP_PUSHUPVALUE, 1), createU(OP_RETURN, 0), createOp(OP_END)}));
  EXPECT_EQ(refusal(*outer), "bad code in `t'");
  // Just the upvalue index differs from the refused version, which shows that it was the reason.
  outer->kproto[0] = proto({createU(OP_PUSHUPVALUE, 0), createU(OP_RETURN, 0), createOp(OP_END)});
  EXPECT_EQ(refusal(*outer), "");

  // debug information out of step with the code
  auto p = proto({createOp(OP_END)});
  // Two line entries for a single instruction.
  p->lineinfo.push_back(1);
  p->lineinfo.push_back(2);
  EXPECT_EQ(refusal(*p), "bad code in `t'");
  p = proto({createOp(OP_END)});
  p->locvars.emplace_back();
  // The code has one instruction, so a variable's range cannot end at 2.
  p->locvars.back().endpc = 2;
  EXPECT_EQ(refusal(*p), "bad code in `t'");
  p = proto({createOp(OP_END)});
  // Adds an entry that holds no function; the check must refuse it and not follow the null
  // pointer.
  p->kproto.emplace_back();
  EXPECT_EQ(refusal(*p), "bad code in `t'");
}

TEST(VerifyCode, AcceptsWhatTheCompilerProduces) {
  const auto dir = std::filesystem::path(VR2_SOURCE_DIR) / "tests/lua/interp/conformance";
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".lua") continue;
    // Binary mode hands the source to the compiler byte for byte, and its length is passed along,
    // so a zero byte would not cut it short.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    auto p = compile(source.data(), source.size(), entry.path().filename().c_str());
    EXPECT_EQ(refusal(*p), "") << entry.path();
    ++checked;
  }
  // Keeps the test from passing without checking anything when the folder holds no scripts.
  EXPECT_GT(checked, 5);
}

}  // namespace
