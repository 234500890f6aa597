/*
 * Checks the thin platform layer over C file handles, file attributes and the lock. Files are made
 * in a temporary directory, opened through the layer, and then examined through it or directly on
 * disk. Much of the attention goes to refusals: null arguments, unknown modes, paths over the
 * limit and handles that cannot seek must give a plain failure value.
 */
#include "core/platfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace {

using Plat::File;

// Appends pieces of up to 64 bytes until a read returns 0, so texts longer than the buffer come
// back whole. A read error ends the loop just as the end of the file does.
std::string readAll(std::FILE* file) {
  std::string text;
  char buffer[64];
  while (unsigned long n = File::FileRead(file, buffer, sizeof buffer)) text.append(buffer, n);
  return text;
}

TEST(PlatFile, BackslashPathsOpenThePlatformFile) {
  vr2test::TempDir dir;
  dir.write("save/game.txt", "progress");
  // On POSIX systems a backslash is an ordinary character of a file name, so without conversion
  // this would name a file that does not exist.
  std::string path = dir.path().string() + "\\save\\game.txt";
  std::FILE* file = File::FileOpen(path.c_str(), File::FOM_Read);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(readAll(file), "progress");
  EXPECT_EQ(File::FileClose(file), 0);
}

TEST(PlatFile, OpenModes) {
  vr2test::TempDir dir;
  std::string existing = dir.write("file.txt", "0123456789").string();
  std::string missing = (dir.path() / "missing.txt").string();

  EXPECT_EQ(File::FileOpen(missing.c_str(), File::FOM_Read), nullptr);
  // Read and write needs an existing file; of the modes tried here, it is Write that creates one.
  EXPECT_EQ(File::FileOpen(missing.c_str(), File::FOM_ReadWrite), nullptr);
  // No mode has the value 3, and the open is refused instead of falling back to some default.
  EXPECT_EQ(File::FileOpen(existing.c_str(), static_cast<File::FileOpenMode>(3)), nullptr);
  EXPECT_EQ(File::FileOpen(nullptr, File::FOM_Read), nullptr);
  EXPECT_EQ(File::FileOpen("", File::FOM_Read), nullptr);

  // Read and write keeps the rest of the file.
  std::FILE* update = File::FileOpen(existing.c_str(), File::FOM_ReadWrite);
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(File::FileWrite(update, "ab", 2), 2u);
  // Closing flushes the buffered bytes, so it has to come before the file is read back from disk.
  File::FileClose(update);
  EXPECT_EQ(dir.read("file.txt"), "ab23456789");

  // Write creates or truncates.
  std::FILE* created = File::FileOpen(missing.c_str(), File::FOM_Write);
  ASSERT_NE(created, nullptr);
  File::FileClose(created);
  EXPECT_EQ(dir.read("missing.txt"), "");
  std::FILE* truncated = File::FileOpen(existing.c_str(), File::FOM_Write);
  File::FileClose(truncated);
  EXPECT_EQ(dir.read("file.txt"), "");
}

TEST(PlatFile, PathsOverTheLimitAreRefusedNotCut) {
  vr2test::TempDir dir;
  // A file whose path has exactly the longest accepted length...
  std::string folder = dir.path().string();
  while (folder.size() + 1 + 200 < File::MAX_OPEN_PATH - 10) folder += "/" + std::string(200, 'd');
  std::filesystem::create_directories(folder);
  // The loop above leaves 10 to 210 characters for this last name, which stays within the 255 that
  // common file systems allow for one component. The 1 is the slash.
  std::string path = folder + "/" + std::string(File::MAX_OPEN_PATH - folder.size() - 1, 'f');
  ASSERT_EQ(path.size(), File::MAX_OPEN_PATH);
  std::FILE* file = File::FileOpen(path.c_str(), File::FOM_Write);
  ASSERT_NE(file, nullptr);
  File::FileClose(file);
  // ...is not what a longer name opens.
  std::string longer = path + "x";
  // If the name were cut to the limit, this would open the existing file, and the Write below
  // would empty it.
  EXPECT_EQ(File::FileOpen(longer.c_str(), File::FOM_Read), nullptr);
  EXPECT_EQ(File::FileOpen(longer.c_str(), File::FOM_Write), nullptr);
  EXPECT_FALSE(std::filesystem::exists(longer));
  EXPECT_NE(File::GetFileAttr(path.c_str()), 0u);
  EXPECT_EQ(File::GetFileAttr((path + std::string(2048, 'x')).c_str()), 0u);
}

TEST(PlatFile, LengthAndPositions) {
  vr2test::TempDir dir;
  std::string path = dir.write("len.bin", std::string(300, 'x')).string();
  std::FILE* file = File::FileOpen(path.c_str(), File::FOM_Read);
  ASSERT_TRUE(File::FileSetPos(file, 120));
  EXPECT_EQ(File::FileGetLen(file), 300u);
  // The position set above must survive, so a caller can ask for the length in the middle of
  // reading.
  EXPECT_EQ(File::FileGetPos(file), 120u) << "measuring the length leaves the position";
  File::FileClose(file);

  // A null handle gives 0 or false. Closing one returns 0, the same as a successful close, so
  // cleanup code need not test for it.
  EXPECT_EQ(File::FileGetLen(nullptr), 0u);
  EXPECT_EQ(File::FileGetPos(nullptr), 0u);
  EXPECT_FALSE(File::FileSetPos(nullptr, 0));
  EXPECT_EQ(File::FileRead(nullptr, nullptr, 4), 0u);
  EXPECT_EQ(File::FileWrite(nullptr, "x", 1), 0u);
  EXPECT_EQ(File::FileClose(nullptr), 0);
}

TEST(PlatFile, SeekFailuresAreReported) {
  vr2test::TempDir dir;
  std::string fifo = (dir.path() / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening for both reading and writing does not wait on Linux, whereas opening a pipe for
  // reading alone would block until a writer came. A pipe has no position, so the seek must fail.
  std::FILE* pipe = File::FileOpen(fifo.c_str(), File::FOM_ReadWrite);
  ASSERT_NE(pipe, nullptr);
  EXPECT_FALSE(File::FileSetPos(pipe, 4));
  File::FileClose(pipe);
}

TEST(PlatFile, Attributes) {
  vr2test::TempDir dir;
  std::string file = dir.write("plain.txt", "x").string();
  std::string locked = dir.write("locked.txt", "x").string();
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  std::string readOnly = dir.write("readonly.txt", "x").string();
  ASSERT_EQ(chmod(readOnly.c_str(), 0400), 0);

  EXPECT_EQ(File::GetFileAttr((dir.path() / "missing").string().c_str()), 0u);
  // A directory and a file differ in the low bits, 0x301 against 0x302. Taking away all owner
  // permissions turns 0x302 into 0x102, and 0 means there is nothing at that path.
  EXPECT_EQ(File::GetFileAttr(dir.path().string().c_str()), 0x301u);
  EXPECT_EQ(File::GetFileAttr(file.c_str()), 0x302u);
  EXPECT_EQ(File::GetFileAttr(locked.c_str()), 0x102u);
  EXPECT_EQ(File::GetFileAttr(readOnly.c_str()), 0x302u) << "either owner bit counts as read and write";
  EXPECT_EQ(File::GetFileAttr(nullptr), 0u);
}

TEST(PlatFile, ConvertToFilename) {
  EXPECT_EQ(File::ConvertToFilename("a:b/c*d"), "a-b-c-d");
  EXPECT_EQ(File::ConvertToFilename("\\/:?*<>|ok"), "--------ok");
  // An overlong name is cut to 1023 characters here, whereas FileOpen refuses a path over its
  // limit.
  EXPECT_EQ(File::ConvertToFilename(std::string(2000, 'n').c_str()).size(), 1023u);
  EXPECT_STREQ(File::GetPathCWD(), "");
}

// The thread holds the section three times over at its deepest. A lock that could not be entered
// again would hang at the first inner one, and each Enter needs its own Leave.
TEST(PlatCriticalSection, EntersAgainOnTheHoldingThread) {
  Plat::CriticalSection section;
  EXPECT_EQ(section.Enter(), 0);
  {
    Plat::CriticalLock inner(section);
    Plat::CriticalLock innermost(section);
  }
  EXPECT_EQ(section.Leave(), 0);
}

}  // namespace
