#include "core/logfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "base/tksystime.h"
#include "support/temp_dir.h"

namespace {

// The clock the names are made from: a fixed moment, so that names are known in advance.
void fixedTime(SYSTEMTIME* record) { *record = SYSTEMTIME{2004, 6, 3, 1, 21, 5, 9, 0}; }

class FixedClock {
 public:
  FixedClock() : m_previous(tkSetSystemTimeSource(fixedTime)) {}
  ~FixedClock() { tkSetSystemTimeSource(m_previous); }

 private:
  TKSystemTimeSource m_previous;
};

std::string dated(const char* base, const char* extension) {
  char out[FILEPATH_SIZE];
  LogFile::MakeFilename(out, base, extension);
  return out;
}

// The alias "log" over a temporary folder for one test, and the fixed clock.
class LogFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FilePath::AddAlias("log", "logtest", 0, FilePathHD::Create(dir.path().string().c_str(), SM_ReadWrite)));
  }
  // Every alias goes: a table left holding an empty "log" alias would turn the plain paths of the
  // tests after this one into aliased paths that name no alias.
  void TearDown() override { FilePath::RemoveAllAliases(); }

  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
    return names;
  }

  FixedClock clock;
  vr2test::TempDir dir;
};

TEST(LogFileName, DatedLowerCasedAndMadeValid) {
  FixedClock clock;
  EXPECT_EQ(dated("Frame\\Orders", "log"), "log:frame-orders.2004-06-01.21-05-09.log");
  EXPECT_EQ(dated("A:b?c*d<e>f|g/h", ".CSV"), "log:a-b-c-d-e-f-g-h.2004-06-01.21-05-09.CSV");
  EXPECT_EQ(dated("Run", ""), "log:run.2004-06-01.21-05-09");
}

TEST(LogFileName, TakesTheLocalTimeWithoutASource) {
  std::string name = dated("Run", "log");
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(log:run\.\d{4}-\d{2}-\d{2}\.\d{2}-\d{2}-\d{2}\.log)"))) << name;
}

TEST_F(LogFiles, SecondLogOfTheSameSecondTakesTheFirstVariant) {
  LogFile first, second;
  ASSERT_TRUE(first.Create("RecordedGame", "log"));
  ASSERT_TRUE(second.Create("RecordedGame", "log"));
  EXPECT_EQ(files(), (std::set<std::string>{"recordedgame.2004-06-01.21-05-09.log", "recordedgame.2004-06-01.21-05-09.1.log"}));
}

TEST_F(LogFiles, EmptyExtensionPutsTheDigitBeforeTheTime) {
  LogFile first, second;
  ASSERT_TRUE(first.Create("Run", ""));
  ASSERT_TRUE(second.Create("Run", ""));
  EXPECT_EQ(files(), (std::set<std::string>{"run.2004-06-01.21-05-09", "run.2004-06-01.1.21-05-09"}));
}

TEST_F(LogFiles, FailsWhenAllTenNamesAreTaken) {
  const std::string stem = "recordedgame.2004-06-01.21-05-09";
  dir.write(stem + ".log", "old");
  for (int j = 1; j <= 9; ++j) {
    if (j == 5) {
      std::filesystem::create_directory(dir.path() / (stem + ".5.log"));  // a folder counts as taken
    } else {
      dir.write(stem + "." + std::to_string(j) + ".log", "old");
    }
  }
  LogFile log;
  EXPECT_FALSE(log.Create("RecordedGame", "log"));
  EXPECT_FALSE(log.IsOpened());
  EXPECT_EQ(dir.read(stem + ".log"), "old");
  EXPECT_EQ(dir.read(stem + ".9.log"), "old");
}

TEST_F(LogFiles, LinesEndWithCrLfAndAreBounded) {
  LogFile log;
  log.printf("closed %d", 1);  // nothing to write to
  ASSERT_TRUE(log.Create("Lines", "txt"));
  ASSERT_TRUE(log.IsOpened());
  log.printf("a\nb %s", "c");
  log.puts("plain");
  log.puts(nullptr);
  log.printf("%s", std::string(5000, 'x').c_str());
  std::string contents = dir.read(*files().begin());
  EXPECT_EQ(contents, "a\r\nb c\r\nplain\r\n" + std::string(LogFile::LINE_SIZE - 1, 'x') + "\r\n");
}

TEST_F(LogFiles, BadArgumentsLeaveAnOpenLogAlone) {
  LogFile log;
  ASSERT_TRUE(log.Create("Keep", "log"));
  EXPECT_FALSE(log.Create("Keep", nullptr));
  EXPECT_FALSE(log.Create("", "log"));
  EXPECT_FALSE(log.Create(nullptr, "log"));
  EXPECT_TRUE(log.IsOpened());
  log.puts("still here");
  EXPECT_EQ(dir.read(*files().begin()), "still here\r\n");
}

TEST(LogFileAlias, NoWritableFolderNoLog) {
  // An alias whose only folder is read-only cannot hold a log.
  vr2test::TempDir dir;
  ASSERT_TRUE(FilePath::AddAlias("log", "readonly", 0, FilePathHD::Create(dir.path().string().c_str(), SM_Read)));
  LogFile log;
  EXPECT_FALSE(log.Create("X", "log"));
  FilePath::RemoveAllAliases();  // an emptied "log" alias would turn later plain paths into aliased ones
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
