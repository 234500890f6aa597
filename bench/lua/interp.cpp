// The interpreter's speed on small workloads: recursive calls, filling and reading a
// table, building a string, and tag-method dispatch. The scripts without tag methods are
// also valid Lua 5.1; when Debian's lua5.1 is installed, the Lua51 benchmarks run them there
// (each iteration a new process, so its start-up is included) for comparison. The Fib32
// and TagMethods6M rows are the yardsticks of the call path: fib(32) against lua5.1, and an
// `index' and an `add' method each called six million times.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "lua.h"
#include "luadebug.h"
#include "lualib.h"

namespace {

const char* const kFib =
    "function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
    "local r = fib(24)";
const char* const kFib32 =
    "function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
    "local r = fib(32)";
const char* const kTable =
    "local t = {}\n"
    "for i = 1, 100000 do t[i] = i * 2 end\n"
    "local s = 0\n"
    "for i = 1, 100000 do s = s + t[i] end";
const char* const kStrings =
    "local s = ''\n"
    "for i = 1, 3000 do s = s .. 'x' .. i end";
const char* const kTagMethods =
    "T = newtag()\n"
    "settagmethod(T, 'index', function (t, k) return 1 end)\n"
    "settagmethod(T, 'add', function (a, b) return 2 end)\n"
    "local o = settag({}, T)\n"
    "local s = 0\n"
    "for i = 1, 50000 do s = s + o.x + (o + 1) end";
const char* const kTagMethods6M =
    "T = newtag()\n"
    "settagmethod(T, 'index', function (t, k) return 1 end)\n"
    "settagmethod(T, 'add', function (a, b) return 2 end)\n"
    "local o = settag({}, T)\n"
    "local s = 0\n"
    "for i = 1, 6000000 do s = s + o.x + (o + 1) end";

// A count hook that never stops anything: the cost of counting every step, as the program's
// states count them for their step budgets.
void neverStop(lua_State*, lua_Debug*) {}

void runOurs(benchmark::State& state, const char* script, bool counted = false) {
  lua_State* L = lua_open(0);
  lua_baselibopen(L);
  if (counted) lua_setcounthook(L, neverStop, 0x7fffffff);
  for (auto _ : state) {
    if (lua_dostring(L, script) != 0) state.SkipWithError("script failed");
  }
  lua_close(L);
}

void runLua51(benchmark::State& state, const char* script) {
  const char* binary = "/usr/bin/lua5.1";
  if (access(binary, X_OK) != 0) {
    state.SkipWithError("lua5.1 is not installed");
    for (auto _ : state) {
    }
    return;
  }
  // the scripts hold no single quotes inside double quotes: quote for the shell with "
  std::string command = std::string(binary) + " -e \"" + script + "\" > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("lua5.1 failed");
  }
}

void Ours_RecursiveCalls(benchmark::State& state) { runOurs(state, kFib); }
void Ours_TableFillAndRead(benchmark::State& state) { runOurs(state, kTable); }
void Ours_StringBuilding(benchmark::State& state) { runOurs(state, kStrings); }
void Ours_TagMethodDispatch(benchmark::State& state) { runOurs(state, kTagMethods); }
void Ours_Fib32(benchmark::State& state) { runOurs(state, kFib32); }
void Ours_Fib32_Counted(benchmark::State& state) { runOurs(state, kFib32, true); }
void Ours_TableFillAndRead_Counted(benchmark::State& state) { runOurs(state, kTable, true); }
void Ours_TagMethods6M(benchmark::State& state) { runOurs(state, kTagMethods6M); }
void Lua51_RecursiveCalls(benchmark::State& state) { runLua51(state, kFib); }
void Lua51_Fib32(benchmark::State& state) { runLua51(state, kFib32); }
void Lua51_TableFillAndRead(benchmark::State& state) { runLua51(state, kTable); }
void Lua51_StringBuilding(benchmark::State& state) { runLua51(state, kStrings); }
void Lua51_StartUpOnly(benchmark::State& state) { runLua51(state, "local x = 1"); }

BENCHMARK(Ours_RecursiveCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_TableFillAndRead)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_StringBuilding)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_TagMethodDispatch)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_Fib32)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_TagMethods6M)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_Fib32_Counted)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_TableFillAndRead_Counted)->Unit(benchmark::kMillisecond);
BENCHMARK(Lua51_RecursiveCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(Lua51_Fib32)->Unit(benchmark::kMillisecond);
BENCHMARK(Lua51_TableFillAndRead)->Unit(benchmark::kMillisecond);
BENCHMARK(Lua51_StringBuilding)->Unit(benchmark::kMillisecond);
BENCHMARK(Lua51_StartUpOnly)->Unit(benchmark::kMillisecond);

}  // namespace
