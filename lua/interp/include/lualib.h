/*
** The standard libraries of the program's Lua 4.0 interpreter, with the published names.
** Each open function registers its library's globals in the state's global table.
*/
#ifndef lualib_h
#define lualib_h

#include <stdio.h>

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
/* sin, cos, floor, random, ... (angles in degrees), the bit operations math_and, math_or,
   math_shl and math_shr, and the `pow' tag method for `^' */
LUALIB_API void lua_mathlibopen(lua_State *L);
/* getinfo, getlocal, setlocal, setcallhook, setlinehook and the default _ERRORMESSAGE */
LUALIB_API void lua_dblibopen(lua_State *L);

/*
** The program's forms of the libraries, for its own states. Script output and alerts go to
** the two host callbacks below instead of the standard streams, and nothing in them can end
** the process or change its locale.
*/
/* _ALERT, print, tonumber, tostring (to the callbacks) and _VERSION "Lua 4.0" */
LUALIB_API void lua_minbaselibopen(lua_State *L);
/* the minimal four, the published base functions with `typeid', and the four deprecated
   names, each of which raises an error naming it; no _ERRORMESSAGE, no _VERSION; "dofile"
   needs a name and opens it through the hooks of setHostFiles */
LUALIB_API void lua_hostbaselibopen(lua_State *L);
/* only _ERRORMESSAGE, whose report begins "parameter: " */
LUALIB_API void lua_miniolibopen(lua_State *L);
/* the io library with that _ERRORMESSAGE and without execute, exit and setlocale; files are
   reached by name only through the hooks of setHostFiles, "debug" returns at once and the
   standard input (_STDIN, and _INPUT until a script redirects it) is always at its end */
LUALIB_API void lua_hostiolibopen(lua_State *L);

/* How the program's forms reach files that scripts name (readfrom, writeto, appendto, openfile,
   remove, rename, tmpname and the full base form's dofile). A null hook refuses every name. */
typedef struct lua_HostFiles {
  /* The file name denotes, opened with the fopen mode; null with errno set when refused. */
  FILE *(*open)(lua_State *L, const char *name, const char *mode);
  /* Removes the file name denotes: 0, or -1 with errno set. */
  int (*remove)(lua_State *L, const char *name);
  /* Renames from to to: 0, or -1 with errno set. */
  int (*rename)(lua_State *L, const char *from, const char *to);
  /* Makes a new empty file and writes its name (at most size - 1 characters) to out: 0 or -1. */
  int (*tmpname)(lua_State *L, char *out, size_t size);
} lua_HostFiles;
/* Copies the hooks (null: none), for the whole process. Set once at start-up. */
LUALIB_API void setHostFiles(const lua_HostFiles *files);

/* A receiver of script text; null drops the text. Process-wide, set once at start-up. */
typedef void (*lua_TextCallback)(const char *text);
/* Sets the receiver of `print' in the program's base forms (null: nothing is written). */
LUALIB_API void setOutputCallback(lua_TextCallback callback);
/* Sets the receiver of `_ALERT' in the program's base forms (null: alerts are dropped). */
LUALIB_API void setAlertCallback(lua_TextCallback callback);
/* Hands text to the output callback: 1 when one is set, else 0 and nothing happens. */
LUALIB_API int lua_print(const char *text);

/* Ends the program with the fatal report "Lua -- Critical error"; an error that no
   protected call catches ends here instead of in the process exit. */
LUALIB_API void lua_exit(void) __attribute__((noreturn));

/* A 16-byte aligned block of at least size bytes from the pool "Lua", keeping the bytes of
   block (may be null); a request that fits the block returns it unchanged. Null when the
   pool fails. The marker 0x4C414D43 and the size asked for lie in the 8 bytes in front. */
LUALIB_API void *luaOverload_realloc(void *block, unsigned int size);
/* Returns a block of luaOverload_realloc to the pool; nothing for null. */
LUALIB_API void luaOverload_free(void *block);
/* Routes every allocation of the interpreter to the pool "Lua". Call once at start-up,
   before any state opens; every state must be closed before the program's statics end. */
LUALIB_API void LuaUsePoolAllocator(void);

/* Auxiliary functions (private), shared by the string and io libraries. */
/* Returns the end of the single-character class that starts at p; errors on a malformed one. */
const char *luaI_classend(lua_State *L, const char *p);
/* Non-zero when character c matches the single-character class [p, ep). */
int luaI_singlematch(int c, const char *p, const char *ep);

#ifdef __cplusplus
}
#endif

#endif
