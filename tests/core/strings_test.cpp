/*
 * Checks the string helpers, mostly with tables of inputs and expected results: number parsing,
 * comparison without case, a 32-bit hash, wildcard matching, and conversion between UTF-8 and wide
 * strings. The failure cases matter as much as the values, since the helpers differ in what they
 * leave behind: zero, an empty string or a shortened text. The wide strings hold one code point
 * per element, so the tests need a wchar_t of 32 bits.
 */
#include "core/strings.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

namespace {

TEST(Strings, AsciiAtodRefusesAnythingButAWholeNumber) {
  struct Case {
    const char* text;
    double expected;
  };
  // Leading spaces are skipped, but a single space after the number already turns the result into
  // 0.0. The caller cannot tell such a refusal, or an overflow, from a real zero.
  const Case cases[] = {
      {"1.5", 1.5},  {"  -2.25", -2.25}, {"1e3", 1000.0}, {"0x10", 16.0},
      {"1.5 ", 0.0}, {"1.5x", 0.0},      {"", 0.0},       {"abc", 0.0},
      {"1e999", 0.0}, {"-1e999", 0.0},  // overflow
  };
  for (const Case& c : cases) EXPECT_EQ(ascii_atod(c.text), c.expected) << '"' << c.text << '"';
}

TEST(Strings, AsciiConversionsReportTheirEndAndLeaveTheLocaleAlone) {
  // Copied into a string, because a later setlocale call may overwrite the text it returned.
  const std::string before = std::setlocale(LC_ALL, nullptr);

  const char* text = "3.25abc";
  const char* end = nullptr;
  EXPECT_EQ(ascii_strtod(text, &end), 3.25);
  // "3.25" is 4 characters long, so the end points at the 'a'.
  EXPECT_EQ(end, text + 4);
  EXPECT_EQ(ascii_strtod("7", nullptr), 7.0);

  const char* hex = "  0x1Fg";
  // Base 0 takes the base from the prefix: 0x means 16, and 1F is 31. The end stands at the 'g',
  // after two spaces, the prefix and two digits.
  EXPECT_EQ(ascii_strtoul(hex, &end, 0), 31ul);
  EXPECT_EQ(end, hex + 6);
  EXPECT_EQ(ascii_strtoul("ff", nullptr, 16), 255ul);
  // A leading 0 selects base 8, so 017 is 8 + 7 = 15.
  EXPECT_EQ(ascii_strtoul("017", nullptr, 0), 15ul);

  EXPECT_EQ(ascii_atod("0.5"), 0.5);
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

TEST(Strings, StrimatchFoldsOnlyAsciiLetters) {
  struct Case {
    const char* a;
    const char* b;
    bool expected;
  };
  // Ignoring bit 0x20 for every character would wrongly make [ equal to {. The bytes 0xC9 and 0xE9
  // are a letter pair in Latin-1, but they are outside ASCII and must stay different.
  const Case cases[] = {
      {"", "", true},       {"ab", "AB", true},    {"Fighter_01", "fIGHTER_01", true},
      {"ab", "abc", false}, {"abc", "ab", false},  {"\x40", "\x60", false},  // @ and ` differ only by 0x20
      {"[", "{", false},    {"\xC9", "\xE9", false}, {"a", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(strimatch(c.a, c.b), c.expected) << '"' << c.a << "\" \"" << c.b << '"';
}

TEST(Strings, HashStringGivesTheLookup2Values) {
  // Values of the 1996 lookup2 hash with initval 0. Every tail length (0 to 11 bytes after
  // the 12-byte blocks) takes its own path, so the texts cover several.
  struct Case {
    const char* text;
    uint32_t expected;
  };
  const Case cases[] = {
      {"", 0xbd49d10du},
      {"a", 0x29eec818u},
      {"abc", 0x251e4793u},
      {"hello world", 0x1aa919e6u},   // 11 bytes: the tail reaches c
      {"hello world!", 0x1eccb293u},  // one whole block, empty tail
      {"hello world!!", 0x448a230cu},
      {"Scout_Fighter", 0xb4f1d563u},
      {"abcdefghijklmnopqrstuvwxyz0123456789", 0x92c983c7u},  // three blocks
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hashString(c.text), c.expected) << '"' << c.text << '"';
    // hashString must agree with hash over the same bytes, the terminator not counted.
    EXPECT_EQ(hash(reinterpret_cast<const unsigned char*>(c.text), std::strlen(c.text), 0), c.expected);
  }
}

TEST(Strings, HashTakesInitvalAndBytesAboveTheAsciiRange) {
  const unsigned char abc[] = {'a', 'b', 'c'};
  // The same three bytes give 0x251e4793 with initval 0, so the start value does reach the result.
  EXPECT_EQ(hash(abc, 3, 0x12345678u), 0x4648dccau);
  // Bytes must be read unsigned: a signed read would change this value.
  const unsigned char high[] = {0x80, 0xFF, 0x01, 0x00, 0x7F};
  // The zero byte at index 3 is hashed like the others, because the length and not a terminator
  // ends the input.
  EXPECT_EQ(hash(high, 5, 7), 0x350cbb73u);
}

TEST(Strings, WildcardMatching) {
  struct Case {
    const char* pattern;
    const char* name;
    bool expected;
  };
  // "*.*" matches "readme" because the dot may match nothing and the second * takes the empty
  // rest. A ? always needs a character, so "a?" refuses "a".
  const Case cases[] = {
      {"*.txt", "readme.txt", true},
      {"*.txt", "a.b.txt", false},  // the * stops at the first dot and never backtracks
      {"*.*", "readme", true},
      {"*.", "readme", true},
      {"*", "", true},
      {"*", "anything.at.all", true},
      {"a?", "a", false},
      {"a?", "ab", true},
      {"?.lua", "x.lua", true},
      {"", "", true},
      {"", "a", false},
      {"a", "", false},
      {"*.TXT", "readme.txt", false},  // case-sensitive
      {"file.lua", "filelua", true},   // a dot may match nothing
      {"file.lua", "file.lua", true},
      {"*b*", "abc", true},
      {"*x", "abc", false},
      {"data*", "data", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatcher(c.pattern).FileMatch(c.name), c.expected) << c.pattern << " vs " << c.name;
  }
}

TEST(Strings, WildcardPatternIsCutAt1023Characters) {
  const std::string kept(WildcardMatcher::PATTERN_CHARS, 'a');
  // The 'b' falls just past the limit and is dropped. The matcher then acts as if built from the
  // 'a's alone, so the uncut pattern text no longer matches itself.
  WildcardMatcher matcher((kept + "b").c_str());
  EXPECT_TRUE(matcher.FileMatch(kept.c_str()));
  EXPECT_FALSE(matcher.FileMatch((kept + "b").c_str()));
}

TEST(Strings, Utf8RoundTrip) {
  struct Case {
    const wchar_t* wide;
    const char* utf8;
  };
  // The last row walks the edges of each encoded length: one byte up to U+007F, two up to U+07FF,
  // three up to U+FFFF and four up to U+10FFFF.
  const Case cases[] = {
      {L"", ""},
      {L"\u20AC", "\xE2\x82\xAC"},
      {L"A\u00E9\U0001F600", "A\xC3\xA9\xF0\x9F\x98\x80"},
      {L"\u007F\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF",
       "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    char utf8[64];
    ASSERT_TRUE(UTF8ConvertFromUnicode(c.wide, utf8, sizeof utf8));
    EXPECT_STREQ(utf8, c.utf8);
    wchar_t wide[32];
    // The size counts wchar_t elements here, while the call above takes bytes.
    ASSERT_TRUE(UTF8ConvertToUnicode(c.utf8, wide, 32));
    EXPECT_STREQ(wide, c.wide);
  }
}

TEST(Strings, Utf8EncodingRefusesNonCharactersAndWhatDoesNotFit) {
  char out[16];
  // Built from casts, because a string literal may not name a surrogate by a universal character
  // name.
  const wchar_t surrogate[] = {L'a', static_cast<wchar_t>(0xD800), 0};
  const wchar_t tooLarge[] = {L'a', static_cast<wchar_t>(0x110000), 0};
  const wchar_t negative[] = {static_cast<wchar_t>(-1), 0};
  for (const wchar_t* text : {surrogate, tooLarge, negative}) {
    std::memset(out, 'x', sizeof out);
    EXPECT_FALSE(UTF8ConvertFromUnicode(text, out, sizeof out));
    // The 'a' before the bad character must not stay: a bad character empties the result, while a
    // lack of room, below, keeps what fitted.
    EXPECT_STREQ(out, "");
  }

  // The euro sign and its terminator need four bytes.
  std::memset(out, 'x', sizeof out);
  EXPECT_FALSE(UTF8ConvertFromUnicode(L"ab\u20AC", out, 4));
  EXPECT_STREQ(out, "ab");  // what fitted, terminated
  // Two bytes for "ab", three for the euro sign and one for the terminator make 6, an exact fit.
  EXPECT_TRUE(UTF8ConvertFromUnicode(L"ab\u20AC", out, 6));

  EXPECT_FALSE(UTF8ConvertFromUnicode(nullptr, out, sizeof out));
  EXPECT_FALSE(UTF8ConvertFromUnicode(L"a", nullptr, 4));
  // With a size of 0 not even the terminator has room, so nothing may be written.
  EXPECT_FALSE(UTF8ConvertFromUnicode(L"a", out, 0));
}

TEST(Strings, Utf8DecodingRefusesMalformedInputWithAnEmptyResult) {
  // An overlong form spends more bytes than its value needs: E0 80 AF holds 0x2F, which fits into
  // one byte. Accepting it would give one character several spellings.
  const char* malformed[] = {
      "\x80",                  // stray continuation byte
      "ab\xC3",                // lead byte at the end
      "\xE2\x82",              // sequence cut short
      "\xC3\x28",              // second byte not a continuation
      "\xC0\x80",              // overlong zero
      "\xE0\x80\xAF",          // overlong three-byte form
      "\xF0\x8F\xBF\xBF",      // overlong four-byte form
      "\xED\xA0\x80",          // surrogate U+D800
      "\xF4\x90\x80\x80",      // U+110000
      "\xF8\x88\x80\x80\x80",  // five-byte lead
      "\xFF",
  };
  for (const char* text : malformed) {
    wchar_t out[16];
    std::wmemset(out, L'x', 16);
    EXPECT_FALSE(UTF8ConvertToUnicode(text, out, 16)) << std::strlen(text) << " bytes";
    // "ab\xC3" starts with two good characters, yet the result must be empty and not "ab".
    EXPECT_EQ(out[0], L'\0');
  }
  wchar_t out[4];
  EXPECT_FALSE(UTF8ConvertToUnicode(nullptr, out, 4));
  EXPECT_FALSE(UTF8ConvertToUnicode("a", nullptr, 4));
  EXPECT_FALSE(UTF8ConvertToUnicode("a", out, 0));
}

TEST(Strings, Utf8DecodingCutsToTheDestination) {
  wchar_t out[3];
  // Three elements hold two characters and the terminator. Cutting counts as success here, while
  // the encoder reports a lack of room as a failure.
  EXPECT_TRUE(UTF8ConvertToUnicode("abcdef", out, 3));
  EXPECT_STREQ(out, L"ab");
  // The walk stops when the destination is full, before it reaches the bad byte.
  EXPECT_TRUE(UTF8ConvertToUnicode("ab\x80", out, 3));
  EXPECT_STREQ(out, L"ab");
  wchar_t one[1];
  // Only the terminator fits into one element, and that still succeeds.
  EXPECT_TRUE(UTF8ConvertToUnicode("abc", one, 1));
  EXPECT_EQ(one[0], L'\0');
}

}  // namespace
