#pragma once
// ArchiveWriter: builds an archive file from tables of contents, folders and files, exactly in
// the format Archive reads (names lower-cased, each folder's files sorted, the empty root
// folder name, the table-of-contents hash keyed with the key in force).
//
// The archive hash it stores is the MD5 digest of the entries' stored bytes in file order
// followed by the table-of-contents block. The file is written beside its final name and
// renamed over it only when complete. Every failure is a false result with a message.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/// Storage bytes the writer gives the three kinds.
inline constexpr uint8_t ARCHIVE_STORAGE_STORED = 0x00;
inline constexpr uint8_t ARCHIVE_STORAGE_STREAMED = 0x10;
inline constexpr uint8_t ARCHIVE_STORAGE_IN_MEMORY = 0x20;

class ArchiveWriter {
 public:
  /// Called before each entry is written: entries done so far, their total, the entry's path.
  using Progress = std::function<void(uint32_t done, uint32_t total, const std::string& path)>;

  ArchiveWriter();
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  /// The display name, as UTF-16 units (at most 63 are kept).
  void SetDisplayName(const std::u16string& name);

  /// Adds a table serving alias (2 to 63 characters, no colon) named name (1 to 63
  /// characters, unique ignoring case); its index, or -1 with error set.
  int AddTable(const std::string& alias, const std::string& name, std::string& error);
  /// Adds the folder path ("a\b" or "a/b"; letter case is dropped) and the folders leading to it
  /// to table; false with error for a bad table or path.
  bool AddFolder(int table, const std::string& path, std::string& error);
  /// Adds a file at path (its folders are added too) holding data. storage is the entry's
  /// storage byte: its high four bits 0 store the bytes, any other value compresses them; with
  /// storeWhenLarger, data that does not shrink is stored instead. False with error for a bad
  /// table or path, or a path already present.
  bool AddFile(int table, const std::string& path, std::vector<uint8_t> data, uint8_t storage,
               bool storeWhenLarger, std::string& error);
  /// As AddFile, with the bytes read from the real path realPath when the archive is written.
  bool AddFileFromDisk(int table, const std::string& path, const std::string& realPath, uint8_t storage,
                       bool storeWhenLarger, std::string& error);

  /// Writes the archive to realPath; false with error (and no file left at realPath's
  /// temporary name) when a source cannot be read, a limit of the format is passed or the file
  /// cannot be written.
  bool Write(const std::string& realPath, std::string& error, const Progress& progress = {});

 private:
  struct Data;
  std::unique_ptr<Data> m_data;
};

/// Turns a path into its stored form: "/" becomes "\", letters are lower-cased, leading and
/// trailing backslashes go. False for empty components, "." or "..", a colon, or more than 1023
/// characters.
bool ArchiveWriterNormalisePath(std::string& path);
