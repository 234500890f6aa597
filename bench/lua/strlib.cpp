// The string library over a few kilobytes of text: format, gsub and strfind.

#include <benchmark/benchmark.h>

#include "lua.h"
#include "lualib.h"

namespace {

// Times Lua's string functions, one benchmark to each global function that this script defines.
// runScript opens a new state, runs the script once to create text and the functions, and then
// measures only the lookup and call of the named function. The text is a 71-character sentence
// repeated 60 times, 4,260 characters, so findAll finds three words ending in "ing" per sentence,
// 180 in all, before its last search fails and ends the loop.
const char* const kSetup =
    "text = strrep('The quick brown fox is jumping over 12 lazy dogs, singing and dancing. ', 60)\n"
    "function formatMany()\n"
    "  local i = 0\n"
    "  while i < 100 do\n"
    "    local s = format('%5.2f|%-8d|%x|%s|%q', i / 3, i, i * 7, 'item', 'a \"b\"')\n"
    "    i = i + 1\n"
    "  end\n"
    "end\n"
    "function gsubWords() return gsub(text, '(%w+)', '<%1>') end\n"
    "function gsubFunction() return gsub(text, '%d+', function(d) return d * 2 end) end\n"
    "function findAll()\n"
    "  local i, n = 1, 0\n"
    "  while 1 do\n"
    "    local s, e = strfind(text, '%a+ing', i)\n"
    "    if not s then return n end\n"
    "    n = n + 1\n"
    "    i = e + 1\n"
    "  end\n"
    "end\n"
    "function findPlain() return strfind(text, 'no such needle', 1, 1) end\n";

/// Calls the global function name of a prepared state on every iteration.
void runScript(benchmark::State& state, const char* name) {
  lua_State* L = lua_open(0);
  // Must come before the script runs, because its first statement already calls strrep.
  lua_strlibopen(L);
  if (lua_dostring(L, kSetup) != 0) {
    state.SkipWithError("setup failed");
    lua_close(L);
    return;
  }
  for (auto _ : state) {
    lua_getglobal(L, name);
    // Asking for no results discards what the function returns, so the stack doesn't grow from one
    // iteration to the next.
    lua_call(L, 0, 0);
  }
  lua_close(L);
}

void BM_Format(benchmark::State& state) { runScript(state, "formatMany"); }
void BM_GsubWords(benchmark::State& state) { runScript(state, "gsubWords"); }
void BM_GsubFunction(benchmark::State& state) { runScript(state, "gsubFunction"); }
void BM_FindAll(benchmark::State& state) { runScript(state, "findAll"); }
void BM_FindPlain(benchmark::State& state) { runScript(state, "findPlain"); }

BENCHMARK(BM_Format);
BENCHMARK(BM_GsubWords);
BENCHMARK(BM_GsubFunction);
BENCHMARK(BM_FindAll);
BENCHMARK(BM_FindPlain);

}  // namespace
