#pragma once
// The private record of an archive, shared by the archive's own code and its streams only.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/archive/archive.h"
#include "core/containers/smallvector.h"
#include "core/platfile.h"

// Little-endian fields of the archive format.
inline uint16_t ArchiveGetLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t ArchiveGetLE32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void ArchivePutLE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void ArchivePutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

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
