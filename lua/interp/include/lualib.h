/*
** The standard libraries of the program's Lua 4.0 interpreter, with the published names.
** Each open function registers its library's globals in the state's global table.
*/
#ifndef lualib_h
#define lualib_h

#include "lua.h"

#ifndef LUALIB_API
#define LUALIB_API extern
#endif

/* name of the global function that receives error and warning reports */
#define LUA_ALERT "_ALERT"

#ifdef __cplusplus
extern "C" {
#endif

/* base functions (print, type, tostring, dofile, call, sort, tinsert, ...) */
LUALIB_API void lua_baselibopen(lua_State *L);
/* readfrom, writeto, read, write, date, clock, ... and the _INPUT/_OUTPUT handles */
LUALIB_API void lua_iolibopen(lua_State *L);
/* strlen, strsub, format, strfind, gsub, ... */
LUALIB_API void lua_strlibopen(lua_State *L);
/* sin, cos, floor, random, ... (angles in degrees) and the `pow' tag method for `^' */
LUALIB_API void lua_mathlibopen(lua_State *L);
/* getinfo, getlocal, setlocal, setcallhook, setlinehook and the default _ERRORMESSAGE */
LUALIB_API void lua_dblibopen(lua_State *L);

/* Auxiliary functions (private), shared by the string and io libraries. */
/* Returns the end of the single-character class that starts at p; errors on a malformed one. */
const char *luaI_classend(lua_State *L, const char *p);
/* Non-zero when character c matches the single-character class [p, ep). */
int luaI_singlematch(int c, const char *p, const char *ep);

#ifdef __cplusplus
}
#endif

#endif
