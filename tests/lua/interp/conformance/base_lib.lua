print(_VERSION, type(print), type(nil), type({}), type("s"), type(2), type(host.udata(0)))
print(call(type, {}, "x"))

-- tinsert and tremove keep the field n
local t = {n = 0}
tinsert(t, "a")
tinsert(t, "c")
tinsert(t, 2, "b")
print(t.n, t[1], t[2], t[3])
print(tremove(t, 1), t.n, t[1], t[2], t[3])
print(tremove(t), t.n, tremove(t), t.n, tremove(t), t.n)
local plain = {10, 20, 30}
tinsert(plain, 40)
print(plain.n, getn(plain), plain[4])

-- foreachi stops at the first non-nil result
print(foreachi({"x", "y", "z"}, function (i, v) if v == "y" then return i end end))
print(foreach({a = 1}, function (k, v) return k .. v end))

-- sort: by <, or by an order function; equal elements end as the published quicksort leaves them
local s = {5, 3, 8, 1, 9, 2, 7, 4, 6, 0}
sort(s)
print(s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10])
sort(s, function (a, b) return a > b end)
print(s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10])
local words = {"pear", "apple", "fig", "banana", "kiwi", "cherry"}
sort(words)
print(words[1], words[2], words[3], words[4], words[5], words[6])
local pairs = {{k = 2, v = "a"}, {k = 1, v = "b"}, {k = 2, v = "c"}, {k = 1, v = "d"}, {k = 2, v = "e"}, {k = 1, v = "f"}}
sort(pairs, function (x, y) return x.k < y.k end)
local out = ""
for i = 1, 6 do out = out .. pairs[i].v end
print(out)
print(call(sort, {{3, 1, 2, 5, 4}, function (a, b) return 1 end}, "x"))
print(call(sort, {{1, "x"}}, "x"))

-- next, rawget, rawset
print(next({}), next({7}))
print(rawget(rawset({}, "k", "v"), "k"))
print(call(next, {{}, "absent"}, "x"))

-- tags
local tg = newtag()
local obj = settag({}, tg)
print(tag(obj) == tg, tag({}) == tag({}), tag(1), tag("s"), tag(nil), tag(print))
print(call(settag, {{}, tag({})}, "x"))

-- globals, getglobal, setglobal
setglobal("gname", 5)
print(getglobal("gname"), gname)
local g = globals()
print(g.gname, rawgettable(g, "gname"))
rawsettable(g, "gname", 6)
print(gname, rawgetglobal("gname"))
rawsetglobal("gname", 7)
print(gname)
local newglobals = {print = print, tostring = tostring}
local globalsf = globals
local oldglobals = globals(newglobals)
print(gname, oldglobals.gname)
globalsf(oldglobals)

-- tostring of tables and functions is stable within a run
local tt = {}
print(tostring(tt) == tostring(tt), tostring(tt) ~= tostring({}), strsub(tostring(tt), 1, 7))

-- gcinfo gives the kilobytes in use and the threshold
local used, limit = gcinfo()
print(type(used), used <= limit)
collectgarbage(100000)
local _, limit2 = gcinfo()
print(limit2)

-- tinsert and tremove over a field n far beyond the elements move only what is there
local far = {n = 2^30, [2^30] = "last"}
tinsert(far, 1, "x")
print(far.n, far[1], far[2], far[2^30], far[2^30 + 1])
local gaps = {"a"; n = 2^30, [5] = "b", [2^30] = "c"}
print(tremove(gaps, 1), gaps.n, gaps[1], gaps[4], gaps[5], gaps[2^30 - 1], gaps[2^30])
print(tremove({"only"; n = 2^30}), tinsert({n = -2^31}, -2^31, "low"))
