-- a number key is the same whether written as an integer or not
local t = {}
t[1] = "one"
print(t[1.0], t["1"], t[2/2])
t["1"] = "string one"
print(t[1], t["1"])
t[1.5] = "one and a half"
print(t[1.5], t[1])
t[-1] = "minus one"
t[0] = "zero"
print(t[-1], t[0], t[-0])
-- 2^31 and beyond are keys like any other
t[2^31] = "big"
t[2^40] = "bigger"
print(t[2147483648], t[1099511627776])
-- keys and fields
local r = {x = 1, ["y"] = 2, [3] = 3}
print(r.x, r["x"], r.y, r[3], r["3"])
-- nil cannot be a key; reading one gives nil
print(t[nil])
print(call(function () local t = {} t[nil] = 1 end, {}, "x", function (m) print(m) end))
-- tables, functions and userdata are keys by identity
local k1, k2 = {}, {}
t[k1] = "k1"
t[k2] = "k2"
t[print] = "print"
print(t[k1], t[k2], t[print], t[{}])
-- removing by assigning nil
t[1] = nil
print(t[1], getn({1, 2, 3}), getn({n = 5}), getn({[10] = 1, [2.5] = 1}))
