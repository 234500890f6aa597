-- keys whose values were set to nil keep their slots until the table is rebuilt, even
-- when the collector frees the key objects; inserting around them must still work
local t = {}
for i = 1, 20 do t[{id = i}] = i end
for i = 1, 20 do t["key" .. i] = i end
for k, v in t do t[k] = nil end
collectgarbage()
for i = 1, 60 do t["new" .. i] = i end
for i = 1, 60 do t[{}] = i end
local n, sum = 0, 0
for k, v in t do n = n + 1 sum = sum + v end
print(n, sum)

-- tables as keys walk in creation order modulo the node array, the same on every run
local keys = {}
for i = 1, 6 do keys[i] = {id = i} end
local byTable = {}
for i = 6, 1, -1 do byTable[keys[i]] = i end
function ids(t) local s = "" for k, v in t do s = s .. k.id end return s end
collectgarbage()
print(strlen(ids(byTable)), ids(byTable) == ids(byTable))
