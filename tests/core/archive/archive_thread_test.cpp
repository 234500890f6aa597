/*
 * Six threads open, read and destroy streams of one Archive at the same time, and each compares
 * what it read with the content packed before. The archive is written and opened before the first
 * thread starts, and the handle counts are read after the last has been joined.
 */
#include "core/archive/archive.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/archive/archivewriter.h"
#include "support/temp_dir.h"

namespace {

std::vector<uint8_t> ReadAll(ByteStream& stream) {
  std::vector<uint8_t> out;
  uint8_t chunk[700];
  for (unsigned long n; (n = stream.Read(chunk, sizeof chunk)) > 0;) out.insert(out.end(), chunk, chunk + n);
  return out;
}

// The sound thread opens, reads and closes archived files while the main thread does too:
// the pool of handles is the only state they share.
TEST(ArchiveThreadTest, ThreadsOpenAndReadAtOnce) {
  vr2test::TempDir dir;
  std::vector<uint8_t> content(9000);
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = uint8_t(i * 7 / 13);
  ArchiveWriter writer;
  std::string error;
  const int table = writer.AddTable("Data", "T", error);
  ASSERT_TRUE(writer.AddFile(table, "stored.bin", content, ARCHIVE_STORAGE_STORED, false, error));
  ASSERT_TRUE(writer.AddFile(table, "stream.bin", content, ARCHIVE_STORAGE_STREAMED, false, error));
  ASSERT_TRUE(writer.AddFile(table, "memory.bin", content, ARCHIVE_STORAGE_IN_MEMORY, false, error));
  const std::string path = (dir.path() / "t.big").string();
  ASSERT_TRUE(writer.Write(path, error)) << error;
  std::unique_ptr<Archive> archive = Archive::NewArchive(path.c_str());
  ASSERT_TRUE(archive);

  const char* names[] = {"stored.bin", "stream.bin", "memory.bin"};
  // One slot for each thread, so no two threads write the same int and no lock is needed.
  std::vector<int> failures(6, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    // The index is copied because the loop changes it; the rest is captured by reference and
    // outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 30; ++i) {
        // The sum moves each thread through the three storage kinds, ten times each in thirty
        // rounds.
        std::unique_ptr<ByteStream> stream = archive->FileOpen(archive->TOC_begin(), names[(t + i) % 3]);
        if (!stream || ReadAll(*stream) != content) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(6, 0));
  EXPECT_EQ(archive->GetUsedHandleCount(), 0u);
  // A thread holds one stream at a time, so six handles are the most ever needed at once.
  EXPECT_LE(archive->GetFreeHandleCount(), 6u);
}

}  // namespace
