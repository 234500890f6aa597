-- upvalues are copies of the value when the closure is made
local x = 1
local get = function () return %x end
x = 2
print(get(), x)

-- a table upvalue is shared, so changes through it are seen
local counter = {n = 0}
local inc = function () %counter.n = %counter.n + 1 return %counter.n end
inc() inc()
print(inc(), counter.n)

-- each closure made in a loop keeps its own copy
local fs = {}
for i = 1, 3 do
  local j = i * 10
  fs[i] = function () return %j end
end
print(fs[1](), fs[2](), fs[3]())

-- nested functions reach only the enclosing function's locals, through %
function outer(a)
  return function (b)
    return function (c) return %b + c end
  end
end
print(outer(1)(2)(3))

-- globals of the enclosing chunk are plain globals
g = "global"
local readg = function () return g end
g = "changed"
print(readg())
