/*
** The debug interface of the program's Lua 4.0 interpreter (published names and
** signatures): activation records, local variables and the call, line and count hooks.
*/
#ifndef luadebug_h
#define luadebug_h

#include "lua.h"

typedef struct lua_Debug lua_Debug; /* activation record */

/* A hook receives the activation record of the function being entered, left or run. */
typedef void (*lua_Hook)(lua_State *L, lua_Debug *ar);

#ifdef __cplusplus
extern "C" {
#endif

/* Fills ar for the function running at level (0: the current one); 0 when there is no such level. */
LUA_API int lua_getstack(lua_State *L, int level, lua_Debug *ar);
/* Fills the fields of ar that what asks for ('S', 'l', 'u', 'n'; 'f' pushes the function); 0 for an unknown
   option. A first '>' describes the function on top of the stack instead (popped), as an inactive one. */
LUA_API int lua_getinfo(lua_State *L, const char *what, lua_Debug *ar);
/* Pushes local n (from 1) of the function of ar and returns its name; null (nothing pushed) when there is none. */
LUA_API const char *lua_getlocal(lua_State *L, const lua_Debug *ar, int n);
/* Pops a value into local n of the function of ar and returns its name; null when there is none. */
LUA_API const char *lua_setlocal(lua_State *L, const lua_Debug *ar, int n);

/* Installs the hook called on entering and leaving every function (null: none); returns the old one. */
LUA_API lua_Hook lua_setcallhook(lua_State *L, lua_Hook func);
/* Installs the hook called on each new line of a Lua function (null: none); returns the old one. */
LUA_API lua_Hook lua_setlinehook(lua_State *L, lua_Hook func);
/* Installs the hook called each time count instructions of Lua functions have run (null or a count
   below 1: none), with the event "count"; returns the old one. The countdown starts again at
   count with each call from the host that runs inside no other. */
LUA_API lua_Hook lua_setcounthook(lua_State *L, lua_Hook func, int count);
/* The instructions run since the host's outermost call into L began, counted while a count hook is set. */
LUA_API unsigned long lua_getstepcount(lua_State *L);
/* Test seam: the most instructions that any outermost run of any state has taken since the
   previous call (counted while a count hook is set); the call starts the watch again. */
LUA_API unsigned long lua_takepeakstepsfortests(void);

#ifdef __cplusplus
}
#endif

#define LUA_IDSIZE 60

struct lua_Debug {
  const char *event; /* "call", "return", "line", "count" */
  int currentline; /* (l) */
  const char *name; /* (n) */
  const char *namewhat; /* (n) "global", "tag method", "local", "field" or "" */
  int nups; /* (u) number of upvalues */
  int linedefined; /* (S) */
  const char *what; /* (S) "Lua" function, "C" function, Lua "main" */
  const char *source; /* (S) */
  char short_src[LUA_IDSIZE]; /* (S) */
  /* private part */
  struct lua_TObject *_func; /* active function */
};

#endif
