// The auxiliary library (lauxlib.h).

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "lauxlib.h"
#include "luadebug.h"
#include "lua/interp/funcproto.h"

namespace {

// Raises the error through luaL_argerror, so callers need no path for a failed check. Each type
// name is cut at 8 characters, enough for "userdata" and "function", and the longest message, 31
// characters, fits the buffer.
void typeError(lua_State* L, int narg, int t) {
  char buff[50];
  std::snprintf(buff, sizeof(buff), "%.8s expected, got %.8s", lua_typename(L, t), lua_typename(L, lua_type(L, narg)));
  luaL_argerror(L, narg, buff);
}

}  // namespace

extern "C" {

LUALIB_API void luaL_openlib(lua_State* L, const struct luaL_reg* l, int n) {
  for (int i = 0; i < n; ++i) lua_register(L, l[i].name, l[i].func);
}

// Level 0 is the running C function. The name stays "?" when there is no such level or the
// function has no known name.
LUALIB_API void luaL_argerror(lua_State* L, int narg, const char* extramsg) {
  lua_Debug ar{};
  const char* name = "?";
  if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "n", &ar) && ar.name) name = ar.name;
  luaL_verror(L, "bad argument #%d to `%.50s' (%.100s)", narg, name, extramsg ? extramsg : "");
}

LUALIB_API const char* luaL_check_lstr(lua_State* L, int narg, size_t* len) {
  // This has to come before lua_strlen: a number is converted in place here, and the length is
  // then that of the converted string.
  const char* s = lua_tostring(L, narg);
  if (!s) typeError(L, narg, LUA_TSTRING);
  if (len) *len = lua_strlen(L, narg);
  return s;
}

LUALIB_API const char* luaL_opt_lstr(lua_State* L, int narg, const char* def, size_t* len) {
  if (lua_isnull(L, narg)) {
    if (len) *len = def ? std::strlen(def) : 0;
    return def;
  }
  return luaL_check_lstr(L, narg, len);
}

LUALIB_API double luaL_check_number(lua_State* L, int narg) {
  double d = lua_tonumber(L, narg);
  // Only a result of 0 is ambiguous, so the second test is skipped for other numbers; the string
  // "0" passes it and nil does not.
  if (d == 0 && !lua_isnumber(L, narg)) typeError(L, narg, LUA_TNUMBER);
  return d;
}

LUALIB_API double luaL_opt_number(lua_State* L, int narg, double def) {
  if (lua_isnull(L, narg)) return def;
  return luaL_check_number(L, narg);
}

LUALIB_API void luaL_checkstack(lua_State* L, int space, const char* mes) {
  if (space > lua_stackspace(L)) luaL_verror(L, "stack overflow (%.30s)", mes ? mes : "");
}

LUALIB_API void luaL_checktype(lua_State* L, int narg, int t) {
  if (lua_type(L, narg) != t) typeError(L, narg, t);
}

LUALIB_API void luaL_checkany(lua_State* L, int narg) {
  // An explicit nil passes, since it is a value.
  if (lua_type(L, narg) == LUA_TNONE) luaL_argerror(L, narg, "value expected");
}

LUALIB_API void luaL_verror(lua_State* L, const char* fmt, ...) {
  char buff[500];
  va_list argp;
  va_start(argp, fmt);
  // Longer messages are cut to 499 characters and the terminator.
  std::vsnprintf(buff, sizeof(buff), fmt, argp);
  va_end(argp);
  lua_error(L, buff);
}

LUALIB_API int luaL_findstring(const char* name, const char* const list[]) {
  for (int i = 0; list[i]; ++i)
    if (std::strcmp(list[i], name) == 0) return i;
  return -1;
}

LUALIB_API void luaL_chunkid(char* out, const char* source, int len) {
  // A negative len would become a huge size_t in the call below; out is left untouched here.
  if (len <= 0) return;
  lua4::chunkId(out, source, static_cast<size_t>(len));
}

// ---- string buffers ---------------------------------------------------------------------------
// Full buffers go on the stack as strings; neighbours are joined as soon as a lower piece
// is no longer than the one above it (or too many pieces pile up), which keeps the pieces
// few and the copying linear.

namespace {

// Half of the slots a C function is given, which leaves the rest for its own values.
constexpr int LEVEL_LIMIT = LUA_MINSTACK / 2;

size_t bufferLength(const luaL_Buffer* B) { return static_cast<size_t>(B->p - B->buffer); }

// Moves the buffered text to the stack as one more piece. Returns false when there was nothing to
// push, so callers know whether the stack changed.
bool emptyBuffer(luaL_Buffer* B) {
  size_t l = bufferLength(B);
  if (l == 0) return false;
  lua_pushlstring(B->L, B->buffer, l);
  B->p = B->buffer;
  ++B->level;
  return true;
}

// Joins pieces from the top down while the joined length exceeds the next lower piece. With
// lengths 1000, 300, 200, 400 from the bottom, 400 takes in 200, then 300, and stops at 1000,
// leaving 1000 and 900 with level 2.
void adjustStack(luaL_Buffer* B) {
  if (B->level <= 1) return;
  lua_State* L = B->L;
  int toget = 1;
  size_t toplen = lua_strlen(L, -1);
  do {
    size_t l = lua_strlen(L, -(toget + 1));
    // At level 10 the first join happens whatever the lengths; after it the count is 9 and length
    // alone decides.
    if (B->level - toget + 1 >= LEVEL_LIMIT || toplen > l) {
      toplen += l;
      ++toget;
    } else {
      break;
    }
  } while (toget < B->level);
  if (toget >= 2) {
    lua_concat(L, toget);
    B->level = B->level - toget + 1;
  }
}

}  // namespace

LUALIB_API void luaL_buffinit(lua_State* L, luaL_Buffer* B) {
  B->L = L;
  B->p = B->buffer;
  B->level = 0;
}

LUALIB_API char* luaL_prepbuffer(luaL_Buffer* B) {
  if (emptyBuffer(B)) adjustStack(B);
  return B->buffer;
}

LUALIB_API void luaL_addlstring(luaL_Buffer* B, const char* s, size_t l) {
  while (l > 0) {
    size_t room = static_cast<size_t>(&B->buffer[LUAL_BUFFERSIZE] - B->p);
    if (room == 0) {
      // Pushing the full buffer resets p, so the next pass has the whole buffer as room.
      luaL_prepbuffer(B);
      continue;
    }
    size_t n = l < room ? l : room;
    std::memcpy(B->p, s, n);
    B->p += n;
    s += n;
    l -= n;
  }
}

LUALIB_API void luaL_addstring(luaL_Buffer* B, const char* s) { luaL_addlstring(B, s, std::strlen(s)); }

LUALIB_API void luaL_pushresult(luaL_Buffer* B) {
  emptyBuffer(B);
  // An unused buffer still has to leave a string, so an empty one is pushed. A single piece is
  // already the result.
  if (B->level == 0)
    lua_pushlstring(B->L, nullptr, 0);
  else if (B->level > 1)
    lua_concat(B->L, B->level);
  B->level = 1;
}

LUALIB_API void luaL_addvalue(luaL_Buffer* B) {
  lua_State* L = B->L;
  size_t vl = lua_strlen(L, -1);
  // The value fits in the buffer, so it is copied before the pop, while the stack still keeps it
  // alive.
  if (vl <= LUAL_BUFFERSIZE - bufferLength(B)) {
    if (vl > 0) std::memcpy(B->p, lua_tostring(L, -1), vl);
    B->p += vl;
    lua_pop(L, 1);
  } else {
    // The buffered text comes before the value but was just pushed above it, so the two are
    // swapped. emptyBuffer counted its own piece; the increment counts the value.
    if (emptyBuffer(B)) lua_insert(L, -2);
    ++B->level;
    adjustStack(B);
  }
}

}  // extern "C"
