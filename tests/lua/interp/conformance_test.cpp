// Runs every script of tests/lua/interp/conformance and compares what it prints with its
// .expected file. A script that ends in error adds a last line "[status N]".
//
// Scripts run with the base, string and math libraries (debug_* scripts also with the
// debug library), `_ALERT' printing like `print', and a table `host' of helpers for what
// only a host can do: userdata, `gc' tag methods, references and lua_dobuffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
#include "lua/interp/funcproto.h"

namespace {

const std::filesystem::path kDir = std::filesystem::path(VR2_SOURCE_DIR) / "tests/lua/interp/conformance";

std::vector<std::string> scriptNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(kDir))
    if (entry.path().extension() == ".lua") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int alertToStdout(lua_State* L) {
  std::fputs(luaL_check_string(L, 1), stdout);
  return 0;
}

// host.udata(id [, tag]): a new userdata holding id, with the tag when given.
int hostUdata(lua_State* L) {
  int id = luaL_check_int(L, 1);
  int tag = luaL_opt_int(L, 2, LUA_TUSERDATA);
  int* block = static_cast<int*>(lua_newuserdata(L, sizeof(int)));
  *block = id;
  if (tag != LUA_TUSERDATA) lua_settag(L, tag);
  return 1;
}

// host.udid(u): the id held by a userdata of host.udata.
int hostUdid(lua_State* L) {
  lua_pushnumber(L, *static_cast<int*>(lua_touserdata(L, 1)));
  return 1;
}

// host.setgc(tag, f): the `gc' tag method, which scripts cannot set.
int hostSetgc(lua_State* L) {
  int tag = luaL_check_int(L, 1);
  lua_settop(L, 2);
  lua_settagmethod(L, tag, "gc");
  return 0;
}

// host.usertag(n, tag): lua_pushusertag of the pointer value n.
int hostUsertag(lua_State* L) {
  lua_pushusertag(L, reinterpret_cast<void*>(static_cast<intptr_t>(luaL_check_int(L, 1))), luaL_check_int(L, 2));
  return 1;
}

// host.dobuffer(text [, name]): the result code of lua_dobuffer, then its results.
int hostDobuffer(lua_State* L) {
  size_t len;
  const char* text = luaL_check_lstr(L, 1, &len);
  const char* name = luaL_opt_string(L, 2, text);
  int top = lua_gettop(L);
  int status = lua_dobuffer(L, text, len, name);
  lua_pushnumber(L, status);
  lua_insert(L, top + 1);
  return lua_gettop(L) - top;
}

// host.ref(v, lock), host.getref(r) -> found (1 or nil), value; host.unref(r)
int hostRef(lua_State* L) {
  lua_settop(L, 2);
  int lock = !lua_isnil(L, 2);
  lua_pop(L, 1);
  lua_pushnumber(L, lua_ref(L, lock));
  return 1;
}

int hostGetref(lua_State* L) {
  if (lua_getref(L, luaL_check_int(L, 1))) {
    lua_pushnumber(L, 1);
    lua_insert(L, -2);
    return 2;
  }
  lua_pushnil(L);
  return 1;
}

int hostUnref(lua_State* L) {
  lua_unref(L, luaL_check_int(L, 1));
  return 0;
}

void openHost(lua_State* L) {
  static const luaL_reg funcs[] = {{"udata", hostUdata},       {"udid", hostUdid},   {"setgc", hostSetgc},
                                   {"usertag", hostUsertag},   {"dobuffer", hostDobuffer}, {"ref", hostRef},
                                   {"getref", hostGetref},     {"unref", hostUnref}};
  lua_newtable(L);
  for (const luaL_reg& f : funcs) {
    lua_pushstring(L, f.name);
    lua_pushcfunction(L, f.func);
    lua_settable(L, -3);
  }
  lua_setglobal(L, "host");
}

std::string runChunk(const std::string& name, const std::string& text);

std::string runScript(const std::string& name) { return runChunk(name, readFile(kDir / (name + ".lua"))); }

// The script compiled and written as a precompiled chunk, which then runs through the
// loader and the check of loaded code.
std::string runPrecompiled(const std::string& name) {
  const std::string text = readFile(kDir / (name + ".lua"));
  const std::string chunkName = "@" + name + ".lua";
  std::string bytes;
  try {
    auto proto = lua4::compile(text.data(), text.size(), chunkName.c_str());
    lua4::Str dumped = lua4::dump(*proto);
    bytes.assign(dumped.data(), dumped.size());
  } catch (const lua4::Error&) {
    return runScript(name);  // a script that is meant not to compile
  }
  return runChunk(name, bytes);
}

std::string runChunk(const std::string& name, const std::string& text) {
  lua_State* L = lua_open(0);
  lua_baselibopen(L);
  lua_strlibopen(L);
  lua_mathlibopen(L);
  if (name.rfind("debug_", 0) == 0) lua_dblibopen(L);
  lua_register(L, "_ALERT", alertToStdout);
  openHost(L);
  const std::string chunkName = "@" + name + ".lua";
  testing::internal::CaptureStdout();
  int status = lua_dobuffer(L, text.data(), text.size(), chunkName.c_str());
  lua_close(L);  // the `gc' methods of what is left run here, still captured
  std::fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  if (status != 0) out += "[status " + std::to_string(status) + "]\n";
  return out;
}

class Conformance : public testing::TestWithParam<std::string> {};

TEST_P(Conformance, PrintsExpectedOutput) {
  const std::string& name = GetParam();
  const std::filesystem::path expectedPath = kDir / (name + ".expected");
  ASSERT_TRUE(std::filesystem::exists(expectedPath)) << "missing " << expectedPath;
  EXPECT_EQ(readFile(expectedPath), runScript(name));
}

// Runs twice in one process: iteration order and everything else must not depend on
// addresses or on what ran before.
TEST_P(Conformance, RunsTheSameTwice) {
  const std::string& name = GetParam();
  EXPECT_EQ(runScript(name), runScript(name));
}

TEST_P(Conformance, RunsTheSameFromAPrecompiledChunk) {
  const std::string& name = GetParam();
  EXPECT_EQ(runScript(name), runPrecompiled(name));
}

INSTANTIATE_TEST_SUITE_P(Scripts, Conformance, testing::ValuesIn(scriptNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
