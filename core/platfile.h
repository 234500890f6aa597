#pragma once
// Plat: the two thin platform services the core uses directly. Plat::File wraps the C
// library's buffered files and file status for real paths (no aliases) written with
// backslashes; Plat::CriticalSection is the core's lock for state shared with worker threads.
//
// Failures are return values (null, 0 or false); nothing here reports. Paths longer than the
// work buffers are refused, never cut to another name.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class TKCriticalSection;

namespace Plat {

class File {
 public:
  /// How FileOpen opens a file.
  enum FileOpenMode : int32_t {
    FOM_Read = 0,       ///< an existing file for reading ("r")
    FOM_ReadWrite = 1,  ///< an existing file for reading and writing, not truncated ("r+")
    FOM_Write = 2,      ///< a file for writing, created or truncated ("w")
  };

  /// Bits of GetFileAttr; 0 means nothing could be read about the path.
  static constexpr uint32_t ATTR_FOLDER = 0x1;
  static constexpr uint32_t ATTR_FILE = 0x2;
  static constexpr uint32_t ATTR_READABLE = 0x100;
  static constexpr uint32_t ATTR_WRITABLE = 0x200;

  /// Longest path FileOpen accepts, in characters.
  static constexpr std::size_t MAX_OPEN_PATH = 1023;
  /// Longest path GetFileAttr accepts, in characters.
  static constexpr std::size_t MAX_ATTR_PATH = 2047;

  /// Opens path (backslashes become slashes) in mode; null for a null, empty or too long path,
  /// an unknown mode, or when the C library cannot open it. The caller closes it with FileClose.
  static std::FILE* FileOpen(const char* path, FileOpenMode mode);
  /// Opens path (relative, either separator) beneath the folder open as folderFd in mode, as
  /// FileOpen would; every link on the way must stay inside that folder. Null with errno EXDEV
  /// when the path leads outside, else as FileOpen.
  static std::FILE* FileOpenBeneath(int folderFd, const char* path, FileOpenMode mode);
  /// Closes file; the C library's result, 0 for null.
  static int FileClose(std::FILE* file);
  /// Reads up to len bytes; the count read, 0 for a null file or buffer.
  static unsigned long FileRead(std::FILE* file, void* buffer, unsigned long len);
  /// Writes up to len bytes; the count written, 0 for a null file or data.
  static unsigned long FileWrite(std::FILE* file, const void* data, unsigned long len);
  /// The file's length in bytes, leaving the position where it was; 0 for null or on failure.
  static unsigned long FileGetLen(std::FILE* file);
  /// Seeks to pos from the start; false for null or when the seek fails.
  static bool FileSetPos(std::FILE* file, unsigned long pos);
  /// The current position; 0 for null or on failure.
  static unsigned long FileGetPos(std::FILE* file);
  /// ATTR_FOLDER or ATTR_FILE, plus ATTR_READABLE | ATTR_WRITABLE when the owner may read or
  /// write, else ATTR_READABLE alone; 0 when the path is missing, null or too long.
  static uint32_t GetFileAttr(const char* path);
  /// Bytes an unprivileged writer may still use on the volume that holds path (an existing
  /// file or folder) into bytes; false when the volume cannot be measured.
  static bool FreeBytes(const char* path, uint64_t& bytes);
  /// The first 1023 characters of text with each of \ / : ? * < > | turned into '-'.
  static std::string ConvertToFilename(const char* text);
  /// Prefix of relative real paths: always empty, so they resolve against the working folder.
  static const char* GetPathCWD();
};

/// The core's recursive lock. Every use is a CriticalLock around a short access.
class CriticalSection {
 public:
  CriticalSection();
  ~CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  /// Enters, waiting without limit; the platform status (0 on success).
  int Enter();
  /// Leaves one level of holding; the platform status (0 on success).
  int Leave();

 private:
  std::unique_ptr<TKCriticalSection> m_section;
};

/// Holds a CriticalSection from construction to destruction.
class CriticalLock {
 public:
  explicit CriticalLock(CriticalSection& section) : m_section(&section), m_held(true) { m_section->Enter(); }
  ~CriticalLock() {
    if (m_held) m_section->Leave();
    m_held = false;
  }
  CriticalLock(const CriticalLock&) = delete;
  CriticalLock& operator=(const CriticalLock&) = delete;

 private:
  CriticalSection* m_section;
  bool m_held;
};

}  // namespace Plat
