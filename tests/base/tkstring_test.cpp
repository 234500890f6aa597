/*
 * Pins down the exact results of the narrow and wide string helpers and of the calendar clock.
 * Many of these helpers carry familiar names but behave in their own way, and callers may rely on
 * that, so the tables hold exact return values and not just signs. The printing tests cover both
 * the text written and the number returned when the output does not fit. The clock tests swap a
 * replaceable time source and put the system clock back at the end.
 */
#include "base/tkstring.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <wchar.h>

#include "base/tksystime.h"

namespace {

TEST(TkString, CaseInsensitiveNarrowCompare) {
  // Results are exactly -1, 0 or 1. Returning the character difference would fail: '[' against 'a'
  // would give 91 - 97 = -6.
  struct Case {
    const char* a;
    const char* b;
    int n;  // INT_MAX: lstrcmpi, else strnicmp with this n
    int expected;
  };
  const Case cases[] = {
      {"Abc", "aBC", INT_MAX, 0},
      {"ab", "abc", INT_MAX, -1},
      {"abc", "ab", INT_MAX, 1},
      {"b", "A", INT_MAX, 1},
      {"", "", INT_MAX, 0},
      // Letters are lower-cased, so '[' (between the cases) sorts before both 'a' and 'A'.
      {"[", "A", INT_MAX, -1},
      // Bytes of 128 and above compare as negative characters and keep their case.
      {"\x80", "a", INT_MAX, -1},
      {"\xC9", "\xE9", INT_MAX, -1},
      {"ABCd", "abcE", 3, 0},
      {"ABCd", "abcE", 4, -1},
      {"ab", "AB", 10, 0},
      {"ab", "abc", 2, 0},
      {"ab", "abc", 3, -1},
      {"x", "y", 0, 0},
      {"x", "y", -1, 0},
  };
  for (const Case& c : cases) {
    int result = c.n == INT_MAX ? lstrcmpi(c.a, c.b) : strnicmp(c.a, c.b, c.n);
    EXPECT_EQ(result, c.expected) << '"' << c.a << "\" vs \"" << c.b << "\" n=" << c.n;
  }
}

TEST(TkString, CaseInsensitiveWideCompareOnlyTellsEquality) {
  // A mismatch gives -1 in either direction: "abcd" against "abc" and the reverse both do, so the
  // result cannot be used for sorting.
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int n;  // INT_MAX: wcsicmp
    int expected;
  };
  const Case cases[] = {
      {L"abc", L"ABC", INT_MAX, 0},
      {L"abcd", L"abc", INT_MAX, -1},
      {L"abc", L"abcd", INT_MAX, -1},
      {L"b", L"a", INT_MAX, -1},
      {L"\u00C9", L"\u00E9", INT_MAX, -1},  // only ASCII letters fold
      {L"abcX", L"ABCy", 3, 0},
      {L"ab", L"AB", 5, 0},
      {L"ab", L"abc", 5, -1},
      {L"ab", L"abc", 2, 0},
  };
  for (const Case& c : cases) {
    int result = c.n == INT_MAX ? wcsicmp(c.a, c.b) : wcsnicmp(c.a, c.b, c.n);
    EXPECT_EQ(result, c.expected) << "case n=" << c.n;
  }
}

TEST(TkString, CaseChangeTouchesOnlyAsciiLetters) {
  char text[] = "aZ09_\xE9\xC9z";
  // The text is changed in place and the same pointer returned, so the argument must be a writable
  // array, not a literal.
  EXPECT_EQ(strupr(text), text);
  EXPECT_STREQ(text, "AZ09_\xE9\xC9Z");
  EXPECT_STREQ(strlwr(text), "az09_\xE9\xC9z");

  wchar_t wide[] = L"aZ\u00E9\u00C9\u0101";
  EXPECT_STREQ(wcsupr(wide), L"AZ\u00E9\u00C9\u0101");
  EXPECT_STREQ(wcslwr(wide), L"az\u00E9\u00C9\u0101");
}

TEST(TkString, IntegerTextIsAlwaysDecimalAndFitsTheLongestInt) {
  // The longest value, -2147483648, takes 11 characters plus the terminator.
  char narrow[TK_INT_TEXT_SIZE];
  // The radix argument has no effect: 255 with radix 16 is not "ff".
  EXPECT_STREQ(itoa(255, narrow, 16), "255");
  EXPECT_STREQ(itoa(INT_MIN, narrow, 10), "-2147483648");

  wchar_t wide[TK_INT_TEXT_SIZE];
  EXPECT_STREQ(itow(INT_MIN, wide, 10), L"-2147483648");
  EXPECT_STREQ(itow(42, wide, 2), L"42");
  EXPECT_STREQ(_ltow(0xFFFFFFFFul, wide, 10), L"-1");  // written as the signed int of its bits

  wchar_t small[4];
  // The size includes the terminator, so 4 leaves room for the first three digits.
  EXPECT_STREQ(itowSized(12345, small, 4), L"123");
}

TEST(TkString, WideTextToInt) {
  struct Case {
    const wchar_t* text;
    int expected;
  };
  const Case cases[] = {
      {L"42", 42},          {L"  -17xyz", -17}, {L"+5", 5},
      {L"", 0},             {L"abc", 0},        {L"2147483647", INT_MAX},
      {L"-2147483648", INT_MIN}, {L"99999999999999999999", INT_MAX}, {L"-99999999999999999999", INT_MIN},
      {L"0x10", 0},  // decimal only
  };
  // Leading blanks and a sign are accepted, reading stops at the first other character, and values
  // beyond the int range are clamped to its ends.
  for (const Case& c : cases) EXPECT_EQ(wtoi(c.text), c.expected);
}

TEST(TkString, FormattingIsBoundedByTheBuffer) {
  char buffer[8];
  // The bound of 8 comes from the array itself. The full text has 6 + 1 + 2 = 9 characters, of
  // which 7 and a terminator fit.
  EXPECT_EQ(wsprintf(buffer, "%s-%d", "abcdef", 12), 9);  // the full length is still reported
  EXPECT_STREQ(buffer, "abcdef-");

  char sized[16] = "untouched";
  // The size passed is the limit here, although the array has room for 16.
  EXPECT_EQ(wsprintf(sized, 4, "%d", 123456), 6);
  EXPECT_STREQ(sized, "123");
}

TEST(TkString, WidePrintTakesWideTextForPlainPercentS) {
  wchar_t buffer[64];
  // Standard C reads %s in a wide format as narrow text; here the plain form takes wide text.
  EXPECT_EQ(tkswprintf(buffer, 64, L"[%s]", L"wide\u20AC"), 7);
  EXPECT_STREQ(buffer, L"[wide\u20AC]");

  // A width before the s leaves the argument narrow.
  EXPECT_GE(tkswprintf(buffer, 64, L"[%5s|%s]", "ab", L"cd"), 0);
  EXPECT_STREQ(buffer, L"[   ab|cd]");

  // "%%s" is a literal percent sign followed by s, not a conversion.
  EXPECT_GE(tkswprintf(buffer, 64, L"100%%s %d", 5), 0);
  EXPECT_STREQ(buffer, L"100%s 5");

  EXPECT_GE(tkswprintf(buffer, 64, L"$%d", 17), 0);
  EXPECT_STREQ(buffer, L"$17");
}

TEST(TkString, WidePrintThatDoesNotFitFailsTerminated) {
  wchar_t buffer[4];
  // Filled with x so that the zero found in buffer[3] can only come from the call.
  std::wmemset(buffer, L'x', 4);
  EXPECT_LT(tkswprintf(buffer, 4, L"%s", L"abcdef"), 0);
  EXPECT_EQ(buffer[3], L'\0');
  EXPECT_LT(tkswprintf(buffer, 0, L"%s", L"a"), 0);

  // A format longer than the working buffer is cut rather than overrun.
  std::wstring longFormat(3000, L'a');
  std::wstring out(4000, L'\0');
  // The output has room for all 3000 characters, so the cut to 1023 comes from the format's limit
  // and not from the output size.
  EXPECT_EQ(tkswprintf(out.data(), out.size(), longFormat.c_str()), 1023);
}

TEST(TkString, ConvertPathSeparator) {
  char path[] = "data:\\ui\\fonts\\a.txt";
  // The new separator comes first, then the one to be replaced.
  convertPathSeparator(path, '/', '\\');
  EXPECT_STREQ(path, "data:/ui/fonts/a.txt");
  convertPathSeparator(nullptr, '/', '\\');
}

TEST(TkSystemTime, FillsACalendarRecord) {
  GetSystemTime(nullptr);
  SYSTEMTIME time{};
  // A planted value: the call must overwrite it with 0, not leave the field alone.
  time.wMilliseconds = 999;
  GetSystemTime(&time);
  EXPECT_GE(time.wYear, 2000);
  EXPECT_GE(time.wMonth, 1);
  EXPECT_LE(time.wMonth, 12);
  EXPECT_GE(time.wDay, 1);
  EXPECT_LE(time.wDay, 31);
  // Days of the week run from 1 to 7 here, where Windows counts from 0 to 6.
  EXPECT_GE(time.wDayOfWeek, 1);
  EXPECT_LE(time.wDayOfWeek, 7);
  EXPECT_LE(time.wHour, 23);
  EXPECT_LE(time.wMinute, 59);
  EXPECT_EQ(time.wMilliseconds, 0);
}

// The weekday comes before the day in this record, so 3 is the weekday and 1 the day.
void newYear(SYSTEMTIME* record) { *record = SYSTEMTIME{2030, 1, 3, 1, 0, 0, 0, 0}; }

TEST(TkSystemTime, ASetSourceReplacesTheClockUntilRestored) {
  EXPECT_EQ(tkSetSystemTimeSource(newYear), nullptr);
  SYSTEMTIME time{};
  GetSystemTime(&time);
  EXPECT_EQ(time.wYear, 2030);
  EXPECT_EQ(time.wDay, 1);
  // The setter returns the source it replaces, with null standing for the system clock. Without
  // this call later tests would still read 2030.
  EXPECT_EQ(tkSetSystemTimeSource(nullptr), newYear);
  GetSystemTime(&time);
  EXPECT_GE(time.wMonth, 1) << "the system clock again";
}

}  // namespace
