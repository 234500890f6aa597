/*
 * Keeps the loaded archives in one list of records and plugs their tables into the FilePath alias
 * system. Loading just opens and records an archive; mapping is a later step that builds a
 * read-only source for each accepted table and flags the table in the record. Unloading walks the
 * same flags to take the sources out before the record goes. A source shares ownership of its
 * archive and forwards requests straight to it, so the archive's data lives until both the record
 * and the last source are gone.
 */
#include "core/archive/archivemanager.h"

#include <cstring>

#include "core/debug.h"

namespace {

std::unique_ptr<ArchiveManager> s_instance;

}  // namespace

// ---------------------------------------------------------------------------------------------
// FilePathArchive

std::unique_ptr<FilePathArchive> FilePathArchive::Create(const char* tableName, std::shared_ptr<Archive> archive) {
  if (!archive) return nullptr;
  const Archive::TOCIterator table = archive->FindTOCEntry(tableName);
  if (table == archive->TOC_end()) return nullptr;
  // The iterator was found in this same archive before the pointer is moved away, and the source
  // that holds it also keeps the archive alive.
  return std::unique_ptr<FilePathArchive>(new FilePathArchive(std::move(archive), table));
}

bool FilePathArchive::ConvertFromAlias(char* out, const char* path, StreamMode mode) {
  if (out != nullptr) out[0] = '\0';
  return false;
}

bool FilePathArchive::ConvertToAlias(char* out, const char* realPath) {
  if (out != nullptr) out[0] = '\0';
  return false;
}

std::unique_ptr<ByteStream> FilePathArchive::FileOpen(const char* path, StreamMode mode) {
  if (mode != SM_Read) return nullptr;
  return m_archive->FileOpen(m_table, path);
}

bool FilePathArchive::FileDel(const char* path) { dbFatalf("Archives are always read-only"); }

int FilePathArchive::FileType(const char* path, StreamMode mode) {
  if (mode != SM_Read) return FILEPATH_TYPE_NONE;
  const int type = m_archive->GetFileType(m_table, path);
  // Other values from the archive are folded into FILEPATH_TYPE_NONE, so callers meet just three
  // results.
  return type == FILEPATH_TYPE_FILE || type == FILEPATH_TYPE_FOLDER ? type : FILEPATH_TYPE_NONE;
}

void FilePathArchive::FileList(const char* pattern, std::vector<std::string>& names) {
  m_archive->FileList(m_table, pattern, names);
}

// ---------------------------------------------------------------------------------------------
// ArchiveManager

void ArchiveManager::Startup() {
  if (!s_instance) s_instance.reset(new ArchiveManager());
}

void ArchiveManager::Shutdown() { s_instance.reset(); }

ArchiveManager* ArchiveManager::Instance() { return s_instance.get(); }

uint32_t ArchiveManager::LoadArchive(const char* path, const char* idText) {
  std::unique_ptr<Archive> archive = Archive::NewArchive(path);
  if (!archive) return 0;
  ArchiveRecord record;
  record.id = m_nextId++;
  // Ids are never reused; after 2^32 - 1 loads the counter would wrap to 0, the failure id.
  if (m_nextId == 0) m_nextId = 1;
  record.tocFlags.resize(archive->TOC_size(), false);
  // At most 63 characters are copied into the zero-filled 64-byte array, so the last byte stays 0
  // and ends the text even when idText is longer.
  if (idText != nullptr) std::strncpy(record.idText, idText, sizeof record.idText - 1);
  record.archive = std::move(archive);
  m_records.push_back(std::move(record));
  return m_records.back().id;
}

ArchiveManager::ArchiveRecord* ArchiveManager::Find(uint32_t id) {
  if (id == 0) return nullptr;
  // The pointer returned points into m_records, so it must not be kept across a load or an unload,
  // which may move the records.
  for (ArchiveRecord& record : m_records)
    if (record.id == id) return &record;
  return nullptr;
}

std::shared_ptr<Archive> ArchiveManager::GetArchive(uint32_t id) const {
  ArchiveRecord* record = const_cast<ArchiveManager*>(this)->Find(id);
  return record ? record->archive : nullptr;
}

void ArchiveManager::ListArchives(std::vector<const Archive*>& list) const {
  for (const ArchiveRecord& record : m_records) list.push_back(record.archive.get());
}

std::string ArchiveManager::MappingId(const ArchiveRecord& record, const Archive::TOCIterator& table) {
  // Adding and removing a source must form the same text, which is why both go through here: id
  // text "base" and table "maps" give "basemaps".
  return std::string(record.idText) + table->GetTOCName();
}

bool ArchiveManager::MapInternal(ArchiveRecord& record, int32_t priority, const TOCPredicate& predicate) {
  const Archive& archive = *record.archive;
  for (Archive::TOCIterator table = archive.TOC_begin(); table != archive.TOC_end(); ++table) {
    if (predicate && !predicate(table)) continue;
    std::shared_ptr<FilePathArchive> source = FilePathArchive::Create(table->GetTOCName(), record.archive);
    if (!source) return false;
    if (!FilePath::AddAlias(table->GetTOCAlias(), MappingId(record, table).c_str(), priority, std::move(source)))
      return false;
    // Set only once the alias has accepted the source, so after a failure the flags name exactly
    // the sources that must be taken out again.
    record.tocFlags[table.GetIndex()] = true;
  }
  return true;
}

bool ArchiveManager::MapArchiveFilePath(uint32_t id, int32_t priority, const TOCPredicate& predicate) {
  ArchiveRecord* record = Find(id);
  if (record == nullptr || record->mapped) return false;
  if (MapInternal(*record, priority, predicate)) {
    record->mapped = true;
    return true;
  }
  // Undo of a partial mapping: if tables 0 and 1 were added and table 2 was refused, flags 0 and 1
  // are set and just those two are removed.
  const Archive& archive = *record->archive;
  for (Archive::TOCIterator table = archive.TOC_begin(); table != archive.TOC_end(); ++table) {
    if (!record->tocFlags[table.GetIndex()]) continue;
    if (!FilePath::RemoveAlias(table->GetTOCAlias(), MappingId(*record, table).c_str()))
      dbFatalf("Archive -- Failed to un-map partially loaded archive.");
    record->tocFlags[table.GetIndex()] = false;
  }
  return false;
}

bool ArchiveManager::UnLoadArchive(uint32_t id) {
  ArchiveRecord* record = Find(id);
  if (record == nullptr) return false;
  if (record->mapped) {
    const Archive& archive = *record->archive;
    for (Archive::TOCIterator table = archive.TOC_begin(); table != archive.TOC_end(); ++table) {
      if (!record->tocFlags[table.GetIndex()]) continue;
      if (!FilePath::RemoveAlias(table->GetTOCAlias(), MappingId(*record, table).c_str())) return false;
      // Cleared source by source, with mapped left true, so a call that fails halfway can be
      // repeated and goes on with the sources that remain.
      record->tocFlags[table.GetIndex()] = false;
    }
  }
  // The pointer's distance from the start of the vector is the record's index; erasing there keeps
  // the others in load order.
  m_records.erase(m_records.begin() + (record - m_records.data()));
  return true;
}
