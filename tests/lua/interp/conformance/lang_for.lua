-- numeric for: the limit and step are evaluated once; the step may be negative or fractional
for i = 1, 3 do write = i end
print(write)
local s = ""
for i = 10, 1, -3 do s = s .. i .. " " end
print(s)
s = ""
for i = 0, 1, 0.25 do s = s .. i .. " " end
print(s)
for i = 1, 0 do print("never") end
for i = 0, -1, 1 do print("never") end
local n = 3
for i = 1, n do n = 1 end
print(n)
-- the control variable is local to the loop
i = "outer"
for i = 1, 2 do end
print(i)
-- strings that are numbers are accepted
for i = "1", "2" do print(i, type(i)) end
-- break leaves the innermost loop
for i = 1, 10 do
  if i == 3 then break end
  print("i", i)
end

-- generic for over a table visits each key once
local t = {10, 20, 30}
local sum = 0
for k, v in t do sum = sum + k * v end
print(sum)
for k, v in {} do print("never") end
-- assigning to existing keys while walking is allowed
local u = {a = 1, b = 2, c = 3}
for k, v in u do u[k] = v * 2 end
print(u.a, u.b, u.c)

-- errors
print(call(function () for i = 1, {} do end end, {}, "x", function (m) print(m) end))
print(call(function () for i = nil, 2 do end end, {}, "x", function (m) print(m) end))
print(call(function () for i = 1, 2, "x" do end end, {}, "x", function (m) print(m) end))
print(call(function () for k, v in 5 do end end, {}, "x", function (m) print(m) end))
