#pragma once
// Archive files (".big"): one file holding one or more tables of contents, each a tree of
// folders and files, and the files' bytes, stored as they are or compressed with zlib.
//
// An Archive checks the header and the table-of-contents hash, keeps the table-of-contents
// block in memory, answers lookups and opens entries as read-only byte streams. Every stream
// reads through a file handle taken from the archive's pool (guarded by a lock: the sound
// thread reads archived files too) and shares ownership of the archive's data, so a stream
// stays valid even when the Archive object that opened it is destroyed first.
//
// An archive is outside input: every offset, count, index, name and data range is checked
// before use, and a bad archive fails to load with a trace naming the file. A corrupt entry
// fails its open or read with a trace. Only broken internal invariants are fatal (writing to
// an archive stream, returning a handle that is not in use).

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/streams/bytestream.h"

/// Length of the text that keys the table-of-contents hash, in characters.
inline constexpr std::size_t ARCHIVE_KEY_LENGTH = 36;
/// Command-line option (of the program and of the archive tool) that names another key.
inline constexpr const char* ARCHIVE_KEY_OPTION = "archiveKey";

/// Sizes of the archive format.
inline constexpr uint32_t ARCHIVE_HEADER_SIZE = 180;
inline constexpr uint32_t ARCHIVE_BLOCK_HEADER_SIZE = 24;
inline constexpr uint32_t ARCHIVE_TOC_ENTRY_SIZE = 138;
inline constexpr uint32_t ARCHIVE_FOLDER_ENTRY_SIZE = 12;
inline constexpr uint32_t ARCHIVE_FILE_ENTRY_SIZE = 17;
inline constexpr uint32_t ARCHIVE_VERSION = 2;
/// Bytes of a table's alias and name fields (a terminator included).
inline constexpr uint32_t ARCHIVE_TOC_TEXT_SIZE = 64;
/// UTF-16 units of the display name field (a terminator included).
inline constexpr uint32_t ARCHIVE_UI_NAME_UNITS = 64;
/// Deepest folder tree a table may hold.
inline constexpr uint32_t ARCHIVE_MAX_FOLDER_DEPTH = 256;
/// Largest entry expanded into memory when it is opened, in bytes.
inline constexpr uint32_t ARCHIVE_MAX_MEMORY_ENTRY = 512u * 1024u * 1024u;

/// Storage kinds: the high four bits of a file entry's storage byte.
enum ArchiveStorageKind : int32_t {
  ASK_Stored = 0,    ///< stored as it is
  ASK_Streamed = 1,  ///< a zlib stream expanded while it is read
  ASK_InMemory = 2,  ///< a zlib stream expanded into memory when opened (any kind above 1)
};

template <class Proxy>
class ArchiveIterator;

class Archive {
 public:
  /// The archive's shared data (defined privately); streams share its ownership.
  struct Data;
  class TOCProxy;
  class FolderProxy;
  class FileProxy;

  /// One table of contents.
  class TOCProxy {
   public:
    TOCProxy() = default;
    /// The FilePath alias the table serves.
    const char* GetTOCAlias() const;
    /// The table's name.
    const char* GetTOCName() const;
    /// Iterator to the table's first folder (its root, as this program writes tables).
    ArchiveIterator<FolderProxy> Folder_begin() const;
    /// Iterator past the table's last folder.
    ArchiveIterator<FolderProxy> Folder_end() const;

   private:
    friend class Archive;
    template <class>
    friend class ArchiveIterator;
    TOCProxy(Data* data, uint32_t index) : m_data(data), m_index(index) {}

    Data* m_data = nullptr;
    uint32_t m_index = 0;
  };

  /// One folder entry.
  class FolderProxy {
   public:
    FolderProxy() = default;
    /// The folder's whole path from its table's root ("" for the root).
    const char* GetFolderName() const;
    /// Iterator to the folder's first file (files are sorted by name).
    ArchiveIterator<FileProxy> File_begin() const;
    /// Iterator past the folder's last file.
    ArchiveIterator<FileProxy> File_end() const;
    /// Iterator to the folder's first direct subfolder.
    ArchiveIterator<FolderProxy> Subfolder_begin() const;
    /// Iterator past the folder's last direct subfolder.
    ArchiveIterator<FolderProxy> Subfolder_end() const;

   private:
    friend class Archive;
    template <class>
    friend class ArchiveIterator;
    FolderProxy(Data* data, uint32_t index) : m_data(data), m_index(index) {}

    Data* m_data = nullptr;
    uint32_t m_index = 0;
  };

  /// One file entry.
  class FileProxy {
   public:
    FileProxy() = default;
    /// The file's name within its folder.
    const char* GetFileName() const;
    /// Size after expansion, in bytes.
    uint32_t GetFileSize() const;
    /// Size as stored in the archive, in bytes.
    uint32_t GetRawFileSize() const;
    /// The entry's storage byte (its high four bits give the ArchiveStorageKind).
    uint8_t GetStorage() const;
    /// The storage kind of the entry.
    ArchiveStorageKind GetStorageKind() const;
    /// The file offset of byte offset of the entry's stored bytes.
    uint64_t CalcArchiveSeekPos(uint32_t offset) const;
    /// A pooled handle positioned at the entry's first stored byte; null, with a trace, when
    /// none can be had. Return it with CloseHandle.
    std::FILE* OpenHandle() const;
    /// Returns a handle of this archive to the pool; one not in use is fatal.
    void CloseHandle(std::FILE* handle) const;

   private:
    friend class Archive;
    template <class>
    friend class ArchiveIterator;
    FileProxy(Data* data, uint32_t index) : m_data(data), m_index(index) {}

    Data* m_data = nullptr;
    uint32_t m_index = 0;
  };

  using TOCIterator = ArchiveIterator<TOCProxy>;
  using FolderIterator = ArchiveIterator<FolderProxy>;
  using FileIterator = ArchiveIterator<FileProxy>;

  /// Releases the archive's share of its data; open streams keep the rest alive.
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  /// Opens and checks the archive at path (a real path); null, with a trace naming the file
  /// and the fault, when it is missing, unreadable or not a sound archive.
  static std::unique_ptr<Archive> NewArchive(const char* path);
  /// Makes key (exactly ARCHIVE_KEY_LENGTH printable ASCII characters) the table-of-contents
  /// key of every archive opened or written afterwards; false, key unchanged, for anything
  /// else. Call at start-up, before any archive is opened (not thread-safe).
  static bool SetTOCKey(const char* key);
  /// The table-of-contents hash of size bytes of block, as the header at offset 156 holds it
  /// (MD5 of the key in force followed by the block), into digest.
  static void TOCHash(const void* block, uint32_t size, uint8_t digest[16]);

  /// The path the archive was opened with (at most 1023 characters).
  const char* GetFilename() const;
  /// The display name (at most 63 characters).
  const wchar_t* GetUIName() const;
  /// Copies the 16-byte archive hash into out.
  void GetMD5Hash(uint8_t out[16]) const;

  /// Iterator to the first table of contents.
  TOCIterator TOC_begin() const;
  /// Iterator past the last table of contents.
  TOCIterator TOC_end() const;
  /// Number of tables of contents.
  uint32_t TOC_size() const;
  /// The first table whose name equals name ignoring case, or TOC_end().
  TOCIterator FindTOCEntry(const char* name) const;

  /// 0 nothing, 1 a file, 2 a folder at path (the part after the alias) of table.
  int GetFileType(const TOCIterator& table, const char* path) const;
  /// Appends the upper-cased names of table matching pattern (subfolders first, then files),
  /// skipping names already in names before the call.
  void FileList(const TOCIterator& table, const char* pattern, std::vector<std::string>& names) const;
  /// A new read-only stream on the file at path of table; null when there is none, or with a
  /// trace when it cannot be opened.
  std::unique_ptr<ByteStream> FileOpen(const TOCIterator& table, const char* path) const;
  /// A new read-only stream on the entry file designates (an entry of this archive); null on
  /// failure as above.
  std::unique_ptr<ByteStream> FileOpen(const FileIterator& file) const;

  /// Largest piece ReadEntry hands over, in bytes.
  static constexpr uint32_t ENTRY_PIECE_SIZE = 64 * 1024;
  /// Receives the next piece of an entry (size bytes, 1 to ENTRY_PIECE_SIZE); false stops.
  using EntrySink = std::function<bool(const uint8_t* bytes, uint32_t size)>;
  /// Reads the whole entry file designates (an entry of this archive) in pieces, expanding a
  /// compressed one as it goes whatever its storage kind, so no memory is sized by the entry's
  /// claims; checks that it ends exactly at its real size, a compressed one with a sound zlib
  /// end (also at real size 0). False, with a trace, for a damaged entry; false when sink stops.
  bool ReadEntry(const FileIterator& file, const EntrySink& sink) const;

  /// A handle of the archive file from the pool (the one freed last first); null, with two
  /// traces, when the file cannot be opened again.
  std::FILE* NewHandle() const;
  /// Returns a handle to the pool; one not in use is fatal.
  void CloseHandle(std::FILE* handle) const;
  /// Handles in the pool that no stream holds.
  uint32_t GetFreeHandleCount() const;
  /// Handles that streams hold.
  uint32_t GetUsedHandleCount() const;

 private:
  explicit Archive(std::shared_ptr<Data> data);
  std::shared_ptr<Data> m_data;
};

/// Walks one kind of entry in index order; equal when designating the same entry.
template <class Proxy>
class ArchiveIterator {
 public:
  ArchiveIterator() = default;
  ArchiveIterator(Archive::Data* data, uint32_t index) : m_proxy(data, index) {}

  /// The designated entry; valid while its archive or a stream of it lives.
  const Proxy& operator*() const { return m_proxy; }
  const Proxy* operator->() const { return &m_proxy; }
  /// Moves to the next entry of the array.
  ArchiveIterator& operator++() {
    ++m_proxy.m_index;
    return *this;
  }
  ArchiveIterator operator++(int) {
    ArchiveIterator old = *this;
    ++m_proxy.m_index;
    return old;
  }
  bool operator==(const ArchiveIterator& other) const {
    return m_proxy.m_data == other.m_proxy.m_data && m_proxy.m_index == other.m_proxy.m_index;
  }
  bool operator!=(const ArchiveIterator& other) const { return !(*this == other); }
  /// Index of the entry in the archive's array of its kind.
  uint32_t GetIndex() const { return m_proxy.m_index; }

 private:
  Proxy m_proxy;
};

/// Normalises an archive path in place: "/" becomes "\", runs of backslashes collapse (a
/// leading pair stays), one leading and one trailing backslash go, letters are lower-cased.
void ArchivePreparePath(std::string& path);
