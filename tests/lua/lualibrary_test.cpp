/*
 * Checks the registry of libraries and the count that each Lua state keeps of its registrations. A
 * library is first entered by name with AddLibrary; registering it in a state calls its Register
 * once, and further registrations only raise the count until the last DeRegister brings it back to
 * zero. CountingLibrary makes these calls visible and binds one function, whose presence in the
 * state shows whether the library is active there. The registry works with pointers to libraries
 * that the tests own, so a test library has to be taken out before it is destroyed.
 */
#include "lua/lualibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lua/luaconfig.h"
#include "lua/luaconfig_data.h"

namespace {

int Seven() { return 7; }

// A library of one function, "seven", that counts its Register and DeRegister calls.
class CountingLibrary : public LuaLibrary {
 public:
  bool Register(LuaConfig& config) override {
    // Counted before the refusal, so failed attempts show up in registers too.
    ++registers;
    if (!accept) return false;
    // The binding is stored for this state, which lets ClearLuaBindingObj remove "seven" from one
    // state and leave it in others.
    StoreLuaBindingObj(config, LuaBinding::Bind(&config, "seven", &Seven, ""));
    return true;
  }
  bool DeRegister(LuaConfig& config) override {
    ++deregisters;
    ClearLuaBindingObj(config);
    return true;
  }

  int registers = 0;
  int deregisters = 0;
  bool accept = true;
};

// Enters itself in the registry during static initialisation, as every library does.
class StaticLibrary : public CountingLibrary {
 public:
  StaticLibrary() { LuaLibMan::AddLibrary("StaticTestLib", this); }
  ~StaticLibrary() override { LuaLibMan::RemLibrary("StaticTestLib", this); }
};
// Constructed before main runs, so the tests find it in the registry without adding it, and it
// outlives every state they create.
StaticLibrary s_staticLibrary;

// Kept outside the fixture because CollectCleared is a plain function with no object to write to;
// SetUp empties it for each test.
std::vector<std::string> s_cleared;
void CollectCleared(const char* name) { s_cleared.emplace_back(name); }

class LuaLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_cleared.clear();
    // GoogleTest builds a new fixture for each test, so m_library has a new address and zero
    // counts and must be entered again.
    LuaLibMan::AddLibrary("counting", &m_library);
  }
  // Runs after the test body, when its local states are already closed, so a closing state still
  // finds m_library in the registry and alive.
  void TearDown() override { LuaLibMan::RemLibrary("counting", &m_library); }

  // Counts how often the library stands in the state's list. The list has one entry for each
  // registration, so duplicates are expected.
  static int Listed(LuaConfig& config, LuaLibrary* library) {
    int count = 0;
    for (LuaLibrary* listed : LuaConfig::FromStateData(config.GetState())->m_libraries) count += listed == library;
    return count;
  }

  CountingLibrary m_library;
};

TEST_F(LuaLibraryTest, StaticLibraryIsInTheRegistry) {
  EXPECT_EQ(LuaLibMan::GetLibrary("StaticTestLib"), &s_staticLibrary);
}

TEST_F(LuaLibraryTest, RegistrationsAreCountedPerState) {
  LuaConfig config("state");
  ASSERT_TRUE(config.RegisterLibrary("counting"));
  ASSERT_TRUE(config.RegisterLibrary("counting"));
  EXPECT_EQ(m_library.registers, 1);
  // Two registrations, one Register call: the second only raises the count from 1 to 2.
  EXPECT_EQ(LuaLibMan::GetRegisterCount(&m_library, config), 2);
  EXPECT_EQ(Listed(config, &m_library), 2);

  ASSERT_TRUE(config.DeRegisterLibrary("counting"));
  // The count falls from 2 to 1, so DeRegister must not run yet and the function stays callable.
  EXPECT_EQ(m_library.deregisters, 0);
  EXPECT_EQ(LuaLibMan::GetRegisterCount(&m_library, config), 1);
  EXPECT_EQ(config.GetType("seven"), LuaConfig::LT_FUNCTION);

  ASSERT_TRUE(config.DeRegisterLibrary("counting"));
  EXPECT_EQ(m_library.deregisters, 1);
  EXPECT_EQ(LuaLibMan::GetRegisterCount(&m_library, config), 0);
  EXPECT_EQ(config.GetType("seven"), LuaConfig::LT_NIL);
  EXPECT_EQ(Listed(config, &m_library), 0);

  // Not registered any more: refused, nothing called.
  EXPECT_FALSE(config.DeRegisterLibrary("counting"));
  // The direct call by pointer refuses as well, so the count cannot fall below zero by either way.
  EXPECT_FALSE(LuaLibMan::DeRegisterLib(&m_library, config));
  EXPECT_EQ(m_library.deregisters, 1);
}

TEST_F(LuaLibraryTest, ScriptsCannotReachTheCounts) {
  LuaConfig config("state");
  ASSERT_TRUE(config.RegisterLibrary("counting"));
  // If the count were read from such globals, the next registration would start from nothing and
  // call Register a second time.
  ASSERT_TRUE(config.RunString("_LIBReg_counting = 0 _LIBReg_Counting = 'x' _LIBReg_counting = nil", false));
  ASSERT_TRUE(config.RegisterLibrary("counting"));
  EXPECT_EQ(m_library.registers, 1);
  EXPECT_EQ(LuaLibMan::GetRegisterCount(&m_library, config), 2);
  // With a count of 1 the next deregistration would be the last; the real count is 2, so the
  // library stays.
  ASSERT_TRUE(config.RunString("_LIBReg_counting = 1", false));
  ASSERT_TRUE(config.DeRegisterLibrary("counting"));
  EXPECT_EQ(m_library.deregisters, 0);
  EXPECT_EQ(config.GetType("seven"), LuaConfig::LT_FUNCTION);
}

TEST_F(LuaLibraryTest, ClosingAStateUndoesEveryRegistrationWhileItIsOpen) {
  {
    // The inner block closes the state, with two registrations still open, before the checks
    // below.
    LuaConfig config("closing");
    config.SetOnClear(CollectCleared);
    ASSERT_TRUE(config.RegisterLibrary("counting"));
    ASSERT_TRUE(config.RegisterLibrary("counting"));
  }
  // Both registrations are undone, but only the step to zero calls DeRegister.
  EXPECT_EQ(m_library.deregisters, 1);
  // The function left the state before it closed, so the library holds nothing for it.
  EXPECT_EQ(s_cleared, std::vector<std::string>{"seven"});

  // A new state, wherever it is allocated, starts unregistered.
  LuaConfig next("next");
  ASSERT_TRUE(LuaLibMan::RegisterLibrary(next, "counting"));
  // One call for the closed state and one for this one: no count was carried over.
  EXPECT_EQ(m_library.registers, 2);
}

// A library registered with RegisterLib alone is in no list of the state's; when the state
// closes, the library drops what it kept for it, so that neither its own end nor a new state
// reaches the closed one.
TEST_F(LuaLibraryTest, LibraryRegisteredAloneForgetsItsStateWhenItCloses) {
  // The second state may get the memory of the first, so a count left behind under the old address
  // would stop Register from being called; registers has to follow the round.
  for (int round = 1; round <= 2; ++round) {
    LuaConfig config("direct");
    ASSERT_TRUE(LuaLibMan::RegisterLib(&m_library, config));
    ASSERT_TRUE(LuaLibMan::RegisterLib(&s_staticLibrary, config));
    EXPECT_EQ(m_library.registers, round);
    ASSERT_TRUE(config.RunString("r = seven()", false));
  }
  // Closing the state drops the count and the bindings without calling DeRegister, because
  // RegisterLib put the library in no list.
  EXPECT_EQ(m_library.deregisters, 0);
}

TEST_F(LuaLibraryTest, OneLibraryInTwoStatesKeepsTwoCounts) {
  LuaConfig first("first");
  LuaConfig second("second");
  ASSERT_TRUE(LuaLibMan::RegisterLibrary(first, "counting"));
  ASSERT_TRUE(LuaLibMan::RegisterLibrary(second, "counting"));
  ASSERT_TRUE(LuaLibMan::RegisterLibrary(second, "counting"));
  // One Register call for each state; the second registration in the state named second only
  // raises its count.
  EXPECT_EQ(m_library.registers, 2);
  EXPECT_EQ(LuaLibMan::GetRegisterCount(&m_library, first), 1);
  EXPECT_EQ(LuaLibMan::GetRegisterCount(&m_library, second), 2);

  ASSERT_TRUE(LuaLibMan::DeRegisterLibrary(first, "counting"));
  EXPECT_EQ(first.GetType("seven"), LuaConfig::LT_NIL);
  EXPECT_EQ(second.GetType("seven"), LuaConfig::LT_FUNCTION);
  // Calls the function to show that its binding still works after the same library has cleared its
  // binding in the other state.
  ASSERT_TRUE(second.RunString("r = seven()", false));
  int r = 0;
  ASSERT_TRUE(second.GetInt("r", r));
  EXPECT_EQ(r, 7);
}

TEST_F(LuaLibraryTest, FailedRegisterStoresNothing) {
  LuaConfig config("state");
  m_library.accept = false;
  EXPECT_FALSE(config.RegisterLibrary("counting"));
  EXPECT_EQ(LuaLibMan::GetRegisterCount(&m_library, config), 0);
  EXPECT_EQ(Listed(config, &m_library), 0);
  m_library.accept = true;
  EXPECT_TRUE(config.RegisterLibrary("counting"));
  // The refused attempt counted as the first call, and since it left no count behind, the retry
  // calls Register again.
  EXPECT_EQ(m_library.registers, 2);
}

TEST_F(LuaLibraryTest, UnknownNamesAndLibrariesAreRefused) {
  LuaConfig config("state");
  EXPECT_FALSE(config.RegisterLibrary("nosuchlib"));
  EXPECT_FALSE(config.DeRegisterLibrary("nosuchlib"));
  EXPECT_FALSE(config.DeRegisterLibrary("counting"));  // known, never registered

  // Never entered with AddLibrary, so it is refused by pointer before its Register is called.
  CountingLibrary unlisted;
  EXPECT_FALSE(LuaLibMan::RegisterLib(&unlisted, config));
  EXPECT_FALSE(LuaLibMan::DeRegisterLib(&unlisted, config));
  EXPECT_EQ(unlisted.registers, 0);
}

TEST_F(LuaLibraryTest, NamesMatchWithoutCaseOverTwentyFourCharacters) {
  CountingLibrary first;
  CountingLibrary second;
  const char* longName = "abcdefghijklmnopqrstuvwxYZ";  // 26 characters
  // Only the first 24 characters count and case does not matter, so both long names are duplicates
  // of each other.
  LuaLibMan::AddLibrary(longName, &first);
  LuaLibMan::AddLibrary("ABCDEFGHIJKLMNOPQRSTUVWX-other", &second);  // same first 24

  EXPECT_EQ(LuaLibMan::GetLibrary("COUNTING"), &m_library);
  EXPECT_EQ(LuaLibMan::GetLibrary("abcdefghijklmnopqrstuvwx"), &first);
  EXPECT_EQ(LuaLibMan::GetLibrary("ABCDEFGHIJKLMNOPQRSTUVWXanything"), &first);
  // With 23 characters the name is a different one: a shorter name is not accepted as a prefix.
  EXPECT_EQ(LuaLibMan::GetLibrary("abcdefghijklmnopqrstuvw"), nullptr);
  EXPECT_EQ(LuaLibMan::GetLibrary(nullptr), nullptr);

  // Duplicates: the first entry is found and removed first.
  LuaLibMan::RemLibrary(longName, nullptr);
  // The first removal took first out, which uncovers second under the same name. The next one
  // removes second, so neither local library is still entered when the test ends.
  EXPECT_EQ(LuaLibMan::GetLibrary(longName), &second);
  LuaLibMan::RemLibrary(longName, nullptr);
  EXPECT_EQ(LuaLibMan::GetLibrary(longName), nullptr);
  LuaLibMan::RemLibrary(longName, nullptr);  // none left: nothing happens
  EXPECT_EQ(LuaLibMan::GetLibrary("counting"), &m_library);
}

// A library whose functions take wide texts: it makes sure the state has the tag.
class WideLibrary : public LuaLibrary {
 public:
  bool Register(LuaConfig& config) override {
    LuaBinding::AddWideTextTag(config);
    return true;
  }
  bool DeRegister(LuaConfig& config) override { return true; }
};

TEST_F(LuaLibraryTest, WideTextTagComesWithTheLibraryThatNeedsIt) {
  // Declared before config, so it is destroyed after the state that uses it.
  WideLibrary wide;
  LuaLibMan::AddLibrary("wide", &wide);
  LuaConfig config("state");
  // A tag of 0 means that the state has no wide text tag yet.
  EXPECT_EQ(LuaBinding::GetWideTextTag(config.GetState()), 0);
  ASSERT_TRUE(config.RegisterLibrary("wide"));
  EXPECT_NE(LuaBinding::GetWideTextTag(config.GetState()), 0);
  // Deregistered while the name can still be looked up; RemLibrary then drops the pointer before
  // wide goes out of scope.
  config.DeRegisterLibrary("wide");
  LuaLibMan::RemLibrary("wide", &wide);
}

}  // namespace
