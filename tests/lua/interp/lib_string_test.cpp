// The string library: its functions, format, and the pattern language of strfind and gsub.

#include <gtest/gtest.h>

#include <string>

#include "lib_testing.h"

namespace {

// Checks Lua's string functions by running short expressions and comparing their results, or the
// error they raise, as text. Most tests are tables of such pairs, which expectAll runs one after
// another in a single state; the others set up globals or build large strings and call LibState
// directly. Pattern matching takes up the largest part: what matches where, which patterns are
// refused, and where matching is cut off as too complex. Code and expected text are C strings, so
// a zero byte is written as a Lua escape, '\\0', which reaches Lua as a backslash and a digit.
struct Case {
  const char* code;      // expressions after `return'
  const char* expected;  // their results as LibState describes them
};

// The cases share one state, so a global set by one would be seen by those after it. The code is
// printed with a failure, as the position in the table is not.
void expectAll(const Case* begin, const Case* end) {
  vr2test::LibState lua;
  for (const Case* c = begin; c != end; ++c) EXPECT_EQ(lua.eval(c->code), c->expected) << c->code;
}

// Takes the length from the array's type, so a table can grow without a count to update. The call
// inside has two arguments and therefore goes to the overload above.
template <size_t N>
void expectAll(const Case (&cases)[N]) {
  expectAll(cases, cases + N);
}

TEST(LibString, SimpleFunctions) {
  // In strsub a negative position counts from the end, so -3 in 'hello' starts at the third
  // letter; positions before the string are clamped to its start, and an empty range gives "".
  // Lua's escapes are decimal while those of C++ are octal, so '\\201' and \311 are the same byte.
  const Case cases[] = {
      {"strlen(''), strlen('a\\0b'), strlen(123)", "0 3 3"},
      {"strsub('hello', 2, 4), strsub('hello', -3), strsub('hello', 0)", "\"ell\" \"llo\" \"hello\""},
      {"strsub('hello', 4, 2), strsub('hello', 2, 100), strsub('hello', -100, 2)", "\"\" \"ello\" \"he\""},
      {"strsub('hello', 6), strsub('', 1)", "\"\" \"\""},
      {"strlower('MiXeD 1!'), strupper('MiXeD 1!')", "\"mixed 1!\" \"MIXED 1!\""},
      {"strlen(strupper('a\\0b')), strbyte(strupper('a\\0b'), 3)", "3 66"},
      {"strlower('\\201\\202')", "\"\311\312\""},  // no letters beyond ASCII
      {"strchar(72, 105), strchar(), strchar(0) == '\\0'", "\"Hi\" \"\" 1"},
      {"strbyte('A'), strbyte('abc', -1), strbyte('abc', 2), strbyte('\\255')", "65 99 98 255"},
      {"ascii('A')", "65"},
      {"strrep('ab', 3), strrep('x', 0), strrep('x', -1), strrep('', 5)", "\"ababab\" \"\" \"\" \"\""},
  };
  expectAll(cases);
}

TEST(LibString, ArgumentErrors) {
  // strbyte refuses a position past the end, where strsub gives "". strfind accepts a start one
  // past the end, as the Find table shows with 4 for 'abc', but 5 is out of range.
  const Case cases[] = {
      {"strchar(256)", "error: bad argument #1 to `strchar' (invalid value)"},
      {"strchar(65, -1)", "error: bad argument #2 to `strchar' (invalid value)"},
      {"strbyte('abc', 4)", "error: bad argument #2 to `strbyte' (out of range)"},
      {"strbyte('', 1)", "error: bad argument #2 to `strbyte' (out of range)"},
      {"strlen()", "error: bad argument #1 to `strlen' (string expected, got no value)"},
      {"strsub('abc')", "error: bad argument #2 to `strsub' (number expected, got no value)"},
      {"strfind('abc', 'b', 5)", "error: bad argument #3 to `strfind' (out of range)"},
  };
  expectAll(cases);
}

TEST(LibString, Format) {
  // '%d' cuts the fraction, so -3.99 gives -3, and '%x' of -1 shows 32 bits. '%s' keeps zero
  // bytes: 100 x's, a zero and a y have length 102. '%q' adds quotes and escapes quotes,
  // backslashes, newlines and zeros. The last case needs a large buffer: a sign, 309 digits, the
  // point and 99 decimals make 410 characters.
  const Case cases[] = {
      {"format('%5.2f', 3.14159)", "\" 3.14\""},
      {"format('%d|%5d|%-5d|%05d', 42, 42, 42, 42)", "\"42|   42|42   |00042\""},
      {"format('%i %+d % d', 7, 7, 7)", "\"7 +7  7\""},
      {"format('%d', 3.99), format('%d', -3.99)", "\"3\" \"-3\""},
      {"format('%x %X %o %u', 255, 255, 8, 12)", "\"ff FF 10 12\""},
      {"format('%#x %#o', 255, 8)", "\"0xff 010\""},
      {"format('%x', -1)", "\"ffffffff\""},
      {"format('%c%c', 72, 105)", "\"Hi\""},
      {"strlen(format('%c', 0))", "1"},
      {"format('%e', 12345.678), format('%E', 0.5)", "\"1.234568e+04\" \"5.000000E-01\""},
      {"format('%g %g %G', 0.0001, 100000000000000, 1e-20)", "\"0.0001 1e+14 1E-20\""},
      {"format('%.3f', 2/3), format('%10.4f|', -1.5)", "\"0.667\" \"   -1.5000|\""},
      {"format('%s|%5s|%-5s|%.2s|%5.1s', 'x', 'y', 'z', 'abc', 'abc')", "\"x|    y|z    |ab|    a\""},
      {"format('%s %s', 12, 1.5)", "\"12 1.5\""},
      {"format('100%% %s', 'sure')", "\"100% sure\""},
      {"format('no items'), format('')", "\"no items\" \"\""},
      {"format('%2$s %1$s', 'a', 'b')", "\"b a\""},
      {"format('%q', 'a \"q\"\\n\\\\')", "\"\"a \\\"q\\\"\\\n\\\\\"\""},
      {"format('%q', 'a\\0b')", "\"\"a\\000b\"\""},
      {"format('%s', strrep('ab', 100)) == strrep('ab', 100)", "1"},
      {"strlen(format('%s', strrep('x', 100) .. '\\0' .. 'y'))", "102"},
      {"strlen(format('%99.99f', -1e308))", "410"},
  };
  expectAll(cases);
}

TEST(LibString, FormatErrors) {
  // The format string is argument 1, so the first value it asks for is argument 2. A width or
  // precision may have two digits at most; '%5.' and 'abc%' fail because no conversion letter
  // follows.
  const Case cases[] = {
      {"format('%d')", "error: bad argument #2 to `format' (number expected, got no value)"},
      {"format('%s %s', 'a')", "error: bad argument #3 to `format' (string expected, got no value)"},
      {"format('%d', 'x')", "error: bad argument #2 to `format' (number expected, got string)"},
      {"format('%y', 1)", "error: invalid option in `format'"},
      {"format('%ld', 1)", "error: invalid option in `format'"},
      {"format('abc%')", "error: invalid option in `format'"},
      {"format('%5.', 1)", "error: invalid option in `format'"},
      {"format('%123d', 1)", "error: invalid format (width or precision too long)"},
      {"format('%5.123f', 1)", "error: invalid format (width or precision too long)"},
      {"format('%--------------------d', 1)", "error: invalid format (width or precision too long)"},
      {"format()", "error: bad argument #1 to `format' (string expected, got no value)"},
  };
  expectAll(cases);
}

TEST(LibString, Find) {
  // Results are the first and last position, counted from 1, then the captures. An empty match
  // ends one before it starts, hence "1 0". `$' is an anchor only at the end of a pattern, so '$b'
  // finds a real dollar sign, and '()' captures an empty string. A `*' gives characters back when
  // the rest needs them: in 'aaab', 'a*ab' takes three a's and returns one. '%b()' counts nesting,
  // so in 'f(a(b)c)d' it runs from 2 to the outer bracket at 8.
  const Case cases[] = {
      {"strfind('hello world', 'o w')", "5 7"},
      {"strfind('hello', 'l+')", "3 4"},
      {"strfind('hello', '^h')", "1 1"},
      {"strfind('hello', '^e')", "nil"},
      {"strfind('hello', 'o$')", "5 5"},
      {"strfind('hello', 'l$')", "nil"},
      {"strfind('a$b', '$b')", "2 3"},
      {"strfind('hello', 'l', 4)", "4 4"},
      {"strfind('hello', 'l', -2)", "4 4"},
      {"strfind('hello', 'xyz')", "nil"},
      {"strfind('', 'a')", "nil"},
      {"strfind('abc', '')", "1 0"},
      {"strfind('abc', '', 4)", "4 3"},
      {"strfind('', '')", "1 0"},
      {"strfind('a.b', '.', 1, 1)", "2 2"},
      {"strfind('a+b', '+', 1, nil)", "2 2"},  // any fourth argument asks for a plain search
      {"strfind('a.b', '%.')", "2 2"},
      {"strfind('key = value', '(%w+) = (%w+)')", "1 11 \"key\" \"value\""},
      {"strfind('hello', '()ll()')", "3 4 \"\" \"\""},
      {"strfind('x', '()x()()')", "1 1 \"\" \"\" \"\""},
      {"strfind('THE (quick) fox', '%((%a+)%)')", "5 11 \"quick\""},
      {"strfind('f(a(b)c)d', '%b()')", "2 8"},
      {"strfind('f(a(b', '%b()')", "nil"},
      {"strfind(\"x = 'a' y='b'\", \"(['\\\"])(.-)%1\")", "5 7 \"'\" \"a\""},
      {"strfind('abab', '(a)(b)%1%2')", "1 4 \"a\" \"b\""},
      {"strfind('  x  ', '^%s*(.-)%s*$')", "1 5 \"x\""},
      {"strfind('aaab', 'a*ab')", "1 4"},
      {"strfind('<a><b>', '<.->')", "1 3"},
      {"strfind('<a><b>', '<.*>')", "1 6"},
      {"strfind('colour', 'colou?r')", "1 6"},
      {"strfind('color', 'colou?r')", "1 5"},
      {"strfind('xaaa', 'a+')", "2 4"},
      {"strfind('x', 'a*')", "1 0"},
      {"strfind('[x]', '[%[]')", "1 1"},
      {"strfind('a]', '[]]')", "2 2"},
      {"strfind('a1-b', '[%d-]+')", "2 3"},
      {"strfind('abc', '[^a]')", "2 2"},
      {"strfind('abc', '[b-c]+')", "2 3"},
      {"strfind('a-z', '[a%-]+')", "1 2"},
      {"strfind('^x', '[x^]')", "1 1"},
      {"strfind('a\\0b', '%z')", "2 2"},
      {"strfind('a\\0b', 'b')", "3 3"},
      {"strfind('ab12', '%A+')", "3 4"},
      {"strfind('a.b', '%p')", "2 2"},
      {"strfind('aB', '%u')", "2 2"},
      {"strfind('aB', '%l')", "1 1"},
      {"strfind('x\\n', '%c')", "2 2"},
      {"strfind('zf9', '%x')", "2 2"},
      {"strfind('a b', '%s')", "2 2"},
      {"strfind(' _a', '%w')", "3 3"},
      {"strfind('ab', '%D%S%W')", "nil"},
  };
  expectAll(cases);
}

TEST(LibString, MalformedPatterns) {
  // In '[a%]' the `%' escapes the bracket, so the set never closes. A capture can be referred to
  // only after it is closed, which is why '(a%1)' fails, and '%0' in a replacement does not stand
  // for the whole match. The unfinished '(%w' gives a different message with a function, which
  // needs the capture as its argument.
  const Case cases[] = {
      {"strfind('a', '%')", "error: malformed pattern (ends with `%')"},
      {"strfind('a', '[a')", "error: malformed pattern (missing `]')"},
      {"strfind('a', '[%')", "error: malformed pattern (missing `]')"},
      {"strfind('a', '[a%]')", "error: malformed pattern (missing `]')"},
      {"strfind('a', '(a')", "error: unfinished capture"},
      {"strfind('a', '(a))')", "error: invalid pattern capture"},
      {"strfind('a)', 'a)')", "1 2"},  // no special character: a plain search
      {"strfind('aa', '(a)%2')", "error: invalid capture index"},
      {"strfind('aa', '(a%1)')", "error: invalid capture index"},
      {"strfind('a', '%b')", "error: unbalanced pattern"},
      {"strfind('a', '%ba')", "error: unbalanced pattern"},
      {"strfind('a', strrep('(', 33) .. 'a' .. strrep(')', 33))", "error: too many captures"},
      {"gsub('abc', '%w', '%0')", "error: invalid capture index"},
      {"gsub('abc', '%w', '%1')", "error: invalid capture index"},
      {"gsub('abc', '(%w', '%1')", "error: invalid capture index"},
      {"gsub('abc', '(%w', strlen)", "error: unfinished capture"},
  };
  expectAll(cases);
}

TEST(LibString, DeepPatternIsAnErrorNotACrash) {
  vr2test::LibState lua;
  // Each optional item adds a level to the match, so the depth has to be bounded and reported as
  // an ordinary error.
  EXPECT_EQ(lua.eval("strfind(strrep('a', 100000), strrep('a?', 100000))"), "error: pattern too complex");
  // Thirty-two captures, the most a pattern may have, still work.
  EXPECT_EQ(lua.eval("strlen(gsub(strrep('x', 32), strrep('(x)', 32), '%9'))"), "1");
}

TEST(LibString, BacktrackingWithoutBoundIsAnError) {
  vr2test::LibState lua;
  // Sixteen stars can share out up to sixteen a's in 601080390 ways, and with no b in the subject
  // each of them fails, so the search has to be cut off.
  EXPECT_EQ(lua.eval("strfind(strrep('a', 16), strrep('a*', 16) .. 'b')"), "error: pattern too complex");
  // No bracket ever closes, so from each of the 20000 starts the first '%b()' scans to the end:
  // about 200 million steps in all.
  EXPECT_EQ(lua.eval("strfind(strrep('(', 20000), strrep('%b()', 20))"), "error: pattern too complex");
  // Searches that only scan, over long subjects, and a quadratic one of modest size still run.
  EXPECT_EQ(lua.eval("gsub(strrep('ab cd ', 20000), '(%w+)', '%1')"), lua.eval("strrep('ab cd ', 20000), 40000"));
  // From each of 1000 starts the scan runs to the end, about half a million steps, which stays
  // within the bound.
  EXPECT_EQ(lua.eval("strfind(strrep('a', 1000), '.-b')"), "nil");
  EXPECT_EQ(lua.eval("strfind(strrep('a', 200) .. 'b', strrep('a*', 3) .. 'b')"), "1 201");
}

TEST(LibString, ResultsStayWithinTheLongestString) {
  // The count is cut to a whole number, so 2.7 repeats twice and 0.5 not at all; NaN and infinity
  // give "" as well. The size of the result decides, not the count: an empty string may be
  // repeated 2^40 times, while 'ab' repeated 2^25 + 1 times would take 2^26 + 2 bytes.
  const Case cases[] = {
      {"strrep('x', 0/0), strrep('x', 1/0), strrep('x', -1/0), strrep('x', -3), strrep('x', 0.5)",
       "\"\" \"\" \"\" \"\" \"\""},
      {"strrep('ab', 2.7), strrep('', 2^40)", "\"abab\" \"\""},
      {"strrep('x', 2^40)", "error: string size overflow"},
      {"strrep('ab', 2^25 + 1)", "error: string size overflow"},
  };
  expectAll(cases);
  // Each refused before the result is built; the last of them takes four bytes for each zero.
  vr2test::LibState lua;
  // s holds 2^23 bytes, so eight of them and one more character make 2^26 + 1. z quoted would take
  // 4 * 2^24 bytes plus two quotes, 2^26 + 2.
  lua.run("s = strrep('x', 2^23) z = strrep('\\0', 2^24)");
  EXPECT_EQ(lua.eval("s .. s .. s .. s .. s .. s .. s .. s .. 'x'"), "error: string size overflow");
  // The brackets join the last two pieces first, so the total passes the limit only when that
  // longer piece is added.
  EXPECT_EQ(lua.eval("s .. s .. s .. s .. s .. s .. s .. (s .. 'x')"), "error: string size overflow");
  EXPECT_EQ(lua.eval("format('%q', z)"), "error: string size overflow");
  // A thousand zeros at four characters each and the two quotes make 4002.
  EXPECT_EQ(lua.eval("strlen(format('%q', strsub(z, 1, 1000)))"), "4002");
}

TEST(LibString, Gsub) {
  // The second result is the number of replacements. An empty pattern matches before each
  // character and at the end, so 'abc' gives four. '^' allows a match at the start only, and a
  // limit of 0 or less replaces nothing. In a replacement `%' makes the next character literal, so
  // '%%' yields one percent sign; a lone `%' at the end yields a zero byte, which makes 'ax', the
  // zero and 'c' four characters long.
  const Case cases[] = {
      {"gsub('hello world', '(%w+)', '%1 %1')", "\"hello hello world world\" 2"},
      {"gsub('hello world', '(%w+)', '%1 %1', 1)", "\"hello hello world\" 1"},
      {"gsub('hello world', '(%w+)%s*(%w+)', '%2 %1')", "\"world hello\" 1"},
      {"gsub('aaa', 'a', 'b', 0)", "\"aaa\" 0"},
      {"gsub('aaa', 'a', 'b', -1)", "\"aaa\" 0"},
      {"gsub('aaa', '^a', 'b')", "\"baa\" 1"},
      {"gsub('aaa', 'x', 'y')", "\"aaa\" 0"},
      {"gsub('abc', '', '-')", "\"-a-b-c-\" 4"},
      {"gsub('hello', 'l', '%%')", "\"he%%o\" 2"},
      {"gsub('a.b', '%.', '%.')", "\"a.b\" 1"},
      {"gsub('abc', 'b', 5)", "\"a5c\" 1"},
      {"gsub('abc', 'b', '')", "\"ac\" 1"},
      {"strlen(gsub('abc', 'b', 'x%')), strbyte(gsub('abc', 'b', 'x%'), 3)", "4 0"},
      {"gsub('a\\0b\\0', '%z', '.')", "\"a.b.\" 2"},
      {"gsub('x = 1', '()=()', '%1%2')", "\"x  1\" 1"},
  };
  expectAll(cases);
}

TEST(LibString, GsubWithFunction) {
  vr2test::LibState lua;
  // The functions receive the captures as strings; what they return, or fail to return, decides
  // what takes the place of the match.
  lua.run("vars = {name = 'lua', version = '4.0'}\n"
          "function lookup(v) return vars[v] end\n"
          "function nothing() end\n"
          "function twice(n) return n * 2 end\n"
          "count = 0\n"
          "function counter() count = count + 1 end\n");
  EXPECT_EQ(lua.eval("gsub('$name - $version', '%$(%w+)', lookup)"), "\"lua - 4.0\" 2");
  // A result that is not a string removes the match; a number counts as a string.
  EXPECT_EQ(lua.eval("gsub('$name $none', '%$(%w+)', lookup)"), "\"lua \" 2");
  EXPECT_EQ(lua.eval("gsub('abc', 'b', nothing)"), "\"ac\" 1");
  // The captured digits arrive as text and the multiplication converts them, so '22' becomes 44.
  EXPECT_EQ(lua.eval("gsub('a1b22', '(%d+)', twice)"), "\"a2b44\" 2");
  // counter returns nothing, so the three letters go and the two spaces stay. count comes after
  // gsub in the list and therefore already shows 3.
  EXPECT_EQ(lua.eval("gsub('a b c', '%a', counter), count"), "\"  \" 3");
  EXPECT_EQ(lua.eval("gsub('abc', 'b', function(x) return x end)"), "\"ac\" 1");  // no capture, no argument
  // An error inside the replacement function ends the whole gsub and reaches the caller.
  EXPECT_EQ(lua.eval("gsub('a', 'a', function() return nosuch() end)"),
            "error: attempt to call global `nosuch' (a nil value)");
}

TEST(LibString, GsubReplacementMustBeStringOrFunction) {
  // As published for Lua 4.0: a table is not a replacement.
  const Case cases[] = {
      {"gsub('x', 'x', {})", "error: bad argument #3 to `gsub' (string or function expected)"},
      {"gsub('x', 'x')", "error: bad argument #3 to `gsub' (string or function expected)"},
      {"gsub('x', 'x', nil)", "error: bad argument #3 to `gsub' (string or function expected)"},
  };
  expectAll(cases);
}

}  // namespace
