/*
 * Checks how CmdLine looks up options, converts their values to text, numbers and truth values,
 * and joins the arguments into one string. The command line is state shared by the whole process:
 * a test installs one through CmdLine::Setup, queries it with static calls and clears it again, so
 * nothing carries over to the next test. Failed lookups are checked as closely as successful ones,
 * because what a caller's variable holds afterwards depends on its type.
 */
#include "base/cmdline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Sets the command line for one test and clears it afterwards.
class CommandLine {
 public:
  // The list is moved into m_args before Setup reads it, so the pointers come from the member and
  // not from the emptied parameter. Keep one object alive at a time: the destructor clears the
  // shared command line, whichever object set it.
  explicit CommandLine(std::vector<const char*> args) : m_args(std::move(args)) {
    CmdLine::Setup(static_cast<int>(m_args.size()), m_args.data());
  }
  ~CommandLine() { CmdLine::Setup(0, nullptr); }

 private:
  std::vector<const char*> m_args;
};

TEST(CmdLine, FindsOptionsByNameWithOrWithoutTheMinusSign) {
  // The list holds "-mod" and "-MOD" because names match without regard to case; the earlier one
  // wins, so "mod" reads "first".
  CommandLine line({"-prog", "-noMovies", "plain", "-W", "1024", "-mod", "first", "-MOD", "second", "-fullscreen"});
  EXPECT_TRUE(CmdLine::Exist("noMovies"));
  EXPECT_TRUE(CmdLine::Exist("-nomovies"));
  // Just one leading minus sign is optional in the name asked for.
  EXPECT_FALSE(CmdLine::Exist("--noMovies"));
  EXPECT_FALSE(CmdLine::Exist("prog"));    // the program path is never an option
  EXPECT_FALSE(CmdLine::Exist("plain"));   // without a minus sign it is only a value
  EXPECT_FALSE(CmdLine::Exist("lain"));
  EXPECT_FALSE(CmdLine::Exist(""));
  EXPECT_FALSE(CmdLine::Exist(nullptr));
  EXPECT_FALSE(CmdLine::Exist("noMovie"));

  int width = 0;
  EXPECT_TRUE(CmdLine::Get("w", width));
  EXPECT_EQ(width, 1024);

  std::string mod = "stale";
  EXPECT_TRUE(CmdLine::Get("mod", mod));
  EXPECT_EQ(mod, "first");

  // A last option has no value.
  EXPECT_TRUE(CmdLine::Exist("-fullscreen"));
  // A failed text lookup empties the string, whereas a failed number lookup leaves the caller's
  // value alone, as the port test shows with 77.
  std::string value = "stale";
  EXPECT_FALSE(CmdLine::Get("fullscreen", value));
  EXPECT_EQ(value, "");
}

TEST(CmdLine, AValueNeverBeginsWithAMinusSign) {
  CommandLine line({"prog", "-port", "-5"});
  int port = 77;
  EXPECT_FALSE(CmdLine::Get("port", port));
  EXPECT_EQ(port, 77);
  EXPECT_TRUE(CmdLine::Exist("port"));
}

TEST(CmdLine, TextValueIsCutToTheBuffer) {
  CommandLine line({"prog", "-name", "abcdef", "-flag"});
  // Four bytes hold three characters and the terminator, so "abcdef" becomes "abc" and the call
  // still succeeds. With one byte only the terminator fits; with a size of zero the call fails.
  char small[4] = "xyz";
  EXPECT_TRUE(CmdLine::Get("name", small, sizeof small));
  EXPECT_STREQ(small, "abc");
  char one[1] = {'x'};
  EXPECT_TRUE(CmdLine::Get("name", one, 1));
  EXPECT_EQ(one[0], '\0');
  char buffer[16] = "stale";
  EXPECT_FALSE(CmdLine::Get("flag", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
  EXPECT_FALSE(CmdLine::Get("missing", buffer, sizeof buffer));
  EXPECT_FALSE(CmdLine::Get("name", buffer, 0));
}

TEST(CmdLine, NumbersReadAsPercentIAndPercentF) {
  struct Case {
    const char* text;
    bool ok;
    int expected;
  };
  const Case cases[] = {
      {"1024", true, 1024}, {"010", true, 8},     {"0x1F", true, 31},  {"+7", true, 7},
      {"12abc", true, 12},  {"abc", false, 0},    {"", false, 0},      {"2147483647", true, 2147483647},
      {"2147483648", false, 0},  // out of the int range: refused rather than wrapped
      {"99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    CommandLine line({"prog", "-n", c.text});
    // No expected result is -1, so a refused text shows by leaving it in place.
    int value = -1;
    EXPECT_EQ(CmdLine::Get("n", value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.expected : -1) << '"' << c.text << '"';
  }

  CommandLine floats({"prog", "-speed", "2.5", "-bad", "fast"});
  float speed = 0.0f;
  EXPECT_TRUE(CmdLine::Get("speed", speed));
  EXPECT_EQ(speed, 2.5f);
  float bad = 1.0f;
  EXPECT_FALSE(CmdLine::Get("bad", bad));
  EXPECT_EQ(bad, 1.0f);
}

TEST(CmdLine, TruthValuesReadAsWordsOrNumbers) {
  struct Case {
    const char* text;
    bool ok;
    bool expected;
  };
  const Case cases[] = {
      {"TRUE", true, true}, {"false", true, false}, {"0", true, false},      {"0x10", true, true},
      {"7", true, true},    {"yes", false, false},  {"true more", true, true}, {"", false, false},
  };
  for (const Case& c : cases) {
    // Both starting values are tried, since a refused text such as "yes" must leave either one
    // unchanged; a single start could hide a write of the same value.
    for (bool initial : {false, true}) {
      CommandLine line({"prog", "-vsync", c.text});
      bool value = initial;
      EXPECT_EQ(CmdLine::Get("vsync", value), c.ok) << '"' << c.text << '"';
      EXPECT_EQ(value, c.ok ? c.expected : initial) << '"' << c.text << '"';
    }
  }

  // A first word longer than the word buffer is read cut, never past the buffer.
  const std::string longWord(500, '1');
  CommandLine line({"prog", "-vsync", longWord.c_str(), "-switch"});
  bool value = false;
  EXPECT_FALSE(CmdLine::Get("vsync", value));  // too large for an int
  EXPECT_FALSE(CmdLine::Get("switch", value));
}

TEST(CmdLine, EntireStringStopsAtTheFirstArgumentThatDoesNotFit) {
  // The joined text leaves out the program path and puts a space after each argument, the last
  // included.
  CommandLine line({"prog", "-w", "800", "-fullscreen", "x"});
  char all[64] = "";
  CmdLine::GetEntireString(all, sizeof all);
  EXPECT_STREQ(all, "-w 800 -fullscreen x ");

  // "-w 800 " takes 7 bytes; "-fullscreen " would need 12 more and a terminator.
  char cut[12] = "";
  // Joining ends at "-fullscreen" for good: "x " would still fit in the 12 bytes (7 + 2 + 1 = 10)
  // but is not added.
  CmdLine::GetEntireString(cut, sizeof cut);
  EXPECT_STREQ(cut, "-w 800 ");

  // Seven characters and the terminator fill the eight bytes exactly.
  char exact[8] = "";
  CmdLine::GetEntireString(exact, sizeof exact);
  EXPECT_STREQ(exact, "-w 800 ");
}


TEST(CmdLine, KeepsItsOwnCopyOfTheArguments) {
  {
    std::vector<std::string> words = {"prog", "-mod", "first"};
    std::vector<const char*> args;
    for (const std::string& w : words) args.push_back(w.c_str());
    CmdLine::Setup(static_cast<int>(args.size()), args.data());
    // Reassigning the strings leaves the pointers in args without the old texts, so a later lookup
    // can succeed only from a copy made during Setup.
    words.assign(3, std::string(64, 'x'));  // the caller's texts change and go
  }
  EXPECT_TRUE(CmdLine::Exist("mod"));
  std::string value;
  EXPECT_TRUE(CmdLine::Get("mod", value));
  EXPECT_EQ(value, "first");
  CmdLine::Setup(0, nullptr);
  EXPECT_FALSE(CmdLine::Exist("mod"));
}

}  // namespace
