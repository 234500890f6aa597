#pragma once
// ArchiveManager: owns every loaded archive and makes each of an archive's tables of contents
// a source (FilePathArchive) of the FilePath alias the table names, at a priority the caller
// chooses, so archives stack with folder sources and with each other.
//
// Archive ids are serial numbers handed out by LoadArchive and never reused; a stale or made-up
// id names nothing. The manager is used from the main thread only. Failing to undo a partial
// mapping is fatal (the alias table would keep sources the manager no longer knows).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/archive.h"
#include "core/containers/smallvector.h"
#include "core/filepath.h"

/// One table of contents of an archive as a source of its alias. Read-only: it opens files
/// only in mode 1, answers type queries only in mode 1, and has no real paths.
class FilePathArchive : public FilePath::Source {
 public:
  /// A source over the table named tableName (ignoring case) of archive, which it keeps alive;
  /// null when there is no such table.
  static std::unique_ptr<FilePathArchive> Create(const char* tableName, std::shared_ptr<Archive> archive);

  /// Always false with out empty: archived files have no real path.
  bool ConvertFromAlias(char* out, const char* path, StreamMode mode) override;
  /// Always false with out empty.
  bool ConvertToAlias(char* out, const char* realPath) override;
  std::unique_ptr<ByteStream> FileOpen(const char* path, StreamMode mode) override;
  /// Fatal: archives are always read-only (no caller reaches it: type queries in write mode answer 0).
  bool FileDel(const char* path) override;
  int FileType(const char* path, StreamMode mode) override;
  void FileList(const char* pattern, std::vector<std::string>& names) override;

 private:
  FilePathArchive(std::shared_ptr<Archive> archive, Archive::TOCIterator table)
      : m_archive(std::move(archive)), m_table(table) {}

  std::shared_ptr<Archive> m_archive;
  Archive::TOCIterator m_table;
};

class ArchiveManager {
 public:
  /// Decides whether a table is mapped; an empty predicate accepts every table.
  using TOCPredicate = std::function<bool(Archive::TOCIterator)>;

  /// Creates the instance with no archives (nothing when it exists).
  static void Startup();
  /// Releases every archive and the instance. Remove the aliases first (FilePath::RemoveAllAliases).
  static void Shutdown();
  /// The instance; null before Startup and after Shutdown.
  static ArchiveManager* Instance();

  /// Opens the archive at path (a real path) and records it under the first 63 characters of
  /// idText; its id, or 0 when it cannot be opened (the archive's load traces why).
  uint32_t LoadArchive(const char* path, const char* idText);
  /// The archive of id, or null.
  std::shared_ptr<Archive> GetArchive(uint32_t id) const;
  /// Appends every loaded archive in load order (list is not cleared).
  void ListArchives(std::vector<const Archive*>& list) const;
  /// Adds every table the predicate accepts to its alias at priority, under the id text
  /// followed by the table's name. False, with nothing added, for an unknown or already mapped
  /// id, a missing table or an alias that refuses the source.
  bool MapArchiveFilePath(uint32_t id, int32_t priority, const TOCPredicate& predicate = {});
  /// Removes the archive's sources and releases it; false for an unknown id, or when a source
  /// cannot be removed (the archive then stays, with its remaining sources).
  bool UnLoadArchive(uint32_t id);

 private:
  struct ArchiveRecord {
    uint32_t id = 0;
    bool mapped = false;
    smallvector<bool, 4> tocFlags;
    char idText[64] = {};
    std::shared_ptr<Archive> archive;
  };

  ArchiveRecord* Find(uint32_t id);
  bool MapInternal(ArchiveRecord& record, int32_t priority, const TOCPredicate& predicate);
  static std::string MappingId(const ArchiveRecord& record, const Archive::TOCIterator& table);

  std::vector<ArchiveRecord> m_records;
  uint32_t m_nextId = 1;
};
