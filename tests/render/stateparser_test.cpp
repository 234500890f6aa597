/*
 * Feeds shader text to the state parser and checks the blocks, the bytes of their command
 * arguments and the exact error texts. Each parse is given the name it seeks and a flag that is
 * true when a compound block is wanted; the answer arrives in StateParseResult as a block, a
 * compound or an error. Symbols from #define outlive the parse that read them, so several tests
 * parse kSymbols first and use its names in later texts.
 */
#include "render/stateparser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "stateblock_fixture.h"
#include "support/report_capture.h"

namespace {

// Arguments lie packed in a byte array and offset counts bytes. Copying with memcpy avoids reading
// a float through a pointer of the wrong type or alignment.
float FloatArg(const StateCommand& c, int offset = 0) {
  float f;
  std::memcpy(&f, c.args + offset, 4);
  return f;
}

uint32_t IntArg(const StateCommand& c, int offset = 0) {
  uint32_t v;
  std::memcpy(&v, c.args + offset, 4);
  return v;
}

// Tests compare command arguments with these values, for example 0x306 for SRCALPHA.
const std::string kSymbols = "#define ONE 0x1\n#define SRCALPHA 0x306\n#define BLENDCAP 0xBE2\n";

}  // namespace

TEST_F(StateBlockTest, EmptyOrMissingFilesParseAndYieldNothing) {
  StateParseResult r;
  // Finding nothing is not an error: the parse returns true with an empty error text, so a caller
  // has to test the pointers as well as the result.
  EXPECT_TRUE(Parse("", r, "a", true));
  EXPECT_EQ(r.compound, nullptr);
  EXPECT_TRUE(r.error.empty());
  EXPECT_TRUE(parseStateFile("data:shaders/none_such.st", StateParseSearch{"a", true}, r));
  EXPECT_EQ(r.compound, nullptr);
  EXPECT_EQ(r.block, nullptr);
}

TEST_F(StateBlockTest, MinusSignIsEchoedAndNotPartOfTheNumber) {
  // The scanner has no token for the minus sign, so it prints the character to standard output and
  // goes on. The number that follows is 0.5, not -0.5.
  testing::internal::CaptureStdout();
  auto block = Simple("simple a() {\n alphaRef -0.5\n}\n", "a");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "-");
  ASSERT_EQ(block->getCommands().size(), 1u);
  EXPECT_FLOAT_EQ(FloatArg(*block->getCommands()[0]), 0.5f);
}

TEST_F(StateBlockTest, CarriageReturnsAreEchoedAndLinesStayRight) {
  testing::internal::CaptureStdout();
  StateParseResult r;
  EXPECT_FALSE(Parse("simple a() {\r\n srcBlend NOPE\r\n}\r\n", r, "a"));
  // The parse stops at the second line's error, before its line end.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\r");
  EXPECT_EQ(r.error, "test.st: Error at line 1: undefined symbol 'NOPE'");
  EXPECT_EQ(r.block, nullptr);
}

TEST_F(StateBlockTest, ScannerKeepsTheLanguagesTokenRules) {
  // 1e5 is the number 1 and the name e5; 0X1 is 0 and X1; simpleX is a name, not "simple".
  StateParseResult r;
  ASSERT_TRUE(Parse(kSymbols, r));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(Parse("simple a() { lineWidth 1e5 }", r, "a"));
  EXPECT_EQ(r.error, "test.st: Error(line:0) : parse error at 'e5'");
  // The second parameter needs a variable or a hex literal. Because 0X1 is split, the parser meets
  // the plain number 0 there and names '0' in the error.
  EXPECT_FALSE(Parse("simple a() { stencilFunc ONE 0X1 0x2 }", r, "a"));
  EXPECT_EQ(r.error, "test.st: Error(line:0) : parse error, expecting `VARIABLE' or `LONG' at '0'");
  EXPECT_FALSE(Parse("simpleX a() { }", r, "a"));
  EXPECT_EQ(r.error, "test.st: Error(line:0) : parse error at 'simpleX'");
  testing::internal::GetCapturedStdout();
  // static_opt is its own keyword and is accepted without effect.
  ASSERT_TRUE(Parse("static_opt Float $x\nstatic Bool $b\ncompound c() { }", r, "c", true)) << r.error;
  EXPECT_STREQ(r.compound->getStaticVariable(0), "$b");
  // Set to 7 to show that a failed search still writes the index: it becomes 1, the number of
  // static variables held. Only $b counts, since $x was declared with static_opt.
  uint32_t index = 7;
  EXPECT_FALSE(r.compound->findStaticVariable("$x", index));
  EXPECT_EQ(index, 1u);
}

TEST_F(StateBlockTest, ParseErrorsNameFileLineAndExpectedTokens) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Every text is parsed in search of compound c, with lines counted from 0. Grammar errors read
  // "Error(line:n) :" and errors of meaning "Error at line n:". Expected tokens are listed while
  // they are few: four after combinerParam, none where a command may start. Of the numbers,
  // 3000000000 is above the largest signed 32-bit integer, 2147483647, and the last one is above
  // the largest float, about 3.4e38.
  const Case cases[] = {
      // A comment on the last line without a line feed is scanned as tokens.
      {"simple a() { }\n// end", "Error(line:1) : parse error, expecting `$end' or `SIMPLE' or `COMPOUND' at 'end'"},
      {"simple a() {\n textureMatrix\n}", "Error(line:1) : parse error at 'textureMatrix'"},
      {"compound c() {\n\n if }", "Error(line:2) : parse error, expecting `CLOSEBRACE' or `ADDPASS' at 'if'"},
      {"simple a() { }\ncompound c() { addPass a >= }",
       "Error(line:1) : parse error, expecting `FLOAT' or `CLOSEBRACE' or `ADDPASS' at '>='"},
      {"simple a() { combinerParam textureMatrix }",
       "Error(line:0) : parse error, expecting `NUMCOMBINERS' or `CONSTCOLOUR0' or `CONSTCOLOUR1' or "
       "`COLOURSUMCLAMP' at 'textureMatrix'"},
      {"simple a(Float $x Bool $y) { }", "Error(line:0) : parse error, expecting `CLOSEBRACKET' or `COMMA' at 'Bool'"},
      {"simple a() { }\n#define X 0x1\n", "Error(line:1) : parse error, expecting `$end' or `SIMPLE' or `COMPOUND' at '#define'"},
      {"simple a() { depthWrite", "Error(line:0) : parse error, expecting `VARIABLE' or `BOOL' at ''"},
      {"simple a() { }\nsimple b() { }\ncompound c() { addPass b\n addPass d }",
       "Error at line 3: undefined state block 'd'"},
      {"compound c() { addPass a }\nsimple a() { }", "Error at line 0: undefined state block 'a'"},
      {"simple a() {\n\n activeTexture $unit }", "Error at line 2: variable '$unit' where a literal is needed"},
      {"simple a() { combinerParam numCombiners $n }", "Error at line 0: variable '$n' where a literal is needed"},
      // numbers no parameter can hold
      {"simple a() {\n activeTexture 100000000000000000000000000000 }",
       "Error at line 1: the number '100000000000000000000000000000' is out of range"},
      {"simple a() { activeTexture 3000000000 }", "Error at line 0: the number '3000000000' is out of range"},
      {"simple a() { alphaRef 10000000000000000000000000000000000000000.5 }",
       "Error at line 0: the number '10000000000000000000000000000000000000000.5' is out of range"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so a report from an earlier text cannot satisfy the check.
    vr2test::ReportCapture reports;
    StateParseResult r;
    EXPECT_FALSE(Parse(c.text, r, "c", true)) << c.text;
    EXPECT_EQ(r.error, std::string("test.st: ") + c.error) << c.text;
    EXPECT_EQ(r.compound, nullptr);
    EXPECT_TRUE(reports.contains(c.error)) << c.text;
  }
}

TEST_F(StateBlockTest, AddPassNeedsTheFileListOfACompoundSearch) {
  // Sought as a simple block (as the symbol file is), any addPass fails.
  StateParseResult r;
  // addPass looks names up among the simple blocks kept during a compound search. With the flag
  // false there is no such list, so even a, defined one line earlier, is unknown. The error also
  // costs the sought block, and r.block is null.
  EXPECT_FALSE(Parse("simple a() { }\ncompound c() { addPass a }", r, "a", false));
  EXPECT_EQ(r.error, "test.st: Error at line 1: undefined state block 'a'");
  EXPECT_EQ(r.block, nullptr);
}

TEST_F(StateBlockTest, SymbolsLastForTheRunAndARedefinitionWins) {
  StateParseResult r;
  ASSERT_TRUE(Parse(kSymbols, r));
  auto first = Simple("simple a() { srcBlend SRCALPHA }", "a");
  // The new value serves later parses only. The first block copied 0x306 into its arguments when
  // it was parsed and keeps it.
  ASSERT_TRUE(Parse("#define SRCALPHA 0x0000ABCD\n", r));
  auto second = Simple("simple a() { srcBlend SRCALPHA }", "a");
  EXPECT_EQ(IntArg(*first->getCommands()[0]), 0x306u);
  EXPECT_EQ(IntArg(*second->getCommands()[0]), 0xABCDu);
  EXPECT_EQ(stateSymbolLookup("srcalpha"), nullptr);  // names are case-sensitive
  ASSERT_NE(stateSymbolLookup("SRCALPHA"), nullptr);
  // Shutdown empties the symbol table, so names must be defined again before further use.
  stateParserShutdown();
  EXPECT_EQ(stateSymbolLookup("SRCALPHA"), nullptr);
}

TEST_F(StateBlockTest, OnlyTheSoughtBlockIsKept) {
  StateParseResult r;
  ASSERT_TRUE(Parse("simple a() { depthWrite true }\nsimple b(Float $unused) { }\n", r, "b"));
  ASSERT_NE(r.block, nullptr);
  EXPECT_EQ(r.block->getName(), "b");
  // A declared parameter no command uses still makes its variable.
  ASSERT_EQ(r.block->getVariables().size(), 1u);
  EXPECT_EQ(r.block->getVariables()[0]->type, eStateVarFloat);
  EXPECT_TRUE(r.block->getVariables()[0]->bindings.empty());
  // The addPass in x has to resolve although x is not sought, yet it adds nothing to y, which ends
  // with no passes.
  ASSERT_TRUE(Parse("simple a() { }\ncompound x() { addPass a }\ncompound y() { }", r, "y", true));
  ASSERT_NE(r.compound, nullptr);
  EXPECT_EQ(r.compound->getName(), "y");
  EXPECT_EQ(r.compound->getNumBlocks(), 0u);
}

TEST_F(StateBlockTest, TokensLongerThanTheLimitFailTheFile) {
  StateParseResult r;
  // 8191 characters is the longest token accepted. The last case adds one more, and the whole file
  // fails.
  const std::string longest(8191, 'a');
  EXPECT_TRUE(Parse("simple " + longest + "() { }", r, longest)) << r.error;
  EXPECT_NE(r.block, nullptr);
  // Long texts arrive in several requests of the reader; comments can span them.
  std::string text = "-- " + std::string(8000, 'x') + "\n";
  // The comment line takes 8004 characters and the forty blocks bring the text to over 9000. b39
  // is the last block, so finding it shows the reader got to the end.
  for (int i = 0; i < 40; ++i) text += "simple b" + std::to_string(i) + "() { lineWidth 2.0 }\n";
  EXPECT_TRUE(Parse(text, r, "b39")) << r.error;
  EXPECT_NE(r.block, nullptr);
  EXPECT_FALSE(Parse("simple " + longest + "a() { }", r, "x"));
  EXPECT_EQ(r.error, "test.st: token too large, exceeds YYLMAX (line 0)");
}

TEST_F(StateBlockTest, ParametersTakeTheirKindsAndConversions) {
  StateParseResult r;
  ASSERT_TRUE(Parse(kSymbols, r));
  // Each command converts its parameters to the kinds it stores: 2.9 is cut to the integer 2, and
  // true after colourSumClamp is stored as the integer 1.
  auto b = Simple(
      "simple a() {\n"
      " activeTexture 2.9\n"
      " combinerParam colourSumClamp true\n"
      " combinerStageParam constColour1 ONE 0.1 0.2 0.3 0.4\n"
      " setCap BLENDCAP $on\n"
      " stencilFunc ONE 0xFFFFFFFFF $mask\n"
      "}\n",
      "a");
  const auto& c = b->getCommands();
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[0]->id, eSF_Int);
  EXPECT_EQ(IntArg(*c[0]), 2u);
  EXPECT_EQ(c[1]->id, eSF_IntInt);
  EXPECT_EQ(IntArg(*c[1]), 0x854Fu);
  EXPECT_EQ(IntArg(*c[1], 4), 1u);
  EXPECT_EQ(c[2]->id, eSF_IntIntFloatv);
  EXPECT_EQ(IntArg(*c[2]), 1u);
  EXPECT_EQ(IntArg(*c[2], 4), 0x852Bu);
  // Two 4-byte integers come first, then four floats at bytes 8, 12, 16 and 20, so 0.4 is the one
  // at byte 20.
  EXPECT_FLOAT_EQ(FloatArg(*c[2], 20), 0.4f);
  EXPECT_EQ(c[3]->id, eSF_IntBool);
  EXPECT_EQ(IntArg(*c[4], 4), 0xFFFFFFFFu);  // an over-long hex literal saturates
  // Undeclared variables are made in order of first use and take their type from the parameter
  // they fill. A binding points straight into the command's arguments: $on at byte 4, after the
  // capability, and $mask at byte 8, after two integers.
  ASSERT_EQ(b->getVariables().size(), 2u);
  EXPECT_EQ(b->getVariables()[0]->type, eStateVarBool);
  EXPECT_EQ(b->getVariables()[0]->bindings[0].address, c[3]->args + 4);
  EXPECT_EQ(b->getVariables()[1]->type, eStateVarInt);
  EXPECT_EQ(b->getVariables()[1]->bindings[0].address, c[4]->args + 8);
}
