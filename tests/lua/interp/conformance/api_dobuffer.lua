-- the result codes of lua_dobuffer, and what a chunk leaves on the stack
local report = _ERRORMESSAGE
print(host.dobuffer("return 1, 2, 3"))
print(host.dobuffer(""))
print(host.dobuffer("error('run')"))
print(host.dobuffer("x ="))
print(host.dobuffer("return 'named'", "=name"))
-- precompiled chunks that are cut short or forged are refused as syntax errors
_ERRORMESSAGE = function (m) print("refused") end
print(host.dobuffer("\27Lua"))
print(host.dobuffer("\27"))
-- an error in the error handler itself: LUA_ERRERR
_ERRORMESSAGE = function (m) error("again") end
print(host.dobuffer("error('first')"))
-- without a handler an error is only a code
_ERRORMESSAGE = nil
print(host.dobuffer("error('silent')"))
-- runaway recursion in the handler ends too
_ERRORMESSAGE = function (m) local f f = function () return %f() end return f() end
print(host.dobuffer("error('deep')"))
_ERRORMESSAGE = report
-- the state is usable after each of them
print(host.dobuffer("return 'still fine'"))
-- dostring from Lua: results, or a userdata when there are none, or nil and the kind of error
print(dostring("return 'a', 'b'"))
print(tag(dostring("x = 1")) == tag(host.udata(0)))
print(dostring("error('x')"))
print(dostring("y ="))
print(call(dostring, {"\27Lua"}, "x"))
