/*
 * Collects tables, folders and files as trees in memory, then turns them into one archive file.
 * AddTable hands out the index that AddFolder, AddFile and AddFileFromDisk take, so it has to come
 * first; these normalise paths and refuse clashes at once. Write flattens the trees into 16-bit
 * index runs, lays out the table of contents, reserves zeroed room for it, appends the file data
 * and finally goes back to fill in header and block, since stored sizes and hashes are known only
 * then. Files added from disk are read during Write, not when added.
 */
#include "core/archive/archivewriter.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "core/archive/archive.h"
#include "core/archive/archive_data.h"
#include "core/byteio.h"
#include "core/md5.h"
#include "core/platfile.h"
#include "core/streams/compression.h"
#include "core/streams/replacementfile.h"
#include "base/tkstring.h"

namespace {

constexpr std::size_t MAX_PATH_CHARS = 1023;
// End indices are one past the last entry, so 65535 entries still fit in 16 bits, while 65536
// would wrap to 0.
constexpr uint32_t MAX_ENTRIES = 0xFFFF;  // indices and counts are 16-bit

// One file waiting for Write. With both realPath and data empty it is a valid empty file.
struct FileItem {
  std::vector<uint8_t> data;
  std::string realPath;  // empty: the bytes are in data
  // The upper four bits decide whether Write compresses; the whole byte goes into the file entry.
  uint8_t storage = ARCHIVE_STORAGE_STORED;
  bool storeWhenLarger = false;
};

// Children are indices into Table::nodes, not pointers, because that vector moves its nodes as it
// grows. A name is in subfolders or in files, not in both.
struct FolderNode {
  std::string path;                        // whole path from the root, "" for the root
  std::map<std::string, int> subfolders;   // component name -> node
  std::map<std::string, FileItem> files;   // byte order, as readers search them
};

struct Table {
  std::string alias;
  std::string name;
  std::vector<FolderNode> nodes;  // node 0 is the root
};

// Where one file entry lands, filled while the data is written.
struct FileOut {
  // Points into the map of a FolderNode, so the trees must stay unchanged while Write runs.
  const FileItem* item;
  std::string path;  // for progress and messages
  std::string name;
  // Can differ from the item's storage: empty files and files that compression does not shrink may
  // end up stored.
  uint8_t storage = 0;
  // Counted from the start of the data area, not of the archive file.
  uint32_t dataOffset = 0;
  uint32_t storedSize = 0;
  uint32_t realSize = 0;
};

// Both runs are half-open and count across the whole archive, not per table; equal ends mean an
// empty run.
struct FolderOut {
  std::string name;
  uint16_t firstSubfolder = 0, endSubfolder = 0, firstFile = 0, endFile = 0;
};

bool ReadWholeFile(const std::string& realPath, std::vector<uint8_t>& out, std::string& error) {
  std::FILE* file = Plat::File::FileOpen(realPath.c_str(), Plat::File::FOM_Read);
  if (file == nullptr) {
    error = "cannot open '" + realPath + "'";
    return false;
  }
  const unsigned long length = Plat::File::FileGetLen(file);
  bool ok = length <= UINT32_MAX;
  if (!ok) {
    error = "'" + realPath + "' is larger than an archive entry can be";
  } else {
    out.resize(length);
    // A short read is a failure, so a file that shrinks after its length was taken is not packed
    // with a tail of zeros.
    ok = Plat::File::FileRead(file, out.data(), length) == length;
    if (!ok) error = "cannot read '" + realPath + "'";
  }
  Plat::File::FileClose(file);
  return ok;
}

// Pulls the packed bytes in pieces of up to 64 KiB. A read of zero bytes ends the loop whatever
// the reason, so the failure flag has to be asked afterwards.
bool Compress(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  CompressionStream compressor(CompressionStream::eCompress);
  compressor.SetCompressInput(in.data(), in.size(), true);
  uint8_t chunk[65536];
  // Write passes the same buffer for one file after another, so the previous file's bytes must go
  // first.
  out.clear();
  for (;;) {
    const unsigned long n = compressor.ReadCompressed(chunk, sizeof chunk);
    if (n == 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
  return !compressor.IsFailed();
}

bool WriteAll(std::FILE* file, const void* data, std::size_t size) {
  return size == 0 || Plat::File::FileWrite(file, data, size) == size;
}

bool ValidTableText(const std::string& text, std::size_t minimum) {
  // The length must stay below the field size, which leaves at least one zero byte behind the
  // text.
  if (text.size() < minimum || text.size() >= ARCHIVE_TOC_TEXT_SIZE) return false;
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

}  // namespace

// Brings a path to the form the trees use as keys: "/Maps/Town.TXT/" becomes "maps\town.txt". A
// path of separators alone becomes empty and succeeds, and callers decide whether the root will
// do. The path may already be altered when this returns false, so callers quote their own copy in
// messages.
bool ArchiveWriterNormalisePath(std::string& path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
    // Only ASCII letters are folded; other bytes, such as those of UTF-8 sequences, stay as they
    // are.
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  std::size_t first = path.find_first_not_of('\\');
  if (first == std::string::npos) {
    path.clear();
    return true;
  }
  path = path.substr(first, path.find_last_not_of('\\') - first + 1);
  if (path.size() > MAX_PATH_CHARS) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('\\', start);
    const std::string component = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Outer separators are gone by now, so an empty component means a doubled one inside, as in
    // "a\\b".
    if (component.empty() || component == "." || component == "..") return false;
    for (char c : component)
      if (c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

struct ArchiveWriter::Data {
  std::u16string displayName;
  std::vector<Table> tables;

  // The node of folder path (normalised) in table, created with its parents when missing;
  // -1 when a file already has one of those names.
  int Folder(Table& table, const std::string& path, std::string& error) {
    // An empty path skips the loop and yields the root. Parents created before a later component
    // fails stay in the table.
    int node = 0;
    std::size_t start = 0;
    // The root counts as level 1, so a path may have at most ARCHIVE_MAX_FOLDER_DEPTH - 1
    // components.
    uint32_t depth = 1;
    while (start < path.size()) {
      // Readers refuse deeper trees.
      if (++depth > ARCHIVE_MAX_FOLDER_DEPTH) {
        error = "'" + path + "' is nested too deep";
        return -1;
      }
      std::size_t end = path.find('\\', start);
      if (end == std::string::npos) end = path.size();
      const std::string component = path.substr(start, end - start);
      if (table.nodes[node].files.count(component)) {
        error = "'" + path.substr(0, end) + "' is both a file and a folder";
        return -1;
      }
      auto found = table.nodes[node].subfolders.find(component);
      if (found == table.nodes[node].subfolders.end()) {
        FolderNode child;
        child.path = path.substr(0, end);
        // Appending may move all nodes, so no reference to the parent is kept across it; the next
        // line reaches the parent by index again.
        table.nodes.push_back(std::move(child));
        found = table.nodes[node].subfolders.emplace(component, int(table.nodes.size() - 1)).first;
      }
      node = found->second;
      start = end + 1;
    }
    return node;
  }

  bool Add(int tableIndex, const std::string& rawPath, FileItem item, std::string& error) {
    if (tableIndex < 0 || std::size_t(tableIndex) >= tables.size()) {
      error = "no such table";
      return false;
    }
    std::string path = rawPath;
    // A file needs a name, so the empty path that AddFolder accepts as the root is refused here.
    if (!ArchiveWriterNormalisePath(path) || path.empty()) {
      error = "'" + rawPath + "' cannot be an archive path";
      return false;
    }
    Table& table = tables[std::size_t(tableIndex)];
    const std::size_t slash = path.rfind('\\');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const int node = Folder(table, folder, error);
    if (node < 0) return false;
    // The counterpart of the check in Folder: that one catches file "a" followed by "a\b", this
    // one "a\b" followed by file "a".
    if (table.nodes[node].subfolders.count(name)) {
      error = "'" + path + "' is both a file and a folder";
      return false;
    }
    // emplace leaves an existing entry untouched, so the first file stays. Keys are lower-cased,
    // so "A.txt" and "a.txt" collide.
    if (!table.nodes[node].files.emplace(name, std::move(item)).second) {
      error = "'" + path + "' is added twice";
      return false;
    }
    return true;
  }
};

ArchiveWriter::ArchiveWriter() : m_data(std::make_unique<Data>()) {}

// Defaulted here, where Data is a complete type, as destroying the unique_ptr's object requires.
ArchiveWriter::~ArchiveWriter() = default;

void ArchiveWriter::SetDisplayName(const std::u16string& name) {
  // One unit is held back so that the fixed field in the header ends with a zero.
  m_data->displayName = name.substr(0, ARCHIVE_UI_NAME_UNITS - 1);
}

int ArchiveWriter::AddTable(const std::string& alias, const std::string& name, std::string& error) {
  if (!ValidTableText(alias, 2) || alias.find(':') != std::string::npos) {
    error = "bad alias '" + alias + "' (2 to 63 characters, no colon)";
    return -1;
  }
  if (!ValidTableText(name, 1)) {
    error = "bad table name '" + name + "' (1 to 63 characters)";
    return -1;
  }
  // Names must differ by more than case; aliases may repeat.
  for (const Table& table : m_data->tables) {
    if (lstrcmpi(table.name.c_str(), name.c_str()) == 0) {
      error = "table name '" + name + "' is used twice";
      return -1;
    }
  }
  Table table;
  table.alias = alias;
  table.name = name;
  // Every table gets its root here, which lets Folder and Write rely on node 0.
  table.nodes.emplace_back();
  m_data->tables.push_back(std::move(table));
  return int(m_data->tables.size() - 1);
}

bool ArchiveWriter::AddFolder(int table, const std::string& path, std::string& error) {
  if (table < 0 || std::size_t(table) >= m_data->tables.size()) {
    error = "no such table";
    return false;
  }
  std::string normal = path;
  if (!ArchiveWriterNormalisePath(normal)) {
    error = "'" + path + "' cannot be an archive path";
    return false;
  }
  // Adding a folder that exists already succeeds, as does adding the root.
  return m_data->Folder(m_data->tables[std::size_t(table)], normal, error) >= 0;
}

bool ArchiveWriter::AddFile(int table, const std::string& path, std::vector<uint8_t> data, uint8_t storage,
                            bool storeWhenLarger, std::string& error) {
  if (data.size() > UINT32_MAX) {
    error = "'" + path + "' is larger than an archive entry can be";
    return false;
  }
  FileItem item;
  item.data = std::move(data);
  item.storage = storage;
  item.storeWhenLarger = storeWhenLarger;
  return m_data->Add(table, path, std::move(item), error);
}

bool ArchiveWriter::AddFileFromDisk(int table, const std::string& path, const std::string& realPath, uint8_t storage,
                                    bool storeWhenLarger, std::string& error) {
  // An empty realPath would make Write take the empty data member as the file's contents.
  if (realPath.empty()) {
    error = "no source file for '" + path + "'";
    return false;
  }
  FileItem item;
  item.realPath = realPath;
  item.storage = storage;
  item.storeWhenLarger = storeWhenLarger;
  return m_data->Add(table, path, std::move(item), error);
}

bool ArchiveWriter::Write(const std::string& realPath, std::string& error, const Progress& progress) {
  Data& d = *m_data;
  if (d.tables.size() > MAX_ENTRIES) {
    error = "too many tables of contents";
    return false;
  }

  // Folders breadth first, so that each folder's subfolders are one run of indices.
  std::vector<FolderOut> folders;
  std::vector<FileOut> files;
  std::vector<std::pair<uint16_t, uint16_t>> tableFolders, tableFiles;
  for (const Table& table : d.tables) {
    // The list grows while it is walked, hence the index loop. A root with folders a and b, and c
    // inside a, gives root, a, b, c: the root's run is 1 to 3, a's is 3 to 4.
    std::vector<int> order{0};
    for (std::size_t i = 0; i < order.size(); ++i)
      for (const auto& [name, child] : table.nodes[order[i]].subfolders) order.push_back(child);
    if (folders.size() + order.size() > MAX_ENTRIES) {
      error = "too many folders for one archive";
      return false;
    }
    const uint32_t base = uint32_t(folders.size());
    // Nodes are numbered in order of creation, so their numbers must be translated to
    // breadth-first positions.
    std::map<int, uint32_t> indexOf;
    for (std::size_t i = 0; i < order.size(); ++i) indexOf[order[i]] = base + uint32_t(i);
    const uint32_t firstFile = uint32_t(files.size());
    for (int node : order) {
      const FolderNode& folder = table.nodes[node];
      FolderOut out;
      out.name = folder.path;
      // A folder without subfolders gets an empty run just past the table's last folder.
      uint32_t firstSub = base + uint32_t(order.size()), endSub = firstSub;
      if (!folder.subfolders.empty()) {
        // The walk above went through the same sorted map, so the first child has the lowest index
        // and its siblings follow without a gap.
        firstSub = indexOf[folder.subfolders.begin()->second];
        endSub = firstSub + uint32_t(folder.subfolders.size());
      }
      // Checked before the casts to 16 bits below, which would cut off larger values silently.
      if (files.size() + folder.files.size() > MAX_ENTRIES) {
        error = "too many files for one archive";
        return false;
      }
      out.firstSubfolder = uint16_t(firstSub);
      out.endSubfolder = uint16_t(endSub);
      out.firstFile = uint16_t(files.size());
      for (const auto& [name, item] : folder.files) {
        FileOut file;
        file.item = &item;
        file.name = name;
        file.path = table.name + ":" + (folder.path.empty() ? name : folder.path + "\\" + name);
        files.push_back(std::move(file));
      }
      out.endFile = uint16_t(files.size());
      folders.push_back(std::move(out));
    }
    tableFolders.push_back({uint16_t(base), uint16_t(folders.size())});
    tableFiles.push_back({uint16_t(firstFile), uint16_t(files.size())});
  }

  // The name table and the block's layout; every size is known before any data is written.
  std::string names;
  std::vector<uint32_t> folderNames, fileNames;
  for (const FolderOut& folder : folders) {
    // Folder entries name the whole path, file entries only the last component. The root adds just
    // its terminating zero.
    folderNames.push_back(uint32_t(names.size()));
    names += folder.name;
    names += '\0';
  }
  for (const FileOut& file : files) {
    fileNames.push_back(uint32_t(names.size()));
    names += file.name;
    names += '\0';
  }
  // These offsets count from the start of the block, which follows the archive header. They are
  // summed in 64 bits so that the limit check sees the true size.
  const uint64_t tocOffset = ARCHIVE_BLOCK_HEADER_SIZE;
  const uint64_t folderOffset = tocOffset + uint64_t(d.tables.size()) * ARCHIVE_TOC_ENTRY_SIZE;
  const uint64_t fileOffset = folderOffset + uint64_t(folders.size()) * ARCHIVE_FOLDER_ENTRY_SIZE;
  const uint64_t nameOffset = fileOffset + uint64_t(files.size()) * ARCHIVE_FILE_ENTRY_SIZE;
  const uint64_t blockSize = nameOffset + names.size();
  if (blockSize + ARCHIVE_HEADER_SIZE > UINT32_MAX) {
    error = "table of contents too large";
    return false;
  }
  const uint32_t dataBase = uint32_t(ARCHIVE_HEADER_SIZE + blockSize);

  ReplacementFile replacement(realPath.c_str());
  std::FILE* out = replacement.File();
  if (out == nullptr) {
    error = "cannot create a temporary file beside '" + realPath + "'";
    return false;
  }
  const std::string temporary = replacement.TemporaryPath();
  auto abandon = [&](const std::string& why) {
    error = why;
    replacement.Abandon();
    return false;
  };
  // Holds the place of header and block, so the data can be written before its sizes and hashes
  // are known.
  const std::vector<uint8_t> zeros(dataBase, 0);
  if (!WriteAll(out, zeros.data(), zeros.size())) return abandon("cannot write '" + temporary + "'");

  MD5 archiveHash;
  uint64_t dataOffset = 0;
  std::vector<uint8_t> loaded, packed;
  for (std::size_t i = 0; i < files.size(); ++i) {
    FileOut& file = files[i];
    if (progress) progress(uint32_t(i), uint32_t(files.size()), file.path);
    const std::vector<uint8_t>* raw = &file.item->data;
    if (!file.item->realPath.empty()) {
      std::string why;
      if (!ReadWholeFile(file.item->realPath, loaded, why)) return abandon(why);
      raw = &loaded;
    }
    file.storage = file.item->storage;
    // An empty file has nothing to gain and no bytes a zlib stream could be cut from.
    if (raw->empty()) file.storage = ARCHIVE_STORAGE_STORED;
    const std::vector<uint8_t>* stored = raw;
    if ((file.storage >> 4) != ASK_Stored) {
      if (!Compress(*raw, packed)) return abandon("cannot compress " + file.path);
      // A tie counts as no gain: 100 bytes packed to 100 are stored plain. Without the flag the
      // packed form is kept even when it is larger.
      if (file.item->storeWhenLarger && packed.size() >= raw->size()) {
        file.storage = ARCHIVE_STORAGE_STORED;
      } else {
        stored = &packed;
      }
    }
    if (dataOffset > UINT32_MAX || stored->size() > UINT32_MAX) return abandon("the archive's data passes 4 GiB");
    file.dataOffset = uint32_t(dataOffset);
    file.storedSize = uint32_t(stored->size());
    file.realSize = uint32_t(raw->size());
    if (!WriteAll(out, stored->data(), stored->size())) return abandon("cannot write '" + temporary + "'");
    // The hash takes the bytes as stored, in the order written; the block is added after the last
    // file.
    archiveHash.AddValues(stored->data(), stored->size());
    dataOffset += stored->size();
  }

  ByteWriter blockOut;
  blockOut.U32LE(uint32_t(tocOffset));
  blockOut.U16LE(uint16_t(d.tables.size()));
  blockOut.U32LE(uint32_t(folderOffset));
  blockOut.U16LE(uint16_t(folders.size()));
  blockOut.U32LE(uint32_t(fileOffset));
  blockOut.U16LE(uint16_t(files.size()));
  blockOut.U32LE(uint32_t(nameOffset));
  // The seven fields above take 22 bytes; the rest of the block header is zeroed.
  blockOut.Zeros(ARCHIVE_BLOCK_HEADER_SIZE - blockOut.Position());
  for (std::size_t i = 0; i < d.tables.size(); ++i) {
    blockOut.FixedText(d.tables[i].alias, ARCHIVE_TOC_TEXT_SIZE);
    blockOut.FixedText(d.tables[i].name, ARCHIVE_TOC_TEXT_SIZE);
    blockOut.U16LE(tableFolders[i].first);
    blockOut.U16LE(tableFolders[i].second);
    // The two fields readers skip hold the table's run of files.
    blockOut.U16LE(tableFiles[i].first);
    blockOut.U16LE(tableFiles[i].second);
    // The table's root folder: breadth-first order puts it at the start of the table's run.
    blockOut.U16LE(tableFolders[i].first);
  }
  for (std::size_t i = 0; i < folders.size(); ++i) {
    blockOut.U32LE(folderNames[i]);
    blockOut.U16LE(folders[i].firstSubfolder);
    blockOut.U16LE(folders[i].endSubfolder);
    blockOut.U16LE(folders[i].firstFile);
    blockOut.U16LE(folders[i].endFile);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    blockOut.U32LE(fileNames[i]);
    blockOut.U8(files[i].storage);
    blockOut.U32LE(files[i].dataOffset);
    blockOut.U32LE(files[i].storedSize);
    blockOut.U32LE(files[i].realSize);
  }
  blockOut.Bytes(names.data(), names.size());
  // The offsets above were computed from the same sizes; a mismatch is this writer's own fault.
  if (!blockOut.Ok() || blockOut.Size() != blockSize) return abandon("internal error: table-of-contents layout");
  const std::vector<uint8_t> block = blockOut.Take();

  uint8_t archiveDigest[16];
  uint8_t tocDigest[16];
  // The block enters the archive hash after the data although it lies before it in the file. The
  // header, which carries the digest, is left out.
  archiveHash.AddValues(block.data(), block.size());
  archiveHash.GetMD5Hash(archiveDigest);
  ArchiveInternals::ComputeTOCHash(block.data(), uint32_t(block.size()), tocDigest);
  uint8_t header[ARCHIVE_HEADER_SIZE];
  ByteWriter headerOut(header, sizeof header);
  headerOut.Bytes("_ARCHIVE", 8);
  headerOut.U32LE(ARCHIVE_VERSION);
  headerOut.Bytes(archiveDigest, 16);
  for (std::size_t i = 0; i < ARCHIVE_UI_NAME_UNITS; ++i)
    headerOut.U16LE(i < d.displayName.size() ? uint16_t(d.displayName[i]) : 0);
  headerOut.Bytes(tocDigest, 16);
  headerOut.U32LE(uint32_t(blockSize));
  headerOut.U32LE(dataBase);

  // Header and block together are exactly dataBase bytes long, so they replace the zeros and stop
  // where the data begins.
  if (!Plat::File::FileSetPos(out, 0) || !WriteAll(out, header, sizeof header) ||
      !WriteAll(out, block.data(), block.size()))
    return abandon("cannot write '" + temporary + "'");
  if (!replacement.Commit()) {
    error = "cannot write '" + temporary + "' or rename it to '" + realPath + "'";
    return false;
  }
  return true;
}
