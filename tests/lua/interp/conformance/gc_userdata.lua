-- `gc' tag methods of userdata run when the userdata is collected, with the userdata
-- as argument; tags from the last made to the first, and within a tag in creation order
A = newtag()
B = newtag()
host.setgc(A, function (u) print("collect A", host.udid(u)) end)
host.setgc(B, function (u) print("collect B", host.udid(u)) end)
local keep = host.udata(1, A)
host.udata(2, A)
host.udata(3, B)
host.udata(4, A)
host.udata(5)  -- no method for the default tag
collectgarbage()
print("after first collection")
-- an object referenced only from a table is collected with the table
local t = {host.udata(6, B)}
t = nil
collectgarbage()
print("after second collection")
-- a method runs once, even when the userdata is kept alive by its method
saved = nil
host.setgc(A, function (u) print("resurrect", host.udid(u)) saved = u end)
keep = nil
collectgarbage()
print("saved", host.udid(saved))
saved = nil
collectgarbage()
print("nothing more")
-- the `gc' method of nil runs at the end of each collection
host.setgc(tag(nil), function (x) print("end of collection", x) end)
collectgarbage()
host.setgc(tag(nil), nil)
-- an error in a method does not stop the others
host.setgc(B, function (u) error("failing method") end)
host.setgc(A, function (u) print("collect A", host.udid(u)) end)
host.udata(7, B)
host.udata(8, A)
collectgarbage()
-- methods cannot be set or read from Lua
print(call(settagmethod, {A, "gc", print}, "x"))
print(call(gettagmethod, {A, "gc"}, "x"))
-- what is left runs at lua_close
host.udata(9, A)
print("end of script")
