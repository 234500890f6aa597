/*
 * Checks the two dictionary formats, the registry that holds them and the text helpers on top. The
 * parsing tests feed strings through a memory stream straight into Load and look at the returned
 * dictionary, without the registry. The registry tests write files to a temporary folder, load
 * them by path and ask for texts by id through the static Localizer calls. Those calls share one
 * counted instance, which the fixture creates and takes down around each test. Where a text cannot
 * be given, the output is usually the id behind a dollar sign, so failures are checked by text as
 * well as by result.
 */
#include "core/localizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/localizer_res.h"
#include "core/streams/ramstream.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

// UTF-16 little-endian bytes of text, with the byte order mark unless told otherwise.
std::string ucs(const std::wstring& text, bool mark = true) {
  // The mark FF FE is U+FEFF with its low byte first, the same order the characters get below.
  std::string bytes = mark ? std::string("\xFF\xFE") : std::string();
  // Two bytes per character, low byte first: U+20AC becomes AC 20. Higher bits are dropped, so the
  // text must stay within U+FFFF.
  for (wchar_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  return bytes;
}

// The stream reads the caller's memory, often a temporary string that is gone once the call is
// over. The dictionary must therefore own its texts. The const_cast is needed for Attach's
// parameter; the stream is opened for reading.
std::unique_ptr<LocalizerResourceTxt> parseDat(const std::string& text) {
  RamStream stream;
  stream.Attach(const_cast<char*>(text.data()), text.size(), false, SM_Read);
  return LocalizerResourceTxt::Load("test.dat", stream);
}

std::unique_ptr<LocalizerResourceUCS> parseUcs(const std::string& bytes) {
  RamStream stream;
  stream.Attach(const_cast<char*>(bytes.data()), bytes.size(), false, SM_Read);
  return LocalizerResourceUCS::Load("test.ucs", stream);
}

std::wstring text(const LocalizerImp::Resource& res, int id) {
  wchar_t buffer[256] = L"unchanged";
  return res.GetString(buffer, 256, id) ? std::wstring(buffer) : std::wstring(L"<none>");
}

// Mixes both line endings, blanks and a tab after the id, blanks around a text, an id without text
// and a byte above 127.
const char* MENU_DAT =
    "// Menu texts\r\n"
    "filerange 1000 1999\r\n"
    "rangestart 1000 1099\r\n"
    "// the first one\r\n"
    "1000 Start\r\n"
    "1001\tQuit\r\n"
    "1002\n"
    "1003   Hi  \t\n"
    "1004 Caf\xE9 100%\n"
    "rangeend\r\n";

TEST(LocalizerTxt, LoadsTextsRangesAndComments) {
  auto dict = parseDat(MENU_DAT);
  ASSERT_TRUE(dict);
  // The range is the one that the file claims, not the one its ids span, which would end at 1004.
  EXPECT_EQ(dict->RangeMin(), 1000);
  EXPECT_EQ(dict->RangeMax(), 1999);
  // Comments keep their slashes, but the line end is stored as a single LF even where the file has
  // CR LF.
  EXPECT_STREQ(dict->FileRangeComment(), "// Menu texts\n");
  EXPECT_STREQ(dict->GetComment(1000), "// the first one\n");
  EXPECT_STREQ(dict->GetComment(1001), "");
  EXPECT_EQ(text(*dict, 1000), L"Start");
  EXPECT_EQ(text(*dict, 1001), L"Quit");
  EXPECT_EQ(text(*dict, 1002), L"");
  // Blanks are removed on both sides of the text.
  EXPECT_EQ(text(*dict, 1003), L"Hi");
  // Each narrow byte becomes the character with the same number, so E9 turns into U+00E9.
  EXPECT_EQ(text(*dict, 1004), L"Caf\u00E9 100%");
  EXPECT_STREQ(dict->GetText(1004), "Caf\xE9 100%");
  EXPECT_EQ(text(*dict, 1005), L"<none>");
  wchar_t small[4];
  // A short buffer is no failure: the text is cut to three characters plus the terminator.
  ASSERT_TRUE(dict->GetString(small, 4, 1000));
  EXPECT_STREQ(small, L"Sta");
}

struct DatCase {
  const char* name;
  const char* body;
  const char* trace;  // null: loads without a trace
  bool loads;
};

TEST(LocalizerTxt, StructureErrorsAndSkippedLines) {
  // Two kinds of trouble are told apart. A text line that is out of range or a duplicate is traced
  // and skipped, and the file still loads; a fault in the structure refuses the whole file.
  // 4294967297 is 2^32 + 1 and would turn into the valid id 1 if it were cut to 32 bits. Ranges
  // include both ends, yet start and end must differ: 5 to 5 is invalid. So 1100 may follow a
  // range ending at 1099, while 1050 collides with it.
  const DatCase cases[] = {
      {"missing range end", "filerange 1 99\nrangestart 1 9\n1 a\n", "Missing final range end in test.dat", false},
      {"no file range", "// nothing\n", "File is missing file range in test.dat", false},
      {"text outside its range", "filerange 1 99\nrangestart 1 9\n10 x\nrangeend\n", "String out of range line 3 in test.dat", true},
      {"id beyond the int range", "filerange 1 99\nrangestart 1 9\n4294967297 x\nrangeend\n", "String out of range line 3", true},
      {"duplicate text", "filerange 1 99\nrangestart 1 9\n1 a\n1 b\nrangeend\n", "Duplicate string line 4 in test.dat", true},
      {"no blank after id", "filerange 1 99\nrangestart 1 9\n1Start\nrangeend\n", "Parsing error on line 3 in test.dat", false},
      {"unknown word", "hello\n", "Parsing error on line 1 in test.dat", false},
      {"empty range", "filerange 1 99\nrangestart 5 5\nrangeend\n", "Invalid range at line 2 in test.dat", false},
      {"empty file range", "filerange 7 7\n", "Invalid filerange at line 1 in test.dat", false},
      {"second file range", "filerange 1 99\nfilerange 1 99\n", "Duplicate filerange at line 2 in test.dat", false},
      {"range before file range", "rangestart 1 9\n", "Missing filerange at line 1 in test.dat", false},
      {"range outside file range", "filerange 1 99\nrangestart 90 100\n", "Range outside of filerange at line 2", false},
      {"colliding range", "filerange 1000 1999\nrangestart 1000 1099\nrangeend\nrangestart 1050 1150\n", "Colliding range at line 4", false},
      {"adjacent range", "filerange 1000 1999\nrangestart 1000 1099\nrangeend\nrangestart 1100 1150\n1100 x\nrangeend\n", nullptr, true},
      // A range around earlier ones is no collision; a later one inside it is.
      {"range around earlier ranges", "filerange 1 99\nrangestart 20 29\nrangeend\nrangestart 40 49\nrangeend\n"
       "rangestart 10 59\nrangeend\nrangestart 60 69\nrangeend\nrangestart 30 35\n", "Colliding range at line 10", false},
      {"range after a range around earlier ones", "filerange 1 99\nrangestart 20 29\nrangeend\n"
       "rangestart 10 59\nrangeend\nrangestart 5 9\nrangeend\nrangestart 60 60\n", "Invalid range at line 8", false},
      {"duplicate in descending ids", "filerange 1 99\nrangestart 1 9\n3 a\n2 b\n3 c\nrangeend\n", "Duplicate string line 5", true},
      {"text before any range", "filerange 1 99\n1 a\n", "Unexpected error on line 2 in test.dat", false},
      {"range start inside a range", "filerange 1 99\nrangestart 1 9\nrangestart 10 19\n", "Unexpected error on line 3", false},
      {"range end outside a range", "filerange 1 99\nrangeend\n", "Unexpected error on line 2", false},
      {"number overflow in a range", "filerange 1 99999999999\n", "Parsing error on line 1", false},
  };
  for (const DatCase& c : cases) {
    vr2test::ReportCapture capture;
    auto dict = parseDat(c.body);
    EXPECT_EQ(dict != nullptr, c.loads) << c.name;
    if (c.trace) {
      EXPECT_TRUE(capture.contains(std::string("LOCALIZER -- ") + c.trace)) << c.name;
    } else {
      // Checks for no trace at all, so a file that loads but complains would fail here.
      EXPECT_TRUE(capture.lines().empty()) << c.name;
    }
  }
}

TEST(LocalizerTxt, SkippedTextKeepsItsCommentPending) {
  // 50 lies outside 1 to 9 and is dropped, but the comment above it stays and goes to the next
  // text that is kept.
  auto dict = parseDat("filerange 1 99\nrangestart 1 9\n// note\n50 skipped\n2 kept\nrangeend\n");
  ASSERT_TRUE(dict);
  EXPECT_STREQ(dict->GetComment(2), "// note\n");
  EXPECT_EQ(dict->Count(), 1u);
}

TEST(LocalizerTxt, TextsInAnyOrderAreFoundAndTheFirstOfAnIdWins) {
  std::string body = "filerange 1 9999\nrangestart 1 9999\n";
  for (int id = 9999; id >= 1; id -= 2) body += std::to_string(id) + " odd " + std::to_string(id) + "\n";
  body += "// late\n5 again\n";
  for (int id = 2; id <= 9998; id += 2) body += std::to_string(id) + " even " + std::to_string(id) + "\n";
  body += "rangeend\n";
  vr2test::ReportCapture capture;
  auto dict = parseDat(body);
  ASSERT_TRUE(dict);
  // 5000 odd and 4999 even ids; the repeated 5 is not counted.
  EXPECT_EQ(dict->Count(), 9999u);
  EXPECT_TRUE(capture.contains("Duplicate string line 5004 in test.dat"));
  for (int id : {1, 2, 5, 4998, 9998, 9999}) {
    EXPECT_EQ(text(*dict, id), (id % 2 ? L"odd " : L"even ") + std::to_wstring(id)) << id;
  }
  EXPECT_STREQ(dict->GetComment(2), "// late\n") << "the skipped line left its comment to the next text";
  EXPECT_EQ(text(*dict, 0), L"<none>");
  EXPECT_EQ(text(*dict, 10000), L"<none>");
}

TEST(LocalizerUcs, LinesIdsAndSeparators) {
  // CR LF and LF both end lines; a lone CR and trailing blanks belong to the text.
  auto dict = parseUcs(ucs(L"5 Five\r\n3\tThree  \n\n\r\n9 a\rb\n12 \u20AC\n7"));
  ASSERT_TRUE(dict);
  EXPECT_EQ(dict->Count(), 5u);
  // This format has no range line, so the range comes from the smallest and the largest id
  // present.
  EXPECT_EQ(dict->RangeMin(), 3);
  EXPECT_EQ(dict->RangeMax(), 12);
  EXPECT_EQ(text(*dict, 5), L"Five");
  // Trailing blanks stay here, unlike in a .dat file.
  EXPECT_EQ(text(*dict, 3), L"Three  ");
  EXPECT_EQ(text(*dict, 9), L"a\rb");
  EXPECT_EQ(text(*dict, 12), L"\u20AC");
  EXPECT_EQ(text(*dict, 7), L"");
  EXPECT_EQ(text(*dict, 4), L"<none>");
}

TEST(LocalizerUcs, RefusedFiles) {
  // This format is all or nothing: a duplicate id refuses the file where a .dat file would skip
  // the line. 2147483648 is one more than a signed 32-bit id can hold; the largest valid one is
  // tried further down.
  const std::pair<const char*, std::string> cases[] = {
      {"no byte order mark", ucs(L"1 a", false)},
      {"odd byte count", ucs(L"1 a") + "x"},
      {"only half a mark", std::string("\xFF")},
      {"duplicate id", ucs(L"7 a\n7 b")},
      {"no id", ucs(L"1 a\nb")},
      {"id above the signed range", ucs(L"2147483648 big")},
      {"negative id", ucs(L"-1 minus")},
  };
  for (const auto& [name, bytes] : cases) {
    vr2test::ReportCapture capture;
    EXPECT_EQ(parseUcs(bytes), nullptr) << name;
    // Unlike the .dat loader, this one refuses without a trace.
    EXPECT_TRUE(capture.lines().empty()) << name;
  }
  // The mark alone is a valid file without texts, and its range is 0 to 0.
  auto empty = parseUcs(ucs(L""));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->RangeMin(), 0);
  EXPECT_EQ(empty->RangeMax(), 0);
  auto largest = parseUcs(ucs(L"2147483647 max"));
  ASSERT_TRUE(largest);
  EXPECT_EQ(text(*largest, 2147483647), L"max");
}

// The registry brought up for one test, with dictionaries written to a temporary folder.
class LocalizerRegistry : public ::testing::Test {
 protected:
  // Takes the first count on the shared instance. The matching TearDown shuts down until the
  // instance is gone, because a test may have changed the count.
  void SetUp() override { Localizer::Initialize(); }
  void TearDown() override {
    while (LocalizerImp::Instance()) Localizer::Shutdown();
  }
  std::string write(const std::string& name, const std::string& contents) { return dir.write(name, contents).string(); }

  vr2test::TempDir dir;
};

TEST_F(LocalizerRegistry, LookupsAndTheDollarMarker) {
  ASSERT_TRUE(Localizer::TxtLoad(write("menu.dat", MENU_DAT).c_str()));
  wchar_t out[64] = L"x";
  // Id 0 stands for no text: it succeeds with an empty string even though no file covers it.
  EXPECT_TRUE(Localizer::GetString(out, 64, 0));
  EXPECT_STREQ(out, L"");
  EXPECT_EQ(Localizer::GetString(1000), L"Start");

  vr2test::ReportCapture capture;
  EXPECT_FALSE(Localizer::GetString(out, 64, 123456));
  // The buffer is filled on failure too, so a caller that ignores the result shows the number.
  EXPECT_STREQ(out, L"$123456");
  EXPECT_TRUE(capture.contains("LOCALIZER -- Requested string range doesn't exists '123456'"));
  capture.clear();
  // Inside a claimed range but without text: the marker, and no trace.
  EXPECT_EQ(Localizer::GetString(1500), L"$1500");
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(LocalizerRegistry, NameCollisionsOverlapsAndUnload) {
  // The four ranges try the borders against 100 to 199: 199 is shared with touch.dat and refused,
  // 120 to 130 lies inside and is refused, and 200 is the first free number.
  std::string first = write("data.dat", "filerange 100 199\n");
  write("DATA.DAT", "filerange 300 399\n");  // loads by itself, but its name collides
  std::string touching = write("touch.dat", "filerange 199 250\n");
  std::string inside = write("inside.dat", "filerange 120 130\n");
  std::string after = write("after.dat", "filerange 200 250\n");
  ASSERT_TRUE(Localizer::TxtLoad(first.c_str()));

  vr2test::ReportCapture capture;
  // Cuts off the eight characters of "data.dat" and puts the same name in capitals in the same
  // folder. The file's range, 300 to 399, is free, so the name alone causes the refusal.
  std::string shouted = first.substr(0, first.size() - 8) + "DATA.DAT";
  EXPECT_FALSE(Localizer::TxtLoad(shouted.c_str()));
  EXPECT_TRUE(capture.contains("LOCALIZER -- Failed to load file " + shouted + " due to colliding name"));
  EXPECT_FALSE(Localizer::TxtLoad(touching.c_str()));
  EXPECT_TRUE(capture.contains("LOCALIZER -- Failed to load file " + touching + " due to overlapping range with " + first));
  EXPECT_FALSE(Localizer::TxtLoad(inside.c_str()));
  EXPECT_TRUE(Localizer::TxtLoad(after.c_str()));
  EXPECT_FALSE(Localizer::TxtLoad(""));
  EXPECT_FALSE(Localizer::TxtLoad(nullptr));
  EXPECT_FALSE(Localizer::UCSLoad(write("missing-mark.ucs", "1 a").c_str()));
  // The first file and after.dat; none of the refused loads left an entry behind.
  EXPECT_EQ(LocalizerImp::Instance()->Resources().size(), 2u);

  EXPECT_TRUE(Localizer::ResUnload(shouted.c_str()));  // letter case ignored
  // The line before removed this very dictionary under its other spelling, so there is nothing
  // left to unload.
  EXPECT_FALSE(Localizer::ResUnload(first.c_str()));
  // The list form passes over a name that is not loaded and still unloads the others.
  Localizer::ResUnload(std::vector<std::string>{after, "never.dat"});
  EXPECT_TRUE(LocalizerImp::Instance()->Resources().empty());
}

TEST_F(LocalizerRegistry, CountedInitializeAndShutdown) {
  ASSERT_TRUE(Localizer::TxtLoad(write("menu.dat", MENU_DAT).c_str()));
  Localizer::Initialize();
  // SetUp took the first count and the call above the second, so this one leaves the instance and
  // its texts alive.
  Localizer::Shutdown();
  EXPECT_EQ(Localizer::GetString(1000), L"Start");
  Localizer::Shutdown();
  EXPECT_EQ(LocalizerImp::Instance(), nullptr);
  // Lookups work without an instance: they give the marker instead of a text.
  EXPECT_EQ(Localizer::GetString(1000), L"$1000");
  Localizer::Shutdown();  // unmatched: nothing happens
}

TEST_F(LocalizerRegistry, ConvertLocIDToLocalized) {
  ASSERT_TRUE(Localizer::TxtLoad(write("menu.dat", MENU_DAT).c_str()));
  struct Case {
    const wchar_t* in;
    bool ok;
    // A text without a leading dollar is passed through. Behind the dollar, blanks may come before
    // the digits, but a letter after them fails with an empty result, as in "$12x". "$" and "$0"
    // are the empty text and succeed, while "$ " fails. An id without a range, or one too large
    // for an int, gives its own marker and false.
    const wchar_t* out;
  } cases[] = {
      {L"$12x", false, L""},       {L"hello", true, L"hello"}, {L"$", true, L""},
      {L"$0", true, L""},          {L"$1001", true, L"Quit"},  {L"$ 1001", true, L"Quit"},
      {L"$99999", false, L"$99999"}, {L"", false, L""},      {L"$ ", false, L""},
      {L"$99999999999", false, L"$99999999999"},
  };
  vr2test::ReportCapture capture;  // the missing ranges trace
  for (const Case& c : cases) {
    // Filled with junk for each case, so even an expected empty result has to be written by the
    // call.
    wchar_t out[32] = L"junk";
    EXPECT_EQ(Localizer::ConvertLocIDToLocalized(c.in, out, 32), c.ok) << c.in;
    EXPECT_STREQ(out, c.out) << c.in;
  }
  wchar_t out[32];
  EXPECT_TRUE(Localizer::ConvertLocIDToLocalized("$1000", out, 32));
  EXPECT_STREQ(out, L"Start");
  // A bare number is not converted, although 1000 has a text in the loaded file.
  EXPECT_FALSE(Localizer::ConvertLocIDToLocalized(1000, out, 32));
}

TEST_F(LocalizerRegistry, FormatText) {
  std::string placeholders32, placeholders33;
  // 32 placeholders are the most that a text may hold; the string with one more is expected to
  // fail.
  for (int i = 0; i < 32; ++i) placeholders32 += "%1%";
  placeholders33 = placeholders32 + "%1%";
  std::string dat = "filerange 1 99\nrangestart 1 99\n"
                    "1 Ship %1% destroyed by %2%\n"
                    "2 100%%\n"
                    "3 %1%: 100%%\n"
                    "4 bad %0%\n"
                    "5 unpaired %1\n"
                    "6 %2name% then %1%\n"
                    "7 " + placeholders32 + "\n"
                    "8 " + placeholders33 + "\n"
                    "9 %s%n%d %1%\n"
                    "rangeend\n";
  ASSERT_TRUE(Localizer::TxtLoad(write("fmt.dat", dat).c_str()));
  struct Case {
    int id;
    std::vector<const wchar_t*> args;
    bool ok;
    // A failure gives the marker of the id. Placeholders are numbered from 1, so "%0%" is refused,
    // and letters behind the number, as in "%2name%", are ignored. A doubled percent sign becomes
    // a single one when arguments are passed; without any, the text is copied as it stands, which
    // is why text 2 keeps both.
    std::wstring out;
  } cases[] = {
      {1, {L"Frigate", L"Drone"}, true, L"Ship Frigate destroyed by Drone"},
      {2, {}, true, L"100%%"},
      {3, {L"A"}, true, L"A: 100%"},
      {4, {L"A"}, false, L"$4"},
      {5, {L"A"}, false, L"$5"},
      {6, {L"one", L"two"}, true, L"two then one"},
      {7, {L"x"}, true, std::wstring(32, L'x')},
      {8, {L"x"}, false, L"$8"},
      {1, {L"Frigate"}, false, L"$1"},  // the text names an argument that was not passed
      {1, {L"Frigate", nullptr}, false, L"$1"},
      {9, {L"%d"}, false, L"$9"},  // a printf directive is no placeholder: the pairs do not parse
      {50, {}, false, L"$50"},
  };
  for (const Case& c : cases) {
    wchar_t out[128] = L"junk";
    EXPECT_EQ(Localizer::FormatText(out, 128, c.id, c.args.data(), static_cast<unsigned>(c.args.size())), c.ok) << c.id;
    EXPECT_EQ(std::wstring(out), c.out) << c.id;
  }
  wchar_t small[5];
  // As with plain lookups, a result that is too long is cut and still counts as success: four
  // characters and the terminator fit. The second call is cut just behind an inserted argument.
  EXPECT_TRUE(Localizer::FormatText(small, 5, 1, {L"Frigate", L"Drone"}));
  EXPECT_STREQ(small, L"Ship");
  EXPECT_TRUE(Localizer::FormatText(small, 5, 6, {L"abcdefgh", L"xyz"}));
  EXPECT_STREQ(small, L"xyz ");
}

TEST(LocalizerConvert, NarrowAndWide) {
  EXPECT_EQ(Localizer::String2LocString("Caf\xE9"), L"Caf\u00E9");
  // U+00E9 fits in a narrow byte and survives; U+20AC does not and is replaced by a question mark.
  EXPECT_EQ(Localizer::LocString2String(L"Caf\u00E9 \u20AC"), "Caf\xE9 ?");
  char narrow[4];
  // The result is the number of characters written without the terminator: 3 in a buffer of 4.
  EXPECT_EQ(Localizer::LocString2String(narrow, 4, L"abcdef"), 3u);
  EXPECT_STREQ(narrow, "abc");
  wchar_t wide[3];
  EXPECT_EQ(Localizer::String2LocString(wide, 3, "xyz"), 2u);
  EXPECT_STREQ(wide, L"xy");
  // The form that returns a string is also limited, to the size of the shared buffer constant less
  // one for the terminator, so 5000 letters come back cut.
  EXPECT_EQ(Localizer::String2LocString(std::string(5000, 'a')).size(), LOCALIZER_BUFFER_SIZE - 1);
}

}  // namespace
