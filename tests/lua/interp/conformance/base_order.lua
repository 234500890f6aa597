-- tables walk their keys in the published interpreter's order, which data files and game
-- logic depend on: strings by their hash, numbers by their integer part, collisions in
-- the free slots from the top of the node array down
function show(t)
  local s = ""
  local k, v = next(t, nil)
  while k do
    s = s .. tostring(k) .. "=" .. tostring(v) .. " "
    k, v = next(t, k)
  end
  print(s)
end

-- assignments one by one, through several rehashes
local t = {}
t.name = "fighter"
t.speed = 250
t[1] = "a"
t[2] = "b"
t.armour = 100
t[10] = "j"
t.x = 1
t.y = 2
t.z = 3
t[-3] = "neg"
t[2.5] = "frac"
t.cost = 400
show(t)

-- a constructor stores its list from the last item and its fields from the last pair
show({"one", "two", "three"; alpha = 1, beta = 2, gamma = 3, delta = 4})

-- removing keys leaves the order of the others alone
t.speed = nil
t[2] = nil
show(t)
-- foreach and the generic for walk in the same order as next
walked = ""
foreach(t, function (k, v) walked = walked .. tostring(k) .. " " end)
print(walked)
local s = ""
for k, v in t do s = s .. tostring(k) .. " " end
print(s)

-- many integer keys
local n = {}
for i = 1, 20 do n[i * 3] = i end
show(n)
