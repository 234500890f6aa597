-- getinfo names a function by the call that runs it, else by the first global that holds it,
-- else by the tag-method event it serves.
function name(level)
  local t = getinfo(level + 1, "n")
  return tostring(t.name) .. " " .. t.namewhat
end

local T = newtag()
local o = settag({}, T)
settagmethod(T, "add", function (a, b) print("add:", name(1)) return 0 end)
settagmethod(T, "index", function (t, k) print("index:", name(1)) return k end)
settagmethod(tag(nil), "getglobal", function (n, v) print("getglobal:", name(1)) return n end)
local r = o + 1
r = o.missing
r = undefined
settagmethod(tag(nil), "getglobal", nil)

-- a global holding the function comes first
function times(a, b) print("mul:", name(1)) return 0 end
settagmethod(T, "mul", times)
r = o * 2

-- called from C: named by the global, or not at all
function viaCall() print("call:", name(1)) end
call(viaCall, {})
call(function () print("anonymous:", name(1)) end, {})
print("by value:", getinfo(viaCall, "n").name, getinfo(strlen, "n").namewhat)

-- a function seen from its call and return hooks is not running: it has no current line
function probe()
  local x = 1
  return x
end
setcallhook(function (event)
  local t = getinfo(2, "Sl")
  if t.what == "Lua" then print(event, t.currentline) end
end)
probe()
setcallhook(nil)
