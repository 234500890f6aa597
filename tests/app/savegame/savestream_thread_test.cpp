#include "app/savegame/savestream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

// Bytes that pack poorly, so that every part of the file is a member of about a part's size.
std::vector<uint8_t> Noise(std::size_t count, uint32_t seed) {
  std::vector<uint8_t> bytes(count);
  for (uint8_t& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  return bytes;
}

// A save packs its image's parts on several threads and a load inflates the members side by
// side into one buffer: the file reads back as the image, twice over from the same file, and a
// member damaged in the middle of the file fails the whole read on whichever thread meets it.
TEST(SaveStreamThreads, PartsArePackedAndInflatedSideBySide) {
  vr2test::TempDir dir;
  ASSERT_TRUE(FilePath::AddAlias("player", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
  const std::vector<uint8_t> image = Noise((std::size_t{9} << 20) + 777, 3);
  {
    SaveStream out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
    out.writeEntry(image.data(), static_cast<unsigned>(image.size()));
    ASSERT_TRUE(out.writeToDisk("player:threads.sav"));
  }
  for (int round = 0; round < 2; ++round) {
    const SaveStream in("player:threads.sav", SM_Read, SST_ReadFile, SSWM_Binary);
    EXPECT_TRUE(in.bytes() == image) << "round " << round;
  }

  const std::string path = (dir.path() / "threads.sav").string();
  std::string file;
  {
    std::ifstream stored(path, std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(stored), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(file.size(), 1000u);
  file[file.size() / 2] = static_cast<char>(file[file.size() / 2] ^ 0x5A);
  {
    std::ofstream damaged(path, std::ios::binary | std::ios::trunc);
    damaged.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  vr2test::ReportCapture reports;
  const SaveStream in("player:threads.sav", SM_Read, SST_ReadFile, SSWM_Binary);
  EXPECT_TRUE(in.bytes().empty());
  FilePath::RemoveAllAliases();
}

}  // namespace
