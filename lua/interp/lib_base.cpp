// The base library: the published form (lua_baselibopen) and the program's minimal and full
// forms, whose output and alerts go to the host's callbacks.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "lauxlib.h"
#include "lua.h"
#include "luadebug.h"
#include "lualib.h"
#include "lua/interp/lib_support.h"
#include "lua/interp/state.h"

namespace {

int base_ALERT(lua_State* L) {
  std::fputs(luaL_check_string(L, 1), stderr);
  return 0;
}

// The default error handler: hands "error: <message>" and the place of the error to _ALERT.
int base_ERRORMESSAGE(lua_State* L) {
  luaL_checktype(L, 1, LUA_TSTRING);
  lua_getglobal(L, LUA_ALERT);
  if (lua_isfunction(L, -1)) {  // without _ALERT there is nowhere to report, and no loop
    lua_Debug ar{};
    lua_pushstring(L, "error: ");
    lua_pushvalue(L, 1);
    if (lua_getstack(L, 1, &ar) && lua_getinfo(L, "Sl", &ar)) {
      if (ar.source && ar.currentline > 0) {
        char buff[100];
        std::snprintf(buff, sizeof(buff), "\n  <%.70s: line %d>", ar.short_src, ar.currentline);
        lua_pushstring(L, buff);
      }
    }
    lua_pushstring(L, "\n");
    lua_concat(L, lua_gettop(L) - 2);
    lua_rawcall(L, 1, 0);
  }
  return 0;
}

int base_print(lua_State* L) {
  int n = lua_gettop(L);
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= n; ++i) {
    lua_pushvalue(L, -1);
    lua_pushvalue(L, i);
    lua_rawcall(L, 1, 1);
    const char* s = lua_tostring(L, -1);
    if (s == nullptr) lua_error(L, "`tostring' must return a string to `print'");
    if (i > 1) std::fputs("\t", stdout);
    std::fputs(s, stdout);
    lua_pop(L, 1);
  }
  std::fputs("\n", stdout);
  return 0;
}

bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The value of a digit or an ASCII letter in bases up to 36; 99 for anything else.
int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

int base_tonumber(lua_State* L) {
  int base = luaL_opt_int(L, 2, 10);
  if (base == 10) {
    luaL_checkany(L, 1);
    if (lua_isnumber(L, 1)) {
      lua_pushnumber(L, lua_tonumber(L, 1));
      return 1;
    }
  } else {
    const char* s = luaL_check_string(L, 1);
    luaL_arg_check(L, 2 <= base && base <= 36, 2, "base out of range");
    // strtoul's rules, in the 32 bits of an unsigned long on the machines the data was
    // written for: blanks, a sign, "0x" in base 16, saturation on overflow
    // (in ASCII alone, whatever the process locale says is a blank or a letter)
    const char* p = s;
    while (isAsciiSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitValue(p[2]) < 16) p += 2;
    uint64_t n = 0;
    bool any = false;
    bool overflow = false;
    for (;; ++p) {
      const int digit = digitValue(*p);
      if (digit >= base) break;
      any = true;
      n = n * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
      if (n > UINT32_MAX) {
        overflow = true;
        n = UINT32_MAX;
      }
    }
    if (any) {
      while (isAsciiSpace(*p)) ++p;
      if (*p == '\0') {
        uint32_t v = overflow ? UINT32_MAX : static_cast<uint32_t>(n);
        if (negative && !overflow) v = static_cast<uint32_t>(0u - v);
        lua_pushnumber(L, v);
        return 1;
      }
    }
  }
  lua_pushnil(L);
  return 1;
}

int base_error(lua_State* L) {
  lua_error(L, luaL_opt_string(L, 1, nullptr));
  return 0;
}

int base_setglobal(lua_State* L) {
  luaL_checkany(L, 2);
  lua_setglobal(L, luaL_check_string(L, 1));
  return 0;
}

int base_getglobal(lua_State* L) {
  lua_getglobal(L, luaL_check_string(L, 1));
  return 1;
}

int base_tag(lua_State* L) {
  luaL_checkany(L, 1);
  lua_pushnumber(L, lua_tag(L, 1));
  return 1;
}

int base_settag(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_pushvalue(L, 1);
  lua_settag(L, luaL_check_int(L, 2));
  return 1;
}

int base_newtag(lua_State* L) {
  lua_pushnumber(L, lua_newtag(L));
  return 1;
}

int base_copytagmethods(lua_State* L) {
  lua_pushnumber(L, lua_copytagmethods(L, luaL_check_int(L, 1), luaL_check_int(L, 2)));
  return 1;
}

int base_globals(lua_State* L) {
  lua_getglobals(L);
  if (!lua_isnull(L, 1)) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushvalue(L, 1);
    lua_setglobals(L);
  }
  return 1;
}

int base_rawget(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checkany(L, 2);
  lua_rawget(L, 1);
  return 1;
}

int base_rawset(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checkany(L, 2);
  luaL_checkany(L, 3);
  lua_rawset(L, 1);
  return 1;
}

int base_settagmethod(lua_State* L) {
  int tag = luaL_check_int(L, 1);
  const char* event = luaL_check_string(L, 2);
  luaL_arg_check(L, lua_isfunction(L, 3) || lua_isnil(L, 3), 3, "function or nil expected");
  if (std::strcmp(event, "gc") == 0) lua_error(L, "deprecated use: cannot set the `gc' tag method from Lua");
  lua_gettagmethod(L, tag, event);
  lua_pushvalue(L, 3);
  lua_settagmethod(L, tag, event);
  return 1;
}

int base_gettagmethod(lua_State* L) {
  int tag = luaL_check_int(L, 1);
  const char* event = luaL_check_string(L, 2);
  if (std::strcmp(event, "gc") == 0) lua_error(L, "deprecated use: cannot get the `gc' tag method from Lua");
  lua_gettagmethod(L, tag, event);
  return 1;
}

int base_collectgarbage(lua_State* L) {
  lua_setgcthreshold(L, luaL_opt_int(L, 1, 0));
  return 0;
}

int base_gcinfo(lua_State* L) {
  lua_pushnumber(L, lua_getgccount(L));
  lua_pushnumber(L, lua_getgcthreshold(L));
  return 2;
}

int base_type(lua_State* L) {
  luaL_checkany(L, 1);
  lua_pushstring(L, lua_typename(L, lua_type(L, 1)));
  return 1;
}

int base_next(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_settop(L, 2);
  if (lua_next(L, 1)) return 2;
  lua_pushnil(L);
  return 1;
}

int passResults(lua_State* L, int status, int oldtop) {
  static const char* const errorNames[] = {"ok", "run-time error", "file error", "syntax error", "memory error",
                                           "error in error handling"};
  if (status == 0) {
    int nresults = lua_gettop(L) - oldtop;
    if (nresults > 0) return nresults;
    lua_pushuserdata(L, nullptr);  // at least one result, to tell success from failure
    return 1;
  }
  lua_pushnil(L);
  lua_pushstring(L, errorNames[status]);
  return 2;
}

int base_dostring(lua_State* L) {
  int oldtop = lua_gettop(L);
  size_t l;
  const char* s = luaL_check_lstr(L, 1, &l);
  if (*s == '\33') lua_error(L, "`dostring' cannot run pre-compiled code");
  return passResults(L, lua_dobuffer(L, s, l, luaL_opt_string(L, 2, s)), oldtop);
}

int base_dofile(lua_State* L) {
  int oldtop = lua_gettop(L);
  const char* fname = luaL_opt_string(L, 1, nullptr);
  return passResults(L, lua_dofile(L, fname), oldtop);
}

// The program's form: a file by name only, opened through the host.
int host_dofile(lua_State* L) {
  int oldtop = lua_gettop(L);
  const char* fname = luaL_check_string(L, 1);
  std::FILE* f = lua4::lib::hostOpen(L, fname, "rb");
  if (f == nullptr) return passResults(L, LUA_ERRFILE, oldtop);
  return passResults(L, lua4::doFile(L, f, fname), oldtop);
}

int base_call(lua_State* L) {
  const char* options = luaL_opt_string(L, 3, "");
  int err = 0;  // index of the saved error handler
  luaL_checktype(L, 2, LUA_TTABLE);
  int n = lua_getn(L, 2);
  if (!lua_isnull(L, 4)) {
    lua_getglobal(L, LUA_ERRORMESSAGE);
    err = lua_gettop(L);
    lua_pushvalue(L, 4);
    lua_setglobal(L, LUA_ERRORMESSAGE);
  }
  int oldtop = lua_gettop(L);
  lua_pushvalue(L, 1);
  luaL_checkstack(L, n, "too many arguments");
  for (int i = 0; i < n; ++i) lua_rawgeti(L, 2, i + 1);
  int status = lua_call(L, n, LUA_MULTRET);
  if (err != 0) {
    lua_pushvalue(L, err);
    lua_setglobal(L, LUA_ERRORMESSAGE);
  }
  if (status != 0) {
    if (std::strchr(options, 'x'))
      lua_pushnil(L);
    else
      lua_error(L, nullptr);  // the handler has already reported it
    return 1;
  }
  if (std::strchr(options, 'p')) lua_error(L, "deprecated option `p' in `call'");
  return lua_gettop(L) - oldtop;
}

int base_tostring(lua_State* L) {
  char buff[64];
  switch (lua_type(L, 1)) {
    case LUA_TNUMBER:
      lua_pushstring(L, lua_tostring(L, 1));
      return 1;
    case LUA_TSTRING:
      lua_pushvalue(L, 1);
      return 1;
    case LUA_TTABLE:
    case LUA_TFUNCTION: {
      // the object's creation serial stands for its address, which would differ from
      // machine to machine and run to run
      const lua4::Value* v = L->Cbase;
      std::snprintf(buff, sizeof(buff), "%s: %p", lua_type(L, 1) == LUA_TTABLE ? "table" : "function",
                    reinterpret_cast<void*>(static_cast<uintptr_t>(v->gc->serial)));
      break;
    }
    case LUA_TUSERDATA:
      std::snprintf(buff, sizeof(buff), "userdata(%d): %p", lua_tag(L, 1), lua_touserdata(L, 1));
      break;
    case LUA_TNIL:
      lua_pushstring(L, "nil");
      return 1;
    default:
      luaL_argerror(L, 1, "value expected");
  }
  lua_pushstring(L, buff);
  return 1;
}

int base_assert(lua_State* L) {
  luaL_checkany(L, 1);
  if (lua_isnil(L, 1)) luaL_verror(L, "assertion failed!  %.90s", luaL_opt_string(L, 2, ""));
  return 0;
}

int base_getn(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_pushnumber(L, lua_getn(L, 1));
  return 1;
}

// Positions in the array part of a table (argument 1), wide enough that counts near the
// limit of an int neither overflow nor wrap.
using Index = long long;

void getAt(lua_State* L, Index i) {
  lua_pushnumber(L, static_cast<double>(i));
  lua_rawget(L, 1);
}

// Pops the value on top into t[i].
void setAt(lua_State* L, Index i) {
  lua_pushnumber(L, static_cast<double>(i));
  lua_insert(L, -2);
  lua_rawset(L, 1);
}

int base_foreachi(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  const Index n = lua_getn(L, 1);
  for (Index i = 1; i <= n; ++i) {
    lua_pushvalue(L, 2);
    lua_pushnumber(L, static_cast<double>(i));
    getAt(L, i);
    lua_rawcall(L, 2, 1);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
  }
  return 0;
}

int base_foreach(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_pushnil(L);
  for (;;) {
    if (lua_next(L, 1) == 0) return 0;
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -3);
    lua_pushvalue(L, -3);
    lua_rawcall(L, 2, 1);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 2);
  }
}

// tinsert and tremove shift every position between pos and n by one, as the published walk
// does. When that range is far wider than the table, as with {n = 2^30}, only the elements
// that exist are moved, with the same contents as a result.

/// The integer keys with values from lo to hi of the table at argument 1, ascending.
lua4::Vec<Index> keysWithin(lua_State* L, Index lo, Index hi) {
  const lua4::Table* t = lua4::hvalue(L->Cbase[0]);
  lua4::Vec<Index> keys;
  for (int i = 0; i < t->size; ++i) {
    const lua4::Node& node = t->node[i];
    if (node.key.tt != lua4::TNUMBER || node.val.tt == lua4::TNIL) continue;
    const double k = node.key.n;
    if (k >= static_cast<double>(lo) && k <= static_cast<double>(hi) && k == static_cast<double>(static_cast<Index>(k)))
      keys.push_back(static_cast<Index>(k));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

/// True when a walk over positions lo to hi costs more than a look at every node.
bool sparseRange(lua_State* L, Index lo, Index hi) {
  return hi - lo > 2 * static_cast<Index>(lua4::hvalue(L->Cbase[0])->size) + 16;
}

// Pops the value on top into t[i], a nil included.
void clearAt(lua_State* L, Index i) {
  lua_pushnil(L);
  setAt(L, i);
}

int base_tinsert(lua_State* L) {
  int v = lua_gettop(L);
  luaL_checktype(L, 1, LUA_TTABLE);
  Index n = lua_getn(L, 1);
  Index pos;
  if (v == 2)
    pos = n + 1;
  else
    pos = luaL_check_int(L, 2);
  lua_pushstring(L, "n");
  lua_pushnumber(L, static_cast<double>(n + 1));
  lua_rawset(L, 1);
  if (sparseRange(L, pos, n)) {
    // t[k + 1] = t[k] for pos <= k <= n, from the top down
    const lua4::Vec<Index> keys = keysWithin(L, pos, n + 1);
    for (size_t j = keys.size(); j-- > 0;) {
      const Index k = keys[j];
      if (k <= n) {
        getAt(L, k);
        setAt(L, k + 1);
      }
      if (k > pos && (j == 0 || keys[j - 1] != k - 1)) clearAt(L, k);
    }
  } else {
    for (; n >= pos; --n) {
      getAt(L, n);
      setAt(L, n + 1);
    }
  }
  lua_pushvalue(L, v);
  setAt(L, pos);
  return 0;
}

int base_tremove(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  const Index n = lua_getn(L, 1);
  Index pos = luaL_opt_int(L, 2, static_cast<int>(n));
  if (n <= 0) return 0;
  getAt(L, pos);
  if (sparseRange(L, pos, n)) {
    // t[k] = t[k + 1] for pos <= k < n, from the bottom up
    const lua4::Vec<Index> keys = keysWithin(L, pos, n);
    for (size_t j = 0; j < keys.size(); ++j) {
      const Index k = keys[j];
      if (k > pos) {
        getAt(L, k);
        setAt(L, k - 1);
      }
      if (k < n && (j + 1 == keys.size() || keys[j + 1] != k + 1)) clearAt(L, k);
    }
  } else {
    for (; pos < n; ++pos) {
      getAt(L, pos + 1);
      setAt(L, pos);
    }
  }
  clearAt(L, n);
  lua_pushstring(L, "n");
  lua_pushnumber(L, static_cast<double>(n - 1));
  lua_rawset(L, 1);
  return 1;
}

// ---- sort: the published quicksort, whose choices of pivot decide the order of equal
// elements and when an inconsistent order function is noticed ---------------------------------

void set2(lua_State* L, Index i, Index j) {
  setAt(L, i);
  setAt(L, j);
}

int sortComp(lua_State* L, int a, int b) {
  if (!lua_isnil(L, 2)) {
    lua_pushvalue(L, 2);
    lua_pushvalue(L, a - 1);  // -1: the function is now above it
    lua_pushvalue(L, b - 2);  // -2: the function and a
    lua_rawcall(L, 2, 1);
    int res = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return res;
  }
  return lua_lessthan(L, a, b);
}

void auxsort(lua_State* L, Index l, Index u) {
  while (l < u) {
    // order a[l], a[(l+u)/2] and a[u]
    getAt(L, l);
    getAt(L, u);
    if (sortComp(L, -1, -2))
      set2(L, l, u);
    else
      lua_pop(L, 2);
    if (u - l == 1) break;
    Index i = (l + u) / 2;
    getAt(L, i);
    getAt(L, l);
    if (sortComp(L, -2, -1)) {
      set2(L, i, l);
    } else {
      lua_pop(L, 1);
      getAt(L, u);
      if (sortComp(L, -1, -2))
        set2(L, i, u);
      else
        lua_pop(L, 2);
    }
    if (u - l == 2) break;
    getAt(L, i);  // the pivot
    lua_pushvalue(L, -1);
    getAt(L, u - 1);
    set2(L, i, u - 1);
    // a[l] <= P == a[u-1] <= a[u]: only l+1 .. u-2 remain
    i = l;
    Index j = u - 1;
    for (;;) {
      while (getAt(L, ++i), sortComp(L, -1, -2)) {
        if (i > u) lua_error(L, "invalid order function for sorting");
        lua_pop(L, 1);
      }
      while (getAt(L, --j), sortComp(L, -3, -1)) {
        if (j < l) lua_error(L, "invalid order function for sorting");
        lua_pop(L, 1);
      }
      if (j < i) {
        lua_pop(L, 3);
        break;
      }
      set2(L, i, j);
    }
    getAt(L, u - 1);
    getAt(L, i);
    set2(L, u - 1, i);
    // recurse into the smaller half, loop on the larger
    if (i - l < u - i) {
      j = l;
      i = i - 1;
      l = i + 2;
    } else {
      j = i + 1;
      i = u;
      u = j - 2;
    }
    auxsort(L, j, i);
  }
}

int base_sort(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  int n = lua_getn(L, 1);
  if (n > 1) {
    luaL_checkstack(L, 40, "");
    if (!lua_isnull(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    auxsort(L, 1, n);
  }
  return 0;
}

// The deprecated functions over the table of globals, which they get as an upvalue.
int deprecated_foreachvar(lua_State* L) {
  lua_insert(L, 1);
  return base_foreach(L);
}
int deprecated_nextvar(lua_State* L) {
  lua_insert(L, 1);
  return base_next(L);
}
int deprecated_rawgetglobal(lua_State* L) {
  lua_insert(L, 1);
  return base_rawget(L);
}
int deprecated_rawsetglobal(lua_State* L) {
  lua_insert(L, 1);
  return base_rawset(L);
}

// ---- the program's forms ---------------------------------------------------------------------

lua_TextCallback s_outputCallback = nullptr;
lua_TextCallback s_alertCallback = nullptr;

// Like the published print, but the pieces go to the host one by one, a tab before every
// argument but the first and no line end: the host decides what a line is. The arguments are
// converted even without a callback, so a faulty `tostring' shows either way.
int host_print(lua_State* L) {
  int n = lua_gettop(L);
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= n; ++i) {
    lua_pushvalue(L, -1);
    lua_pushvalue(L, i);
    lua_rawcall(L, 1, 1);
    const char* s = lua_tostring(L, -1);
    if (s == nullptr) lua_error(L, "`tostring' must return a string to `print'");
    if (s_outputCallback != nullptr) {
      if (i > 1) s_outputCallback("\t");
      s_outputCallback(s);
    }
    lua_pop(L, 1);
  }
  return 0;
}

int host_ALERT(lua_State* L) {
  if (s_alertCallback != nullptr) s_alertCallback(luaL_check_string(L, 1));
  return 0;
}

// The type code of the argument, -1 without one; never an error.
int host_typeid(lua_State* L) {
  lua_pushnumber(L, lua_type(L, 1));
  return 1;
}

// The deprecated global functions raise an error that names them (their upvalue).
int host_deprecated(lua_State* L) {
  const char* name = lua_tostring(L, -1);
  luaL_verror(L, "function `%.20s' is deprecated", name ? name : "?");
  return 0;
}

const struct luaL_reg hostMinimalFuncs[] = {
    {LUA_ALERT, host_ALERT},
    {"print", host_print},
    {"tonumber", base_tonumber},
    {"tostring", base_tostring},
};

const struct luaL_reg hostFuncs[] = {
    {"call", base_call},
    {"collectgarbage", base_collectgarbage},
    {"copytagmethods", base_copytagmethods},
    {"dofile", host_dofile},
    {"dostring", base_dostring},
    {"error", base_error},
    {"foreach", base_foreach},
    {"foreachi", base_foreachi},
    {"gcinfo", base_gcinfo},
    {"getglobal", base_getglobal},
    {"getn", base_getn},
    {"gettagmethod", base_gettagmethod},
    {"globals", base_globals},
    {"newtag", base_newtag},
    {"next", base_next},
    {"rawget", base_rawget},
    {"rawset", base_rawset},
    {"rawgettable", base_rawget},
    {"rawsettable", base_rawset},
    {"setglobal", base_setglobal},
    {"settag", base_settag},
    {"settagmethod", base_settagmethod},
    {"tag", base_tag},
    {"type", base_type},
    {"typeid", host_typeid},
    {"assert", base_assert},
    {"sort", base_sort},
    {"tinsert", base_tinsert},
    {"tremove", base_tremove},
};

const char* const hostDeprecatedNames[] = {"foreachvar", "nextvar", "rawgetglobal", "rawsetglobal"};

// ---- the published library --------------------------------------------------------------------

const struct luaL_reg baseFuncs[] = {
    {LUA_ALERT, base_ALERT},
    {LUA_ERRORMESSAGE, base_ERRORMESSAGE},
    {"call", base_call},
    {"collectgarbage", base_collectgarbage},
    {"copytagmethods", base_copytagmethods},
    {"dofile", base_dofile},
    {"dostring", base_dostring},
    {"error", base_error},
    {"foreach", base_foreach},
    {"foreachi", base_foreachi},
    {"gcinfo", base_gcinfo},
    {"getglobal", base_getglobal},
    {"gettagmethod", base_gettagmethod},
    {"globals", base_globals},
    {"newtag", base_newtag},
    {"next", base_next},
    {"print", base_print},
    {"rawget", base_rawget},
    {"rawset", base_rawset},
    {"rawgettable", base_rawget},
    {"rawsettable", base_rawset},
    {"setglobal", base_setglobal},
    {"settag", base_settag},
    {"settagmethod", base_settagmethod},
    {"tag", base_tag},
    {"tonumber", base_tonumber},
    {"tostring", base_tostring},
    {"type", base_type},
    {"assert", base_assert},
    {"getn", base_getn},
    {"sort", base_sort},
    {"tinsert", base_tinsert},
    {"tremove", base_tremove},
};

const struct luaL_reg deprecatedGlobalFuncs[] = {
    {"foreachvar", deprecated_foreachvar},
    {"nextvar", deprecated_nextvar},
    {"rawgetglobal", deprecated_rawgetglobal},
    {"rawsetglobal", deprecated_rawsetglobal},
};

}  // namespace

extern "C" void lua_baselibopen(lua_State* L) {
  luaL_openl(L, baseFuncs);
  lua_pushstring(L, LUA_VERSION);
  lua_setglobal(L, "_VERSION");
  for (const luaL_reg& r : deprecatedGlobalFuncs) {
    lua_getglobals(L);
    lua_pushcclosure(L, r.func, 1);
    lua_setglobal(L, r.name);
  }
}

extern "C" void lua_minbaselibopen(lua_State* L) {
  luaL_openl(L, hostMinimalFuncs);
  lua_pushstring(L, LUA_VERSION);
  lua_setglobal(L, "_VERSION");
}

extern "C" void lua_hostbaselibopen(lua_State* L) {
  luaL_openl(L, hostMinimalFuncs);
  luaL_openl(L, hostFuncs);
  for (const char* name : hostDeprecatedNames) {
    lua_pushstring(L, name);
    lua_pushcclosure(L, host_deprecated, 1);
    lua_setglobal(L, name);
  }
}

extern "C" void setOutputCallback(lua_TextCallback callback) { s_outputCallback = callback; }

extern "C" void setAlertCallback(lua_TextCallback callback) { s_alertCallback = callback; }

extern "C" int lua_print(const char* text) {
  if (s_outputCallback == nullptr) return 0;
  s_outputCallback(text);
  return 1;
}
