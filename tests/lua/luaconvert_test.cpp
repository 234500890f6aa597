/*
 * Checks how single values cross between the Lua stack and C++, in both directions, through
 * ParmTraits and the vector and wide text helpers of LuaBinding. The fixture gives each test a
 * fresh state and notes its stack height, so that pushed values are addressed from that base
 * instead of from slot 1. A typical test pushes a value or lets a script make one, reads it with
 * Pop, then checks the result, the target and the stack height. Pop leaves the value where it is,
 * so the tests remove it themselves with lua_pop or Clear.
 */
#include "lua/luaconvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cwchar>
#include <limits>
#include <string>

#include "lua/luaconfig.h"

namespace {

using LuaBinding::ParmTraits;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class LuaConvertTest : public ::testing::Test {
 protected:
  lua_State* L() { return m_config.GetState(); }
  // Stack position k above the state's own values (its current table stays below).
  int At(int k) const { return m_base + k; }
  // Drops whatever the test pushed but keeps the state's own values under m_base, so At(1) again
  // names the next value pushed.
  void Clear() { lua_settop(m_config.GetState(), m_base); }

  // Runs text that leaves one value in the global "v" and pushes that value.
  void PushFromScript(const char* text) {
    // A failed ASSERT returns from this helper only; the calling test would go on with nothing
    // pushed.
    ASSERT_TRUE(m_config.RunString(text, false)) << text;
    lua_getglobal(L(), "v");
  }

  LuaConfig m_config{"convert"};
  // Initialised from m_config's stack, so it must stay declared after m_config.
  const int m_base = lua_gettop(m_config.GetState());
};

TEST_F(LuaConvertTest, IntegerTypesCutTowardZeroAndSaturate) {
  // The long and unsigned long results are checked against the same 32-bit columns, so long
  // saturates at the 32-bit limits even where it is a wider type.
  struct Case {
    double number;
    int32_t asInt;
    uint32_t asUnsigned;
  };
  // The fraction is cut before the range counts: 2147483647.9 becomes 2147483647 and just fits,
  // while 4294967296.0 is one too many for unsigned and stops at UINT32_MAX. Negative numbers
  // become 0 when unsigned, and NaN gives INT32_MIN or UINT32_MAX.
  const Case cases[] = {
      {2.7, 2, 2},
      {-2.7, -2, 0},
      {-1.0, -1, 0},
      {-0.5, 0, 0},
      {1e10, INT32_MAX, UINT32_MAX},
      {-1e10, INT32_MIN, 0},
      {2147483647.9, INT32_MAX, 2147483647u},
      {-2147483648.9, INT32_MIN, 0},
      {4294967295.0, INT32_MAX, UINT32_MAX},
      {4294967296.0, INT32_MAX, UINT32_MAX},
      {kNaN, INT32_MIN, UINT32_MAX},
      {std::numeric_limits<double>::infinity(), INT32_MAX, UINT32_MAX},
      {-std::numeric_limits<double>::infinity(), INT32_MIN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    lua_pushnumber(L(), c.number);
    // No row expects 7, so a Pop that returned true without writing its target would be noticed.
    int i = 7;
    long l = 7;
    unsigned int u = 7;
    unsigned long ul = 7;
    // All four reads use index -1 and see the same number, which works only because Pop does not
    // remove it.
    ASSERT_TRUE(ParmTraits<int>::Pop(i, L(), -1));
    ASSERT_TRUE(ParmTraits<long>::Pop(l, L(), -1));
    ASSERT_TRUE(ParmTraits<unsigned int>::Pop(u, L(), -1));
    ASSERT_TRUE(ParmTraits<unsigned long>::Pop(ul, L(), -1));
    EXPECT_EQ(i, c.asInt);
    EXPECT_EQ(l, c.asInt);
    EXPECT_EQ(u, c.asUnsigned);
    EXPECT_EQ(ul, c.asUnsigned);
    lua_pop(L(), 1);
  }
}

TEST_F(LuaConvertTest, NumbersAcceptNumericStringsAndRefuseEverythingElse) {
  lua_pushstring(L(), "12");
  int i = 0;
  ASSERT_TRUE(ParmTraits<int>::Pop(i, L(), -1));
  EXPECT_EQ(i, 12);
  // This goes on top of "12", so -1 now means "2.5"; Clear removes both.
  lua_pushstring(L(), "2.5");
  float f = 0;
  ASSERT_TRUE(ParmTraits<float>::Pop(f, L(), -1));
  EXPECT_EQ(f, 2.5f);
  Clear();

  // A refused value leaves the target and the stack as they were.
  const char* refused[] = {"v = nil", "v = 'abc'", "v = {}", "v = print"};
  for (const char* script : refused) {
    SCOPED_TRACE(script);
    PushFromScript(script);
    // Taken after the push, so the later comparison notices a value removed as well as one left
    // behind.
    const int top = lua_gettop(L());
    int asInt = 5;
    unsigned long asULong = 5;
    float asFloat = 5;
    bool asBool = true;
    EXPECT_FALSE(ParmTraits<int>::Pop(asInt, L(), -1));
    EXPECT_FALSE(ParmTraits<unsigned long>::Pop(asULong, L(), -1));
    EXPECT_FALSE(ParmTraits<float>::Pop(asFloat, L(), -1));
    EXPECT_FALSE(ParmTraits<bool>::Pop(asBool, L(), -1));
    EXPECT_EQ(asInt, 5);
    EXPECT_EQ(asULong, 5u);
    EXPECT_EQ(asFloat, 5.0f);
    EXPECT_TRUE(asBool);
    EXPECT_EQ(lua_gettop(L()), top);
    Clear();
  }
}

TEST_F(LuaConvertTest, FloatIsRoundedToSinglePrecision) {
  lua_pushnumber(L(), 0.1);
  float f = 0;
  ASSERT_TRUE(ParmTraits<float>::Pop(f, L(), -1));
  // An exact comparison: 0.1 as a double and 0.1f are different numbers, and only narrowing to
  // float makes them equal.
  EXPECT_EQ(f, 0.1f);
}

TEST_F(LuaConvertTest, TruthIsAnyNumberButZero) {
  // Negative zero compares equal to zero and is false; NaN compares unequal to zero and is true.
  const struct {
    double number;
    bool truth;
  } cases[] = {{0.0, false}, {-0.0, false}, {2.0, true}, {-1.0, true}, {0.5, true}, {kNaN, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    lua_pushnumber(L(), c.number);
    // Starts as the opposite of the expected result, so each row proves that Pop wrote the target.
    bool b = !c.truth;
    ASSERT_TRUE(ParmTraits<bool>::Pop(b, L(), -1));
    EXPECT_EQ(b, c.truth);
    lua_pop(L(), 1);
  }
}

TEST_F(LuaConvertTest, TextTakesStringsAndNumbersAsText) {
  const struct {
    const char* script;
    const char* text;
  } cases[] = {{"v = 'abc'", "abc"}, {"v = 5", "5"}, {"v = 0.5", "0.5"}, {"v = ''", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    PushFromScript(c.script);
    const char* text = nullptr;
    ASSERT_TRUE(ParmTraits<const char*>::Pop(text, L(), At(1)));
    // Compared before Clear, because a string owned by Lua may be collected once nothing in the
    // state refers to it.
    EXPECT_STREQ(text, c.text);
    Clear();
  }
  lua_newtable(L());
  const char* text = "kept";
  EXPECT_FALSE(ParmTraits<const char*>::Pop(text, L(), At(1)));
  EXPECT_STREQ(text, "kept");
}

TEST_F(LuaConvertTest, PushesNumbersTruthAndText) {
  // The order of the pushes fixes the slots checked below, from At(1) for false to At(8) for the
  // buffer.
  ParmTraits<bool>::Push(false, L());
  ParmTraits<bool>::Push(true, L());
  ParmTraits<unsigned long>::Push(4294967295ul, L());
  ParmTraits<int>::Push(INT32_MIN, L());
  ParmTraits<float>::Push(0.1f, L());
  ParmTraits<double>::Push(0.1, L());
  // A null text still takes a slot, as nil, so the values after it keep their positions.
  ParmTraits<const char*>::Push(nullptr, L());
  char buffer[] = "copied";
  ParmTraits<const char*>::Push(buffer, L());
  // Changed after the push: slot 8 must still read "copied", so the state has its own copy.
  buffer[0] = 'X';

  ASSERT_EQ(lua_gettop(L()), At(8));
  EXPECT_EQ(lua_type(L(), At(1)), LUA_TNUMBER);  // false is 0, never nil
  EXPECT_EQ(lua_tonumber(L(), At(1)), 0.0);
  EXPECT_EQ(lua_tonumber(L(), At(2)), 1.0);
  EXPECT_EQ(lua_tonumber(L(), At(3)), 4294967295.0);
  EXPECT_EQ(lua_tonumber(L(), At(4)), -2147483648.0);
  // The float widens to a double without change, so this slot keeps the single precision value and
  // differs from the 0.1 in the next slot.
  EXPECT_EQ(lua_tonumber(L(), At(5)), static_cast<double>(0.1f));
  EXPECT_EQ(lua_tonumber(L(), At(6)), 0.1);
  EXPECT_EQ(lua_type(L(), At(7)), LUA_TNIL);
  EXPECT_STREQ(lua_tostring(L(), At(8)), "copied");
}

TEST_F(LuaConvertTest, Vector3ReadsTablesOfExactlyThreeElements) {
  // Acceptance depends on the element count, not on what the elements are. Text that is no number
  // reads as 0, and so does the missing second element of the table whose n field says 3. Tables
  // with only named fields have no counted elements and are refused.
  const struct {
    const char* script;
    bool accepted;
    vector3 value;
  } cases[] = {
      {"v = {1, 2, 3}", true, {1, 2, 3}},
      {"v = {1, 'a', 3}", true, {1, 0, 3}},
      {"v = {1, '2', 3}", true, {1, 2, 3}},
      {"v = {n = 3, [1] = 1, [3] = 3}", true, {1, 0, 3}},
      {"v = {1, 2}", false, {}},
      {"v = {1, 2, 3, 4}", false, {}},
      {"v = {x = 1, y = 2, z = 3}", false, {}},
      {"v = {}", false, {}},
      {"v = 3", false, {}},
      {"v = '1 2 3'", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    PushFromScript(c.script);
    // The nines show both outcomes: a refusal leaves them all, while an accepted table must
    // overwrite even an unusable element, giving {1, 0, 3} and not {1, 9, 3}.
    vector3 v(9, 9, 9);
    EXPECT_EQ(LuaBinding::getvector3(v, L(), At(1)), c.accepted);
    EXPECT_EQ(v, c.accepted ? c.value : vector3(9, 9, 9));
    EXPECT_EQ(lua_gettop(L()), At(1));
    Clear();
  }
}

TEST_F(LuaConvertTest, Vector4ReadsTablesOfExactlyFourElements) {
  PushFromScript("v = {1, 2, 3, 4}");
  vector4 v;
  ASSERT_TRUE(LuaBinding::getvector4(v, L(), At(1)));
  EXPECT_EQ(v, vector4(1, 2, 3, 4));
  EXPECT_EQ(lua_gettop(L()), At(1));
  Clear();

  PushFromScript("v = {1, 2, 3}");
  // v still holds the vector read above, so the next check shows that a refusal does not write
  // part of the new one.
  EXPECT_FALSE(LuaBinding::getvector4(v, L(), At(1)));
  EXPECT_EQ(v, vector4(1, 2, 3, 4));
}

TEST_F(LuaConvertTest, PutVector3PushesANewTableOfThreeNumbers) {
  LuaBinding::putvector3(vector3(1.5f, -2, 0.1f), L());
  ASSERT_EQ(lua_gettop(L()), At(1));
  ASSERT_EQ(lua_type(L(), At(1)), LUA_TTABLE);
  // The count must be 3 or getvector3 would refuse the table that putvector3 made.
  EXPECT_EQ(lua_getn(L(), At(1)), 3);
  vector3 back;
  ASSERT_TRUE(LuaBinding::getvector3(back, L(), At(1)));
  // Exact equality holds because a float survives the way through Lua's double unchanged.
  EXPECT_EQ(back, vector3(1.5f, -2, 0.1f));
}

TEST_F(LuaConvertTest, WideTextIsOnlyUserdataOfTheWideTextTag) {
  wchar_t text[] = L"wide";
  const wchar_t* got = nullptr;

  // Without the tag nothing is wide text, not even plain userdata.
  lua_pushusertag(L(), text, 0);
  EXPECT_FALSE(ParmTraits<const wchar_t*>::Pop(got, L(), -1));
  Clear();

  // A tag a script planted under the name is not taken over.
  const int otherTag = m_config.AddTag("other");
  // Scripts can write to _tagTable, so the entry under this name may already hold a foreign tag
  // when AddWideTextTag runs.
  ASSERT_TRUE(m_config.RunString("_tagTable.wchar_t = _tagTable.other", false));
  const int tag = LuaBinding::AddWideTextTag(m_config);
  ASSERT_NE(tag, 0);
  EXPECT_NE(tag, otherTag);
  // Asking again returns the existing tag, so several libraries can each request it for one state.
  EXPECT_EQ(LuaBinding::AddWideTextTag(m_config), tag);
  EXPECT_EQ(LuaConfig::GetTag(L(), "wchar_t"), tag);

  // Nor is one planted afterwards.
  ASSERT_TRUE(m_config.RunString("_tagTable.wchar_t = _tagTable.other", false));
  // The lookup still gives the real tag although the table entry has just been overwritten, so it
  // does not rely on that entry.
  EXPECT_EQ(LuaBinding::GetWideTextTag(L()), tag);

  // Slots 1 to 4 are the right pointer with tag 0, the same pointer with another tag, a narrow
  // string and a number. All are refused, and got stays null.
  lua_pushusertag(L(), text, 0);
  lua_pushusertag(L(), text, otherTag);
  lua_pushstring(L(), "wide");
  lua_pushnumber(L(), 1);
  for (int index = 1; index <= 4; ++index) {
    SCOPED_TRACE(index);
    EXPECT_FALSE(ParmTraits<const wchar_t*>::Pop(got, L(), At(index)));
    EXPECT_EQ(got, nullptr);
  }
  Clear();

  lua_pushusertag(L(), text, tag);
  ASSERT_TRUE(ParmTraits<const wchar_t*>::Pop(got, L(), -1));
  // Compares addresses: reading hands out the pointer held by the userdata, not a copy of the
  // text.
  EXPECT_EQ(got, text);
}

TEST_F(LuaConvertTest, WideTextPushedIsACopyTheStateOwns) {
  // Added before the first push so that the pushed text can carry the tag by which Pop recognises
  // it.
  const int tag = LuaBinding::AddWideTextTag(m_config);
  wchar_t buffer[] = L"first";
  ParmTraits<const wchar_t*>::Push(buffer, L());
  // Both words have five letters, so the new text fits the buffer.
  std::wcscpy(buffer, L"later");

  ASSERT_EQ(lua_type(L(), At(1)), LUA_TUSERDATA);
  EXPECT_EQ(lua_tag(L(), At(1)), tag);
  const wchar_t* got = nullptr;
  ASSERT_TRUE(ParmTraits<const wchar_t*>::Pop(got, L(), At(1)));
  EXPECT_NE(got, buffer);
  EXPECT_STREQ(got, L"first");

  ParmTraits<const wchar_t*>::Push(nullptr, L());
  EXPECT_EQ(lua_type(L(), At(2)), LUA_TNIL);
}

}  // namespace
