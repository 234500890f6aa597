/*
** The C interface of the program's Lua 4.0 interpreter, with the published names,
** types and signatures, so that a host written for Lua 4.0 compiles against it.
*/
#ifndef lua_h
#define lua_h

#include <stddef.h>

#ifndef LUA_API
/* The guard lets a host define LUA_API before including this header, for example to add linkage
   attributes to the declarations. */
#define LUA_API extern
#endif

#define LUA_VERSION "Lua 4.0"
#define LUA_COPYRIGHT "Copyright (C) 1994-2000 TeCGraf, PUC-Rio"
#define LUA_AUTHORS "W. Celes, R. Ierusalimschy & L. H. de Figueiredo"

/* name of global variable with error handler */
#define LUA_ERRORMESSAGE "_ERRORMESSAGE"

/* pre-defined references */
#define LUA_NOREF (-2)
#define LUA_REFNIL (-1)
/* The lua_getregistry macro below is lua_getref on this number, so it pushes the registry table
   and the caller has to pop it. */
#define LUA_REFREGISTRY 0

/* pre-defined tags */
#define LUA_ANYTAG (-1)
#define LUA_NOTAG (-2)

/* option for multiple returns in lua_call */
#define LUA_MULTRET (-1)

/* minimum stack available for a C function */
#define LUA_MINSTACK 20

/* error codes for lua_do* */
#define LUA_ERRRUN 1
#define LUA_ERRFILE 2
#define LUA_ERRSYNTAX 3
#define LUA_ERRMEM 4
#define LUA_ERRERR 5

typedef struct lua_State lua_State;

/* The arguments are at indices 1 to lua_gettop(L), and the returned int says how many values on
   top of the stack are results. */
typedef int (*lua_CFunction)(lua_State *L);

/* types returned by lua_type */
#define LUA_TNONE (-1)
#define LUA_TUSERDATA 0
/* Nil is a real value, unlike LUA_TNONE, the type of an index with no argument: luaL_opt_number
   and luaL_opt_lstr give the default for an absent argument but raise an error for an explicit
   nil. */
#define LUA_TNIL 1
#define LUA_TNUMBER 2
#define LUA_TSTRING 3
#define LUA_TTABLE 4
#define LUA_TFUNCTION 5

#ifdef __cplusplus
extern "C" {
#endif

/* state manipulation */
LUA_API lua_State *lua_open(int stacksize);
LUA_API void lua_close(lua_State *L);

/* basic stack manipulation */
LUA_API int lua_gettop(lua_State *L);
/* A negative index counts from the top, which lua_pop builds on: popping 1 is lua_settop(L, -2),
   so the second value from the top becomes the top. */
LUA_API void lua_settop(lua_State *L, int index);
LUA_API void lua_pushvalue(lua_State *L, int index);
LUA_API void lua_remove(lua_State *L, int index);
/* Moves the top value down to index and shifts the others up; with -2 it swaps the two top values,
   as luaL_addvalue needs. */
LUA_API void lua_insert(lua_State *L, int index);
LUA_API int lua_stackspace(lua_State *L);

/* access functions */
LUA_API int lua_type(lua_State *L, int index);
LUA_API const char *lua_typename(lua_State *L, int t);
LUA_API int lua_isnumber(lua_State *L, int index);
LUA_API int lua_isstring(lua_State *L, int index);
LUA_API int lua_iscfunction(lua_State *L, int index);
LUA_API int lua_tag(lua_State *L, int index);

LUA_API int lua_equal(lua_State *L, int index1, int index2);
LUA_API int lua_lessthan(lua_State *L, int index1, int index2);

/* Gives 0 for a value that is no number, so a result of 0 has to be told apart with lua_isnumber,
   as luaL_check_number does. */
LUA_API double lua_tonumber(lua_State *L, int index);
/* A number on the stack is turned into a string in place, and other non-strings give null. The
   text belongs to the collector, so keep the value on the stack while the pointer is in use. */
LUA_API const char *lua_tostring(lua_State *L, int index);
LUA_API size_t lua_strlen(lua_State *L, int index);
LUA_API lua_CFunction lua_tocfunction(lua_State *L, int index);
LUA_API void *lua_touserdata(lua_State *L, int index);
LUA_API const void *lua_topointer(lua_State *L, int index);

/* push functions (C -> stack) */
LUA_API void lua_pushnil(lua_State *L);
LUA_API void lua_pushnumber(lua_State *L, double n);
LUA_API void lua_pushlstring(lua_State *L, const char *s, size_t len);
LUA_API void lua_pushstring(lua_State *L, const char *s);
LUA_API void lua_pushcclosure(lua_State *L, lua_CFunction fn, int n);
LUA_API void lua_pushusertag(lua_State *L, void *u, int tag);

/* get functions (Lua -> stack) */
LUA_API void lua_getglobal(lua_State *L, const char *name);
LUA_API void lua_gettable(lua_State *L, int index);
LUA_API void lua_rawget(lua_State *L, int index);
LUA_API void lua_rawgeti(lua_State *L, int index, int n);
LUA_API void lua_getglobals(lua_State *L);
LUA_API void lua_gettagmethod(lua_State *L, int tag, const char *event);
/* Returns 0 and pushes nothing when the referenced object has been collected, so check the result
   before using the top of the stack. */
LUA_API int lua_getref(lua_State *L, int ref);
LUA_API void lua_newtable(lua_State *L);

/* set functions (stack -> Lua) */
LUA_API void lua_setglobal(lua_State *L, const char *name);
LUA_API void lua_settable(lua_State *L, int index);
LUA_API void lua_rawset(lua_State *L, int index);
LUA_API void lua_rawseti(lua_State *L, int index, int n);
LUA_API void lua_setglobals(lua_State *L);
/* The collector treats tag methods as roots, so a function stays alive while a tag holds it. The
   "gc" method is looked up by the userdata's tag when the sweep finds it unreachable. */
LUA_API void lua_settagmethod(lua_State *L, int tag, const char *event);
/* Pops the value. With lock non-zero the reference keeps its object alive; otherwise the collector
   may free the object and mark the reference as collected. */
LUA_API int lua_ref(lua_State *L, int lock);

/* "do" functions (run Lua code) */
LUA_API int lua_call(lua_State *L, int nargs, int nresults);
LUA_API void lua_rawcall(lua_State *L, int nargs, int nresults);
LUA_API int lua_dofile(lua_State *L, const char *filename);
LUA_API int lua_dostring(lua_State *L, const char *str);
LUA_API int lua_dobuffer(lua_State *L, const char *buff, size_t size, const char *name);

/* garbage-collection functions */
LUA_API int lua_getgcthreshold(lua_State *L);
LUA_API int lua_getgccount(lua_State *L);
/* The value lasts until the next collection, which replaces it with twice the bytes that survived:
   300 Kbytes left gives a threshold of 600. */
LUA_API void lua_setgcthreshold(lua_State *L, int newthreshold);

/* miscellaneous functions */
LUA_API int lua_newtag(lua_State *L);
LUA_API int lua_copytagmethods(lua_State *L, int tagto, int tagfrom);
LUA_API void lua_settag(lua_State *L, int tag);

/* Does not return to its caller: control goes to the enclosing protected call. Release C resources
   before calling it. */
LUA_API void lua_error(lua_State *L, const char *s);

LUA_API void lua_unref(lua_State *L, int ref);

LUA_API int lua_next(lua_State *L, int index);
LUA_API int lua_getn(lua_State *L, int index);

LUA_API void lua_concat(lua_State *L, int n);

LUA_API void *lua_newuserdata(lua_State *L, size_t size);

#ifdef __cplusplus
}
#endif

/* some useful macros */
#define lua_pop(L, n) lua_settop(L, -(n)-1)

/* The closure is pushed first because lua_setglobal pops the value it stores, so the stack ends at
   its old height. L is evaluated twice. */
#define lua_register(L, n, f) (lua_pushcfunction(L, f), lua_setglobal(L, n))
#define lua_pushuserdata(L, u) lua_pushusertag(L, u, 0)
#define lua_pushcfunction(L, f) lua_pushcclosure(L, f, 0)
#define lua_clonetag(L, t) lua_copytagmethods(L, lua_newtag(L), (t))

#define lua_isfunction(L, n) (lua_type(L, n) == LUA_TFUNCTION)
#define lua_istable(L, n) (lua_type(L, n) == LUA_TTABLE)
#define lua_isuserdata(L, n) (lua_type(L, n) == LUA_TUSERDATA)
#define lua_isnil(L, n) (lua_type(L, n) == LUA_TNIL)
#define lua_isnull(L, n) (lua_type(L, n) == LUA_TNONE)

#define lua_getregistry(L) lua_getref(L, LUA_REFREGISTRY)

#endif
