#include "support/lua_test.h"
#include "lua/sctclass.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "lua/sct.h"
#include "lua/sctglobals.h"
#include "lua/upcalls.h"

namespace {

// Two kinds of program object: Hull, with the class Base and its subclass Frigate, and Cargo,
// with the unrelated class Other.
struct Hull {
  float speed = 0;
  float armour = 0;
};
struct Cargo {
  double mass = 0;
};

Hull s_hull;
Cargo s_cargo;
int s_baseTag = 0;
int s_frigateTag = 0;
int s_otherTag = 0;
lua_State* s_setterState = nullptr;

int setSpeed(lua_State*) {
  static_cast<Hull*>(sctGetClass(1))->speed = sctGetReal32(2);
  s_setterState = gpLuaState;
  return 0;
}
int getSpeed(lua_State* L) {
  lua_pushnumber(L, static_cast<Hull*>(sctGetClass(1))->speed);
  return 1;
}
int setArmour(lua_State*) {
  static_cast<Hull*>(sctGetClass(1))->armour = sctGetReal32(2);
  return 0;
}
int setMass(lua_State*) {
  static_cast<Cargo*>(sctGetClass(1))->mass = sctGetReal32(2);
  return 0;
}
// A raw member of a class: called with the instance as its upvalue, after its arguments.
int describe(lua_State* L) {
  lua_pushnumber(L, static_cast<Hull*>(sctGetClass(static_cast<unsigned>(lua_gettop(L))))->speed);
  return 1;
}
// A raw member that is a closure with an upvalue of its own (a factor): it finds the factor on
// top, the instance below it and its argument first.
int scaledSpeed(lua_State* L) {
  const int top = lua_gettop(L);
  const double factor = lua_tonumber(L, top);
  const Hull* hull = static_cast<Hull*>(sctGetClass(static_cast<unsigned>(top - 1)));
  lua_pushnumber(L, hull->speed * factor + lua_tonumber(L, 1));
  return 1;
}
int newFrigate(lua_State*) {
  sctPutClass(&s_hull, s_frigateTag);
  return 1;
}
int newOther(lua_State*) {
  sctPutClass(&s_cargo, s_otherTag);
  return 1;
}

// The object-definition set-up of states 1 to 3.
void defineClasses() {
  s_baseTag = lua_newtag(gpLuaState);
  s_frigateTag = lua_newtag(gpLuaState);
  s_otherTag = lua_newtag(gpLuaState);
  sctCreateClass("Base", "", s_baseTag);
  sctCreateClass("Frigate", "Base", s_frigateTag);
  sctCreateClass("Other", nullptr, s_otherTag);
  sctCreateClassVar("speed", "Base", getSpeed, setSpeed);
  sctCreateClassVar("armour", "Frigate", nullptr, setArmour);
  sctCreateClassVar("mass", "Other", nullptr, setMass);
  sctRegister("newFrigate", newFrigate);
  sctRegister("newOther", newOther);
  sctRegister("describeHull", describe);
}

class SctClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "fixtures", 10,
                                   FilePathHD::Create(VR2_SOURCE_DIR "/tests/lua/fixtures/sct", SM_Read)));
    s_hull = {};
    s_cargo = {};
    LuaUpCalls lua;
    lua.objectLoadInit = &defineClasses;
    setLuaUpCalls(lua);
    ASSERT_TRUE(sctInitialize());
    sctSetState(SCT_STATE_OBJECT_LOAD);
    m_L = gpLuaState;
  }
  void TearDown() override {
    sctResetState();
    sctDenitialize();
    setLuaUpCalls({});
    FilePath::RemoveAllAliases();
  }

  bool Run(const char* script) { return lua_dostring(m_L, script) == 0; }
  double Number(const char* name) { return vr2test::globalNumber(m_L, name); }

  lua_State* m_L = nullptr;
};

TEST_F(SctClassTest, ClassesAreTaggedTablesListedInTheClassTable) {
  ASSERT_TRUE(Run("g = rawget(Frigate, '_generated_'); sameTag = tag(Frigate) == tag(newFrigate());"
                  "listed = rawget(ClassTable, tag(Frigate)) == Frigate;"
                  "named = rawget(Frigate, '_name_') == 'Frigate'; based = rawget(Frigate, '_base_') == Base"));
  for (const char* name : {"g", "sameTag", "listed", "named", "based"}) EXPECT_EQ(Number(name), 1) << name;
}

TEST_F(SctClassTest, FieldsReachTheObjectThroughTheClassAndItsBases) {
  ASSERT_TRUE(Run("f = newFrigate(); f.speed = 3; f.armour = 7; s = f.speed; a = f.armour;"
                  "f.unknown = 1; u = f.unknown; d = rawget(f, 'speed')"));
  EXPECT_EQ(s_hull.speed, 3);  // the setter of Base, for a Frigate
  EXPECT_EQ(s_hull.armour, 7);
  EXPECT_EQ(Number("s"), 3);
  EXPECT_TRUE(std::isnan(Number("a")));  // no getter
  EXPECT_TRUE(std::isnan(Number("u")));
  EXPECT_TRUE(std::isnan(Number("d")));  // the instance itself never holds a field

  // A raw C function member becomes a closure over the instance.
  ASSERT_TRUE(Run("rawset(Base, 'describe', describeHull); described = f.describe()"));
  EXPECT_EQ(Number("described"), 3);

  // A C closure member keeps its own upvalues, with the instance just below them.
  lua_pushnumber(m_L, 100);
  lua_pushcclosure(m_L, scaledSpeed, 1);
  lua_setglobal(m_L, "scaledSpeed");
  ASSERT_TRUE(Run("rawset(Base, 'scaled', scaledSpeed); scaled = f.scaled(5)"));
  EXPECT_EQ(Number("scaled"), 305);
}

TEST_F(SctClassTest, NumberKeysGoThroughTheArrayFunctions) {
  ASSERT_TRUE(Run("f = newFrigate();"
                  "before = f[4];"
                  "rawset(Base, '_getarray_', function(i, k) return k * 10 end);"
                  "rawset(Base, '_setarray_', function(i, k, v) lastArray = k + v end);"
                  "n = f[4]; f[2] = 5;"
                  "rawset(Base, '_setarray_', nil);"
                  "rawset(rawget(Base, '_set_'), 9, function(i, v) lastSet = v end);"
                  "f[9] = 4"));
  EXPECT_TRUE(std::isnan(Number("before")));
  EXPECT_EQ(Number("n"), 40);
  EXPECT_EQ(Number("lastArray"), 7);
  EXPECT_EQ(Number("lastSet"), 4);
}

TEST_F(SctClassTest, ForgedInstancesNeverReachTheProgram) {
  const char* forgeries[] = {
      // A table given the class's tag without an object.
      "settag({}, tag(Frigate)).speed = 99",
      // The class table itself.
      "Frigate.speed = 99",
      // The object of an unrelated class under a Frigate table, and the other way round.
      "settag({_ptr_ = rawget(newOther(), '_ptr_')}, tag(Frigate)).speed = 99",
      "settag({_ptr_ = rawget(newFrigate(), '_ptr_')}, tag(Other)).mass = 99",
      // A setter of Base moved into Other, or called directly with a Cargo.
      "rawset(rawget(Other, '_set_'), 'speed', rawget(rawget(Base, '_set_'), 'speed')); newOther().speed = 99",
      "rawget(rawget(Base, '_set_'), 'speed')(newOther(), 99)",
      // A _ptr_ that is no userdata.
      "settag({_ptr_ = 5}, tag(Frigate)).speed = 99",
  };
  for (const char* script : forgeries) {
    EXPECT_FALSE(Run(script)) << script;
    EXPECT_NE(s_hull.speed, 99) << script;
    EXPECT_NE(s_cargo.mass, 99) << script;
  }
  // An object of a subclass under a table of its base is a real Hull.
  EXPECT_TRUE(Run("settag({_ptr_ = rawget(newFrigate(), '_ptr_')}, tag(Base)).speed = 5"));
  EXPECT_EQ(s_hull.speed, 5);
}

TEST_F(SctClassTest, ACircularChainOfBasesEndsTheWalk) {
  ASSERT_TRUE(Run("rawset(Base, '_base_', Frigate); f = newFrigate(); x = f.nothing; f.nothing = 1"));
  EXPECT_TRUE(std::isnan(Number("x")));
}

TEST_F(SctClassTest, FieldsWorkOnTheStateThatCallsThem) {
  ASSERT_TRUE(Run("f = newFrigate()"));
  sctSetState(SCT_STATE_GENERIC);  // another state is current
  lua_State* generic = gpLuaState;
  ASSERT_EQ(lua_dostring(m_L, "f.speed = 6"), 0);
  EXPECT_EQ(s_hull.speed, 6);
  EXPECT_EQ(s_setterState, m_L);
  EXPECT_EQ(gpLuaState, generic);
  sctResetState();
}

}  // namespace
