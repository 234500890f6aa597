/*
 * Checks that a ReplacementFile leaves its target alone until Commit and then puts the whole new
 * content in its place. The fixture gives each test its own folder with one existing file, and
 * listing that folder shows whether a temporary stayed behind. An object is opened by its
 * constructor, takes writes and seeks, and ends by Commit, Abandon or destruction. Failures on the
 * way must leave the old file as it was.
 */
#include "core/streams/replacementfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "core/platfile.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace {

class ReplacementFileTest : public ::testing::Test {
 protected:
  void SetUp() override { m_dir.write("save.lua", "old content"); }

  std::string Target() const { return (m_dir.path() / "save.lua").string(); }
  // The names in the folder: a replacement that ended leaves no temporary behind.
  std::set<std::string> Names() const {
    // A set, because directory_iterator gives the entries in no fixed order.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path())) names.insert(entry.path().filename());
    return names;
  }

  vr2test::TempDir m_dir;
};

TEST_F(ReplacementFileTest, CommitReplacesTheFileInOneStep) {
  ReplacementFile file(Target().c_str());
  ASSERT_TRUE(file.IsOpen());
  EXPECT_STREQ(file.GetStreamName(), Target().c_str());
  EXPECT_EQ(file.GetStreamMode(), SM_Write);
  EXPECT_EQ(file.Write("new xxxxx", 9), 9u);
  // Writers that go back to fill in a header seek and write through the file itself.
  ASSERT_TRUE(file.SetPos(4));
  // Overwrites positions 4 to 8, so "new xxxxx" becomes "new text!" and the length stays 9.
  EXPECT_EQ(Plat::File::FileWrite(file.File(), "text!", 5), 5u);
  EXPECT_EQ(file.GetPos(), 9u);
  EXPECT_EQ(file.GetLen(), 9u);
  // A rename replaces a file in one step only within a file system, which the target's own folder
  // ensures.
  EXPECT_EQ(std::filesystem::path(file.TemporaryPath()).parent_path(), m_dir.path()) << "beside the target";
  EXPECT_EQ(m_dir.read("save.lua"), "old content") << "untouched until the commit";
  char byte;
  EXPECT_EQ(file.Read(&byte, 1), 0u);

  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(m_dir.read("save.lua"), "new text!");
  EXPECT_EQ(Names(), std::set<std::string>{"save.lua"});
  struct stat info {};
  ASSERT_EQ(::stat(Target().c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Commit()) << "once only";
  EXPECT_EQ(file.Write("x", 1), 0u);
}

TEST_F(ReplacementFileTest, EveryFailureKeepsTheOldFileAndRemovesTheTemporary) {
  {
    // Goes out of scope without a Commit, so the destructor has to discard the temporary.
    ReplacementFile dropped(Target().c_str());
    dropped.Write("lost", 4);
  }
  {
    ReplacementFile abandoned(Target().c_str());
    abandoned.Write("lost", 4);
    abandoned.Abandon();
    EXPECT_FALSE(abandoned.Commit());
  }
  {
    // A full disk: the write of a large block fails at once, a small one when it is flushed.
    vr2test::FileSizeLimit limit(64);
    std::string block(100000, 'x');
    ReplacementFile large(Target().c_str());
    EXPECT_LT(large.Write(block.data(), block.size()), block.size());
    EXPECT_FALSE(large.Commit());
    ReplacementFile small(Target().c_str());
    // The 100 bytes exceed the limit of 64 but are only buffered here, so Commit must flush them
    // and notice the failure before it renames anything.
    EXPECT_EQ(small.Write(block.data(), 100), 100u);
    EXPECT_FALSE(small.Commit());
  }
  EXPECT_EQ(m_dir.read("save.lua"), "old content");
  EXPECT_EQ(Names(), std::set<std::string>{"save.lua"});

  // A folder in the target's place cannot be renamed over.
  m_dir.write("folder/inside.txt", "x");
  // Opening works because the temporary goes beside the folder, not into it. Only the rename
  // fails.
  ReplacementFile overFolder((m_dir.path() / "folder").c_str());
  ASSERT_TRUE(overFolder.IsOpen());
  EXPECT_FALSE(overFolder.Commit());
  EXPECT_EQ(m_dir.read("folder/inside.txt"), "x");
  EXPECT_EQ(Names(), (std::set<std::string>{"save.lua", "folder"}));

  for (const char* path : {"", static_cast<const char*>(nullptr)}) {
    ReplacementFile none(path);
    EXPECT_FALSE(none.IsOpen());
  }
  // The temporary has no folder to go into, so the object never opens, and each later call must
  // refuse instead of using the null file.
  ReplacementFile missingFolder((m_dir.path() / "missing" / "x.lua").c_str());
  EXPECT_FALSE(missingFolder.IsOpen());
  EXPECT_EQ(missingFolder.File(), nullptr);
  EXPECT_EQ(missingFolder.Write("x", 1), 0u);
  EXPECT_FALSE(missingFolder.SetPos(0));
  EXPECT_FALSE(missingFolder.Commit());
}

TEST_F(ReplacementFileTest, GameNotationAndNewFiles) {
  std::string gamePath = (m_dir.path() / "new.ini").string();
  // Turns the slashes into backslashes. The file must still land in the same folder, and here
  // Commit has no old file to replace.
  for (char& c : gamePath) c = c == '/' ? '\\' : c;
  ReplacementFile file(gamePath.c_str());
  ASSERT_TRUE(file.IsOpen());
  file.Write("a=1", 3);
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(m_dir.read("new.ini"), "a=1");
  EXPECT_EQ(Names(), (std::set<std::string>{"save.lua", "new.ini"}));
}

}  // namespace
