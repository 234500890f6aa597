/*
** The auxiliary library of the program's Lua 4.0 interpreter (published names and
** signatures): argument checks for C functions, error helpers and string buffers.
*/
#ifndef lauxlib_h
#define lauxlib_h

#include <stddef.h>
#include <stdio.h>

#include "lua.h"

#ifndef LUALIB_API
#define LUALIB_API extern
#endif

/* one entry of a table of C functions to register as globals */
struct luaL_reg {
  const char *name;
  lua_CFunction func;
};

#ifdef __cplusplus
extern "C" {
#endif

/* Registers the n functions of l as globals under their names. */
LUALIB_API void luaL_openlib(lua_State *L, const struct luaL_reg *l, int n);
/* Raises "bad argument #numarg to `f' (extramsg)", f being the running function's name. */
LUALIB_API void luaL_argerror(lua_State *L, int numarg, const char *extramsg);
/* The string (or number, converted in place) at numArg; its length in *len when len is not null. */
LUALIB_API const char *luaL_check_lstr(lua_State *L, int numArg, size_t *len);
/* As luaL_check_lstr, but def (length strlen(def), or 0 when null) when the argument is absent. */
LUALIB_API const char *luaL_opt_lstr(lua_State *L, int numArg, const char *def, size_t *len);
/* The number (or numeric string) at numArg; raises an argument error otherwise. */
LUALIB_API double luaL_check_number(lua_State *L, int numArg);
/* As luaL_check_number, but def when the argument is absent. */
LUALIB_API double luaL_opt_number(lua_State *L, int numArg, double def);

/* Raises "stack overflow (msg)" unless space more slots are free on the stack. */
LUALIB_API void luaL_checkstack(lua_State *L, int space, const char *msg);
/* Raises an argument error unless argument narg has type t. */
LUALIB_API void luaL_checktype(lua_State *L, int narg, int t);
/* Raises an argument error when argument narg is absent. */
LUALIB_API void luaL_checkany(lua_State *L, int narg);

/* Raises an error with a printf-formatted message (at most 500 bytes). */
LUALIB_API void luaL_verror(lua_State *L, const char *fmt, ...);
/* The index of name in the null-terminated list, or -1. */
LUALIB_API int luaL_findstring(const char *name, const char *const list[]);
/* Writes the short form of a chunk name (source of lua_Debug) into out, len bytes terminated. */
LUALIB_API void luaL_chunkid(char *out, const char *source, int len);

#ifdef __cplusplus
}
#endif

/* Number to integer conversions of the macros below: out-of-range values saturate and
   NaN gives 0, where a plain cast would be undefined. */
static inline int luaL_num2int(double d) {
  return d != d ? 0 : d >= 2147483647.0 ? 2147483647 : d <= -2147483648.0 ? (-2147483647 - 1) : (int)d;
}
static inline long luaL_num2long(double d) {
  return d != d ? 0 : d >= 9.2e18 ? 9200000000000000000L : d <= -9.2e18 ? -9200000000000000000L : (long)d;
}

#define luaL_arg_check(L, cond, numarg, extramsg) \
  if (!(cond)) luaL_argerror(L, numarg, extramsg)
#define luaL_check_string(L, n) (luaL_check_lstr(L, (n), NULL))
#define luaL_opt_string(L, n, d) (luaL_opt_lstr(L, (n), (d), NULL))
#define luaL_check_int(L, n) (luaL_num2int(luaL_check_number(L, n)))
#define luaL_check_long(L, n) (luaL_num2long(luaL_check_number(L, n)))
#define luaL_opt_int(L, n, d) (luaL_num2int(luaL_opt_number(L, n, d)))
#define luaL_opt_long(L, n, d) (luaL_num2long(luaL_opt_number(L, n, d)))
#define luaL_openl(L, a) luaL_openlib(L, a, (sizeof(a) / sizeof(a[0])))

/*
** Building strings piece by piece: characters gather in the buffer, full buffers are
** pushed on the stack as strings and joined by luaL_pushresult. Between luaL_buffinit and
** luaL_pushresult the buffer owns the stack slots above the level where it started.
*/
#ifndef LUAL_BUFFERSIZE
#define LUAL_BUFFERSIZE BUFSIZ
#endif

typedef struct luaL_Buffer {
  char *p; /* next free byte of buffer */
  int level; /* pieces pushed on the stack so far */
  lua_State *L;
  char buffer[LUAL_BUFFERSIZE];
} luaL_Buffer;

#define luaL_putchar(B, c) \
  ((void)((void)((B)->p < &(B)->buffer[LUAL_BUFFERSIZE] || luaL_prepbuffer(B)), (*(B)->p++ = (char)(c))))

#define luaL_addsize(B, n) ((B)->p += (n))

#ifdef __cplusplus
extern "C" {
#endif

/* Starts an empty buffer over the stack of L. */
LUALIB_API void luaL_buffinit(lua_State *L, luaL_Buffer *B);
/* Returns space for LUAL_BUFFERSIZE bytes to fill, then luaL_addsize. */
LUALIB_API char *luaL_prepbuffer(luaL_Buffer *B);
/* Appends l bytes of s. */
LUALIB_API void luaL_addlstring(luaL_Buffer *B, const char *s, size_t l);
/* Appends the terminated string s. */
LUALIB_API void luaL_addstring(luaL_Buffer *B, const char *s);
/* Appends the string on top of the stack and pops it. */
LUALIB_API void luaL_addvalue(luaL_Buffer *B);
/* Leaves the whole text as one string on the stack where the buffer started. */
LUALIB_API void luaL_pushresult(luaL_Buffer *B);

#ifdef __cplusplus
}
#endif

#endif
