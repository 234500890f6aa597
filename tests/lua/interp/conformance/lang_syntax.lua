-- The language as the front end reads it: numerals, strings, constructors, operators,
-- statements, functions and scopes.

-- numerals: decimal only; exponents; integers print without a point
print(1, 1.5, .5, 5., 1e2, 2.5E-1, 1e300 * 1e10, 0.1 + 0.2)
print(3.0, -0, 2^53, 123456789012)

-- strings: escapes, decimal escapes, long strings with nesting and a skipped first newline
print("a\tb", 'single "quotes"', "\65\066\0671", "back\\slash", "q\q")
print(strlen("nul\0inside"), strlen([[
]]))
print([[one [[nested]] two]])
print([[
first line
second]])
print("line\
break")
x = 1 -- a comment
--[[ not a long comment in this version: only to the end of the line
print("after")

-- constructors: list part, record part, either order with `;', trailing separators
local t = {10, 20, 30; n = 3, ["key with space"] = 4,}
print(t[1], t[3], t.n, t["key with space"], getn(t))
t = {x = 1, y = 2; "a", "b"}
print(t.x, t.y, t[1], t[2])
t = {f = function(self, v) return self.base + v end, base = 100}
print(t:f(5), t.f(t, 6))
t = {{1, 2}, {3, {4}}}
print(t[2][2][1])
local big = {}
for i = 1, 200 do big[i] = i end
local copy = {big[1], big[2], big[3], big[4], big[5], big[6], big[7], big[8], big[9], big[10],
  big[11], big[12], big[13], big[14], big[15], big[16], big[17], big[18], big[19], big[20],
  big[21], big[22], big[23], big[24], big[25], big[26], big[27], big[28], big[29], big[30],
  big[31], big[32], big[33], big[34], big[35], big[36], big[37], big[38], big[39], big[40],
  big[41], big[42], big[43], big[44], big[45], big[46], big[47], big[48], big[49], big[50],
  big[51], big[52], big[53], big[54], big[55], big[56], big[57], big[58], big[59], big[60],
  big[61], big[62], big[63], big[64], big[65], big[66], 67}
print(getn(copy), copy[1], copy[64], copy[65], copy[67])
local rec = {a1=1,a2=2,a3=3,a4=4,a5=5,a6=6,a7=7,a8=8,a9=9,a10=10,a11=11,a12=12,a13=13,a14=14,
  a15=15,a16=16,a17=17,a18=18,a19=19,a20=20,a21=21,a22=22,a23=23,a24=24,a25=25,a26=26,a27=27,
  a28=28,a29=29,a30=30,a31=31,a32=32,a33=33,a34=34}
print(rec.a1, rec.a32, rec.a33, rec.a34)

-- calls with a string or a table as the only argument
function id(...) return arg[1] end
print(id"text", id{5}[1], id[[long]])

-- operators: precedences and associativity
print(2 + 3 * 4, (2 + 3) * 4, 2 ^ 3 ^ 2, -2 ^ 2, 7 - 2 - 1, 2 ^ -1)
print(1 .. 2 .. 3, "a" .. 1 + 2, 10 / 4, 3 - -3)
print(nil or 1 and 2, 1 or nil and 2, nil and 1 or 2)
print(1 == 1, 1 ~= 1, 1 < 2, 2 <= 1, "a" < "b", "b" >= "a", nil == nil, 1 == "1")
print(not nil, not 1, not not nil, not (1 == 2))
local a, b = nil, 5
print(a == nil, a ~= nil, b == nil, b ~= nil, a and b, a or b, b and a, b or a)
print(a and 1 or 2, b and 1 or 2, (b > 1) and "big" or "small", (b > 9) and "big" or "small")
print(1 < 2 and 3 < 4, 1 < 2 and 4 < 3, 1 > 2 or 3 < 4, nil or nil, 0 and "zero is true")

-- assignments: all values are evaluated before any is stored
local p, q = 1, 2
p, q = q, p
print(p, q)
local u = {}
local i = 1
i, u[i] = i + 1, 20
print(i, u[1], u[2])
local m, n, o = 1
print(m, n, o)
m, n = 1, 2, 3
print(m, n)
function two() return 1, 2 end
m, n, o = two()
print(m, n, o)
m, n, o = two(), 10
print(m, n, o)
m, n, o = 0, two()
print(m, n, o)
print(two(), two())
print((two()))

-- statements
local s = ""
if nil then s = s .. "a" elseif 1 then s = s .. "b" else s = s .. "c" end
if nil then s = s .. "d" elseif nil then s = s .. "e" else s = s .. "f" end
local k = 0
while k < 3 do k = k + 1; s = s .. k end
repeat k = k - 1 until k == 0
while 1 do k = k + 1 if k > 4 then break end end
for j = 1, 10 do if j > 2 then break end s = s .. j end
for key, value in {x = 1} do s = s .. key .. value end
do local s = "inner" end
print(s, k)
-- the condition of `until' is outside the loop's block: it sees the global r
r = "global"
local loops = 0
repeat local r = nil loops = loops + 1 until r
print(loops)

-- functions: methods on nested tables, varargs, upvalues, recursion, returns
obj = {inner = {count = 0}}
function obj.inner:add(v) self.count = self.count + v return self end
function obj.get(t) return t.inner.count end
obj.inner:add(2):add(3)
print(obj.get(obj))
function va(a, ...) return a, arg.n, arg[1], arg[2] end
print(va(1), va(1, 2, 3))
function counter()
  local c = {n = 0}
  return function() %c.n = %c.n + 1 return %c.n end
end
local c1, c2 = counter(), counter()
print(c1(), c1(), c2())
local base = 10
local adder = function(x) return x + %base end
base = 20
print(adder(1))
function fact(n) if n <= 1 then return 1 else return n * fact(n - 1) end end
print(fact(10))
function early(x) if x then return "early" end return "late" end
print(early(1), early(nil))
function none() end
print(none())
function many() return 1, 2, 3 end
local packed = {many()}  -- a list item takes one value
print(many(), "|", packed[1], packed[2])
