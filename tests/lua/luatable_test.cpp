/*
 * Checks how the table accessors of LuaConfig turn script values into program values and back.
 * Each test fills a state by running a script or calling a setter, then reads the entries through
 * the current table, which is the one on top of the Lua stack. PushTable makes a nested table
 * current and PopTable returns to the one below, so the two have to be paired. Many tests end by
 * checking that the stack is back at depth 1, which exposes an accessor that leaves a value
 * behind. The later tests cover the field readers, which substitute defaults and report through a
 * message sink, and the data error recorded when the current value is no table.
 */
#include "lua/luatable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/debug.h"
#include "lua/luaconfig.h"
#include "support/report_capture.h"

namespace {

// A message sink that keeps what it receives.
class Collect : public __LCMsg {
 public:
  // Write is const in the interface, so the list below has to be mutable for this override to
  // append to it.
  void Write(const char* text) const override { messages.emplace_back(text); }
  mutable std::vector<std::string> messages;
};

class LuaTableTest : public ::testing::Test {
 protected:
  // A fresh state with the global table current.
  explicit LuaTableTest() : m_config("table") {}

  // A failed ASSERT in a helper returns from the helper alone, so the test is marked as failed but
  // carries on after a script that did not run.
  void Run(const char* code) { ASSERT_TRUE(m_config.RunString(code, false)) << code; }
  // The resting depth is 1, the slot of the global table.
  int Top() { return lua_gettop(m_config.GetState()); }

  LuaConfig m_config;
};

// All three spellings read a[3], which is 30. The entry stored under the string key '3x' holds 99
// and is not what the name "3x" reaches.
TEST_F(LuaTableTest, NamesBeginningWithADigitAreIndices) {
  Run("a = { 10, 20, 30 }  a['3x'] = 99");
  m_config.PushTable("a");
  int value = 0;
  for (const char* name : {"3", "3x", "03"}) {
    value = 0;
    EXPECT_TRUE(m_config.GetInt(name, value)) << name;
    EXPECT_EQ(value, 30) << name;
  }
  // Writing follows the same rule as reading: the script then finds 11 in a[1], where 10 stood
  // before.
  m_config.SetNumber("1", 11);
  m_config.PopTable();
  Run("first = a[1]");
  EXPECT_TRUE(m_config.GetInt("first", value));
  EXPECT_EQ(value, 11);
}

// Conversion to int drops the fraction towards zero, so 2.9 gives 2 and -2.9 gives -2, and 1e12 is
// held at INT_MAX. A failed read must leave the caller's 42 in place.
TEST_F(LuaTableTest, NumberReadsConvertOrLeaveTheResult) {
  Run("pos = 2.9  neg = -2.9  text = '7'  big = 1e12  word = 'seven'  half = 0.5  zero = 0");
  struct IntCase {
    const char* name;
    bool ok;
    int value;
  };
  const IntCase ints[] = {
      {"pos", true, 2}, {"neg", true, -2}, {"text", true, 7}, {"big", true, INT_MAX},
      {"word", false, 42}, {"missing", false, 42},
  };
  for (const IntCase& c : ints) {
    int value = 42;
    EXPECT_EQ(m_config.GetInt(c.name, value), c.ok) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
  struct BoolCase {
    const char* name;
    bool ok;
    bool value;
  };
  // The value 0.5 has to be true, so the number is compared with zero before any rounding; going
  // through int would turn it into false. The failing read of 'word' keeps the preset true.
  const BoolCase bools[] = {{"zero", true, false}, {"half", true, true}, {"word", false, true}};
  for (const BoolCase& c : bools) {
    bool value = true;
    EXPECT_EQ(m_config.GetBool(c.name, value), c.ok) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
  float f = 0;
  EXPECT_TRUE(m_config.GetFloat("pos", f));
  EXPECT_EQ(f, 2.9f);
  EXPECT_EQ(Top(), 1);
}

// The capacity counts the terminator: 'abc' just fits in 4 characters, while 'abcd' needs 5 and is
// refused. The refusal leaves the buffer as it was, with no shortened copy in it.
TEST_F(LuaTableTest, StringsFitTheirCapacity) {
  Run("abc = 'abc'  abcd = 'abcd'  num = 12");
  char buffer[4] = "xx";
  EXPECT_TRUE(m_config.GetString("abc", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "abc");
  EXPECT_FALSE(m_config.GetString("abcd", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "abc");
  // A number is accepted as a string and arrives as its text.
  EXPECT_TRUE(m_config.GetString("num", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "12");
  std::string text;
  EXPECT_FALSE(m_config.GetString("missing", text));
  EXPECT_TRUE(m_config.GetString("abcd", text));
  EXPECT_EQ(text, "abcd");

  // The longest text that is stored has 512 characters; one more and the entry stays nil, rather
  // than holding a cut text.
  const std::string longest(512, 'x');
  const std::string tooLong(513, 'y');
  m_config.SetString("s512", longest.c_str());
  m_config.SetString("s513", tooLong.c_str());
  m_config.SetString("", "empty name");
  m_config.SetString("null", nullptr);
  EXPECT_TRUE(m_config.GetString("s512", text));
  EXPECT_EQ(text, longest);
  EXPECT_EQ(m_config.GetType("s513"), LuaConfig::LT_NIL);
  EXPECT_EQ(m_config.GetType("null"), LuaConfig::LT_NIL);
  EXPECT_EQ(Top(), 1);
}

// Plain text, here including a space, colon, backslash and slash, is stored as a Lua string. A
// dot, a hyphen or a character outside ASCII switches the whole text to a table of codes.
// GetWString must give back the same text from either form.
TEST_F(LuaTableTest, WideStringsRoundTripInBothForms) {
  struct Case {
    const wchar_t* text;
    LuaConfig::LuaType stored;
  };
  const Case cases[] = {
      {L"Player 1", LuaConfig::LT_STRING},
      {L"C:\\data/x", LuaConfig::LT_STRING},
      {L"", LuaConfig::LT_STRING},
      {L"a.b", LuaConfig::LT_TABLE},
      {L"x-y", LuaConfig::LT_TABLE},
      {L"caf\u00e9 \u4e16", LuaConfig::LT_TABLE},
  };
  for (const Case& c : cases) {
    m_config.SetWString("w", c.text);
    EXPECT_EQ(m_config.GetType("w"), c.stored);
    // The buffer starts with other text so that the empty case shows the terminator really being
    // written.
    wchar_t back[64] = L"junk";
    EXPECT_TRUE(m_config.GetWString("w", back, 64));
    EXPECT_STREQ(back, c.text);
  }
  // The code form is the character codes followed by 0.
  m_config.SetWString("w", L"a.b");
  // The text "a.b" becomes three codes and the final 0, hence 0 at index 4 and a count of 4.
  m_config.PushTable("w");
  int code = -1;
  EXPECT_TRUE(m_config.GetInt("1", code));
  EXPECT_EQ(code, 'a');
  EXPECT_TRUE(m_config.GetInt("4", code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(m_config.CountEntry(), 4);
  m_config.PopTable();

  // Code form of 4 codes and the final 0: five elements need a capacity of six.
  m_config.SetWString("four", L"a.bc");
  wchar_t out[8];
  EXPECT_FALSE(m_config.GetWString("four", out, 5));
  EXPECT_TRUE(m_config.GetWString("four", out, 6));
  EXPECT_STREQ(out, L"a.bc");

  // 256 characters or more store nothing.
  const std::wstring tooLong(256, L'a');
  m_config.SetWString("long", tooLong.c_str());
  EXPECT_EQ(m_config.GetType("long"), LuaConfig::LT_NIL);

  // Arrays without the final 0 lose their last character; bad codes are refused.
  Run("nozero = { 72, 105, 33 }  negative = { 72, -1, 0 }  huge = { 72, 70000, 0 }  empty = {}");
  // The codes 72 and 105 are 'H' and 'i'; 33, an exclamation mark, stands where the final 0 is
  // expected and is dropped.
  EXPECT_TRUE(m_config.GetWString("nozero", out, 8));
  EXPECT_STREQ(out, L"Hi");
  for (const char* name : {"negative", "huge", "empty", "missing"}) EXPECT_FALSE(m_config.GetWString(name, out, 8)) << name;
  EXPECT_EQ(Top(), 1);
}

TEST_F(LuaTableTest, ArrayReadsRespectTheirBuffers) {
  Run("four = { 1.5, 2, 3, -4.7 }  empty = {}  mixed = { 1, 'x', 3 }  notTable = 5");
  std::string big = "big = {";
  for (int i = 0; i < 600; ++i) big += std::to_string(i) + ",";
  Run((big + "}").c_str());

  float floats[4] = {};
  // Four elements do not fit in three places, and the result is then 0 rather than a partial fill.
  // When they fit, the result is the number of elements.
  EXPECT_EQ(m_config.GetFloatArray("four", floats, 3), 0);
  EXPECT_EQ(m_config.GetFloatArray("four", floats, 4), 4);
  EXPECT_EQ(floats[3], -4.7f);
  int ints[4] = {};
  EXPECT_EQ(m_config.GetIntArray("four", ints, 4), 4);
  EXPECT_EQ(ints[0], 1);
  EXPECT_EQ(ints[3], -4);
  // An element that is no number still counts and is written as 0: ints[1] held 2 from the read
  // before.
  EXPECT_EQ(m_config.GetIntArray("mixed", ints, 4), 3);
  EXPECT_EQ(ints[1], 0);
  EXPECT_EQ(m_config.GetIntArray("notTable", ints, 4), 0);
  EXPECT_EQ(m_config.GetIntArray("empty", ints, 4), 0);

  // The vector form treats two failures differently. A missing entry leaves the vector alone,
  // while a table that is empty or too long, such as the one with 600 elements, clears it; the
  // result is false each time.
  std::vector<int> vector{7};
  EXPECT_FALSE(m_config.GetIntArray("missing", vector));
  EXPECT_EQ(vector, std::vector<int>{7});
  EXPECT_FALSE(m_config.GetIntArray("empty", vector));
  EXPECT_TRUE(vector.empty());
  EXPECT_FALSE(m_config.GetIntArray("big", vector));
  EXPECT_TRUE(vector.empty());
  std::vector<float> floatVector;
  EXPECT_TRUE(m_config.GetFloatArray("four", floatVector));
  EXPECT_EQ(floatVector.size(), 4u);

  unsigned char bytes[4] = {};
  Run("b = { 1, 255, 256, 257 }");
  // The refused read must not touch the buffer either, so bytes[0] is still 0 and not the 1 that b
  // begins with.
  EXPECT_EQ(m_config.GetByteArray("b", bytes, 3), 0);
  EXPECT_EQ(bytes[0], 0);
  // Values are reduced to their low eight bits: 256 becomes 0 and 257 becomes 1.
  EXPECT_EQ(m_config.GetByteArray("b", bytes, 4), 4);
  EXPECT_EQ(bytes[1], 255);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(bytes[3], 1);

  // The top need not be a table for the pointer forms.
  lua_pushnumber(m_config.GetState(), 1);
  // The pushed number now sits where the current table should be, so nothing can be found and the
  // count is 0. It has to be popped again to make the global table current.
  EXPECT_EQ(m_config.GetFloatArray("four", floats, 4), 0);
  lua_pop(m_config.GetState(), 1);
  EXPECT_EQ(Top(), 1);
}

// Setting an array replaces whatever the name held, here a string, with a new table.
TEST_F(LuaTableTest, ArraySettersReplaceTheEntry) {
  Run("a = 'old'");
  const int ints[] = {3, -1, 7};
  m_config.SetIntArray("a", ints, 3);
  std::vector<int> back;
  EXPECT_TRUE(m_config.GetIntArray("a", back));
  EXPECT_EQ(back, (std::vector<int>{3, -1, 7}));
  // The value 1e10 is too large for a 32-bit integer, so the sum shows that the elements pass
  // through as doubles.
  const double numbers[] = {0.25, 1e10};
  m_config.SetNumberArray("n", numbers, 2);
  Run("sum = n[1] + n[2]");
  double sum = 0;
  EXPECT_TRUE(m_config.GetDouble("sum", sum));
  EXPECT_EQ(sum, 0.25 + 1e10);
  const unsigned char bytes[] = {0, 200};
  m_config.SetByteArray("b", bytes, 2);
  unsigned char byteBack[2] = {};
  EXPECT_EQ(m_config.GetByteArray("b", byteBack, 2), 2);
  EXPECT_EQ(byteBack[1], 200);
  // A count of 0 still creates a table, so the entry exists and is empty rather than nil.
  m_config.SetIntArray("none", ints, 0);
  EXPECT_EQ(m_config.GetType("none"), LuaConfig::LT_TABLE);

  m_config.SetStringArray("s", {"x", "yy", "zzz"});
  // Strings are appended to what the vector already holds, which gives 4 elements with "kept"
  // first. The new ones are sorted before comparing because the order in which they are read is
  // not part of the check.
  std::vector<std::string> strings{"kept"};
  EXPECT_TRUE(m_config.GetStringArray("s", strings));
  ASSERT_EQ(strings.size(), 4u);
  EXPECT_EQ(strings[0], "kept");
  std::vector<std::string> sorted(strings.begin() + 1, strings.end());
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"x", "yy", "zzz"}));
  EXPECT_EQ(Top(), 1);
}

// The number 3 is not converted to text here; it ends the read with false. Strings met before it
// may stay in the vector, so the test sets just an upper limit on how many there are.
TEST_F(LuaTableTest, StringArrayStopsAtTheFirstOtherValue) {
  Run("s = { 'a', 'b', 3, 'd', 'e' }");
  std::vector<std::string> strings;
  EXPECT_FALSE(m_config.GetStringArray("s", strings));
  EXPECT_LT(strings.size(), 5u);
  for (const std::string& s : strings) EXPECT_NE(s, "3");
  EXPECT_EQ(Top(), 1);
  EXPECT_FALSE(m_config.GetStringArray("missing", strings));
}

TEST_F(LuaTableTest, WalksVisitEveryKeyOnce) {
  Run("t = { 10, 20, 30; name = 'x', other = {} }");
  m_config.PushTable("t");
  std::vector<std::string> keys;
  std::vector<LuaConfig::LuaType> types;
  // The key buffer is both input and output: an empty key starts the walk, and each call replaces
  // it with the next key, from which the following call continues. It must therefore not be
  // changed between calls.
  char key[64] = "";
  LuaConfig::LuaType type = LuaConfig::LT_NIL;
  while (m_config.NextEntry(key, sizeof key, &type)) {
    keys.emplace_back(key);
    types.push_back(type);
  }
  // Lua promises no order for a walk, so the keys are compared sorted. The table does not change
  // between the two walks, so the iterator below has to give the same order as this one.
  std::vector<std::string> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"1", "2", "3", "name", "other"}));
  for (size_t i = 0; i < keys.size(); ++i) {
    const LuaConfig::LuaType expected =
        keys[i] == "name" ? LuaConfig::LT_STRING : keys[i] == "other" ? LuaConfig::LT_TABLE : LuaConfig::LT_NUMBER;
    EXPECT_EQ(types[i], expected) << keys[i];
  }

  LuaConfig::Iterator it;
  std::vector<std::string> iterated;
  while (m_config.NextEntry(it)) iterated.push_back(it.key);
  EXPECT_EQ(iterated, keys);
  // The call that ends the walk leaves the last key in the iterator.
  EXPECT_EQ(it.key, keys.back());

  EXPECT_EQ(m_config.CountEntry(), 5);
  EXPECT_TRUE(m_config.DoesExist("2"));
  EXPECT_TRUE(m_config.DoesExist("name"));
  EXPECT_FALSE(m_config.DoesExist("4"));
  m_config.PopTable();
  EXPECT_EQ(Top(), 1);
}

TEST_F(LuaTableTest, WalksEndAtKeysTheyCannotContinueFrom) {
  const std::string longKey(600, 'k');
  Run(("t = { ['" + longKey + "'] = 1 }").c_str());
  m_config.PushTable("t");
  char key[512] = "";
  // A key of 600 characters cannot fit in 512, so the walk ends at once with the buffer untouched.
  // The iterator keeps its key in a string that grows, so it does reach the entry.
  EXPECT_FALSE(m_config.NextEntry(key, sizeof key, nullptr));
  EXPECT_STREQ(key, "");
  LuaConfig::Iterator it;
  EXPECT_TRUE(m_config.NextEntry(it));
  EXPECT_EQ(it.key, longKey);
  EXPECT_TRUE(m_config.DoesExist(longKey.c_str()));
  m_config.PopTable();
  EXPECT_EQ(Top(), 1);

  // Keys whose text leads elsewhere end the walk instead of restarting it or failing.
  for (const char* table : {"{ [1.5] = 1, [1] = 2 }", "{ [-1] = 1 }", "{ ['9lives'] = 1 }", "{ [{}] = 1 }"}) {
    // The key is carried on as text, and text beginning with a digit is read as an index: '9lives'
    // would name index 9, which the table does not hold. The limit of 10 steps keeps a walk that
    // restarts from looping for ever.
    Run((std::string("u = ") + table).c_str());
    m_config.PushTable("u");
    int steps = 0;
    char k[64] = "";
    while (m_config.NextEntry(k, sizeof k, nullptr) && steps < 10) ++steps;
    EXPECT_LT(steps, 2) << table;
    LuaConfig::Iterator walk;
    steps = 0;
    while (m_config.NextEntry(walk) && steps < 10) ++steps;
    EXPECT_LT(steps, 2) << table;
    m_config.PopTable();
  }
  // A continuation key the table does not hold ends the walk.
  Run("v = { a = 1 }");
  m_config.PushTable("v");
  char missing[16] = "zz";
  EXPECT_FALSE(m_config.NextEntry(missing, sizeof missing, nullptr));
  m_config.PopTable();
  EXPECT_EQ(Top(), 1);
}

TEST_F(LuaTableTest, FieldReadersTakeDefaultsWithMessages) {
  Run("r = { half = 0.5, big = 1.5, low = -3, neg = -1, huge = 4294967296, max = 4294967295, on = 1,"
      " v2 = { 1, 2 }, v4 = { 1, 2, 3, 4 }, v5 = { 1, 2, 3, 4, 5 }, word = 'w', nan = 0 / 0 }");
  m_config.PushTableEx("r");
  Collect msg;

  float f = -1;
  // The "r" argument heads the message; the field itself is looked up in the current table. With
  // bounds, 1.5 is clipped to 1 and -3 to 0, and a missing field takes the minimum.
  __LCGetVal(m_config, "r", "big", 0.0f, 1.0f, f, msg);
  EXPECT_EQ(f, 1.0f);
  __LCGetVal(m_config, "r", "low", 0.0f, 1.0f, f, msg);
  EXPECT_EQ(f, 0.0f);
  __LCGetVal(m_config, "r", "half", 0.0f, 1.0f, f, msg);
  EXPECT_EQ(f, 0.5f);
  __LCGetVal(m_config, "r", "gone", 0.25f, 1.0f, f, msg);
  EXPECT_EQ(f, 0.25f);
  long l = 0;
  __LCGetVal(m_config, "r", "low", -2L, 2L, l, msg);
  EXPECT_EQ(l, -2);
  EXPECT_EQ(msg.messages, (std::vector<std::string>{"r field 'big' is out of bounds, clipping to valid range",
                                                    "r field 'low' is out of bounds, clipping to valid range",
                                                    "r field 'gone' is missing, setting to min",
                                                    "r field 'low' is out of bounds, clipping to valid range"}));

  // Not a number is out of every range: refused with the range message, the minimum taken.
  msg.messages.clear();
  // Both results are preset to values inside their ranges so that the minimum can be seen to be
  // written. NaN fails every ordered comparison, so clipping by comparison alone would let it
  // through.
  f = 0.5f;
  __LCGetVal(m_config, "r", "nan", 0.25f, 1.0f, f, msg);
  EXPECT_EQ(f, 0.25f);
  l = 1;
  // The long form takes the minimum too, but reports the field as missing instead of out of
  // bounds.
  __LCGetVal(m_config, "r", "nan", -2L, 2L, l, msg);
  EXPECT_EQ(l, -2);
  EXPECT_EQ(msg.messages, (std::vector<std::string>{"r field 'nan' is out of bounds, clipping to valid range",
                                                    "r field 'nan' is missing, setting to min"}));

  msg.messages.clear();
  unsigned long u = 0;
  for (const char* field : {"neg", "huge", "word"}) {
    // Resetting u keeps the 9 of one round from passing as the result of the next. The accepted
    // range is that of 32 bits: 4294967295 is read, while 4294967296 and -1 give the default.
    u = 0;
    __LCGetVal(m_config, "r", field, 9UL, u, msg);
    EXPECT_EQ(u, 9UL) << field;
  }
  __LCGetVal(m_config, "r", "max", 9UL, u, msg);
  EXPECT_EQ(u, 4294967295UL);
  EXPECT_EQ(msg.messages, (std::vector<std::string>{"r field 'neg' is missing, setting to default",
                                                    "r field 'huge' is missing, setting to default",
                                                    "r field 'word' is missing, setting to default"}));
  bool b = false;
  __LCGetVal(m_config, "r", "on", false, b, msg);
  EXPECT_TRUE(b);
  __LCGetVal(m_config, "r", "half", 0L, l, msg);
  EXPECT_EQ(l, 0);

  // Short arrays fill the remaining components from the default; too long ones take the default.
  vector3 v3;
  // The array { 1, 2 } sets x and y, and z keeps the 9 of the default.
  __LCGetVal(m_config, "r", "v2", vector3(7, 8, 9), v3, msg);
  EXPECT_EQ(v3, vector3(1, 2, 9));
  vector4 v4;
  __LCGetVal(m_config, "r", "v4", vector4(), v4, msg);
  EXPECT_EQ(v4, vector4(1, 2, 3, 4));
  // v4 still holds 1 to 4 from the read before, so this also shows that the default replaces the
  // whole vector.
  __LCGetVal(m_config, "r", "v5", vector4(5, 6, 7, 8), v4, msg);
  EXPECT_EQ(v4, vector4(5, 6, 7, 8));
  EXPECT_EQ(msg.messages.back(), "r field 'v5' is missing, setting to default");

  msg.messages.clear();
  std::string text;
  // Unlike the number readers, this one signals a missing field by its result and adds no message;
  // the text stays empty.
  EXPECT_FALSE(__LCGetString(m_config, "r", "gone", "default", text, msg));
  EXPECT_EQ(text, "");
  EXPECT_TRUE(__LCGetString(m_config, "r", "word", "default", text, msg));
  EXPECT_EQ(text, "w");
  EXPECT_TRUE(msg.messages.empty());
  m_config.PopTable();
  EXPECT_EQ(Top(), 1);

  vr2test::ReportCapture capture;
  __LCMsgTrace trace;
  // With "r" popped, the lookup is made in the global table, and the message goes to the report
  // output instead of a list.
  __LCGetVal(m_config, "ctx", "absent", 1.0f, f, trace);
  EXPECT_TRUE(capture.contains("ctx field 'absent' is missing, setting to default"));
}

// Typed access to a current table that is no table fails softly: nothing is read or written,
// the stack is as it was, and the first such access is the state's data error.
TEST(LuaTableDataErrorTest, TypedAccessWithoutATableRecordsADataError) {
  // The field is both the entry to access and the name expected in the error. The access function
  // returns true if the call behaved softly; setters have no result to check, so they just return
  // true.
  struct Case {
    const char* field;
    bool (*access)(LuaConfig&);
  };
  const Case cases[] = {
      {"x", [](LuaConfig& c) { double d = 5; return !c.GetDouble("x", d) && d == 5; }},
      {"n", [](LuaConfig& c) { c.SetNumber("n", 1); return true; }},
      {"s", [](LuaConfig& c) { c.SetString("s", "v"); return true; }},
      {"w", [](LuaConfig& c) { c.SetWString("w", L"a.b"); return true; }},
      {"b", [](LuaConfig& c) { char b[4] = "old"; return !c.GetString("b", b, 4) && std::strcmp(b, "old") == 0; }},
      {"t", [](LuaConfig& c) { std::string t = "old"; return !c.GetString("t", t) && t == "old"; }},
      {"wide", [](LuaConfig& c) { wchar_t w[4] = L"old"; return !c.GetWString("wide", w, 4); }},
      {"fa", [](LuaConfig& c) { std::vector<float> v{1}; return !c.GetFloatArray("fa", v) && v.size() == 1; }},
      {"ia", [](LuaConfig& c) { std::vector<int> v; return !c.GetIntArray("ia", v); }},
      {"sa", [](LuaConfig& c) { std::vector<std::string> v; return !c.GetStringArray("sa", v); }},
      {"set", [](LuaConfig& c) { const int i = 1; c.SetIntArray("set", &i, 1); return true; }},
  };
  for (const Case& c : cases) {
    // Each case needs its own state, because a state keeps its first data error and would go on
    // reporting the field of an earlier case.
    LuaConfig config("data");
    lua_State* L = config.GetState();
    // The number covers the global table and so becomes the current value. Afterwards both must
    // still be there, which is the depth of 2.
    lua_pushnumber(L, 1);
    EXPECT_TRUE(c.access(config)) << c.field;
    EXPECT_EQ(lua_gettop(L), 2) << c.field;
    EXPECT_EQ(lua_tonumber(L, -1), 1) << c.field;
    const LuaConfig::DataError* error = config.GetDataError();
    ASSERT_NE(error, nullptr) << c.field;
    EXPECT_EQ(error->field, c.field);
    EXPECT_EQ(error->found, "number");
    // No file has been loaded, so the name given to the state stands in for the file.
    EXPECT_EQ(error->file, "data");
    lua_pop(L, 1);
  }
}

}  // namespace
