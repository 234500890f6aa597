// Cost of a script call of a bound two-argument member function, against a raw C function
// registered with lua_pushcclosure and against the direct C++ call.

#include <benchmark/benchmark.h>

#include "lua/luabinding.h"
#include "lua/luaconfig.h"

namespace {

struct Accumulator {
  float total = 0;
  float Add(int count, float weight) {
    total += static_cast<float>(count) * weight;
    return total;
  }
};

Accumulator s_raw;

// What a hand-written host function does for the same call.
int RawAdd(lua_State* L) {
  if (lua_gettop(L) != 2 || !lua_isnumber(L, 1) || !lua_isnumber(L, 2)) lua_error(L, "[rawadd]: bad arguments");
  lua_pushnumber(L, s_raw.Add(static_cast<int>(lua_tonumber(L, 1)), static_cast<float>(lua_tonumber(L, 2))));
  return 1;
}

// One call from the program through the interpreter, as a script's call would arrive.
void CallGlobal(lua_State* L, const char* name, int i) {
  lua_getglobal(L, name);
  lua_pushnumber(L, i);
  lua_pushnumber(L, 0.5);
  lua_call(L, 2, 1);
  benchmark::DoNotOptimize(lua_tonumber(L, -1));
  lua_pop(L, 1);
}

void BM_BoundMember(benchmark::State& state) {
  LuaConfig config("bench");
  Accumulator accumulator;
  LuaBinding::Obj handle = LuaBinding::Bind(&config, "add", &accumulator, &Accumulator::Add, "");
  lua_State* L = config.GetState();
  int i = 0;
  for (auto _ : state) CallGlobal(L, "add", ++i & 255);
}
BENCHMARK(BM_BoundMember);

void BM_RawCFunction(benchmark::State& state) {
  LuaConfig config("bench");
  lua_State* L = config.GetState();
  lua_pushcclosure(L, RawAdd, 0);
  lua_setglobal(L, "rawadd");
  int i = 0;
  for (auto _ : state) CallGlobal(L, "rawadd", ++i & 255);
}
BENCHMARK(BM_RawCFunction);

void BM_DirectCall(benchmark::State& state) {
  Accumulator accumulator;
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&accumulator);
    benchmark::DoNotOptimize(accumulator.Add(++i & 255, 0.5f));
  }
}
BENCHMARK(BM_DirectCall);

}  // namespace
