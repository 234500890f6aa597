// The host's file services from two threads at once, as the engine's streamer reads files while
// the main thread opens and closes others (built alone in the thread-sanitizer flavour too).
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "sound/soundhost.h"
#include "support/temp_dir.h"

namespace {

class HostThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
  }
  void TearDown() override { FilePath::RemoveAllAliases(); }
  vr2test::TempDir dir;
  seInterfaceFuncImpl host;
};

// Opens, reads whole, checks and closes the file many times; the count of good passes.
int readRepeatedly(seInterfaceFuncImpl& host, const std::string& name, char fill, int passes) {
  int good = 0;
  for (int i = 0; i < passes; ++i) {
    const unsigned long handle = host.FileOpen(name.c_str());
    if (handle == 0) continue;
    char buffer[256];
    unsigned long total = 0;
    bool same = true;
    while (!host.FileEOF(handle)) {
      const unsigned long read = host.FileRead(handle, buffer, sizeof(buffer));
      if (read == 0) break;
      for (unsigned long b = 0; b < read; ++b) same = same && buffer[b] == fill;
      total += read;
    }
    host.FileSeek(handle, -10, seInterfaceFunc::SeekEnd);
    same = same && host.FileTell(handle) == 1000 - 10;
    good += same && total == 1000 && host.FileClose(handle) == 0;
  }
  return good;
}

TEST_F(HostThreads, TwoThreadsOpenAndReadAtOnce) {
  dir.write("a.bin", std::string(1000, 'a'));
  dir.write("b.bin", std::string(1000, 'b'));
  constexpr int kPasses = 200;
  int goodA = 0;
  std::thread other([&] { goodA = readRepeatedly(host, "data:a.bin", 'a', kPasses); });
  const int goodB = readRepeatedly(host, "data:b.bin", 'b', kPasses);
  other.join();
  EXPECT_EQ(goodA, kPasses);
  EXPECT_EQ(goodB, kPasses);
  EXPECT_EQ(host.OpenFileCount(), 0);
}

}  // namespace
