-- numbers print with "%.16g"
print(1, -1, 0, 1/2, 1/3, 2^53, 1e15, 1e16, 123456789012345678, -1.5e-7, 100)
print(3.14159265358979, 0.1 + 0.2, 1e300 * 1e10, -1e300 * 1e10)
print(tostring(12), tostring(1.25), 2^31, 2^32 + 0.5)

-- strings convert to numbers in arithmetic, numbers to strings in concatenation
print("10" + 5, "3" * "4", "0x10" == 16, " 2.5 " * 2, "1e2" - 1)
print(10 .. 20, 1.5 .. "", -0 .. "")
print(tonumber("  12  "), tonumber("12a"), tonumber(""), tonumber("1e"), tonumber(".5"), tonumber("5."))
print(tonumber("0x10"), tonumber("inf"), tonumber("nan"), tonumber(" - 1"), tonumber("-1"))
print(tonumber("ff", 16), tonumber("  zz  ", 36), tonumber("8", 8), tonumber("777", 8), tonumber("0x1F", 16))
print(tonumber("-1", 10), tonumber(""  , 16), tonumber("1 1", 2), tonumber(10, 16))

-- comparisons do not convert
print(1 == "1", "10" < "9", 10 < 9)
print(call(function () return 1 < "2" end, {}, "x", function (m) print(m) end))
print(call(function () return {} < {} end, {}, "x", function (m) print(m) end))
print(call(function () return "a" + 1 end, {}, "x", function (m) print(m) end))
print(call(function () local t = {} return t .. "x" end, {}, "x", function (m) print(m) end))
