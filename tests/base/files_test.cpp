/*
 * Checks the file layer against real temporary folders: opening paths confined beneath a folder
 * descriptor, reading and writing through TKFile, building a path as text with TKPath, searching
 * names by pattern, and splitting paths with PathString. The confinement cases run once for each
 * of two implementations, which must agree on results and on errno. Tests that depend on the
 * working folder hold a WorkingFolder object, because that folder belongs to the whole process and
 * has to be put back for later tests.
 */
#include "base/tkfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/console_capture.h"
#include "support/temp_dir.h"

namespace {


// Runs the test body in another working folder and comes back.
struct WorkingFolder {
  // The initializer runs before the constructor's body, so this records the folder as it was
  // before the change.
  std::filesystem::path old = std::filesystem::current_path();
  explicit WorkingFolder(const std::filesystem::path& folder) { std::filesystem::current_path(folder); }
  ~WorkingFolder() { std::filesystem::current_path(old); }
};

// --- Opening beneath a folder ---

// Reads what fd opened, then closes it.
std::string ReadFd(int fd) {
  // Collects the contents in pieces of 64 bytes until read returns 0 at the end or -1 on an error.
  // The descriptor belongs to this function from the call on, so callers must not close it again.
  std::string text;
  char buffer[64];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(fd);
  return text;
}

// The kernel's confined lookup and the component walk it falls back to give the same answers.
class OpenBeneath : public ::testing::TestWithParam<int (*)(int, const char*, int, mode_t)> {
 protected:
  // The folder box is the boundary; secret.txt lies beside it and must stay out of reach. A
  // relative link resolves from the folder that holds it: box/sub/up leads to box and is allowed,
  // while box/sub/upup leads to the folder above box and is not.
  void SetUp() override {
    m_dir.write("secret.txt", "secret");
    m_dir.write("box/inside.txt", "inside");
    m_dir.write("box/sub/deep.txt", "deep");
    const std::filesystem::path box = m_dir.path() / "box";
    std::filesystem::create_symlink("inside.txt", box / "filelink");
    std::filesystem::create_symlink("filelink", box / "chain");
    std::filesystem::create_symlink("sub", box / "sublink");
    std::filesystem::create_symlink("..", box / "sub/up");
    std::filesystem::create_symlink("../..", box / "sub/upup");
    std::filesystem::create_symlink("../secret.txt", box / "out");
    std::filesystem::create_symlink(m_dir.path() / "secret.txt", box / "abs");
    std::filesystem::create_symlink("..", box / "outdir");
    std::filesystem::create_symlink(m_dir.path(), box / "absdir");
    std::filesystem::create_symlink("loop", box / "loop");
    std::filesystem::create_symlink("../made.txt", box / "dangling");
    std::filesystem::create_symlink("new.txt", box / "danglinginside");
    // O_PATH gives a descriptor that serves as the starting point of lookups but cannot itself be
    // read.
    m_box = open(box.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(m_box, 0);
  }
  void TearDown() override { close(m_box); }

  // GetParam() is the implementation under test. The mode matters only when flags contain O_CREAT.
  int Open(const std::string& path, int flags, mode_t mode = 0) { return GetParam()(m_box, path.c_str(), flags, mode); }

  vr2test::TempDir m_dir;
  int m_box = -1;
};

// Leaving a subfolder is fine as long as the path stays within box. For
// "sub/up/sublink/up/filelink" the steps are sub, box, sub, box and then inside.txt.
TEST_P(OpenBeneath, LinksInsideAreFollowed) {
  const struct {
    const char* path;
    const char* text;
  } cases[] = {
      {"inside.txt", "inside"},     {"filelink", "inside"},         {"chain", "inside"},
      {"sublink/deep.txt", "deep"}, {"sub/up/inside.txt", "inside"}, {"sub/../inside.txt", "inside"},
      {"./sub//deep.txt", "deep"},  {"sub/up/sublink/up/filelink", "inside"},
  };
  for (const auto& c : cases) {
    const int fd = Open(c.path, O_RDONLY);
    ASSERT_GE(fd, 0) << c.path << ": " << strerror(errno);
    EXPECT_EQ(ReadFd(fd), c.text) << c.path;
  }
  // The empty path is the folder itself.
  const int folder = Open("", O_RDONLY | O_DIRECTORY);
  EXPECT_GE(folder, 0);
  close(folder);
  // A dangling link that stays inside is created through, as open would.
  const int created = Open("danglinginside", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(created, 0) << strerror(errno);
  close(created);
  EXPECT_TRUE(std::filesystem::exists(m_dir.path() / "box/new.txt"));
}

// A path that would leave box fails with EXDEV, wherever the escape occurs and even if the target
// does not exist. The other errors keep their ordinary meaning: ELOOP for a link to itself, ENOENT
// for a missing name, ENOTDIR for a file used as a folder.
TEST_P(OpenBeneath, WhatLeadsOutsideIsRefused) {
  const std::string absolute = (m_dir.path() / "secret.txt").string();
  const struct {
    std::string path;
    int flags;
    int error;
  } cases[] = {
      {"out", O_RDONLY, EXDEV},                  // a relative link as the last component
      {"abs", O_RDONLY, EXDEV},                  // an absolute link as the last component
      {"outdir/secret.txt", O_RDONLY, EXDEV},    // a link to ".." in the middle
      {"absdir/secret.txt", O_RDONLY, EXDEV},    // an absolute link in the middle
      {"sub/upup/secret.txt", O_RDONLY, EXDEV},  // climbing out from a subfolder
      {"../secret.txt", O_RDONLY, EXDEV},
      {"sub/../../secret.txt", O_RDONLY, EXDEV},
      {absolute, O_RDONLY, EXDEV},
      {"out", O_PATH, EXDEV},
      {"outdir", O_PATH | O_DIRECTORY, EXDEV},
      {"dangling", O_WRONLY | O_CREAT, EXDEV},  // would create a file outside
      {"out", O_WRONLY | O_TRUNC, EXDEV},
      {"loop", O_RDONLY, ELOOP},
      {"missing.txt", O_RDONLY, ENOENT},
      {"inside.txt/x", O_RDONLY, ENOTDIR},
  };
  for (const auto& c : cases) {
    // Cleared so that an error left by the previous case cannot pass for this one's.
    errno = 0;
    const int fd = Open(c.path, c.flags, 0644);
    EXPECT_EQ(fd, -1) << c.path;
    EXPECT_EQ(errno, c.error) << c.path << ": " << strerror(errno);
    if (fd >= 0) close(fd);
  }
  // Returning -1 is not enough: the O_TRUNC case must not have emptied the secret, nor the O_CREAT
  // case have made a file through the dangling link.
  EXPECT_EQ(m_dir.read("secret.txt"), "secret");
  EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "made.txt"));
}

INSTANTIATE_TEST_SUITE_P(KernelAndWalk, OpenBeneath, ::testing::Values(&tkOpenBeneath, &tkOpenBeneathByWalk),
                         [](const auto& info) { return info.index == 0 ? "Kernel" : "Walk"; });

// --- TKFile ---

TEST(TKFile, ShortReadAtTheEndThenNothing) {
  vr2test::TempDir dir;
  std::string path = dir.write("forty.bin", std::string(40, 'q')).string();
  TKFile file;
  ASSERT_TRUE(file.Open(path.c_str(), std::ios::in | std::ios::binary));
  char buffer[100];
  // The count returned is what was really read: 40 of the 100 bytes asked for, then 0 at the end.
  // A null buffer gives -1, which tells a bad request from the end of the file.
  EXPECT_EQ(file.Read(buffer, 100), 40);
  EXPECT_EQ(file.Read(buffer, 100), 0);
  EXPECT_EQ(file.Read(nullptr, 4), -1);
}

TEST(TKFile, WritesAndReadsBackBinaryData) {
  vr2test::TempDir dir;
  std::string path = (dir.path() / "prefs").string();
  // The zero byte and the line-end characters would show any text handling: all five bytes must
  // come back unchanged.
  const char data[] = {0x00, 0x01, '\n', '\r', 0x7F};
  {
    TKFile file;
    ASSERT_TRUE(file.Open(path.c_str(), std::ios::out | std::ios::binary));
    EXPECT_EQ(file.Write(data, sizeof data), 5);
  }
  // The writer went out of scope above, so its data has reached the file before this second object
  // opens it.
  TKFile file;
  ASSERT_TRUE(file.Open(path.c_str(), std::ios::in | std::ios::binary));
  char back[8];
  ASSERT_EQ(file.Read(back, 8), 5);
  EXPECT_EQ(std::string(back, 5), std::string(data, 5));
}

TEST(TKFile, FailuresAreReturnedAndErrorsReachTheConsole) {
  vr2test::TempDir dir;
  std::string path = dir.write("read-only-open", "abc").string();
  vr2test::ConsoleCapture console;
  TKFile file;
  // The failed open writes nothing to the console; the single line counted below comes from the
  // read that follows it.
  EXPECT_FALSE(file.Open((dir.path() / "missing").string().c_str(), std::ios::in));
  char buffer[4];
  EXPECT_EQ(file.Read(buffer, 4), 0);
  ASSERT_EQ(console.lines().size(), 1u);
  EXPECT_EQ(console.lines()[0].rfind("TKFILE ERROR: read 0 / 4 bytes in file", 0), 0u);

  ASSERT_TRUE(file.Open(path.c_str(), std::ios::in));
  // The file was opened for input only, so the write stores nothing and reports 0 of 3 bytes.
  EXPECT_EQ(file.Write("xyz", 3), 0);
  ASSERT_EQ(console.lines().size(), 2u);
  EXPECT_EQ(console.lines()[1], "TKFILE ERROR: wrote 0 / 3 bytes in file " + path);
  // The error state was reset: the file still reads.
  EXPECT_EQ(file.Read(buffer, 4), 3);

  // Opening again closes the first file.
  std::string other = dir.write("other", "12345").string();
  ASSERT_TRUE(file.Open(other.c_str(), std::ios::in));
  EXPECT_EQ(file.Read(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "1234");
}

// --- TKPath ---

TEST(TKPath, StartsAtTheProgramsFolderAndMovesByText) {
  TKPath path;
  std::string start = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  EXPECT_EQ(std::string(path), start);
  // cd appends to the text, turning backslashes into slashes, and does not resolve "..". A text
  // that is too long or null is refused and leaves the path as it was.
  EXPECT_TRUE(path.cd("..\\x"));
  EXPECT_EQ(std::string(path), start + "/../x");
  EXPECT_FALSE(path.cd(std::string(TKPath::MAX_PATH_TEXT, 'y').c_str()));
  EXPECT_EQ(std::string(path), start + "/../x");
  EXPECT_FALSE(path.cd(nullptr));
}

TEST(TKPath, MakeCurrentChangesTheWorkingFolder) {
  vr2test::TempDir dir;
  // Moves to the folder already current; its purpose is the destructor, which undoes the change
  // makeCurrent makes below.
  WorkingFolder keep(std::filesystem::current_path());
  TKPath path;
  std::string up;
  // Adds one step up for each folder in the starting path, so /a/b/c needs three to reach the
  // root. The temporary folder's path is then appended without its leading slash.
  for (const auto& part : std::filesystem::path(static_cast<const char*>(path)).relative_path()) {
    (void)part;
    up += "..\\";
  }
  ASSERT_TRUE(path.cd((up + dir.path().relative_path().string()).c_str()));
  EXPECT_EQ(path.makeCurrent(), 0);
  // The two paths differ as text because of the ".." steps, so they are compared by the folder
  // they reach.
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), dir.path()));
  // cd accepts a folder that does not exist, as it only edits text; makeCurrent is where the
  // failure shows.
  ASSERT_TRUE(path.cd("missing"));
  EXPECT_NE(path.makeCurrent(), 0);
}

// --- TKFileMatching ---

std::vector<std::string> collect(const char* pattern, bool* found = nullptr) {
  TKFileMatching::finddata_t data;
  std::vector<std::string> names;
  bool any = TKFileMatching::findfirst(pattern, &data);
  if (found) *found = any;
  if (any) {
    // findfirst has already put the first match in data, so its name is taken before findnext is
    // asked for another. Once the matches run out, the name is empty.
    do names.emplace_back(data.name());
    while (TKFileMatching::findnext(&data));
    EXPECT_STREQ(data.name(), "");
  }
  TKFileMatching::findclose(&data);
  // Folder entries come in no fixed order, so the names are sorted to be comparable. Capitals sort
  // before small letters here.
  std::sort(names.begin(), names.end());
  return names;
}

using Names = std::vector<std::string>;

TEST(TKFileMatching, PatternsMatchWithoutRegardToCase) {
  vr2test::TempDir dir;
  // "mainXlua" shows that the dot in a pattern matches only a dot, and "sub/keep.lua" that a
  // search does not descend into subfolders.
  for (const char* name : {"Init.LUA", "main.lua", "readme.txt", "sub/keep.lua", "mainXlua"}) dir.write(std::string("data/") + name, "x");
  std::string root = dir.path().string();
  EXPECT_EQ(collect((root + "\\data\\*.lua").c_str()), (Names{"Init.LUA", "main.lua"}));
  EXPECT_EQ(collect((root + "/data/MAIN.?UA").c_str()), (Names{"main.lua"}));
  EXPECT_EQ(collect((root + "/data/[ir]*").c_str()), (Names{"Init.LUA", "readme.txt"}));
  EXPECT_EQ(collect((root + "/data/*").c_str()), (Names{".", "..", "Init.LUA", "main.lua", "mainXlua", "readme.txt", "sub"}));
  bool found = true;
  EXPECT_TRUE(collect((root + "/data/*.bmp").c_str(), &found).empty());
  EXPECT_FALSE(found);
  EXPECT_TRUE(collect((root + "/nowhere/*").c_str(), &found).empty());
  EXPECT_FALSE(found);
}

TEST(TKFileMatching, RelativePatternsSearchFromTheWorkingFolder) {
  vr2test::TempDir dir;
  dir.write("here.LUA", "x");
  dir.write("data/Ships.Lua", "x");
  // Declared after dir and so destroyed first: the old working folder is restored before the
  // temporary folder object goes.
  WorkingFolder inside(dir.path());
  EXPECT_EQ(collect("*.lua"), (Names{"here.LUA"}));
  // The name found carries no folder part, even when the pattern has one.
  EXPECT_EQ(collect("data\\*.lua"), (Names{"Ships.Lua"}));
}

TEST(TKFileMatching, BadRequestsFindNothing) {
  TKFileMatching::finddata_t data;
  EXPECT_FALSE(TKFileMatching::findfirst(nullptr, &data));
  EXPECT_FALSE(TKFileMatching::findfirst(std::string(TKFileMatching::MAX_PATTERN + 1, '*').c_str(), &data));
  EXPECT_FALSE(TKFileMatching::findfirst("*", nullptr));
  // The refused searches leave data empty, so asking for the next match fails, and closing is
  // accepted even twice.
  EXPECT_STREQ(data.name(), "");
  EXPECT_FALSE(TKFileMatching::findnext(&data));
  TKFileMatching::findclose(&data);
  TKFileMatching::findclose(&data);
}

// --- PathString ---

TEST(PathString, SplitsOnEitherSeparatorAndJoinsWithBackslashes) {
  // Empty parts between separators are dropped, and a leading or trailing separator is lost:
  // "//x//y" gives x and y, joined as "x\y".
  struct {
    const char* path;
    Names folders;
    const char* joined;
  } cases[] = {{"C:\\a/b\\", {"C:", "a", "b"}, "C:\\a\\b"},
               {"//x//y", {"x", "y"}, "x\\y"},
               {"", {}, ""},
               {"single", {"single"}, "single"}};
  for (const auto& c : cases) {
    PathString path(c.path);
    EXPECT_EQ(path.m_folders, c.folders) << c.path;
    EXPECT_EQ(path.str(), c.joined) << c.path;
  }
  PathString root("/opt/game/");
  root.addDir("bin");
  EXPECT_EQ(root.str(), "opt\\game\\bin");
  // str() puts m_file after the last folder, with a separator between them.
  root.m_file = "lib.so";
  EXPECT_EQ(root.str(), "opt\\game\\bin\\lib.so");
}

}  // namespace
