/*
 * Checks the vector and colour values that scripts create, index, assign and calculate with, and
 * how the program reads them. The fixture starts the script states, selects the generic one and
 * registers two functions whose job is to read their argument and leave it in a static variable.
 * Tests run short scripts, then compare script globals or those statics with the expected
 * components. Script failures are examined through a LuaErrorCapture, which has to be alive while
 * the script runs.
 */
#include "support/lua_test.h"
#include "lua/luavector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/debug.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "lua/luaerror.h"
#include "lua/sct.h"

namespace {

// The registered functions have a fixed signature and no access to the fixture, so they leave what
// they read here.
vector3 s_vector;
vector4 s_colour;

// Script functions that read their argument as the program does.
int takeVector3(lua_State*) {
  s_vector = sctGetVector3(1);
  return 0;
}
int takeColour(lua_State*) {
  s_colour = sctGetColour(1);
  return 0;
}

// The states live across a whole program, so each test starts and ends them itself. TearDown
// undoes the steps of SetUp in reverse: the state selection, the states, then the aliases.
class LuaVectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "fixtures", 10,
                                   FilePathHD::Create(VR2_SOURCE_DIR "/tests/lua/fixtures/sct", SM_Read)));
    ASSERT_TRUE(sctInitialize());
    sctSetState(SCT_STATE_GENERIC);
    // m_L keeps pointing to the generic state even if a test selects another one later.
    m_L = gpLuaState;
    sctRegister("takeVector3", takeVector3);
    sctRegister("takeColour", takeColour);
  }
  void TearDown() override {
    sctResetState();
    sctDenitialize();
    FilePath::RemoveAllAliases();
  }

  bool Run(const char* script) { return lua_dostring(m_L, script) == 0; }
  // A nil global arrives as NaN, which the tests use to show that a field is absent, and a true
  // comparison arrives as 1.
  double Number(const char* name) { return vr2test::globalNumber(m_L, name); }

  lua_State* m_L = nullptr;
};

// A longer name such as zeta counts as z. The dot product is taken after y was set to 5, so it is
// 1 + 25 + 9 = 35. Writing 1.5 to a colour component stores 1.5 / 255, while the constructor keeps
// 40 and 30 as given.
TEST_F(LuaVectorTest, ComponentsAreNamedByTheirFirstCharacter) {
  ASSERT_TRUE(Run("v = Vector3(1, 2, 3); x = v.x; zeta = v.zeta; v.y = 5; y = v.y;"
                  "e = Vector3(); ex = e.x; ez = e.z;"
                  "c = Colour(10, 20, 30, 40); alpha = c.a; blue = c.b;"
                  "c.r = 1; red = c.r; c.g = 1.5; green = c.g;"
                  "w = Vector2(7, 8); wy = w.y; dot = vdot3(v, v)"));
  const struct {
    const char* name;
    double expected;
  } cases[] = {{"x", 1},         {"zeta", 3},    {"y", 5},   {"ex", 0},   {"ez", 0},
               {"alpha", 40},    {"blue", 30},   {"red", 1}, {"wy", 8},   {"dot", 1 + 25 + 9},
               {"green", 1.5f / 255.0f}};
  // Components are held in single precision, so the expected value is rounded to float before it
  // is compared.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Number(c.name), static_cast<float>(c.expected)) << c.name;
}

// A component above 1 counts as a byte and is divided by 255; one up to 1 is taken as it is. So
// 255 gives 1, 0.5 stays 0.5 and 51 gives 0.2.
TEST_F(LuaVectorTest, ColoursTakeTheByteRuleWhereTheProgramReadsThem) {
  ASSERT_TRUE(Run("c = Colour(255, 0, 0, 255); stored = c.r; takeColour(c)"));
  EXPECT_EQ(Number("stored"), 255);  // stored unchanged
  EXPECT_EQ(s_colour.x, 1.0f);
  EXPECT_EQ(s_colour.y, 0.0f);
  EXPECT_EQ(s_colour.w, 1.0f);
  ASSERT_TRUE(Run("takeColour({1, 0.5, 2, 51})"));
  EXPECT_EQ(s_colour.x, 1.0f);
  EXPECT_EQ(s_colour.y, 0.5f);
  EXPECT_EQ(s_colour.z, 2.0f / 255.0f);
  EXPECT_EQ(s_colour.w, 51.0f / 255.0f);

  float program[4] = {};
  // This ties the script global to the array, so an assignment in the script writes straight into
  // program memory. A plain table goes through the byte rule on the way.
  sctRegisterGlobal("tint", program, gpSctState->Tag(ST_COLOUR), 0, "colour", "");
  ASSERT_TRUE(Run("tint = {255, 128, 0, 1}"));
  EXPECT_EQ(program[0], 1.0f);
  EXPECT_EQ(program[1], 128.0f / 255.0f);
  EXPECT_EQ(program[2], 0.0f);
  EXPECT_EQ(program[3], 1.0f);
  ASSERT_TRUE(Run("tint = Colour(255, 2, 3, 4)"));  // another colour copies unchanged
  EXPECT_EQ(program[0], 255.0f);
  EXPECT_EQ(program[3], 4.0f);
}

TEST_F(LuaVectorTest, AssignmentCopiesIntoTheObjectTheGlobalHolds) {
  // Assigning does not rebind v: the object also held by before gets the new components, so
  // before.x is 1. Components a short table lacks become 0, so {4} leaves y at 0 and not at the
  // earlier 2.
  ASSERT_TRUE(Run("v = Vector3(9, 9, 9); local before = v; v = {1, 2, 3}; same = before == v; bx = before.x;"
                  "v = {4}; partial = v.y; takeVector3({7, 8})"));
  EXPECT_EQ(Number("same"), 1);
  EXPECT_EQ(Number("bx"), 1);
  EXPECT_EQ(Number("partial"), 0);
  EXPECT_EQ(s_vector.x, 7.0f);
  EXPECT_EQ(s_vector.z, 0.0f);
}

TEST_F(LuaVectorTest, ArithmeticGivesPlainTables) {
  // The results have number keys and no named components, so s.x is nil although s[1] is 11. A
  // plain table also serves as an operand.
  ASSERT_TRUE(Run("v = Vector3(1, 2, 3); a = v * 2; b = 2 * v;"
                  "same = a[1] == b[1] and a[2] == b[2] and a[3] == b[3] and a[3] == 6;"
                  "s = Vector2(1, 2) + Vector2(10, 20); sx = s.x; s1 = s[1]; s2 = s[2];"
                  "d = v - {1, 1, 1}; d3 = d[3];"
                  "third = Vector3(1, 1, 1) * 0.1; t1 = third[1]"));
  EXPECT_EQ(Number("same"), 1);
  EXPECT_TRUE(std::isnan(Number("sx")));
  EXPECT_EQ(Number("s1"), 11);
  EXPECT_EQ(Number("s2"), 22);
  EXPECT_EQ(Number("d3"), 2);
  EXPECT_EQ(Number("t1"), static_cast<double>(0.1f));  // single precision
}

TEST_F(LuaVectorTest, CollectionWorksOnTheStateThatCollects) {
  ASSERT_TRUE(Run("for i = 1, 100 do local v = Vector3(i, i, i) end"));
  sctSetState(SCT_STATE_OBJECT_LOAD);  // another state current while state 0 collects
  // A threshold of 0 makes Lua collect at once, with the vectors dropped by the loop as garbage.
  // The collection must leave the selected state as it was.
  lua_setgcthreshold(m_L, 0);
  EXPECT_EQ(gpSctState, &sctStateConfigs[SCT_STATE_OBJECT_LOAD]);
  // This undoes the selection made in this test; the one from SetUp is undone in TearDown.
  sctResetState();
}

// Misuse by a script fails the script's run with the message, and the state stays usable;
// a block is never read past its end.
TEST_F(LuaVectorTest, MisuseIsAScriptError) {
  const struct {
    const char* script;
    const char* text;
  } cases[] = {
      {"Vector3(1, 2)", "newVector3: Incorrect type for parameter, or Incorrect number of parameters"},
      {"Vector3(1, 2, 3, 4)", "newVector3: Incorrect type for parameter"},
      {"Colour(1, 2, 3, nil)", "newColour: Incorrect type for parameter"},
      {"v = Vector3(1, 2, 3); x = v.w", "getVector3Table: w unknown index value for Vector3"},
      {"v = Vector3(1, 2, 3); x = v[1]", "getVector3Table: 1 unknown index value"},
      {"v = Vector3(1, 2, 3); v.x = {}", "setVector3Table: bad value for Vector3.x"},
      {"v = Vector3(1, 2, 3); x = v * v", "mulVector3: Invalid parameter"},
      {"v = Vector3(1, 2, 3); x = v * 'a'", "mulVector3: Invalid parameter"},
      {"v = Vector2(1, 2); x = v + 1", "addVector2: Invalid parameter"},
      {"v = Vector3(1, 2, 3); v = Vector2(1, 2)", "setVector3: incorrect type for v"},
      {"v = Vector3(1, 2, 3); v = 5", "setVector3: incorrect type for v"},
      {"takeVector3(Vector2(1, 2))", "sctGetVector3: Error with parameter 1"},
      {"takeColour(Vector3(1, 2, 3))", "sctGetColour: Error with parameter 1"},
      {"takeVector3(5)", "sctGetVector3: Error with parameter 1"},
      {"x = Vector3(1, 2, 3) + Vector2(1, 2)", "sctGetVector3: Error with parameter 2"},
      {"gettagmethod(tag(Vector3()), 'gettable')(5, 'x')", "sctGetVector3: Error with parameter 1"},
  };
  for (const auto& c : cases) {
    // A v left by an earlier case would take over the next assignment, so that "v = Vector2(1, 2)"
    // failed in setVector3 before reaching the error under test. rawset removes it without calling
    // the tag method.
    ASSERT_TRUE(Run("rawset(globals(), 'v', nil)"));
    std::string message;
    {
      LuaErrorCapture capture(m_L);
      EXPECT_FALSE(Run(c.script)) << c.script;
      // The message is copied out while the capture still exists.
      message = capture.Message();
    }
    EXPECT_NE(message.find(c.text), std::string::npos) << c.script << " gave " << message;
  }
  // A colour has the three components a Vector3 needs, so this assignment is accepted where
  // Vector2 was refused, and z takes 9.
  ASSERT_TRUE(Run("v = Vector3(1, 2, 3); v = Colour(7, 8, 9, 10); vz = v.z"));
  EXPECT_EQ(Number("vz"), 9);
}

// A value of a kind with at least as many components serves as one with fewer.
TEST_F(LuaVectorTest, AWiderKindIsReadForItsFirstComponents) {
  ASSERT_TRUE(Run("takeVector3(Colour(1, 2, 3, 4))"));
  EXPECT_EQ(s_vector, vector3(1, 2, 3));
  // The left operand decides how many components are used: two here, 10 + 1 and 20 + 2. The
  // reverse order is an error, since a Vector2 cannot supply a third.
  ASSERT_TRUE(Run("s = Vector2(10, 20) + Vector3(1, 2, 3); s1 = s[1]; s2 = s[2]"));
  EXPECT_EQ(Number("s1"), 11);
  EXPECT_EQ(Number("s2"), 22);
}

}  // namespace
