/*
 * Checks both directions between host code and Lua: Bind publishes a C++ function as a global that
 * scripts call, while Call and CallRef run a script function by name or by reference. Most tests
 * run a short script through LuaConfig and then read globals back or look for a message in the
 * captured reports. The Obj returned by Bind owns the global, so tests hold it for as long as the
 * script needs the name. A shared call counter, zeroed before each test, shows whether a refused
 * call reached the C++ function.
 */
#include "lua/luabinding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "lua/luaconfig.h"
#include "support/report_capture.h"

namespace {

using LuaBinding::Bind;
using LuaBinding::Call;
using LuaBinding::CallRef;
using LuaBinding::Obj;

// Each argument weighted by its position, so that a swapped or dropped argument shows.
template <class... A>
int WeightedSum(A... values) {
  // With 1, 2, 3 the sum is 1*1 + 2*2 + 3*3 = 14; with the first two swapped it is 13. The comma
  // fold runs from left to right, which is what ties position to the argument, and an empty pack
  // leaves the sum at 0.
  int position = 0;
  int sum = 0;
  ((sum += ++position * static_cast<int>(values)), ...);
  return sum;
}

// The target for member functions. The base of 1000 goes into each result, so a value such as 1014
// for 1, 2, 3 shows that the call arrived with the right object, which a free function's 14 would
// not.
struct Adder {
  int base = 1000;
  int calls = 0;
  template <class... A>
  int Sum(A... values) const {
    return base + WeightedSum(values...);
  }
  template <class... A>
  int Count(A... values) {
    // The write makes this function non-const, so it needs the binding form that takes a mutable
    // object.
    ++calls;
    return base + WeightedSum(values...);
  }
};

// Ignores its index. Expanding IntAt<I>... over the indices 0, 1, 2 gives int, int, int, which is
// how a parameter list of a wanted length is spelled.
template <std::size_t I>
using IntAt = int;

int s_calls = 0;
void CountCall() { ++s_calls; }
int Twice(int value) {
  ++s_calls;
  return 2 * value;
}

class LuaBindingTest : public ::testing::Test {
 protected:
  void SetUp() override { s_calls = 0; }

  // Returns false when the script fails, which includes a bound function refusing its arguments.
  bool Run(const std::string& text) { return m_config.RunString(text.c_str(), false); }

  double Number(const char* name) {
    // The start value is one that no check expects, so a read that stores nothing cannot pass for
    // a result.
    double value = -999;
    m_config.GetDouble(name, value);
    return value;
  }

  std::string Text(const char* name) {
    std::string text = "<none>";
    m_config.GetString(name, text);
    return text;
  }

  // The script "r = f(1, 2, ..., n)".
  static std::string CallWithArguments(std::size_t n) {
    // For n = 3 this builds "r = f(1, 2, 3)", and for n = 0 it builds "r = f()".
    std::string text = "r = f(";
    for (std::size_t i = 1; i <= n; ++i) text += (i > 1 ? ", " : "") + std::to_string(i);
    return text + ")";
  }

  // Binds each kind of function of N int arguments as "f" and checks a script call of it.
  template <std::size_t... I>
  void CheckEveryKind(std::index_sequence<I...>) {
    const std::size_t n = sizeof...(I);
    SCOPED_TRACE(n);
    // Indices start at 0 and the script's arguments at 1, hence the I + 1. Eight arguments give
    // 204.
    const int expected = WeightedSum(static_cast<int>(I + 1)...);
    Adder adder;
    const Adder& constAdder = adder;
    {
      Obj handle = Bind(&m_config, "f", &WeightedSum<IntAt<I>...>, "");
      ASSERT_TRUE(Run(CallWithArguments(n)));
      EXPECT_EQ(Number("r"), expected);
    }
    {
      Obj handle = Bind(&m_config, "f", &constAdder, &Adder::Sum<IntAt<I>...>, "");
      ASSERT_TRUE(Run(CallWithArguments(n)));
      EXPECT_EQ(Number("r"), 1000 + expected);
    }
    {
      Obj handle = Bind(&m_config, "f", &adder, &Adder::Count<IntAt<I>...>, "");
      ASSERT_TRUE(Run(CallWithArguments(n)));
      EXPECT_EQ(Number("r"), 1000 + expected);
      // Sum leaves the counter alone, so exactly one call must have come from this block.
      EXPECT_EQ(adder.calls, 1);
    }
  }

  // Handles are locals of the tests, so they are released while this state still exists; a handle
  // kept in a longer-lived place would break that order.
  LuaConfig m_config{"binding"};
  vr2test::ReportCapture m_reports;
};

TEST_F(LuaBindingTest, EveryKindAndArityIsCallable) {
  // The length is a template argument, so each one from 0 to 8 has to be written out and cannot
  // come from a loop variable.
  CheckEveryKind(std::make_index_sequence<0>{});
  CheckEveryKind(std::make_index_sequence<1>{});
  CheckEveryKind(std::make_index_sequence<2>{});
  CheckEveryKind(std::make_index_sequence<3>{});
  CheckEveryKind(std::make_index_sequence<4>{});
  CheckEveryKind(std::make_index_sequence<5>{});
  CheckEveryKind(std::make_index_sequence<6>{});
  CheckEveryKind(std::make_index_sequence<7>{});
  CheckEveryKind(std::make_index_sequence<8>{});
}

// Eight arguments of different types in one signature, as a non-const member function.
struct Recorder {
  std::string text;
  int i = 0;
  unsigned int u = 0;
  float f = 0;
  bool b = false;
  vector3 v3;
  vector4 v4;
  long l = 0;
  // The two vectors are taken differently, one by value and one by const reference, so both
  // parameter forms are covered.
  void Record(const char* t, int i_, unsigned int u_, float f_, bool b_, vector3 v3_, const vector4& v4_, long l_) {
    // Copied into a string, so the check after the script does not depend on how long t stays
    // valid.
    text = t;
    i = i_;
    u = u_;
    f = f_;
    b = b_;
    v3 = v3_;
    v4 = v4_;
    l = l_;
  }
};

TEST_F(LuaBindingTest, MixedArgumentsArriveConvertedInOrder) {
  Recorder recorder;
  Obj handle = Bind(&m_config, "record", &recorder, &Recorder::Record, "");
  // Conversions on the way in: the number 5 becomes the text "5", 2.7 and -2.7 lose their fraction
  // toward zero, the text '2.5' becomes a number, 0 becomes false, and tables become vectors.
  ASSERT_TRUE(Run("record(5, 2.7, -1, '2.5', 0, {1, 2, 3}, {4, 5, 6, 7}, -2.7)"));
  EXPECT_EQ(recorder.text, "5");
  EXPECT_EQ(recorder.i, 2);
  // A negative number arrives as 0 in an unsigned parameter and does not wrap round to 4294967295.
  EXPECT_EQ(recorder.u, 0u);
  EXPECT_EQ(recorder.f, 2.5f);
  EXPECT_FALSE(recorder.b);
  EXPECT_EQ(recorder.v3, vector3(1, 2, 3));
  EXPECT_EQ(recorder.v4, vector4(4, 5, 6, 7));
  EXPECT_EQ(recorder.l, -2);
}

bool ReturnFalse() { return false; }
int ReturnInt() { return -7; }
// Too large for a signed 32-bit integer; sent through an int it would reach the script as -1.
unsigned int ReturnUInt() { return 4294967295u; }
unsigned long ReturnULong() { return 4000000000ul; }
float ReturnFloat() { return 0.25f; }
// 0.1 has no exact binary form, so a detour through float would change the value and fail the
// comparison.
double ReturnDouble() { return 0.1; }
const char* ReturnNull() { return nullptr; }
const char* ReturnText() { return "text"; }
vector3 ReturnVector() { return {1, 2, 3}; }

TEST_F(LuaBindingTest, ResultsReachTheScript) {
  // Keeps the handles alive until the end of the test; a dropped handle would take its global away
  // before the script runs.
  std::vector<Obj> handles;
  handles.push_back(Bind(&m_config, "rfalse", &ReturnFalse, ""));
  handles.push_back(Bind(&m_config, "rint", &ReturnInt, ""));
  handles.push_back(Bind(&m_config, "ruint", &ReturnUInt, ""));
  handles.push_back(Bind(&m_config, "rulong", &ReturnULong, ""));
  handles.push_back(Bind(&m_config, "rfloat", &ReturnFloat, ""));
  handles.push_back(Bind(&m_config, "rdouble", &ReturnDouble, ""));
  handles.push_back(Bind(&m_config, "rnull", &ReturnNull, ""));
  handles.push_back(Bind(&m_config, "rtext", &ReturnText, ""));
  handles.push_back(Bind(&m_config, "rvector", &ReturnVector, ""));
  handles.push_back(Bind(&m_config, "rvoid", &CountCall, ""));
  // Comparisons with nil are turned into 1 or 0 because the results are read back as numbers. The
  // global n becomes 3 when the returned vector table has no fourth element.
  ASSERT_TRUE(
      Run("a = rfalse() b = rint() c = ruint() d = rulong() e = rfloat() g = rdouble()"
          " h = (rnull() == nil) and 1 or 0 t = rtext() v = rvector()"
          " n = (v[4] == nil) and 3 or 4 vx = v[1] vy = v[2] vz = v[3] nv = (rvoid() == nil) and 1 or 0"
          " falseIsTrue = rfalse() and 1 or 0"));
  // A C++ false reaches the script as the number 0, not as a Lua boolean.
  EXPECT_EQ(m_config.GetType("a"), LuaConfig::LT_NUMBER);
  EXPECT_EQ(Number("a"), 0);
  EXPECT_EQ(Number("falseIsTrue"), 1);  // 0 is true in a condition: scripts compare with 0
  EXPECT_EQ(Number("b"), -7);
  EXPECT_EQ(Number("c"), 4294967295.0);
  EXPECT_EQ(Number("d"), 4000000000.0);
  EXPECT_EQ(Number("e"), 0.25);
  EXPECT_EQ(Number("g"), 0.1);
  EXPECT_EQ(Number("h"), 1);
  EXPECT_EQ(Text("t"), "text");
  EXPECT_EQ(Number("n"), 3);
  EXPECT_EQ(Number("vx"), 1);
  EXPECT_EQ(Number("vy"), 2);
  EXPECT_EQ(Number("vz"), 3);
  EXPECT_EQ(Number("nv"), 1);
  EXPECT_EQ(s_calls, 1);
}

TEST_F(LuaBindingTest, WrongArgumentCountIsRefusedBeforeAnyConversion) {
  Obj twice = Bind(&m_config, "twice", &Twice, "");
  Obj none = Bind(&m_config, "none", &CountCall, "");
  // The texts 'x' and 'y' are no numbers either, so the message about the count shows that it is
  // checked first. An explicit nil counts as an argument, which is why none(nil) is refused.
  const char* scripts[] = {"twice()", "twice(1, 2)", "twice('x', 'y')", "none(1)", "none(nil)"};
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    m_reports.clear();
    EXPECT_FALSE(Run(script));
    const std::string name = script[0] == 't' ? "twice" : "none";
    EXPECT_TRUE(m_reports.contains("[" + name + "]: invalid number of arguments"));
  }
  EXPECT_EQ(s_calls, 0);

  // A name longer than the message buffer is cut, not overrun.
  const std::string longName(400, 'n');
  Obj longOne = Bind(&m_config, longName.c_str(), &Twice, "");
  m_reports.clear();
  EXPECT_FALSE(Run(longName + "()"));
  EXPECT_TRUE(m_reports.contains("[nnnnnnnn"));
}

void TakeMixed(int, const char*, vector3) { ++s_calls; }

TEST_F(LuaBindingTest, UsageErrorsNameTheFunctionAndTheArgument) {
  // Each failing script below passes three arguments, so it gets past the count check and fails on
  // a type. The usage text given here must appear along with the message.
  Obj handle = Bind(&m_config, "mixed", &TakeMixed, "usage: mixed(n, s, {x, y, z})");
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"mixed(nil, 's', {1, 2, 3})", "[mixed]: argument 1 must be a number"},
      {"mixed('x', 's', {1, 2, 3})", "[mixed]: argument 1 must be a number"},
      {"mixed(1, {}, {1, 2, 3})", "[mixed]: argument 2 must be a string"},
      {"mixed(1, 's', {1, 2})", "[mixed]: argument 3 must be a table of 3 numbers"},
      // The first bad argument is the one named.
      {"mixed(1, nil, 5)", "[mixed]: argument 2 must be a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    m_reports.clear();
    EXPECT_FALSE(Run(c.script));
    EXPECT_TRUE(m_reports.contains(c.message));
    EXPECT_TRUE(m_reports.contains("usage: mixed(n, s, {x, y, z})"));
  }
  EXPECT_EQ(s_calls, 0);
  // A refused call does no harm to the binding: the same handle serves a correct one.
  EXPECT_TRUE(Run("mixed(1, 's', {1, 2, 3})"));
  EXPECT_EQ(s_calls, 1);
}

void TakeBool(bool) { ++s_calls; }

// In a Lua condition nil counts as false, but a bool parameter refuses it, so a forgotten variable
// is reported and not read as false. The number 0 is accepted.
TEST_F(LuaBindingTest, NilIsNoTruthValue) {
  Obj handle = Bind(&m_config, "takebool", &TakeBool, "");
  EXPECT_FALSE(Run("takebool(nil)"));
  EXPECT_EQ(s_calls, 0);
  EXPECT_TRUE(Run("takebool(0)"));
  EXPECT_EQ(s_calls, 1);
}

// Returns a reused buffer, as a bound function may.
const wchar_t* NextWide() {
  // Each call overwrites the buffer, so a script value that merely kept the pointer would change
  // with the next call. The serial runs on for the whole program, and the test below counts on
  // being the first to use it.
  static wchar_t buffer[16];
  static int serial = 0;
  std::swprintf(buffer, 16, L"wide%d", ++serial);
  return buffer;
}
std::wstring s_lastWide;
void TakeWide(const wchar_t* text) { s_lastWide = text; }

TEST_F(LuaBindingTest, WideTextTravelsBetweenBoundFunctionsAsTaggedCopies) {
  // Comes before the bindings that pass wide text, since the tag is what marks such a value as
  // one.
  LuaBinding::AddWideTextTag(m_config);
  Obj next = Bind(&m_config, "nextwide", &NextWide, "");
  Obj take = Bind(&m_config, "takewide", &TakeWide, "");
  // Both values are made before either is read. If the script held the shared buffer and not a
  // copy, first would read "wide2" here.
  ASSERT_TRUE(Run("first = nextwide() second = nextwide() takewide(first)"));
  EXPECT_EQ(s_lastWide, L"wide1");
  ASSERT_TRUE(Run("takewide(second)"));
  EXPECT_EQ(s_lastWide, L"wide2");

  // Other values, the state's own plain userdata included, are refused.
  for (const char* script : {"takewide('wide')", "takewide(1)", "takewide(_LuaConfig)", "takewide({})"}) {
    SCOPED_TRACE(script);
    m_reports.clear();
    EXPECT_FALSE(Run(script));
    EXPECT_TRUE(m_reports.contains("[takewide]: argument 1 must be a wide text"));
  }
}

TEST_F(LuaBindingTest, LastHandleRemovesTheGlobal) {
  Obj first = Bind(&m_config, "twice", &Twice, "");
  // The copy shares the binding, so the global stays until both handles have let go.
  Obj second = first;
  EXPECT_EQ(m_config.GetType("twice"), LuaConfig::LT_FUNCTION);
  first.Reset();
  EXPECT_TRUE(first.IsEmpty());
  first.Reset();  // nothing on an empty handle
  ASSERT_TRUE(Run("r = twice(4)"));
  EXPECT_EQ(Number("r"), 8);
  second.Reset();
  EXPECT_EQ(m_config.GetType("twice"), LuaConfig::LT_NIL);

  // Released at once: created and removed again.
  Bind(&m_config, "brief", &Twice, "");
  EXPECT_EQ(m_config.GetType("brief"), LuaConfig::LT_NIL);
}

TEST_F(LuaBindingTest, AssignmentKeepsTheCountRight) {
  Obj a = Bind(&m_config, "twice", &Twice, "");
  Obj b = a;
  a = a;  // self
  a = b;  // same binding
  // The count is 1 after Bind and 2 after the copy, stays 2 through both assignments and drops to
  // 1 here. Had an assignment lost a count, the global would already be gone.
  b.Reset();
  EXPECT_EQ(m_config.GetType("twice"), LuaConfig::LT_FUNCTION);  // a still holds it

  // A move hands the binding over without changing the count and leaves the source empty.
  Obj moved = std::move(a);
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(m_config.GetType("twice"), LuaConfig::LT_FUNCTION);
  Obj other = Bind(&m_config, "other", &Twice, "");
  moved = std::move(other);  // moved's binding goes, other's passes over
  EXPECT_EQ(m_config.GetType("twice"), LuaConfig::LT_NIL);
  EXPECT_EQ(m_config.GetType("other"), LuaConfig::LT_FUNCTION);

  moved = Obj();  // an empty handle over the last one
  EXPECT_TRUE(moved.IsEmpty());
  EXPECT_EQ(m_config.GetType("other"), LuaConfig::LT_NIL);
}

TEST_F(LuaBindingTest, KeptClosureFailsAfterItsBindingIsReleased) {
  Obj handle = Bind(&m_config, "twice", &Twice, "");
  // The script now has a second reference to the closure, which releasing the handle does not
  // remove with the global. The closure itself has to notice that its binding has ended.
  ASSERT_TRUE(Run("kept = twice"));
  handle.Reset();
  m_reports.clear();
  EXPECT_FALSE(Run("kept(1)"));
  EXPECT_TRUE(m_reports.contains("[twice]: called after its binding was released"));

  // A new binding in the freed slot does not revive the old closure.
  Obj reused = Bind(&m_config, "twice", &Twice, "");
  m_reports.clear();
  EXPECT_FALSE(Run("kept(1)"));
  EXPECT_TRUE(m_reports.contains("called after its binding was released"));
  ASSERT_TRUE(Run("r = twice(3)"));
  EXPECT_EQ(Number("r"), 6);
  // The one counted call is twice(3); neither call of kept reached the C++ function.
  EXPECT_EQ(s_calls, 1);
}

TEST_F(LuaBindingTest, RebindingReplacesTheGlobalAndTheOldReleaseClearsTheName) {
  Obj old = Bind(&m_config, "f", &Twice, "");
  Obj newer = Bind(&m_config, "f", &WeightedSum<int>, "");  // protection lets host functions in
  // Gives 5 from WeightedSum, where the replaced Twice would give 10.
  ASSERT_TRUE(Run("r = f(5)"));
  EXPECT_EQ(Number("r"), 5);
  // A release clears whatever stands under the name, without regard to which binding put it there.
  // The newer handle still holds its binding but has lost its global, so release the old handle
  // before binding a name again.
  old.Reset();
  EXPECT_EQ(m_config.GetType("f"), LuaConfig::LT_NIL);
  EXPECT_FALSE(newer.IsEmpty());
}

std::vector<std::string> s_hooked;
void Hook(const char* name) { s_hooked.emplace_back(name); }

TEST_F(LuaBindingTest, RegistrationAndClearingHooksSeeTheName) {
  s_hooked.clear();
  m_config.SetOnRegister(Hook);
  m_config.SetOnClear(Hook);
  Obj handle = Bind(&m_config, "hooked", &Twice, "");
  handle.Reset();
  // The first entry comes from Bind, the second from the Reset that removes the global.
  EXPECT_EQ(s_hooked, (std::vector<std::string>{"hooked", "hooked"}));
  m_config.SetOnRegister(nullptr);
  m_config.SetOnClear(nullptr);
}

TEST_F(LuaBindingTest, CallReadsTypedResults) {
  ASSERT_TRUE(
      Run("function zero() return 0 end function half() return 0.5 end function minus() return -1 end"
          " function nothing() end function word() return 'abc' end function three() return '3' end"
          " function add(a) return a + 1 end"));
  // A number counts as true unless it is 0, so 0.5 must not be cut down to an integer first. A
  // missing result and a text that is no number make Execute fail.
  const struct {
    const char* name;
    bool ok;
    bool result;
  } bools[] = {{"zero", true, false},
               {"half", true, true},
               {"minus", true, true},
               {"nothing", false, false},
               {"word", false, false}};
  for (const auto& c : bools) {
    SCOPED_TRACE(c.name);
    // A new Call for each case, so a failed one shows the initial false and not the result of the
    // case before.
    Call<bool> call;
    EXPECT_EQ(call.Execute(&m_config, c.name), c.ok);
    EXPECT_EQ(call.GetResult(), c.result);
  }

  Call<float> three;
  EXPECT_TRUE(three.Execute(&m_config, "three"));
  EXPECT_EQ(three.GetResult(), 3.0f);
  Call<float> add;
  EXPECT_TRUE(add.Execute(&m_config, "add", 41));
  EXPECT_EQ(add.GetResult(), 42.0f);

  // A failed Execute keeps the earlier result.
  EXPECT_FALSE(add.Execute(&m_config, "word", 1));
  EXPECT_EQ(add.GetResult(), 42.0f);
}

TEST_F(LuaBindingTest, CallPassesArgumentsInOrder) {
  ASSERT_TRUE(Run("function keep(a, b, c, d) kept = a .. '|' .. b .. '|' .. c .. '|' .. d end"));
  Call<void> call;
  ASSERT_TRUE(call.Execute(&m_config, "keep", "text", 2.5f, 7, true));
  // The true arrives as the number 1. As a Lua boolean it would make the concatenation in the
  // script fail.
  EXPECT_EQ(Text("kept"), "text|2.5|7|1");
}

TEST_F(LuaBindingTest, ExecuteOfNoFunctionOrAFailingOneLeavesTheStackAsItWas) {
  ASSERT_TRUE(Run("number = 1 tab = {} function fails() undefined() end"));
  lua_State* L = m_config.GetState();
  const int top = lua_gettop(L);
  // The first three names hold nil, a number and a table, so there is nothing to call. The last is
  // a function that raises an error while running, when arguments and error value have been on the
  // stack.
  for (const char* name : {"missing", "number", "tab", "fails"}) {
    SCOPED_TRACE(name);
    Call<void> call;
    EXPECT_FALSE(call.Execute(&m_config, name));
    Call<bool> withResult;
    EXPECT_FALSE(withResult.Execute(&m_config, name, "argument"));
    EXPECT_EQ(lua_gettop(L), top);
  }
}

TEST_F(LuaBindingTest, CallRefReturnsACopyOfItsText) {
  // Each call of fresh joins a new string that no script variable keeps, so the collector is free
  // to discard it after the call.
  ASSERT_TRUE(
      Run("serial = 0 function fresh() serial = serial + 1 return 'text' .. serial end"
          " function number() return 5 end"));
  const int fresh = m_config.CreateRef("fresh");
  const int number = m_config.CreateRef("number");

  CallRef<const char*> call;
  EXPECT_EQ(call.GetResult(), nullptr);
  ASSERT_TRUE(call.Execute(&m_config, fresh));
  // The Lua string has left the stack; collecting and making more strings must not touch the copy.
  m_config.GarbageCollect();
  ASSERT_TRUE(Run("for i = 1, 200 do local s = 'garbage' .. i end"));
  m_config.GarbageCollect();
  EXPECT_STREQ(call.GetResult(), "text1");

  ASSERT_TRUE(call.Execute(&m_config, number));
  // A number result is read as text, and the new copy takes the place of "text1".
  EXPECT_STREQ(call.GetResult(), "5");

  m_config.RemoveRef(fresh);
  m_config.RemoveRef(number);
}

TEST_F(LuaBindingTest, CallRefRefusesNilAndReleasedReferences) {
  ASSERT_TRUE(Run("calls = 0 function count(n) calls = calls + (n or 1) end"));
  lua_State* L = m_config.GetState();
  const int top = lua_gettop(L);
  const int ref = m_config.CreateRef("count");

  CallRef<void> call;
  EXPECT_TRUE(call.Execute(&m_config, ref));
  EXPECT_TRUE(call.Execute(&m_config, ref, 10));
  EXPECT_TRUE(call.Execute(&m_config, ref, true));
  // Adds up 1 for the call without an argument, 10 for the second and 1 for true, which arrives as
  // a number. The sum must be the same after the refused calls below, which shows that none of
  // them ran the function.
  EXPECT_EQ(Number("calls"), 12);

  m_config.RemoveRef(ref);
  // The reference was valid a moment ago; once removed, its number must be refused like the nil
  // reference and like one that was never handed out.
  EXPECT_FALSE(call.Execute(&m_config, ref));
  EXPECT_FALSE(call.Execute(&m_config, LUA_REFNIL));
  EXPECT_FALSE(call.Execute(&m_config, 12345));
  CallRef<const char*> text;
  EXPECT_FALSE(text.Execute(&m_config, ref));
  EXPECT_EQ(text.GetResult(), nullptr);
  EXPECT_EQ(Number("calls"), 12);
  EXPECT_EQ(lua_gettop(L), top);
}

}  // namespace
