T = newtag()
function new(v) return settag({value = v}, T) end
local a, b = new(3), new(4)

-- arithmetic: the first operand's method, else the second's; the event is the third argument
settagmethod(T, "add", function (x, y, e) return e .. ":" .. tostring(type(x) == "table" and x.value or x) .. "," .. tostring(type(y) == "table" and y.value or y) end)
print(a + b, a + 1, 1 + a, "2" + a)
settagmethod(T, "sub", function (x, y, e) return e end)
settagmethod(T, "mul", function (x, y, e) return e end)
settagmethod(T, "div", function (x, y, e) return e end)
settagmethod(T, "pow", function (x, y, e) return e end)
settagmethod(T, "unm", function (x, y, e) return e .. tostring(y) end)
print(a - b, a * b, a / b, a ^ b, -a)
-- numbers convert before the method is called
settagmethod(T, "add", function (x, y) return type(x) end)
print("10" + a)

-- comparison: only "lt"; the others are made from it
settagmethod(T, "lt", function (x, y, e) print("lt", x.value, y.value, e) return x.value < y.value end)
print(a < b, a > b, a <= b, a >= b)
-- equality is never a method
print(a == new(3), a == a)

-- concatenation
settagmethod(T, "concat", function (x, y, e) return "<" .. (type(x) == "table" and "T" or x) .. (type(y) == "table" and "T" or y) .. ">" end)
print(a .. "s", "s" .. a, "x" .. "y" .. a .. "z")

-- indexing: index for absent keys, gettable and settable for every access
settagmethod(T, "index", function (t, k) return "no " .. k end)
print(a.value, a.other)
rawset(a, "other", 5)
print(a.other)
settagmethod(T, "gettable", function (t, k) return "get " .. k end)
print(a.value, a.anything, rawget(a, "value"))
settagmethod(T, "settable", function (t, k, v) rawset(t, k, v * 10) end)
a.w = 2
print(rawget(a, "w"))
settagmethod(T, "gettable", nil)
settagmethod(T, "settable", nil)

-- calling a table
settagmethod(T, "function", function (self, x, y) return "called with", x, y end)
print(a(1, 2))

-- globals: getglobal by the tag of the value found (nil for undefined ones)
local old = settagmethod(tag(nil), "getglobal", function (name, value) return "undefined " .. name end)
print(undefined_one, old)
settagmethod(tag(nil), "getglobal", old)
print(undefined_one)
settagmethod(T, "setglobal", function (name, old, new) print("setglobal", name, old.value, new) rawset(globals(), name, "via method") end)
gvar = a
gvar = 7
print(gvar)

-- userdata and nil can have methods for indexing
settagmethod(tag(nil), "gettable", function (t, k) return "nil indexed by " .. k end)
local nothing = nil
print(nothing.x)
settagmethod(tag(nil), "gettable", nil)

-- copytagmethods, gettagmethod
local U = newtag()
copytagmethods(U, T)
print(gettagmethod(U, "add") == gettagmethod(T, "add"), gettagmethod(U, "index") == gettagmethod(T, "index"), gettagmethod(newtag(), "add"))
