-- The math library as scripts see it: degrees, rounding, the `^' operator and random numbers.

print(sin(30), cos(60), tan(45))
print(asin(0.5), acos(0.5), atan(1), atan2(1, 1), atan2(-1, 0))
print(deg(PI / 2), rad(90), PI)
print(floor(-3.5), ceil(-3.5), floor(3.5), ceil(3.5), abs(-2.5))
print(mod(7, 3), mod(-7, 3), mod(7, -3), mod(5.5, 2))
print(min(4, 2, 8), max(4, 2, 8), min(-1), sqrt(2), 2^0.5)
print(ldexp(0.625, 4), frexp(10))
print(log(1), log10(100), exp(1))
print(2^10, 2^-2, -2^2, 2^3^2, "2"^3)

-- the generator is the program's own: a seed gives the same numbers everywhere
randomseed(12345)
local a, b, c, d = random(100), random(100), random(6, 9), random()
print(a, b, c, d)
randomseed(12345)
print(random(100) == a, random(100) == b)

print(call(random, {0}, "x", function (m) print("caught: " .. m) end))
print(call(sqrt, {"nine"}, "x", function (m) print("caught: " .. m) end))
