#pragma once
// The private record of an archive, shared by the archive's own code, its streams, its writer
// and the tests that forge archives.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/archive/archive.h"
#include "core/containers/smallvector.h"
#include "core/platfile.h"

namespace ArchiveInternals {

/// Length of the text that keys the table-of-contents hash (no terminator is hashed).
inline constexpr std::size_t ROOT_KEY_LENGTH = ARCHIVE_KEY_LENGTH;
/// The project's own key, used until SetRootSecurityKey names another.
extern const char k_ArchiveMD5RootSecurityKey[ROOT_KEY_LENGTH + 1];

/// Makes key the key of every archive opened or written afterwards (Archive::SetTOCKey).
bool SetRootSecurityKey(const char* key);
/// The key in force (ROOT_KEY_LENGTH characters and a terminator).
const char* GetRootSecurityKey();
/// The table-of-contents hash of a block: MD5 of the key in force followed by the block.
void ComputeTOCHash(const void* block, uint32_t size, uint8_t digest[16]);

}  // namespace ArchiveInternals

struct ArchiveTOCEntry {
  char alias[ARCHIVE_TOC_TEXT_SIZE];
  char name[ARCHIVE_TOC_TEXT_SIZE];
  uint16_t firstFolder;
  uint16_t endFolder;
  uint16_t reserved0;
  uint16_t reserved1;
  uint16_t rootFolder;
};

struct ArchiveFolderEntry {
  uint32_t nameOffset;
  uint16_t firstSubfolder;
  uint16_t endSubfolder;
  uint16_t firstFile;
  uint16_t endFile;
};

struct ArchiveFileEntry {
  uint32_t nameOffset;
  uint8_t storage;
  uint32_t dataOffset;
  uint32_t storedSize;
  uint32_t realSize;
};

struct Archive::Data {
  Data() = default;
  /// Closes the free handles; handles still in use are a broken invariant (streams own a share).
  ~Data();
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;

  /// Name at offset of the name table (checked to be terminated inside it when loading).
  const char* Name(uint32_t offset) const { return reinterpret_cast<const char*>(block + nameTableOffset + offset); }

  std::FILE* NewHandle();
  void CloseHandle(std::FILE* handle);

  std::string filename;
  char signature[8] = {};
  uint32_t version = 0;
  uint8_t archiveHash[16] = {};
  wchar_t uiName[ARCHIVE_UI_NAME_UNITS] = {};
  uint8_t tocHash[16] = {};
  uint32_t blockSize = 0;
  uint32_t dataBase = 0;

  uint8_t* block = nullptr;  // from the "ArchiveTOC" pool
  uint32_t nameTableOffset = 0;
  uint32_t nameTableSize = 0;
  std::vector<ArchiveTOCEntry> tocs;
  std::vector<ArchiveFolderEntry> folders;
  std::vector<ArchiveFileEntry> files;

  Plat::CriticalSection lock;
  smallvector<std::FILE*, 10> freeHandles;
  smallvector<std::FILE*, 10> usedHandles;
};
