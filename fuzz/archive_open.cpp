// Opens an archive made of the input bytes and reads every entry of it.
//
// The input's table-of-contents hash is replaced by the right one before it is written, so
// the fuzzer reaches the checks of the block's fields rather than stopping at the hash.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/archive.h"
#include "core/byteio.h"

namespace {

char s_scratch[] = "/tmp/vr2fuzz-archive-XXXXXX";

void RemoveScratch() { unlink(s_scratch); }

const char* ScratchPath() {
  static const bool made = [] {
    const int fd = mkstemp(s_scratch);
    if (fd < 0) std::abort();
    close(fd);
    std::atexit(RemoveScratch);
    return true;
  }();
  (void)made;
  return s_scratch;
}

void ReadWhole(ByteStream& stream) {
  uint8_t chunk[4096];
  while (stream.Read(chunk, sizeof chunk) > 0) {
  }
  // A backward seek restarts an expanding entry.
  if (stream.SetPos(0)) stream.Read(chunk, 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.size() >= ARCHIVE_HEADER_SIZE) {
    ByteReader header(bytes.data(), bytes.size());
    header.Seek(172);
    const uint32_t blockSize = header.U32LE();
    if (blockSize <= bytes.size() - ARCHIVE_HEADER_SIZE) {
      uint8_t digest[16];
      Archive::TOCHash(bytes.data() + ARCHIVE_HEADER_SIZE, blockSize, digest);
      bytes.replace(156, 16, reinterpret_cast<const char*>(digest), 16);
    }
  }
  std::FILE* file = std::fopen(ScratchPath(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);

  std::unique_ptr<Archive> archive = Archive::NewArchive(ScratchPath());
  if (!archive) return 0;
  std::vector<std::string> names;
  for (auto table = archive->TOC_begin(); table != archive->TOC_end(); ++table) {
    archive->FindTOCEntry(table->GetTOCName());
    for (auto folder = table->Folder_begin(); folder != table->Folder_end(); ++folder) {
      const std::string folderName = folder->GetFolderName();
      archive->GetFileType(table, folderName.c_str());
      names.clear();
      archive->FileList(table, (folderName + "\\*").c_str(), names);
      for (auto file = folder->File_begin(); file != folder->File_end(); ++file) {
        archive->GetFileType(table, (folderName + "\\" + file->GetFileName()).c_str());
        if (std::unique_ptr<ByteStream> stream = archive->FileOpen(file)) ReadWhole(*stream);
      }
    }
  }
  return 0;
}
