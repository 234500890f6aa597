// The C interface as a host drives it: the stack, calls, closures, tags, userdata,
// tables, references, the auxiliary library and the debug interface.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lauxlib.h"
#include "support/temp_dir.h"
#include "lua.h"
#include "luadebug.h"
#include "lualib.h"

namespace {

// Gives each test a fresh state with the basic library and an _ALERT that appends to a string. The
// library's default error handler reports through _ALERT, so tests can compare the exact text of
// an error.
class CApi : public testing::Test {
 protected:
  void SetUp() override {
    L = lua_open(0);
    ASSERT_NE(L, nullptr);
    lua_baselibopen(L);
    // Must come after lua_baselibopen, which installs an _ALERT of its own; in the other order the
    // capture would be overwritten.
    lua_register(L, "_ALERT", collectAlert);
    // The text outlives a single state, so whatever an earlier test left has to go first.
    alerts().clear();
  }
  void TearDown() override { lua_close(L); }

  // Static because a lua_CFunction is a plain function pointer and collectAlert has no fixture
  // object to reach.
  static std::string& alerts() {
    static std::string text;
    return text;
  }
  static int collectAlert(lua_State* L) {
    alerts() += lua_tostring(L, 1);
    return 0;
  }
  // Takes the length from lua_strlen, so embedded zero bytes survive, and tells a value without
  // text from an empty string. A number at the index is turned into a string in place, since
  // lua_tostring converts the slot itself.
  std::string str(int index) {
    const char* s = lua_tostring(L, index);
    return s ? std::string(s, lua_strlen(L, index)) : std::string("<null>");
  }
  int run(const char* code) { return lua_dostring(L, code); }

  lua_State* L = nullptr;
};

TEST_F(CApi, StackManipulation) {
  EXPECT_EQ(lua_gettop(L), 0);
  lua_pushnumber(L, 1);
  lua_pushstring(L, "two");
  lua_pushnil(L);
  lua_pushnumber(L, 4);
  EXPECT_EQ(lua_gettop(L), 4);
  EXPECT_EQ(lua_type(L, 3), LUA_TNIL);
  // With four values, 5 lies just above the top and -5 just below the bottom. Such a slot has no
  // type at all, unlike slot 3, which holds a nil.
  EXPECT_EQ(lua_type(L, 5), LUA_TNONE);
  EXPECT_EQ(lua_type(L, -5), LUA_TNONE);
  EXPECT_STREQ(lua_typename(L, lua_type(L, 5)), "no value");

  lua_insert(L, 1);  // 4 1 two nil
  EXPECT_EQ(lua_tonumber(L, 1), 4);
  lua_remove(L, 2);  // 4 two nil
  EXPECT_EQ(str(2), "two");
  lua_pushvalue(L, 2);  // 4 two nil two
  EXPECT_EQ(lua_gettop(L), 4);
  EXPECT_TRUE(lua_equal(L, 2, 4));
  EXPECT_FALSE(lua_equal(L, 1, 4));
  // Slot 9 is empty; comparing with an absent value gives false and raises no error.
  EXPECT_FALSE(lua_equal(L, 1, 9));

  // Growing from 4 to 6 fills the new slots with nil.
  lua_settop(L, 6);
  EXPECT_EQ(lua_type(L, 6), LUA_TNIL);
  // A negative index counts from the top and names the slot that becomes the new top: 6 - 3 + 1 =
  // 4.
  lua_settop(L, -3);
  EXPECT_EQ(lua_gettop(L), 4);
  lua_pop(L, 4);
  EXPECT_EQ(lua_gettop(L), 0);
  EXPECT_GE(lua_stackspace(L), LUA_MINSTACK);
}

TEST_F(CApi, AuxiliaryErrorsTakeNoNullText) {
  lua_register(L, "argerror", [](lua_State* L) {
    // A null message has to come out as empty text between the parentheses of the alert.
    luaL_argerror(L, 2, nullptr);
    return 0;
  });
  lua_register(L, "checkstack", [](lua_State* L) {
    // Asking for 1048576 more slots is beyond the stack's limit, so the check raises before it
    // returns.
    luaL_checkstack(L, 1 << 20, nullptr);
    return 0;
  });
  EXPECT_EQ(run("argerror()"), LUA_ERRRUN);
  EXPECT_NE(alerts().find("bad argument #2 to `argerror' ()"), std::string::npos) << alerts();
  EXPECT_EQ(run("checkstack()"), LUA_ERRRUN);
  EXPECT_NE(alerts().find("stack overflow ()"), std::string::npos) << alerts();
}

TEST_F(CApi, ConversionsChangeTheValueInPlace) {
  // Blanks around a numeral are accepted by the conversion. "x1" is no numeral, so it is refused
  // by lua_isnumber and reads as 0.
  lua_pushstring(L, " 12.5 ");
  lua_pushnumber(L, 0.1);
  lua_pushstring(L, "x1");
  EXPECT_TRUE(lua_isnumber(L, 1));
  EXPECT_EQ(lua_tonumber(L, 1), 12.5);
  EXPECT_EQ(lua_type(L, 1), LUA_TNUMBER);  // as published: the string became a number
  EXPECT_TRUE(lua_isstring(L, 2));
  // Reading the text changes slot 2 from a number into a string, as the type checked next shows.
  // Doing this to a key in the middle of a lua_next walk would upset the walk.
  EXPECT_EQ(str(2), "0.1");
  EXPECT_EQ(lua_type(L, 2), LUA_TSTRING);
  EXPECT_FALSE(lua_isnumber(L, 3));
  EXPECT_EQ(lua_tonumber(L, 3), 0);
  // An absent slot gives a null pointer and length 0, so callers must test the pointer before
  // using it as text.
  EXPECT_EQ(lua_tostring(L, 9), nullptr);
  EXPECT_EQ(lua_strlen(L, 9), 0u);

  // The explicit length keeps the zero byte and what follows it; lua_pushstring would stop there
  // and store only "a".
  lua_pushlstring(L, "a\0b", 3);
  EXPECT_EQ(lua_strlen(L, -1), 3u);
  // A null pointer pushes nil, which is not the same as an empty string.
  lua_pushstring(L, nullptr);
  EXPECT_TRUE(lua_isnil(L, -1));
}

TEST_F(CApi, LessThanUsesTheLtTagMethod) {
  lua_pushnumber(L, 1);
  lua_pushnumber(L, 2);
  lua_pushstring(L, "a");
  lua_pushstring(L, "b");
  EXPECT_TRUE(lua_lessthan(L, 1, 2));
  EXPECT_FALSE(lua_lessthan(L, 2, 1));
  EXPECT_TRUE(lua_lessthan(L, 3, 4));
  EXPECT_FALSE(lua_lessthan(L, 1, 7));
  // Tables have no order of their own, so the comparison goes to the tag method, which compares
  // the v fields. A is pushed first and therefore sits at -2: 1 < 2 holds and the reverse does
  // not.
  ASSERT_EQ(run("T = newtag() settagmethod(T, 'lt', function (a, b) return a.v < b.v end)"
                "A = settag({v = 1}, T) B = settag({v = 2}, T)"), 0);
  lua_getglobal(L, "A");
  lua_getglobal(L, "B");
  EXPECT_TRUE(lua_lessthan(L, -2, -1));
  EXPECT_FALSE(lua_lessthan(L, -1, -2));
}

// Pushes two results in order and returns their count, so callers can ask for all, more or fewer
// than there are. A wrong argument raises before anything is pushed.
int addTwo(lua_State* L) {
  lua_pushnumber(L, luaL_check_number(L, 1) + luaL_check_number(L, 2));
  lua_pushstring(L, "second");
  return 2;
}

TEST_F(CApi, CallsReturnResultsOrErrorCodes) {
  // The function goes on the stack first, then its arguments from first to last. The call removes
  // them all and leaves the results in their place.
  lua_pushcfunction(L, addTwo);
  lua_pushnumber(L, 2);
  lua_pushnumber(L, 3);
  ASSERT_EQ(lua_call(L, 2, LUA_MULTRET), 0);
  ASSERT_EQ(lua_gettop(L), 2);
  EXPECT_EQ(lua_tonumber(L, 1), 5);
  EXPECT_EQ(str(2), "second");
  lua_settop(L, 0);

  // fixed result counts pad with nil or drop
  lua_pushcfunction(L, addTwo);
  lua_pushnumber(L, 1);
  lua_pushnumber(L, 1);
  ASSERT_EQ(lua_call(L, 2, 3), 0);
  EXPECT_EQ(lua_gettop(L), 3);
  EXPECT_TRUE(lua_isnil(L, 3));
  lua_settop(L, 0);

  // an error removes the function and its arguments and reports through _ERRORMESSAGE
  lua_pushnumber(L, 99);
  lua_pushcfunction(L, addTwo);
  lua_pushstring(L, "not a number");
  EXPECT_EQ(lua_call(L, 1, 0), LUA_ERRRUN);
  // What is left is the 99 pushed below the function, which the failed call must not touch.
  EXPECT_EQ(lua_gettop(L), 1);
  // The host called the function straight from the stack, so there is no name to report and the
  // message shows `?'.
  EXPECT_EQ(alerts(), "error: bad argument #1 to `?' (number expected, got string)\n");

  // calling a non-function
  alerts().clear();
  lua_pushnil(L);
  EXPECT_EQ(lua_call(L, 0, 0), LUA_ERRRUN);
  EXPECT_EQ(alerts(), "error: attempt to call a nil value\n");

  // Lua functions, called with lua_rawcall from a protected C function
  ASSERT_EQ(run("function twice(x) return x * 2 end"), 0);
  lua_getglobal(L, "twice");
  lua_pushnumber(L, 21);
  // lua_rawcall returns no status and stops no error: one raised inside would pass on to whatever
  // protected call encloses it, and here there is none. The call must therefore succeed, giving 21
  // * 2 = 42.
  lua_rawcall(L, 1, 1);
  EXPECT_EQ(lua_tonumber(L, -1), 42);
}

// Negative indices find both upvalues whatever the number of arguments. With upvalues 10 and 5 the
// result is 15, and since nothing is stored back, a second call would give 15 again.
int counter(lua_State* L) {
  // upvalues come after the arguments: the count, then the step
  double count = lua_tonumber(L, -2) + lua_tonumber(L, -1);
  lua_pushnumber(L, count);
  return 1;
}

// The single upvalue is in the last slot: index 3 for f(1, 2) and index 1 for f().
int nameOfUpvalue(lua_State* L) {
  lua_pushvalue(L, lua_gettop(L));
  return 1;
}

TEST_F(CApi, CClosuresGetTheirUpvaluesAfterTheArguments) {
  lua_pushnumber(L, 10);
  lua_pushnumber(L, 5);
  // Both pushed values move off the stack into the closure, in the order they were pushed, so only
  // the closure remains in slot 1.
  lua_pushcclosure(L, counter, 2);
  EXPECT_EQ(lua_gettop(L), 1);
  EXPECT_TRUE(lua_iscfunction(L, 1));
  EXPECT_EQ(lua_tocfunction(L, 1), counter);
  lua_setglobal(L, "counter");
  ASSERT_EQ(run("result = counter()"), 0);
  lua_getglobal(L, "result");
  EXPECT_EQ(lua_tonumber(L, -1), 15);
  lua_pop(L, 1);

  lua_pushstring(L, "up");
  lua_pushcclosure(L, nameOfUpvalue, 1);
  lua_setglobal(L, "f");
  ASSERT_EQ(run("a, b = f(1, 2), f()"), 0);
  lua_getglobal(L, "a");
  lua_getglobal(L, "b");
  EXPECT_EQ(str(-2), "up");
  EXPECT_EQ(str(-1), "up");

  ASSERT_EQ(run("function lf() end"), 0);
  lua_getglobal(L, "lf");
  EXPECT_FALSE(lua_iscfunction(L, -1));
  // A function written in Lua has no C address, so the result is null although the value is a
  // function.
  EXPECT_EQ(lua_tocfunction(L, -1), nullptr);
}

// Receives the table in slot 1 and the key in slot 2, and joins the text and the key into one
// result, such as "default for missing".
int indexMethod(lua_State* L) {
  lua_pushstring(L, "default for ");
  lua_pushvalue(L, 2);
  lua_concat(L, 2);
  return 1;
}

TEST_F(CApi, TagsAndTagMethods) {
  int tag = lua_newtag(L);
  EXPECT_EQ(tag, 6);  // the first tag after the basic types
  EXPECT_EQ(lua_newtag(L), 7);
  lua_pushcfunction(L, indexMethod);
  // The method is taken from the top of the stack and removed, which is why the stack is empty
  // afterwards.
  lua_settagmethod(L, tag, "index");
  EXPECT_EQ(lua_gettop(L), 0);
  lua_gettagmethod(L, tag, "index");
  EXPECT_EQ(lua_tocfunction(L, -1), indexMethod);
  lua_pop(L, 1);

  lua_newtable(L);
  lua_settag(L, tag);
  EXPECT_EQ(lua_tag(L, -1), tag);
  lua_pushstring(L, "missing");
  // The result replaces the key on the stack. The table has no such key, so the index method
  // answers; the lua_rawget below passes methods by and finds nil.
  lua_gettable(L, 1);
  EXPECT_EQ(str(-1), "default for missing");
  lua_pop(L, 1);
  lua_pushstring(L, "missing");
  lua_rawget(L, 1);
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_settop(L, 0);

  // The stack is empty here, and an absent slot reports LUA_NOTAG rather than the tag of nil.
  EXPECT_EQ(lua_tag(L, 1), LUA_NOTAG);
  lua_pushnumber(L, 1);
  EXPECT_EQ(lua_tag(L, -1), LUA_TNUMBER);
  lua_settop(L, 0);

  // The destination tag comes first and the source second. The destination is returned, so a new
  // tag can be made right in the argument and still be used afterwards.
  int copy = lua_copytagmethods(L, lua_newtag(L), tag);
  lua_gettagmethod(L, copy, "index");
  EXPECT_EQ(lua_tocfunction(L, -1), indexMethod);
  lua_settop(L, 0);

  // refused events and tags, from a protected call
  const char* const refused[][2] = {
      {"settagmethod(tag({}), 'gettable', print)", "error: cannot change `gettable' tag method for type `table' with default tag\n"},
      {"settagmethod(tag(1), 'add', print)", "error: cannot change `add' tag method for type `number'\n"},
      {"settagmethod(1000, 'add', print)", "error: 1000 is not a valid tag\n"},
      {"settagmethod(tag({}), 'nonsense', print)", "error: `nonsense' is not a valid event name\n"},
      {"settag({}, 1)", "error: tag 1 was not created by `newtag'\n"},
  };
  // Each script runs protected, so a refusal comes back as a status and an alert, and the same
  // state serves the next case.
  for (const auto& c : refused) {
    alerts().clear();
    EXPECT_EQ(run(c[0]), LUA_ERRRUN) << c[0];
    EXPECT_EQ(alerts(), c[1]) << c[0];
  }
}

int gcCount = 0;
// The collector passes the dying userdata as the first argument, still with its type intact.
int countGc(lua_State* L) {
  ++gcCount;
  EXPECT_EQ(lua_type(L, 1), LUA_TUSERDATA);
  return 0;
}

TEST_F(CApi, UserdataWithTags) {
  int tag = lua_newtag(L);
  int values[2] = {0, 0};
  // the same pointer with the same tag is the same userdata; another tag, another one
  lua_pushusertag(L, &values[0], tag);
  lua_pushusertag(L, &values[0], tag);
  lua_pushusertag(L, &values[0], LUA_TUSERDATA);
  lua_pushusertag(L, &values[0], LUA_ANYTAG);
  lua_pushusertag(L, &values[1], tag);
  EXPECT_TRUE(lua_equal(L, 1, 2));
  EXPECT_FALSE(lua_equal(L, 1, 3));
  // LUA_ANYTAG accepts a userdata that already exists for the pointer. Two exist, one for each
  // tag, and either is a right answer, so the check does not depend on which is found.
  EXPECT_TRUE(lua_equal(L, 4, 1) || lua_equal(L, 4, 3));
  EXPECT_FALSE(lua_equal(L, 1, 5));
  EXPECT_EQ(lua_touserdata(L, 1), &values[0]);
  EXPECT_EQ(lua_topointer(L, 5), &values[1]);
  EXPECT_EQ(lua_tag(L, 1), tag);
  EXPECT_EQ(lua_tag(L, 3), LUA_TUSERDATA);
  lua_settop(L, 0);

  // a block owned by the userdata, aligned for any C type
  auto* block = static_cast<double*>(lua_newuserdata(L, 3 * sizeof(double)));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(double), 0u);
  block[2] = 1.5;
  EXPECT_EQ(lua_touserdata(L, -1), block);
  EXPECT_EQ(lua_tag(L, -1), LUA_TUSERDATA);
  lua_settag(L, tag);
  EXPECT_EQ(lua_tag(L, -1), tag);
  lua_settop(L, 0);

  // `gc' methods run for unreachable userdata, once
  gcCount = 0;
  lua_pushcfunction(L, countGc);
  lua_settagmethod(L, tag, "gc");
  lua_newuserdata(L, 8);
  lua_settag(L, tag);
  // This one stays reachable through the global "kept", so its method must not run in the
  // collections below.
  lua_pushusertag(L, &values[1], tag);
  lua_setglobal(L, "kept");
  // The stack counts as reachable, so the fresh userdata has to leave it before the collection.
  lua_settop(L, 0);
  // A threshold of 0 KB is below what is in use, so setting it runs a full collection at once.
  lua_setgcthreshold(L, 0);
  EXPECT_EQ(gcCount, 3);  // the owned block, the fresh userdata and &values[0] with this tag
  // The three userdata are already gone, so a second collection must not call their methods again.
  lua_setgcthreshold(L, 0);
  EXPECT_EQ(gcCount, 3);

  // an invalid tag for a userdata
  lua_pushcfunction(L, [](lua_State* L) {
    // The 2 in the expected message is LUA_TNUMBER, a basic tag that belongs to numbers and cannot
    // be put on a userdata.
    lua_pushusertag(L, nullptr, LUA_TNUMBER);
    return 0;
  });
  alerts().clear();
  EXPECT_EQ(lua_call(L, 0, 0), LUA_ERRRUN);
  EXPECT_EQ(alerts(), "error: invalid tag for a userdata (2)\n");
}

TEST_F(CApi, GlobalsAndRawAccess) {
  // The old table of globals stays in slot 1 and the new one in slot 2, so each can be put in
  // force in turn.
  lua_getglobals(L);
  lua_newtable(L);
  lua_pushcfunction(L, addTwo);
  lua_setglobal(L, "only");  // still in the old table
  // lua_setglobals removes the table it is given, so a copy is passed and slot 2 keeps the
  // original.
  lua_pushvalue(L, -1);
  lua_setglobals(L);
  lua_getglobal(L, "only");
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_pop(L, 1);
  lua_pushvalue(L, 1);
  lua_setglobals(L);
  lua_getglobal(L, "only");
  EXPECT_TRUE(lua_iscfunction(L, -1));
  lua_settop(L, 0);

  lua_newtable(L);
  lua_pushstring(L, "k");
  lua_pushnumber(L, 1);
  // lua_rawset takes both key and value from the stack. lua_rawseti below takes only the value,
  // with the integer key as its last parameter. Both leave the table in slot 1.
  lua_rawset(L, 1);
  lua_pushnumber(L, 7);
  lua_rawseti(L, 1, 3);
  lua_pushstring(L, "v");
  lua_rawseti(L, 1, 1);
  lua_rawgeti(L, 1, 3);
  EXPECT_EQ(lua_tonumber(L, -1), 7);
  lua_pushstring(L, "k");
  lua_gettable(L, 1);
  EXPECT_EQ(lua_tonumber(L, -1), 1);
  lua_settop(L, 1);
  // Without an n field the size is the largest numeric key that holds a value: 3, although key 2
  // is missing.
  EXPECT_EQ(lua_getn(L, 1), 3);
  lua_pushstring(L, "n");
  lua_pushnumber(L, 10);
  lua_settable(L, 1);
  // A numeric n field takes precedence over the keys present, so the size is now 10.
  EXPECT_EQ(lua_getn(L, 1), 10);

  // lua_next walks every key once; the key goes, the next key and value come
  int pairs = 0;
  lua_pushnil(L);
  while (lua_next(L, 1)) {
    ++pairs;
    // Drops the value only. The key has to stay on top, because the next lua_next continues from
    // it.
    lua_pop(L, 1);
  }
  // The keys are k, 3, 1 and n. The last lua_next removes the key and pushes nothing, so the table
  // alone remains.
  EXPECT_EQ(pairs, 4);
  EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(CApi, ConcatConvertsNumbersAndUsesTagMethods) {
  lua_pushstring(L, "a");
  lua_pushnumber(L, 1);
  lua_pushstring(L, "");
  lua_pushnumber(L, 2.5);
  // Joins the top four values into one: "a", 1, "" and 2.5 become "a12.5".
  lua_concat(L, 4);
  EXPECT_EQ(lua_gettop(L), 1);
  EXPECT_EQ(str(1), "a12.5");
  // One value is left as it is, while joining none pushes an empty string; hence the text in slot
  // 2 afterwards.
  lua_concat(L, 1);
  EXPECT_EQ(str(1), "a12.5");
  lua_concat(L, 0);
  EXPECT_EQ(str(2), "");
  lua_settop(L, 0);

  ASSERT_EQ(run("T = newtag() settagmethod(T, 'concat', function (a, b) return 'joined' end) X = settag({}, T)"), 0);
  lua_pushstring(L, "s");
  lua_getglobal(L, "X");
  // The plain string brings no concat method, so the one that belongs to X, the second operand,
  // decides the result.
  lua_concat(L, 2);
  EXPECT_EQ(str(-1), "joined");
}

TEST_F(CApi, ReferencesAndTheRegistry) {
  lua_newtable(L);
  // The second argument says whether the reference keeps its value alive. lua_ref removes the
  // value from the stack, so from here on this reference is all that holds the table.
  int locked = lua_ref(L, 1);
  lua_newtable(L);
  int weak = lua_ref(L, 0);
  lua_pushnil(L);
  // Nil needs no entry of its own and gets a fixed reference, even when locking is asked for.
  EXPECT_EQ(lua_ref(L, 1), LUA_REFNIL);
  EXPECT_EQ(lua_gettop(L), 0);
  // Frees the table held by the unlocked reference alone; the locked one survives.
  lua_setgcthreshold(L, 0);
  EXPECT_EQ(lua_getref(L, locked), 1);
  EXPECT_TRUE(lua_istable(L, -1));
  // A reference whose value was collected gives 0 and pushes nothing, so the top still counts just
  // the locked table. Callers must check the result before they pop.
  EXPECT_EQ(lua_getref(L, weak), 0);
  EXPECT_EQ(lua_gettop(L), 1);
  lua_unref(L, locked);
  EXPECT_EQ(lua_getref(L, locked), 0);
  lua_unref(L, locked);  // twice is harmless
  // A number that was never handed out as a reference is refused in the same way as a released
  // one.
  EXPECT_EQ(lua_getref(L, 1 << 20), 0);

  lua_getregistry(L);
  EXPECT_TRUE(lua_istable(L, -1));
}

TEST_F(CApi, AuxiliaryLibraryChecksArguments) {
  // A function to register as f, the argument text to call it with, and the alert expected after
  // "error: ".
  struct Case {
    lua_CFunction fn;
    const char* args;
    const char* alert;
  };
  // An explicit nil counts as an argument: luaL_opt_number refuses it here, and gives its default
  // only when the argument is absent, as in g() below.
  static const Case cases[] = {
      {[](lua_State* L) { luaL_checktype(L, 1, LUA_TTABLE); return 0; }, "1", "bad argument #1 to `f' (table expected, got number)"},
      {[](lua_State* L) { luaL_checkany(L, 2); return 0; }, "1", "bad argument #2 to `f' (value expected)"},
      {[](lua_State* L) { luaL_check_string(L, 1); return 0; }, "{}", "bad argument #1 to `f' (string expected, got table)"},
      {[](lua_State* L) { (void)luaL_check_int(L, 1); return 0; }, "'x'", "bad argument #1 to `f' (number expected, got string)"},
      {[](lua_State* L) { luaL_opt_number(L, 1, 0); return 0; }, "nil", "bad argument #1 to `f' (number expected, got nil)"},
      {[](lua_State* L) { luaL_checkstack(L, 100000, "too many"); return 0; }, "", "stack overflow (too many)"},
      {[](lua_State* L) { luaL_verror(L, "value %d of %s", 3, "x"); return 0; }, "", "value 3 of x"},
  };
  for (const Case& c : cases) {
    lua_register(L, "f", c.fn);
    alerts().clear();
    std::string code = std::string("f(") + c.args + ")";
    EXPECT_EQ(run(code.c_str()), LUA_ERRRUN) << code;
    // The expected texts leave out the newline that ends an alert, so the comparison stops before
    // it.
    EXPECT_EQ(alerts().substr(0, alerts().find('\n')), std::string("error: ") + c.alert) << code;
  }

  lua_register(L, "g", [](lua_State* L) {
    EXPECT_EQ(luaL_opt_number(L, 1, 7), 7);
    // Starts at a wrong value, so the check below fails unless the length of the default, 3, is
    // really written.
    size_t len = 99;
    EXPECT_STREQ(luaL_opt_lstr(L, 2, "def", &len), "def");
    EXPECT_EQ(len, 3u);
    return 0;
  });
  EXPECT_EQ(run("g()"), 0);

  static const char* const list[] = {"read", "write", nullptr};
  // The list ends at its null pointer. The result is a position counted from 0, or -1 when the
  // name is not there.
  EXPECT_EQ(luaL_findstring("write", list), 1);
  EXPECT_EQ(luaL_findstring("seek", list), -1);
}

// Mixes the ways of filling a buffer. Each round adds 1 + 2 + 5 = 8 characters and the end adds 2,
// so 5000 rounds make 40002.
int buildString(lua_State* L) {
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  const int pieces = static_cast<int>(lua_tonumber(L, 1));
  for (int i = 0; i < pieces; ++i) {
    luaL_putchar(&b, 'x');
    luaL_addstring(&b, "yz");
    lua_pushstring(L, "value");
    // A buffer may keep finished pieces on the stack, so the stack must be balanced between buffer
    // calls. This call is the exception: it expects the value on top and removes it.
    luaL_addvalue(&b);
  }
  char* room = luaL_prepbuffer(&b);
  std::memcpy(room, "!!", 2);
  // Bytes written straight into the prepared room do not belong to the string until their number
  // is added here.
  luaL_addsize(&b, 2);
  luaL_pushresult(&b);
  return 1;
}

TEST_F(CApi, BuffersBuildStringsOfAnySize) {
  for (int pieces : {0, 1, 1000, 5000}) {
    lua_pushcfunction(L, buildString);
    lua_pushnumber(L, pieces);
    ASSERT_EQ(lua_call(L, 1, 1), 0);
    std::string expected;
    for (int i = 0; i < pieces; ++i) expected += "xyzvalue";
    expected += "!!";
    EXPECT_EQ(str(-1), expected) << pieces;
    lua_pop(L, 1);
  }
  EXPECT_EQ(lua_gettop(L), 0);
}

// Global because hooks are plain function pointers; the test clears it before it sets them.
std::vector<std::string> hookEvents;

// A call hook receives little more than the event, so what and name are asked for here. The main
// chunk has no name and is recorded as "?".
void recordCall(lua_State* L, lua_Debug* ar) {
  lua_getinfo(L, "Sn", ar);
  hookEvents.push_back(std::string(ar->event) + " " + ar->what + " " + (ar->name ? ar->name : "?"));
}

void recordLine(lua_State* L, lua_Debug* ar) { hookEvents.push_back("line " + std::to_string(ar->currentline)); }

TEST_F(CApi, DebugInterface) {
  // Runs while probe is active, so level 0 is inspect itself, 1 is probe, 2 the main chunk, and 3
  // does not exist.
  lua_register(L, "inspect", [](lua_State* L) {
    lua_Debug ar;
    EXPECT_EQ(lua_getstack(L, 0, &ar), 1);
    lua_getinfo(L, "Snlu", &ar);
    EXPECT_STREQ(ar.what, "C");
    EXPECT_STREQ(ar.namewhat, "global");
    EXPECT_STREQ(ar.name, "inspect");
    EXPECT_EQ(ar.currentline, -1);
    EXPECT_EQ(lua_getstack(L, 1, &ar), 1);
    // The f option also pushes the function itself, which has to be popped again after the checks.
    lua_getinfo(L, "Slnuf", &ar);
    EXPECT_STREQ(ar.what, "Lua");
    EXPECT_STREQ(ar.source, "@probe.lua");
    EXPECT_STREQ(ar.name, "probe");
    EXPECT_EQ(ar.linedefined, 2);
    EXPECT_EQ(ar.currentline, 4);
    EXPECT_EQ(ar.nups, 0);
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_pop(L, 1);
    const char* name = lua_getlocal(L, &ar, 1);
    EXPECT_STREQ(name, "a");
    EXPECT_EQ(lua_tonumber(L, -1), 10);
    lua_pop(L, 1);
    EXPECT_STREQ(lua_getlocal(L, &ar, 2), "b");
    lua_pop(L, 1);
    // With no third local the result is null and nothing is pushed, so no pop follows.
    EXPECT_EQ(lua_getlocal(L, &ar, 3), nullptr);
    lua_pushnumber(L, 99);
    // Removes the 99 from the stack and stores it in the b of the running probe, so probe returns
    // 99 in place of 20.
    EXPECT_STREQ(lua_setlocal(L, &ar, 2), "b");
    EXPECT_EQ(lua_getstack(L, 2, &ar), 1);
    lua_getinfo(L, "S", &ar);
    EXPECT_STREQ(ar.what, "main");
    EXPECT_EQ(lua_getstack(L, 3, &ar), 0);
    EXPECT_EQ(lua_getinfo(L, "?", &ar), 0);
    return 0;
  });
  const char* code =
      "\n"
      "function probe(a)\n"
      "  local b = 20\n"
      "  inspect()\n"
      "  return b\n"
      "end\n"
      "result = probe(10)\n";
  ASSERT_EQ(lua_dobuffer(L, code, std::strlen(code), "@probe.lua"), 0);
  lua_getglobal(L, "result");
  EXPECT_EQ(lua_tonumber(L, -1), 99);
  lua_pop(L, 1);

  // '>' describes a function that is not running, taken from the top of the stack
  lua_getglobal(L, "probe");
  lua_Debug inactive;
  ASSERT_EQ(lua_getinfo(L, ">Sl", &inactive), 1);
  EXPECT_STREQ(inactive.what, "Lua");
  EXPECT_EQ(inactive.linedefined, 2);
  EXPECT_EQ(inactive.currentline, -1);
  EXPECT_EQ(lua_gettop(L), 0);

  ASSERT_EQ(run("function hooked(x)\n  local y = x\n  return y\nend"), 0);
  hookEvents.clear();
  // Setting a hook returns the one it replaces: none at first, and the test's own hooks when they
  // are taken off again.
  EXPECT_EQ(lua_setcallhook(L, recordCall), nullptr);
  lua_setlinehook(L, recordLine);
  ASSERT_EQ(run("hooked(1)"), 0);
  EXPECT_EQ(lua_setcallhook(L, nullptr), recordCall);
  EXPECT_EQ(lua_setlinehook(L, nullptr), recordLine);
  const std::vector<std::string> expected = {"call main ?", "line 1", "call Lua hooked", "line 2", "line 3",
                                             "return Lua hooked", "return main ?"};
  EXPECT_EQ(hookEvents, expected);
}

TEST_F(CApi, StackOverflowIsAnErrorForScriptsAndHosts) {
  alerts().clear();
  EXPECT_EQ(run("function r() return r() + 1 end r()"), LUA_ERRRUN);
  EXPECT_NE(alerts().find("stack overflow"), std::string::npos);
  // C functions recursing through lua_call hit the same limit
  lua_register(L, "deep", [](lua_State* L) {
    // Each level adds a C++ frame besides its Lua one, so the limit has to act before the host's
    // own stack runs out.
    lua_getglobal(L, "deep");
    lua_rawcall(L, 0, 0);
    return 0;
  });
  alerts().clear();
  EXPECT_EQ(run("deep()"), LUA_ERRRUN);
  EXPECT_NE(alerts().find("stack overflow"), std::string::npos);
  // the state is usable afterwards
  EXPECT_EQ(run("x = 1"), 0);
  EXPECT_EQ(lua_gettop(L), 0);
}

// With a stack large enough not to run out first, the nesting limit stops Lua calls and
// tag methods (which the machine runs without nesting C++ frames) at the same depth, and
// an error deep in such calls leaves the whole depth to the next call.
TEST(CApiNesting, LimitHoldsForLuaCallsAndTagMethods) {
  lua_State* L = lua_open(100000);
  ASSERT_NE(L, nullptr);
  lua_baselibopen(L);
  // The handler keeps the message in msg, as this test captures no alerts. Every r line is a
  // protected call with mode 'x', so the script goes on after the error, and n counts the levels
  // entered.
  const char* const script =
      "_ERRORMESSAGE = function (m) msg = m end\n"
      "function r() n = n + 1; r() end\n"
      "T = newtag()\n"
      "settagmethod(T, 'index', function (t, k) n = n + 1; return t[k] end)\n"
      "settagmethod(T, 'add', function (a, b) n = n + 1; return a + b end)\n"
      "function d(k) if k == 0 then return 0 end return d(k - 1) + 1 end\n"
      "function e(k) if k == 0 then error('bottom') end return e(k - 1) end\n"
      "local o = settag({}, T)\n"
      "n = 0; r1 = call(r, {}, 'x'); n1 = n; m1 = msg\n"
      "n = 0; r2 = call(function () return %o.x end, {}, 'x'); n2 = n; m2 = msg\n"
      "n = 0; r3 = call(function () return %o + 1 end, {}, 'x'); n3 = n; m3 = msg\n"
      "r4 = call(e, {500}, 'x'); m4 = msg\n"
      "depth = d(990) + d(990)\n";
  ASSERT_EQ(lua_dostring(L, script), 0);
  // Like text below, pops what it pushed, so the final check of an empty stack still speaks for
  // the script.
  auto number = [&](const char* name) {
    lua_getglobal(L, name);
    double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
  };
  auto text = [&](const char* name) {
    lua_getglobal(L, name);
    std::string v = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<not a string>";
    lua_pop(L, 1);
    return v;
  };
  // the chunk and call() take two levels, the protected function a third for methods
  EXPECT_EQ(number("n1"), 998);
  // Both counts thus come to the same limit: 2 + 998 and 3 + 997 are 1000 levels.
  EXPECT_EQ(number("n2"), 997);
  EXPECT_EQ(number("n3"), 997);
  for (const char* m : {"m1", "m2", "m3"}) EXPECT_EQ(text(m), "stack overflow") << m;
  EXPECT_EQ(text("m4"), "bottom");
  // Each d(990) goes 991 calls deep and adds 1 on each way back but the last, so 990 + 990 = 1980.
  // Levels still held from the error raised under e(500) would stop it short.
  EXPECT_EQ(number("depth"), 1980);
  EXPECT_EQ(lua_gettop(L), 0);
  lua_close(L);
}

int destroyed = 0;
// Counts destructions, so a C++ frame left without unwinding shows up as a missing one.
struct Guard {
  ~Guard() { ++destroyed; }
};

TEST_F(CApi, ErrorsUnwindThroughHostFramesRunningDestructors) {
  destroyed = 0;
  lua_register(L, "fails", [](lua_State* L) {
    Guard guard;
    lua_error(L, "from the host");
    return 0;
  });
  lua_register(L, "callsLua", [](lua_State* L) {
    Guard guard;
    lua_getglobal(L, "fails");
    lua_rawcall(L, 0, 0);
    return 0;
  });
  alerts().clear();
  EXPECT_EQ(run("callsLua()"), LUA_ERRRUN);
  // One for each of the two C functions: the error leaves fails, passes lua_rawcall and leaves
  // callsLua before the protected call stops it.
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(alerts(), "error: from the host\n");
}

TEST_F(CApi, GcThresholdInKilobytes) {
  EXPECT_GT(lua_getgccount(L), 0);
  lua_setgcthreshold(L, 5000);
  EXPECT_EQ(lua_getgcthreshold(L), 5000);
  // a collection sets the threshold to twice what is in use
  ASSERT_EQ(run("big = {} for i = 1, 20000 do big[i] = {} end big = nil"), 0);
  // Taken while the dropped tables are still counted, as the drop below is measured against it.
  const int before = lua_getgccount(L);
  lua_setgcthreshold(L, 0);
  EXPECT_LT(lua_getgccount(L), before);
  // Both figures are whole kilobytes, so rounding can add one: with 10.6 KB in use the count is 10
  // and the threshold of 21.2 reads as 21, which is 2 * 10 + 1.
  EXPECT_LE(lua_getgcthreshold(L), 2 * lua_getgccount(L) + 1);
  EXPECT_GE(lua_getgcthreshold(L), 2 * lua_getgccount(L));
}

TEST_F(CApi, DofileRunsFilesAndReportsMissingOnes) {
  vr2test::TempDir dir;
  // a first line starting with '#' is skipped, and the lines after it keep their numbers
  const auto script = dir.write("script.lua", "#!/usr/bin/lua\nvalue = 'from file'\nerror('oops')\n");
  EXPECT_EQ(lua_dofile(L, script.c_str()), LUA_ERRRUN);
  EXPECT_EQ(alerts(), "error: oops\n");
  // The assignment on the line before the error took effect; a failing script is not undone.
  lua_getglobal(L, "value");
  EXPECT_EQ(str(-1), "from file");
  lua_pop(L, 1);
  const auto bad = dir.write("bad.lua", "x = = 1\n");
  alerts().clear();
  EXPECT_EQ(lua_dofile(L, bad.c_str()), LUA_ERRSYNTAX);
  EXPECT_NE(alerts().find("bad.lua"), std::string::npos);
  // A file that cannot be opened has a status of its own, distinct from one that does not compile.
  EXPECT_EQ(lua_dofile(L, (dir.path() / "missing.lua").c_str()), LUA_ERRFILE);
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST(CApiOpen, EachStateIsIndependentAndClosesCleanly) {
  // Asks for a stack of 100 slots, while 0 below means the default size.
  lua_State* a = lua_open(100);
  lua_State* b = lua_open(0);
  lua_pushnumber(a, 1);
  lua_setglobal(a, "x");
  lua_getglobal(b, "x");
  EXPECT_TRUE(lua_isnil(b, -1));
  // a small stack overflows early
  lua_baselibopen(a);
  EXPECT_EQ(lua_dostring(a, "function r(n) return r(n) end r(1)"), LUA_ERRRUN);
  lua_close(a);
  lua_close(b);
  // A null state must be accepted too.
  lua_close(nullptr);
}

}  // namespace
