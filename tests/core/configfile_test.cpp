/*
 * Checks the INI-style configuration from parsing to saving. Text goes through Load into sections
 * of lower-case keys, GetString and SetString work on the section that sorts first, and Save
 * writes the result back in sorted order. The main rule tested is that whatever SetString accepts
 * reads back unchanged from the saved file. Failed calls must leave the old value or the old file
 * as it was.
 */
#include "core/configfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/streams/ramstream.h"
#include "support/temp_dir.h"

namespace {

// The stream reads straight from the memory of the text, so it may not outlive this call. The
// returned configuration is used after both are gone and therefore has to hold its own copies. The
// const_cast only satisfies Attach; the stream is opened for reading.
ConfigFile parse(const std::string& text) {
  ConfigFile config(nullptr);
  RamStream stream;
  stream.Attach(const_cast<char*>(text.data()), text.size(), false, SM_Read);
  EXPECT_TRUE(config.Load(&stream));
  return config;
}

std::string get(const ConfigFile& config, const char* key) {
  char out[2048] = "junk";
  return config.GetString(key, out, sizeof(out)) ? std::string(out) : std::string("<none>");
}

TEST(ConfigFileLoad, LineSyntax) {
  struct Case {
    const char* name;
    const char* text;
    const char* key;
    const char* value;
  } cases[] = {
      {"header, spaced key, comment, bad line", "[Main]\r\nCurrentProfile = Player One\r\n; note\r\nBadLine\r\n", "currentprofile", "Player One"},
      {"key looked up in any case", "[Main]\r\nCurrentProfile=x\r\n", "CURRENTPROFILE", "x"},
      {"first value wins", "[s]\r\nkey=1\r\nKEY=2\r\n", "key", "1"},
      {"further equals signs are value", "[s]\r\na = b = c\r\n", "a", "b = c"},
      {"semicolon inside a line is text", "[s]\r\na=x;y\r\n", "a", "x;y"},
      {"LF-only lines", "[main]\nkey=value\nother = 2\n", "other", "2"},
      {"unterminated last line", "[s]\r\nk=v", "k", "v"},
      {"section name trimmed and lowered", "[ Video ]\r\nw=640\r\n", "w", "640"},
      {"key before any header ignored", "k=v\r\n[s]\r\n", "k", "<none>"},
      {"header without bracket ignored", "[s]\r\n[broken\r\nk=v\r\n", "k", "v"},
      {"high bytes are no white space", "[s]\r\nk=\xA0v\xA0\r\n", "k", "\xA0v\xA0"},
  };
  // For instance, "a = b = c" is split at its first equals sign and both sides are trimmed, which
  // gives the key "a" and the value "b = c". The case 0xA0 is there because some 8-bit character
  // sets count that byte as a blank.
  for (const Case& c : cases) {
    ConfigFile config = parse(c.text);
    EXPECT_EQ(get(config, c.key), c.value) << c.name;
  }
}

TEST(ConfigFileLoad, CurrentSectionSortsFirst) {
  ConfigFile config = parse("[b]\r\nonlyb=1\r\n[a]\r\nonlya=2\r\n[b]\r\nmore=3\r\n");
  // Section a comes later in the text but sorts before b, so lookups go to a and do not fall back
  // to b.
  EXPECT_EQ(get(config, "onlya"), "2");
  EXPECT_EQ(get(config, "onlyb"), "<none>");
}

TEST(ConfigFileLoad, LongLinesAreSplit) {
  // 1500 characters without a line end: the first 1023 are one line, the rest the next.
  std::string text = "[s]\r\n" + std::string(1020, 'k') + "=ab" + std::string(470, 'c') + "\r\nrest=1\r\n";
  // The 1020 letters and "=ab" make exactly 1023 characters, so the cut falls right behind them.
  // The 470 letters c form a line without an equals sign, which is ignored, and the next real line
  // must still be read.
  ConfigFile config = parse(text);
  EXPECT_EQ(get(config, std::string(1020, 'k').c_str()), "<none>");  // keys are cut to 255 on lookup
  EXPECT_EQ(get(config, "rest"), "1");
}

TEST(ConfigFileStrings, GetAndSetArguments) {
  ConfigFile config = parse("[s]\r\nk=abcd\r\n");
  char out[5] = "junk";
  // "abcd" needs 5 bytes with its terminator. With 4 the call fails and empties the buffer instead
  // of giving a shortened value.
  EXPECT_FALSE(config.GetString("k", out, 4));
  EXPECT_STREQ(out, "");
  EXPECT_TRUE(config.GetString("k", out, 5));
  EXPECT_STREQ(out, "abcd");
  EXPECT_FALSE(config.GetString("", out, 5));
  EXPECT_FALSE(config.GetString(nullptr, out, 5));
  EXPECT_FALSE(config.GetString("k", nullptr, 5));
  EXPECT_FALSE(config.GetString("missing", out, 5));

  // Setting is stricter than loading: both "b = c" and "x;y" are accepted as values when they come
  // from a file.
  EXPECT_FALSE(config.SetString("a", "a=b"));
  EXPECT_FALSE(config.SetString("a", "x;y"));
  EXPECT_FALSE(config.SetString("a=b", "v"));
  EXPECT_FALSE(config.SetString("", "v"));
  EXPECT_FALSE(config.SetString(nullptr, "v"));
  EXPECT_FALSE(config.SetString("a", nullptr));
  // The key is lowered and cut to 255 characters when stored. Lookups are cut the same way, so 255
  // letters and 258 letters both find it.
  std::string longKey(300, 'Q');
  EXPECT_TRUE(config.SetString(longKey.c_str(), "long"));
  EXPECT_EQ(get(config, std::string(255, 'q').c_str()), "long");
#if defined(__GNUC__) && !defined(__clang__)
  // GCC 12 reads the inlined concatenation of a long string and a literal as copying past
  // the temporary inside libstdc++'s char_traits (known false positives).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
  EXPECT_EQ(get(config, (std::string(255, 'q') + "zzz").c_str()), "long");
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  // Setting an existing key replaces its value, unlike loading, where the first value stays. The
  // case of the value is kept.
  EXPECT_TRUE(config.SetString("k", "New"));
  EXPECT_EQ(get(config, "K"), "New");
}

// The refused entries are those that a reader would take differently: outer blanks are trimmed, a
// line break ends the entry, and a key starting with a bracket looks like a header. A bracket
// further inside the key does no harm.
TEST(ConfigFileStrings, SetStringRefusesWhatWouldNotReadBack) {
  const std::string longest(ConfigFile::MAX_LINE_LENGTH - 2, 'v');
  const struct {
    std::string key;
    std::string value;
    bool stored;
  } cases[] = {
      {"k", "plain value", true},
      {"k", "", true},
      {"k", "inner  blanks\tand tab", true},
      {"k", "line\nfeed", false},
      {"k", "carriage\rreturn", false},
      {"k", " leading", false},
      {"k", "trailing ", false},
      {"k", "tab\t", false},
      {"k", "\fform feed", false},
      {" k", "v", false},
      {"k\t", "v", false},
      {"a\nb", "v", false},
      {"[k", "v", false},
      {"k[", "v", true},
      {"k", longest, true},  // "k=" and the value fill the longest line that reads back
      {"k", longest + "v", false},
  };
  vr2test::TempDir dir;
  const std::string path = (dir.path() / "set.ini").string();
  for (const auto& c : cases) {
    // Starts from an old value each time, so a refusal can be told from a change. All cases save
    // to the same path, each replacing the file before it.
    ConfigFile config = parse("[s]\r\nk=old\r\n");
    EXPECT_EQ(config.SetString(c.key.c_str(), c.value.c_str()), c.stored) << testing::PrintToString(c.key + "=" + c.value);
    ASSERT_TRUE(config.Save(path.c_str()));
    ConfigFile reread(path.c_str());
    // What was stored reads back exactly; what was refused left the old value alone.
    if (c.stored) {
      EXPECT_EQ(get(reread, c.key.c_str()), c.value) << testing::PrintToString(c.key + "=" + c.value);
    } else {
      // Looks up "k" and not the key of the case, since a refused key such as "a\nb" was never
      // stored.
      EXPECT_EQ(get(reread, "k"), "old") << testing::PrintToString(c.key + "=" + c.value);
    }
  }
}

TEST(ConfigFileSave, WritesSortedSectionsWithCrLf) {
  vr2test::TempDir dir;
  ConfigFile config = parse("[b]\r\ny=2\r\nx=1\r\n=lost\r\n[a]\r\nz=3\r\n; gone\r\nBadLine\r\n");
  std::string path = (dir.path() / "out.ini").string();
  ASSERT_TRUE(config.Save(path.c_str()));
  // Dropped on the way are the entry with an empty key, the comment and the line without an equals
  // sign. The sections and the keys within them come out sorted, and an empty line ends the file.
  EXPECT_EQ(dir.read("out.ini"), "[a]\r\nz=3\r\n[b]\r\nx=1\r\ny=2\r\n\r\n");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask removes the file type bits and leaves the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  // Only the saved file is left: no temporary beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(ConfigFileSave, EmptyConfigurationAndRoundTrip) {
  vr2test::TempDir dir;
  std::string path = (dir.path() / "sub" / "local.ini").string();
  // A missing file is no obstacle: the object can still be filled, and it remembers the path for
  // Save.
  ConfigFile config(path.c_str());  // missing file: empty
  EXPECT_FALSE(config.IsLoaded());
  EXPECT_TRUE(config.SetString("CurrentProfile", "Player One"));
  // The stored name, with game-style separators, and a folder that does not exist yet.
  std::string gamePath = path;
  for (char& c : gamePath) c = c == '/' ? '\\' : c;
  // Null means the path given to the constructor. The folder "sub" is created on the way.
  ASSERT_TRUE(config.Save(nullptr));
  // With no section loaded, the value goes under an empty name, and the header "[]" must be
  // readable again for the round trip to work.
  EXPECT_EQ(dir.read("sub/local.ini"), "[]\r\ncurrentprofile=Player One\r\n\r\n");
  ConfigFile reread(path.c_str());
  EXPECT_TRUE(reread.IsLoaded());
  EXPECT_EQ(get(reread, "currentprofile"), "Player One");
  ASSERT_TRUE(reread.SetString("second", "2"));
  // The path with backslashes has to reach the same file that the next line opens with slashes.
  ASSERT_TRUE(reread.Save(gamePath.c_str()));
  EXPECT_EQ(get(ConfigFile(path.c_str()), "second"), "2");
}

TEST(ConfigFileSave, FailureLeavesTheOldFile) {
  vr2test::TempDir dir;
  dir.write("target/keep.txt", "x");  // a folder where the file should go: the rename fails
  ConfigFile config = parse("[s]\r\nk=v\r\n");
  EXPECT_FALSE(config.Save((dir.path() / "target").string().c_str()));
  EXPECT_EQ(dir.read("target/keep.txt"), "x");
  // A default-made iterator is the end, so the distance counts the entries: "target" alone, with
  // no temporary file left behind by the failed save.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
  dir.write("file", "old");  // a file where a folder should be: nothing can be created
  EXPECT_FALSE(config.Save((dir.path() / "file" / "x.ini").string().c_str()));
  EXPECT_EQ(dir.read("file"), "old");
  // Neither the constructor nor the call supplies a path, so there is nowhere to write.
  EXPECT_FALSE(ConfigFile(nullptr).Save(nullptr));
}

}  // namespace
