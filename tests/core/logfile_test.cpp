#include "core/logfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "support/temp_dir.h"

namespace {

std::string dated(const char* base, const char* extension) {
  char out[FILEPATH_SIZE];
  LogFile::MakeFilename(out, base, extension);
  return out;
}

// The alias "log" over a temporary folder for one test.
class LogFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FilePath::AddAlias("log", "logtest", 0, FilePathHD::Create(dir.path().string().c_str(), SM_ReadWrite)));
  }
  void TearDown() override { FilePath::RemoveAlias("log", "logtest"); }

  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
    return names;
  }
  void clear() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove_all(entry.path());
  }
  // Runs body until the clock's second did not change during it (the names carry the second).
  void withinOneSecond(const std::function<void(const std::string& name)>& body, const char* base, const char* ext) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      std::string before = dated(base, ext);
      body(before);
      if (dated(base, ext) == before) return;
      clear();
    }
    FAIL() << "the clock kept moving";
  }

  vr2test::TempDir dir;
};

TEST(LogFileName, DatedLowerCasedAndMadeValid) {
  std::string name = dated("Frame\\Orders", "log");
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(log:frame-orders\.\d{4}-\d{2}-\d{2}\.\d{2}-\d{2}-\d{2}\.log)"))) << name;
  EXPECT_TRUE(std::regex_match(dated("A:b?c*d<e>f|g/h", ".CSV"), std::regex(R"(log:a-b-c-d-e-f-g-h\.[0-9.-]+\.CSV)")));
  EXPECT_TRUE(std::regex_match(dated("Run", ""), std::regex(R"(log:run\.\d{4}-\d{2}-\d{2}\.\d{2}-\d{2}-\d{2})")));
}

TEST_F(LogFiles, SecondLogOfTheSameSecondTakesTheFirstVariant) {
  withinOneSecond(
      [&](const std::string& name) {
        LogFile first, second;
        ASSERT_TRUE(first.Create("RecordedGame", "log"));
        ASSERT_TRUE(second.Create("RecordedGame", "log"));
        std::string file = name.substr(4);  // after "log:"
        std::string variant = file.substr(0, file.size() - 4) + ".1.log";
        EXPECT_EQ(files(), (std::set<std::string>{file, variant}));
      },
      "RecordedGame", "log");
}

TEST_F(LogFiles, EmptyExtensionPutsTheDigitBeforeTheTime) {
  withinOneSecond(
      [&](const std::string& name) {
        LogFile first, second;
        ASSERT_TRUE(first.Create("Run", ""));
        ASSERT_TRUE(second.Create("Run", ""));
        std::string file = name.substr(4);  // run.yyyy-mm-dd.hh-mm-ss
        size_t lastDot = file.rfind('.');
        std::string variant = file.substr(0, lastDot) + ".1" + file.substr(lastDot);
        EXPECT_EQ(files(), (std::set<std::string>{file, variant}));
      },
      "Run", "");
}

TEST_F(LogFiles, FailsWhenAllTenNamesAreTaken) {
  withinOneSecond(
      [&](const std::string& name) {
        std::string file = name.substr(4);
        std::string stem = file.substr(0, file.size() - 4);
        dir.write(file, "old");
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
        EXPECT_EQ(dir.read(file), "old");
        EXPECT_EQ(dir.read(stem + ".9.log"), "old");
      },
      "RecordedGame", "log");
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
  FilePath::RemoveAlias("log", "readonly");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
