-- Text processing as scripts do it: counting words, parsing settings, building reports.

-- word counts through gsub with a function, in sorted order
local text = "the quick brown fox jumps over the lazy dog; the dog sleeps"
local counts = {}
local words = {n = 0}
local rest, found = gsub(text, "(%a+)", function (w)
  if not %counts[w] then
    %counts[w] = 0
    tinsert(%words, w)
  end
  %counts[w] = %counts[w] + 1
end)
print(found, words.n, rest)
sort(words)
for i = 1, words.n do
  print(format("%-6s|%2d", words[i], counts[words[i]]))
end

-- key = value pairs found one after another with strfind and init
local config = "width = 640, height=480 , title = 'Void reach', depth=32"
local init = 1
while 1 do
  local s, e, k, v = strfind(config, "(%w+)%s*=%s*([^,]+)", init)
  if not s then break end
  v = gsub(v, "%s*$", "")
  print(s, e, k, v)
  init = e + 1
end

-- trimming, anchors, balanced pairs and back-references
print(gsub("   padded   ", "^%s*(.-)%s*$", "[%1]"))
print(gsub("f(a(b)c) g(d)", "%b()", "()"))
print(gsub("hello world", "^(%w+)", "<%1>"))
print(gsub("abc", "", "."))
print(strfind("say 'hi' and \"bye\"", "([\"'])(.-)%1"))
print(strfind("a.b.c", ".", 2, 1), strfind("a.b.c", "%.", 3))
print(gsub("one two three", "(%w+) (%w+)", "%2 %1", 1))

-- formatting a small report
print(format("%5.1f|%-5s|%3d|%q", 2.25, "ab", 7, "say \"hi\"\n"))
print(format("%x %X %o %e %g %g", 255, 255, 64, 1234.5, 1e-10, 100))
print(format("%c%c%c", 76, 117, 97), strrep("=-", 5))
print(strupper(strsub("voidreach", 1, 4)) .. strlower("REACH"), strlen("void\0reach"))
print(strbyte("A"), strchar(strbyte("hello", 1), strbyte("hello", -1)))

-- errors of the library are reported, not fatal
print(call(strfind, {"x", "[a"}, "x", function (m) print("caught: " .. m) end))
print(call(format, {"%d"}, "x", function (m) print("caught: " .. m) end))
