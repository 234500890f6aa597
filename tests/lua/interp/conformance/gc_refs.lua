-- locked references keep their values through collections; unlocked ones are cleared
-- when nothing else holds the value, and keep numbers and live values
local locked = host.ref({name = "locked"}, 1)
local weak = host.ref({name = "weak"})
local number = host.ref(42)
local live = {name = "live"}
local weakLive = host.ref(live)
print(host.ref(nil))
collectgarbage()
local ok, v = host.getref(locked)
print(ok, v.name)
print(host.getref(weak))
print(host.getref(number))
ok, v = host.getref(weakLive)
print(ok, v == live)
-- the nil reference always gives nil
print(host.getref(-1))
-- freed references are reused and no longer valid
host.unref(locked)
print(host.getref(locked))
local again = host.ref("reused", 1)
print(again == locked, host.getref(again))
-- the registry is reference 0
ok, v = host.getref(0)
print(ok, type(v))
print(host.getref(12345))
