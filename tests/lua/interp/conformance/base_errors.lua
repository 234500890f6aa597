-- every run-time error reaches _ERRORMESSAGE, which reports it through _ALERT with the
-- line of the Lua function where it happened
function run(f) print(call(f, {}, "x")) end

run(function () undefined_function() end)
run(function () local t t.x = 1 end)
run(function () local a = {} return a.b.c end)
run(function () return missing + 1 end)
run(function () local t = {} t.method() end)
run(function () local t = {} t:method() end)
run(function () return -{} end)
run(function () return {} .. "x" end)
run(function () return nil < 1 end)
-- errors raised by C functions have no line of their own
run(function () error("custom message") end)
run(function () assert(nil, "with text") end)
run(function () assert(1 == 2) end)
run(function () tinsert(5) end)
run(function () settag({}, 1000) end)
-- an error without message reports nothing
run(function () error() end)
-- runaway recursion ends in "stack overflow"
function recurse(n) return 1 + recurse(n + 1) end
run(function () recurse(1) end)
-- syntax errors in dostring
print(dostring("x = = 1"))
print(dostring("return 1 +", "=named chunk"))
-- the error handler can be replaced for one call
print(call(function () error("handled") end, {}, "x", function (m) print("handler got: " .. m) end))
-- without "x" the error goes on to the enclosing call
print(call(function () call(error, {"inner"}) print("not reached") end, {}, "x"))
