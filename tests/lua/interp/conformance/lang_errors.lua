-- Errors whose messages depend on the code the front end writes: variables are named by
-- the instruction that read them, and syntax errors name the last token, line and chunk.
function _ERRORMESSAGE(message) print(message) end

function try(text) dostring(text) end
try("undefined()")
try("local t = {} t.missing()")
try("local t = {} t:nomethod()")
try("local t = {} t.x.y = 1")
try("x = nothing + 1")
try("local l x = l .. 'a'")
try("x = {} < 1")
try("x = -{}")
try("function f() return 1 +\n nil end f()")
try("x = = 1")
try("x = [[\nunfinished")
try("for i = 1, 2 do\n  local y = i\n")
try("return 'a' .. 'b' c")
try("local function f() end")
dostring("x = 1", "=named chunk")
dostring("x = = 1", "=named chunk")
dostring("x = = 1", "@some/file.lua")
print(dostring("return 1, 2, 3"))
print(dostring("x ="))
