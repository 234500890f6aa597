function count(...) return arg.n end
print(count(), count(nil), count(1, nil, 3), count(nil, nil))

function firsts(a, b, ...) return a, b, arg.n, arg[1], arg[2] end
print(firsts(1))
print(firsts(1, 2, 3, 4))

-- arg is an ordinary table: getn follows its field n
function len(...) return getn(arg) end
print(len("a", "b", "c"))
function setn(...) arg.n = 10 return getn(arg) end
print(setn(1))

-- call spreads a table as arguments, up to getn of it
print(call(firsts, {5, 6, 7; n = 2}))

-- results of a call in the last position are all passed on
function three() return 1, 2, 3 end
print(count(three()), count(three(), 0), count(0, three()))

-- too few values become nil, extra values are dropped
local a, b, c = three()
local d, e = 9
print(a, b, c, d, e)
