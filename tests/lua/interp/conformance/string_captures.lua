-- An empty pair of parentheses is an empty capture: it yields "", not a position.
print(strfind("ab", "()b"))
print(gsub("x = 1", "()=()", "[%1%2]"))
print(strfind("aXb", "(a)()(X)%2b"))
print(gsub("abc", "()", "-"))

-- strrep stays bounded: odd counts repeat nothing, results beyond the longest string a
-- state may hold are refused.
print(strrep("x", 0/0) == "", strrep("x", 1/0) == "", strrep("x", -1/0) == "", strrep("x", -2) == "")
print(strrep("ab", 2.9), strrep("", 2^40) == "")
function try(f, a) print(call(f, a, "x", function (m) print("caught: " .. m) end)) end
try(strrep, {"x", 2^40})
