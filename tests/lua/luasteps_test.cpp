#include "lua/luasteps.h"

#include <gtest/gtest.h>

#include <string>

#include "core/filepath.h"
#include "lua/luabinding.h"
#include "lua/luabinding_call.h"
#include "lua/luaconfig.h"
#include "lua/luaerror.h"
#include "lua/sct.h"
#include "support/temp_dir.h"

namespace {

constexpr unsigned long kSmallBudget = 10'000;

class LuaStepsTest : public ::testing::Test {
 protected:
  void SetUp() override { FilePath::RemoveAllAliases(); }
  void TearDown() override { FilePath::RemoveAllAliases(); }
  vr2test::TempDir m_dir;
};

// Ways a script can try to run for ever, each of which the budget stops.
struct EndlessCase {
  const char* name;
  const char* script;
};

const EndlessCase kEndless[] = {
    {"while", "x = 1\nwhile 1 do end\n"},
    {"repeat", "repeat local y = 1 until nil\n"},
    {"for", "for i = 1, 1e300 do end\n"},
    {"in a function", "function f(n) while n > 0 do n = n + 1 end end\nf(1)\n"},
    {"catching the error", "while 1 do call(function() while 1 do end end, {}, \"x\", nil) end\n"},
    {"catching in a handler", "_ERRORMESSAGE = function(m) while 1 do end end\nwhile 1 do end\n"},
    {"tag method", "settagmethod(tag({}), \"index\", function() while 1 do end end)\nlocal t = {}\nlocal v = t.x\n"},
};

TEST_F(LuaStepsTest, AnEndlessScriptFailsItsLoadWithTheStepMessageNamingTheFile) {
  for (const EndlessCase& c : kEndless) {
    SCOPED_TRACE(c.name);
    LuaConfig config("endless");
    config.RegisterDefaultLibs(LuaConfig::kLibBase);
    LuaSetStepBudget(config.GetState(), kSmallBudget);
    const std::string path = m_dir.write("endless.lua", c.script).string();
    {
      LuaErrorCapture capture(config.GetState());
      EXPECT_FALSE(config.LoadFile(path.c_str()));
      EXPECT_EQ(capture.Message(), path + ": script stopped after 10000 steps");
    }
    // the state goes on working and the next run has a budget of its own
    EXPECT_TRUE(config.RunString("z = 0\nfor i = 1, 100 do z = z + i end", false));
    EXPECT_LT(LuaStepsTaken(config.GetState()), kSmallBudget);
  }
}

TEST_F(LuaStepsTest, EachRunFromTheHostHasItsOwnBudget) {
  LuaConfig config("calls");
  lua_State* L = config.GetState();
  EXPECT_EQ(LuaGetStepBudget(L), LuaSteps::kLoad);
  LuaSetStepBudget(L, kSmallBudget);
  ASSERT_TRUE(config.RunString("function Work(n) local s = 0 for i = 1, n do s = s + i end return s end", false));
  // many calls, each well inside the budget, add up to far more than it
  for (int i = 0; i < 50; ++i) {
    LuaBinding::Call<double> call;
    ASSERT_TRUE(call.Execute(&config, "Work", 1000.0));
    EXPECT_EQ(call.GetResult(), 500500.0);
  }
  const unsigned long taken = LuaStepsTaken(L);
  EXPECT_GT(taken, 1000UL);
  EXPECT_LT(taken, kSmallBudget);
  // one call past it fails with the state's name standing for the text it ran
  {
    LuaErrorCapture capture(L);
    LuaBinding::Call<double> big;
    EXPECT_FALSE(big.Execute(&config, "Work", 1e6));
    EXPECT_EQ(capture.Message(), "calls: script stopped after 10000 steps");
  }
  // no budget: the same call runs to its end
  LuaSetStepBudget(L, 0);
  LuaBinding::Call<double> free;
  ASSERT_TRUE(free.Execute(&config, "Work", 1e5));
  EXPECT_EQ(free.GetResult(), 5000050000.0);
}

}  // namespace
