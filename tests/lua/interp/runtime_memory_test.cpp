// Allocation failure at every point of a script's run: each run ends with LUA_ERRMEM or
// succeeds, and the state stays usable afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "support/lua_test.h"
#include "lua.h"
#include "lualib.h"
#include "lua/interp/funcproto.h"

namespace {

const char* const kScript = R"(
  _ALERT = function () end
  local t = {}
  for i = 1, 60 do t[i] = "item" .. i end
  for i = 1, 60, 3 do t[i] = nil end
  local words = {}
  for k, v in t do tinsert(words, v) end
  sort(words)
  local T = newtag()
  settagmethod(T, "index", function (t, k) return k .. "!" end)
  settagmethod(T, "add", function (a, b) return 1 end)
  local o = settag({}, T)
  local s = o.missing .. (o + 1)
  local f = function (a, ...) return arg.n + %s end
  local ok = call(function () error("caught") end, {}, "x")
  for i = 1, 10 do
    local big = {}
    for j = 1, 20 do big["k" .. j] = {j} end
  end
  collectgarbage()
  dostring("return 1 + ")
  result = getn(words) .. s
)";

TEST(MemoryFailure, EveryAllocationMayFail) {
  vr2test::LuaAllocBudget budget(0);
  long failures = 0;
  for (long allowed = 0;; ++allowed) {
    budget.allow(allowed);
    lua_State* L = lua_open(0);
    if (L == nullptr) {
      ++failures;
      continue;
    }
    // outside a protected call a failure would end the program, so the library opens in full
    budget.allow(1L << 40);
    lua_baselibopen(L);
    budget.allow(allowed);
    const int status = lua_dostring(L, kScript);
    const bool limitHit = budget.limitHit();
    ASSERT_TRUE(status == 0 || status == LUA_ERRMEM) << "allowed " << allowed << " status " << status;
    if (status == LUA_ERRMEM) ++failures;
    // with memory again, the same state still runs code
    budget.allow(1L << 40);
    if (status != 0) {
      EXPECT_EQ(lua_dostring(L, "x = {1, 2, 3} y = x[2] .. 'ok'"), 0) << "allowed " << allowed;
    }
    lua_close(L);
    if (!limitHit && status == 0) break;
    ASSERT_LT(allowed, 200000) << "the script never completed";
  }
  EXPECT_GT(failures, 100);
}

}  // namespace
