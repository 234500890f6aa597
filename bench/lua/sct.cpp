// Class-field assignments from a definition script, and saving a large table as Lua text.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/streams/ramstream.h"
#include "lua/luasave.h"
#include "lua/sct.h"
#include "lua/sctclass.h"
#include "lua/sctglobals.h"
#include "lua/upcalls.h"

namespace {

namespace fs = std::filesystem;

// The first benchmark exposes one global object to scripts as a class with a single writable
// field, then times a script loop that assigns it. Its class is defined from a hook installed
// before the script system starts, and teardown runs after the loop. The second fills a table once
// in its own state and times writing that state into a new memory stream each pass.
struct Hull {
  float speed = 0;
};
Hull s_hull;
int s_hullTag = 0;

int setSpeed(lua_State*) {
  // Script argument 1 is the object and argument 2 the assigned value.
  static_cast<Hull*>(sctGetClass(1))->speed = sctGetReal32(2);
  return 0;
}
int newHull(lua_State*) {
  // Nothing is allocated: every handle refers to the same global, which outlives the Lua state.
  sctPutClass(&s_hull, s_hullTag);
  return 1;
}
void defineHull() {
  // The tag comes first because the class is created with it, and newHull later attaches the same
  // tag to what it returns.
  s_hullTag = lua_newtag(gpLuaState);
  sctCreateClass("Hull", "", s_hullTag);
  sctCreateClassVar("speed", "Hull", nullptr, setSpeed);
  sctRegister("newHull", newHull);
}

void BM_ClassFieldAssignments(benchmark::State& state) {
  // The generic state runs the interface tuning script, so the data folder needs one.
  std::string folder = (fs::temp_directory_path() / "vr2bench-XXXXXX").string();
  // mkdtemp replaces the X's inside the string itself, so folder holds the real name from here on.
  if (mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  fs::create_directories(folder + "/UI");
  std::ofstream(folder + "/UI/UI.lua") << "UILoaded = 1\n";
  FilePath::RemoveAllAliases();
  FilePath::AddAlias("data", "bench", 10, FilePathHD::Create(folder.c_str(), SM_Read));
  LuaUpCalls lua;
  // defineHull needs a live gpLuaState, so it is handed over as a hook instead of being called
  // here.
  lua.objectLoadInit = &defineHull;
  setLuaUpCalls(lua);
  sctInitialize();
  sctSetState(SCT_STATE_OBJECT_LOAD);

  const int count = static_cast<int>(state.range(0));
  // newHull runs once per script, so the assignments dominate. A count of 3 would store 1, 2, 3
  // and leave speed at 3.
  const std::string script = "local h = newHull() for i = 1, " + std::to_string(count) + " do h.speed = i end";
  for (auto _ : state) {
    // The text is compiled again on each pass, so that small cost is timed too.
    if (lua_dostring(gpLuaState, script.c_str()) != 0) state.SkipWithError("script failed");
    benchmark::DoNotOptimize(s_hull.speed);
  }
  state.SetItemsProcessed(state.iterations() * count);

  sctResetState();
  sctDenitialize();
  setLuaUpCalls({});
  FilePath::RemoveAllAliases();
  fs::remove_all(folder);
}
BENCHMARK(BM_ClassFieldAssignments)->Arg(10000);

void BM_SaveAllLargeTable(benchmark::State& state) {
  LuaConfig config("bench");
  const std::string entries = std::to_string(state.range(0));
  // Each entry is itself a table of three fields, so 10,000 entries mean 30,000 values to save.
  config.RunString(("t = {}; for i = 1, " + entries +
                    " do t[i] = {name = 'entry', value = i * 0.25, id = i} end")
                       .c_str(),
                   false);
  for (auto _ : state) {
    // A new stream per pass keeps output from piling up across passes; its opening is timed as
    // well.
    RamStream stream;
    stream.Open(1 << 20);
    config.StartSave(&stream);
    config.SaveAll(true, false);
    config.EndSave();
    benchmark::DoNotOptimize(stream.GetLen());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveAllLargeTable)->Arg(10000);

}  // namespace
