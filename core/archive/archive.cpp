/*
 * Loads a packed archive and answers lookups in it. NewArchive reads the header and the
 * table-of-contents block, compares the block's hash and has ParseBlock check its ranges, and only
 * then hands out an Archive; later lookups index the parsed entries without testing them again. A
 * path is normalised, its folder found by descending from a table's root, and its file found by
 * binary search. Iterators and proxies are a raw Data pointer with an index, so they must not
 * outlive the Data. File handles are pooled in the Data under its lock and must be returned before
 * it is destroyed.
 */
#include "core/archive/archive.h"

#include <algorithm>
#include <cstring>

#include "core/archive/archive_data.h"
#include "core/archive/archivestreams.h"
#include "core/byteio.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/md5.h"
#include "core/mempool.h"
#include "core/strings.h"
#include "base/tkstring.h"

namespace ArchiveInternals {

const char k_ArchiveMD5RootSecurityKey[ROOT_KEY_LENGTH + 1] = "Voidreach2 archive contents key v001";
static_assert(sizeof(k_ArchiveMD5RootSecurityKey) == ROOT_KEY_LENGTH + 1);

namespace {
// The key that every hash here uses, one for the whole process. Replace it before loading an
// archive written with another key; archives already loaded are not checked again.
char s_key[ROOT_KEY_LENGTH + 1] = "Voidreach2 archive contents key v001";
}  // namespace

// Accepts exactly ROOT_KEY_LENGTH printable ASCII characters. The copy comes after all the checks,
// so a refused key leaves the old one in force.
bool SetRootSecurityKey(const char* key) {
  if (key == nullptr || std::strlen(key) != ROOT_KEY_LENGTH) return false;
  for (std::size_t i = 0; i < ROOT_KEY_LENGTH; ++i)
    if (key[i] < 0x20 || key[i] > 0x7E) return false;
  std::memcpy(s_key, key, ROOT_KEY_LENGTH + 1);
  return true;
}

const char* GetRootSecurityKey() { return s_key; }

// The key goes in ahead of the block. Whatever writes an archive must hash in this same order, or
// NewArchive refuses the file.
void ComputeTOCHash(const void* block, uint32_t size, uint8_t digest[16]) {
  MD5 md5;
  md5.AddValues(s_key, ROOT_KEY_LENGTH);
  md5.AddValues(block, size);
  md5.GetMD5Hash(digest);
}

}  // namespace ArchiveInternals

namespace {

// Never destroyed: an archive held by another static object may be released at exit, after
// every pool object of static storage has gone.
_HMEMPOOL* TOCPool() {
  // Being a function static, the pool is created by the first call, so other static initialisers
  // may use it whatever order they run in.
  static MemoryPoolObj* const pool = new MemoryPoolObj("ArchiveTOC", 0);
  return pool->m_pool;
}

// The pool exists from program start, as the program's other named pools do.
[[maybe_unused]] _HMEMPOOL* const s_tocPoolAtStart = TOCPool();

constexpr std::size_t MAX_ARCHIVE_PATH = 1023;

// zlib's deflate cannot expand a stream by more than about 1032 to 1; a larger real size is a
// forged one, refused before anything is sized by it.
constexpr uint64_t MAX_EXPANSION_RATIO = 1032;
// The slack keeps tiny entries from being refused: 10 stored bytes may claim up to 10 * 1032 +
// 1024 = 11,344 real bytes.
constexpr uint64_t MAX_EXPANSION_SLACK = 1024;

// The result is false every time, so that a caller can trace and leave in one statement; those
// returning a pointer add ", nullptr" behind the call.
bool Fail(const char* path, const char* why) {
  dbTracef("Archive -- '%s': %s", path, why);
  return false;
}

// Checks every field of the block against the block and the file, and copies the entries out
// of it. Names stay in the block; each is checked to end inside the name table.
bool ParseBlock(Archive::Data& d, uint64_t fileLength, std::string& why) {
  ByteReader block(d.block, d.blockSize);
  const uint32_t tocOffset = block.U32LE();
  const uint32_t tocCount = block.U16LE();
  const uint32_t folderOffset = block.U32LE();
  const uint32_t folderCount = block.U16LE();
  const uint32_t fileOffset = block.U32LE();
  const uint32_t fileCount = block.U16LE();
  const uint32_t nameOffset = block.U32LE();
  // One test stands for all seven reads above, which relies on the reader remembering a failed
  // read.
  if (!block.Ok()) return why = "table-of-contents block too small", false;

  // Each slice covers a whole entry table, so the loops below read fields without testing each
  // one. The entry size constants must therefore match the fields those loops read.
  ByteReader tocs = block.Slice(tocOffset, uint64_t(tocCount) * ARCHIVE_TOC_ENTRY_SIZE);
  ByteReader folders = block.Slice(folderOffset, uint64_t(folderCount) * ARCHIVE_FOLDER_ENTRY_SIZE);
  ByteReader files = block.Slice(fileOffset, uint64_t(fileCount) * ARCHIVE_FILE_ENTRY_SIZE);
  if (!tocs.Ok()) return why = "the table entries run past the block", false;
  if (!folders.Ok()) return why = "the folder entries run past the block", false;
  if (!files.Ok()) return why = "the file entries run past the block", false;
  // An offset equal to the block size passes and gives an empty name table; any folder or file
  // entry then fails in nameOk.
  if (nameOffset > d.blockSize) return why = "the name table starts past the block", false;
  d.nameTableOffset = nameOffset;
  d.nameTableSize = d.blockSize - nameOffset;
  const ByteReader names = block.Slice(nameOffset, d.nameTableSize);
  // Works on a copy of the reader, since Skip moves it. The name table runs to the end of the
  // block, so a terminator anywhere from the offset onwards is enough.
  auto nameOk = [&names](uint32_t offset) {
    ByteReader from = names;
    if (!from.Skip(offset)) return false;
    const std::size_t left = from.Remaining();
    const uint8_t* text = from.View(left);
    return left > 0 && std::memchr(text, 0, left) != nullptr;
  };
  auto fault = [&why](const char* what, uint32_t index) {
    why = std::string(what) + " " + std::to_string(index);
    return false;
  };

  d.tocs.resize(tocCount);
  for (uint32_t i = 0; i < tocCount; ++i) {
    ArchiveTOCEntry& t = d.tocs[i];
    std::string alias, name;
    if (!tocs.FixedText(alias, ARCHIVE_TOC_TEXT_SIZE) || !tocs.FixedText(name, ARCHIVE_TOC_TEXT_SIZE))
      return fault("unterminated alias or name in table", i);
    std::memcpy(t.alias, alias.c_str(), alias.size() + 1);
    std::memcpy(t.name, name.c_str(), name.size() + 1);
    t.firstFolder = tocs.U16LE();
    t.endFolder = tocs.U16LE();
    t.reserved0 = tocs.U16LE();
    t.reserved1 = tocs.U16LE();
    t.rootFolder = tocs.U16LE();
    // Ranges are half-open, so an end equal to folderCount is valid, while the root must be a real
    // folder. With three folders, 1 to 3 is a good range but root 3 is refused, and so is any
    // table in a block without folders.
    if (t.firstFolder > t.endFolder || t.endFolder > folderCount || t.rootFolder >= folderCount)
      return fault("folder index out of range in table", i);
  }

  d.folders.resize(folderCount);
  for (uint32_t i = 0; i < folderCount; ++i) {
    ArchiveFolderEntry& f = d.folders[i];
    f.nameOffset = folders.U32LE();
    f.firstSubfolder = folders.U16LE();
    f.endSubfolder = folders.U16LE();
    f.firstFile = folders.U16LE();
    f.endFile = folders.U16LE();
    if (!nameOk(f.nameOffset)) return fault("bad name offset of folder", i);
    // An empty range, with first equal to end, is how a folder without subfolders or files passes.
    if (f.firstSubfolder > f.endSubfolder || f.endSubfolder > folderCount)
      return fault("subfolder index out of range in folder", i);
    if (f.firstFile > f.endFile || f.endFile > fileCount) return fault("file index out of range in folder", i);
  }

  d.files.resize(fileCount);
  for (uint32_t i = 0; i < fileCount; ++i) {
    ArchiveFileEntry& f = d.files[i];
    f.nameOffset = files.U32LE();
    f.storage = files.U8();
    f.dataOffset = files.U32LE();
    f.storedSize = files.U32LE();
    f.realSize = files.U32LE();
    if (!nameOk(f.nameOffset)) return fault("bad name offset of file", i);
    // The sum must be 64-bit: a base of 0x100 and an offset of 0xFFFFFF00 would wrap to 0 in 32
    // bits and pass for a position inside the file.
    if (uint64_t(d.dataBase) + f.dataOffset + f.storedSize > fileLength)
      return fault("data runs past the end of the archive for file", i);
    // The storage kind is in the high four bits. Stored entries are read byte for byte, so their
    // two sizes have to agree; the others are held to the expansion limit.
    if ((f.storage >> 4) == ASK_Stored) {
      if (f.realSize != f.storedSize) return fault("stored entry whose real size differs from its stored size: file", i);
    } else if (f.realSize > uint64_t(f.storedSize) * MAX_EXPANSION_RATIO + MAX_EXPANSION_SLACK) {
      return fault("real size beyond what its stored bytes can expand to: file", i);
    }
  }

  // Within one table each folder is reached once from the table's root: its tree has no cycle
  // and no folder with two parents, so every lookup's descent is bounded by the number of
  // folders. Tables may share folders (a table may be rooted inside another's tree); tables
  // with the same root have the same tree and are walked once.
  std::vector<uint32_t> seenIn(folderCount, 0);  // 1 + the table whose walk reached the folder
  // Indexed by folder: the table that first used it as a root, or -1. Later tables with that root
  // skip the walk.
  std::vector<int32_t> walkedRoot(folderCount, -1);
  // An explicit stack of folder and depth, because the nesting is not yet known to be bounded and
  // recursion could exhaust the call stack.
  std::vector<std::pair<uint16_t, uint32_t>> pending;
  for (uint32_t i = 0; i < tocCount; ++i) {
    const uint16_t root = d.tocs[i].rootFolder;
    if (walkedRoot[root] >= 0) continue;
    walkedRoot[root] = int32_t(i);
    // A stamp per table saves clearing seenIn between walks. It starts at 1 because 0 means not
    // reached yet.
    const uint32_t stamp = i + 1;
    // The root is marked before the walk so that a folder listing it as a subfolder is caught as a
    // cycle.
    seenIn[root] = stamp;
    pending.assign(1, {root, 1});
    while (!pending.empty()) {
      const auto [folder, depth] = pending.back();
      pending.pop_back();
      if (depth > ARCHIVE_MAX_FOLDER_DEPTH) return fault("folders nested too deep in table", i);
      const ArchiveFolderEntry& f = d.folders[folder];
      for (uint32_t sub = f.firstSubfolder; sub < f.endSubfolder; ++sub) {
        if (seenIn[sub] == stamp) return fault("folder tree is not a tree in table", i);
        seenIn[sub] = stamp;
        // The narrowing loses nothing: sub is below folderCount, which was read from 16 bits.
        pending.push_back({uint16_t(sub), depth + 1});
      }
    }
  }
  return true;
}

// Closes a raw handle at the end of the loading step, whatever its outcome.
struct HandleCloser {
  // This handle serves loading only and never enters the archive's pool; NewHandle opens its own
  // by filename.
  std::FILE* file;
  ~HandleCloser() { Plat::File::FileClose(file); }
};

// Sets nameLength even when the answer is false. An empty name is a prefix of every path.
bool IsPrefix(const char* name, const std::string& path, std::size_t& nameLength) {
  nameLength = std::strlen(name);
  return nameLength <= path.size() && std::memcmp(name, path.data(), nameLength) == 0;
}

// Depth is bounded by the validated tree, so the recursion is too.
int32_t FindFolderFrom(const Archive::Data& d, uint32_t folder, const std::string& path) {
  std::size_t length;
  // Folder names are whole paths, so a folder that is not a prefix of the path rules out its
  // subtree. The test ignores separators: for "data2\x" a folder "data" is entered too, yields
  // nothing, and the caller's loop goes on to its sibling "data2".
  if (!IsPrefix(d.Name(d.folders[folder].nameOffset), path, length)) return -1;
  if (length == path.size()) return int32_t(folder);
  const ArchiveFolderEntry& f = d.folders[folder];
  for (uint32_t sub = f.firstSubfolder; sub < f.endSubfolder; ++sub) {
    const int32_t found = FindFolderFrom(d, sub, path);
    if (found >= 0) return found;
  }
  return -1;
}

// The path must have been through ArchivePreparePath, since names are compared byte for byte.
// Returns the folder's index, or -1.
int32_t FindFolder(const Archive::Data& d, uint32_t toc, const std::string& preparedPath) {
  return FindFolderFrom(d, d.tocs[toc].rootFolder, preparedPath);
}

// Lower-bound search by byte comparison within the folder's sorted file range.
int32_t FindFile(const Archive::Data& d, uint32_t folder, const std::string& name) {
  // Relies on the folder's files being stored in strcmp order; a name out of order could be
  // missed. For files 4 to 6 the range is [4, 7) and the first name compared is that of file 5.
  uint32_t low = d.folders[folder].firstFile;
  uint32_t high = d.folders[folder].endFile;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (std::strcmp(d.Name(d.files[middle].nameOffset), name.c_str()) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // When every name sorts before the wanted one, low equals endFile, which may be one past the
  // last file, so the bound is tested before the name is read.
  if (low < d.folders[folder].endFile && name == d.Name(d.files[low].nameOffset)) return int32_t(low);
  return -1;
}

// Splits a path after its alias into its prepared folder part and its prepared file name.
bool SplitPrepared(const char* path, std::string& folder, std::string& file) {
  char folderPart[FILEPATH_SIZE];
  char name[FILEPATH_SIZE];
  char extension[FILEPATH_SIZE];
  // Nothing is written to the outputs unless the split succeeds.
  if (path == nullptr || !FilePath::SplitPath(path, nullptr, folderPart, name, extension)) return false;
  folder = folderPart;
  ArchivePreparePath(folder);
  file = std::string(name) + extension;
  ArchivePreparePath(file);
  return true;
}

}  // namespace

// Brings a path to the form that lookups compare: "/Data//Maps/" becomes "data\maps". Slashes are
// turned first so that the collapsing step sees one kind of separator. Only A to Z are lowered,
// independent of the locale.
void ArchivePreparePath(std::string& path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  // Collapse runs of backslashes; a leading pair stays.
  std::string out;
  out.reserve(path.size());
  std::size_t i = 0;
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    out = "\\\\";
    i = 2;
  }
  for (; i < path.size(); ++i) {
    if (path[i] == '\\' && !out.empty() && out.back() == '\\') continue;
    out += path[i];
  }
  // Just one leading backslash is dropped, so a path that began with a pair keeps one: "\\host"
  // ends as "\host".
  if (!out.empty() && out.front() == '\\') out.erase(0, 1);
  if (!out.empty() && out.back() == '\\') out.pop_back();
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  path = std::move(out);
}

Archive::Data::~Data() {
  // A handle still in use belongs to a reader that would go on using this Data, hence the fatal
  // error.
  if (!usedHandles.empty()) dbFatalf("Archive -- Can't free archive with File Handles still allocated.");
  for (std::FILE* handle : freeHandles) Plat::File::FileClose(handle);
  // The block is null when loading failed before its allocation. Every name pointer handed out
  // points into it and dies here.
  if (block) MemPoolFree(TOCPool(), block);
}

std::FILE* Archive::Data::NewHandle() {
  Plat::CriticalLock guard(lock);
  std::FILE* handle = nullptr;
  if (!freeHandles.empty()) {
    // A reused handle keeps the file position its last user left, so the caller has to seek before
    // reading, as OpenHandle does.
    handle = freeHandles[freeHandles.size() - 1];
    freeHandles.erase(freeHandles.end() - 1);
  } else {
    handle = Plat::File::FileOpen(filename.c_str(), Plat::File::FOM_Read);
    if (handle == nullptr) {
      dbTracef("size of m_AllocHandles: %d", int(usedHandles.size()));
      dbTracef("unable to open file: %s", filename.c_str());
      return nullptr;
    }
  }
  // Recorded as used for both new and reused handles; CloseHandle accepts only what is listed
  // here.
  usedHandles.push_back(handle);
  return handle;
}

// Does not close the file: the handle moves to the free list for NewHandle to reuse, and is closed
// in the destructor of Data. Returning a handle twice, or one from another archive, ends in the
// fatal error.
void Archive::Data::CloseHandle(std::FILE* handle) {
  Plat::CriticalLock guard(lock);
  for (auto it = usedHandles.begin(); it != usedHandles.end(); ++it) {
    if (*it == handle) {
      usedHandles.erase(it);
      freeHandles.push_back(handle);
      return;
    }
  }
  dbFatalf("Archive -- Can't free non existent file handle.");
}

Archive::Archive(std::shared_ptr<Data> data) : m_data(std::move(data)) {}

Archive::~Archive() = default;

// Returns null on every failure, with a trace except for a null or empty path. Sizes from the
// header are compared with the file before memory is allocated by them.
std::unique_ptr<Archive> Archive::NewArchive(const char* path) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  // A cut name would make every later handle open another file.
  if (std::strlen(path) > MAX_ARCHIVE_PATH) return Fail(path, "path too long"), nullptr;
  if (!FilePathHDRaw::UnaliasedFileExists(path)) return Fail(path, "missing or unreadable"), nullptr;
  std::FILE* file = Plat::File::FileOpen(path, Plat::File::FOM_Read);
  if (file == nullptr) return Fail(path, "cannot be opened"), nullptr;
  HandleCloser closer{file};
  const uint64_t fileLength = Plat::File::FileGetLen(file);

  // Owns the half-filled state from here on, so each early return below also frees the block if it
  // was allocated.
  auto data = std::make_shared<Data>();
  Data& d = *data;
  uint8_t bytes[ARCHIVE_HEADER_SIZE];
  if (fileLength < ARCHIVE_HEADER_SIZE || Plat::File::FileRead(file, bytes, sizeof bytes) != sizeof bytes)
    return Fail(path, "too short for an archive header"), nullptr;
  ByteReader header(bytes, sizeof bytes);
  header.Bytes(d.signature, 8);
  d.version = header.U32LE();
  header.Bytes(d.archiveHash, 16);
  // Units are widened one by one because wchar_t is wider than 16 bits on some platforms, which
  // rules out copying the bytes.
  for (uint32_t i = 0; i < ARCHIVE_UI_NAME_UNITS; ++i) d.uiName[i] = wchar_t(header.U16LE());
  // The name ends at the first zero unit; the last unit is the terminator whatever is stored.
  d.uiName[ARCHIVE_UI_NAME_UNITS - 1] = 0;
  header.Bytes(d.tocHash, 16);
  d.blockSize = header.U32LE();
  d.dataBase = header.U32LE();

  if (std::memcmp(d.signature, "_ARCHIVE", 8) != 0) return Fail(path, "not an archive (bad signature)"), nullptr;
  if (d.version != ARCHIVE_VERSION) {
    dbTracef("Archive -- '%s': version %u, only version %u is read", path, d.version, ARCHIVE_VERSION);
    return nullptr;
  }
  if (d.blockSize < ARCHIVE_BLOCK_HEADER_SIZE) return Fail(path, "table-of-contents block too small"), nullptr;
  // The subtraction cannot wrap, because a file shorter than the header has been refused above.
  if (d.blockSize > fileLength - ARCHIVE_HEADER_SIZE)
    return Fail(path, "table-of-contents block runs past the end of the file"), nullptr;
  d.block = static_cast<uint8_t*>(MemPoolAlloc(TOCPool(), d.blockSize));
  if (d.block == nullptr) return Fail(path, "no memory for the table of contents"), nullptr;
  // Continues from where the header read stopped: the block lies directly behind the header.
  if (Plat::File::FileRead(file, d.block, d.blockSize) != d.blockSize)
    return Fail(path, "table of contents cannot be read"), nullptr;

  uint8_t digest[16];
  // Hashed before anything in it is interpreted. A match only shows that the block is as it was
  // written with this key, so ParseBlock still has to check what it says.
  ArchiveInternals::ComputeTOCHash(d.block, d.blockSize, digest);
  if (std::memcmp(digest, d.tocHash, 16) != 0)
    return Fail(path, "table-of-contents hash does not match (damaged, or written with another key)"), nullptr;

  std::string why;
  if (!ParseBlock(d, fileLength, why)) return Fail(path, why.c_str()), nullptr;
  d.filename = path;
  return std::unique_ptr<Archive>(new Archive(std::move(data)));
}

bool Archive::SetTOCKey(const char* key) { return ArchiveInternals::SetRootSecurityKey(key); }

void Archive::TOCHash(const void* block, uint32_t size, uint8_t digest[16]) {
  ArchiveInternals::ComputeTOCHash(block, size, digest);
}

const char* Archive::GetFilename() const { return m_data->filename.c_str(); }

const wchar_t* Archive::GetUIName() const { return m_data->uiName; }

// Copies the hash as the header stores it; NewArchive does not compare it with the contents.
void Archive::GetMD5Hash(uint8_t out[16]) const { std::memcpy(out, m_data->archiveHash, 16); }

Archive::TOCIterator Archive::TOC_begin() const { return TOCIterator(m_data.get(), 0); }

Archive::TOCIterator Archive::TOC_end() const { return TOCIterator(m_data.get(), uint32_t(m_data->tocs.size())); }

uint32_t Archive::TOC_size() const { return uint32_t(m_data->tocs.size()); }

// Compares names without regard to case and returns the first match. A null or unknown name gives
// TOC_end(), which the table check in the lookups turns into an ordinary failure.
Archive::TOCIterator Archive::FindTOCEntry(const char* name) const {
  if (name == nullptr) return TOC_end();
  for (TOCIterator it = TOC_begin(); it != TOC_end(); ++it)
    if (lstrcmpi(it->GetTOCName(), name) == 0) return it;
  return TOC_end();
}

// An iterator is a handle: it must designate a table of this archive.
#define ARCHIVE_CHECK_TABLE(table, failure) \
  if ((table)->m_data != m_data.get() || (table)->m_index >= m_data->tocs.size()) return failure

// The whole path is tried as a folder first, so a folder wins over a file of the same name. Only
// then is it split and its last part looked up as a file.
int Archive::GetFileType(const TOCIterator& table, const char* path) const {
  ARCHIVE_CHECK_TABLE(table, FILEPATH_TYPE_NONE);
  if (path == nullptr) return FILEPATH_TYPE_NONE;
  std::string prepared = path;
  ArchivePreparePath(prepared);
  if (FindFolder(*m_data, table->m_index, prepared) >= 0) return FILEPATH_TYPE_FOLDER;
  std::string folder, file;
  if (!SplitPrepared(prepared.c_str(), folder, file)) return FILEPATH_TYPE_NONE;
  const int32_t found = FindFolder(*m_data, table->m_index, folder);
  if (found < 0) return FILEPATH_TYPE_NONE;
  return FindFile(*m_data, uint32_t(found), file) >= 0 ? FILEPATH_TYPE_FILE : FILEPATH_TYPE_NONE;
}

// Adds to the list without clearing it, so results from several tables or archives can be gathered
// in one.
void Archive::FileList(const TOCIterator& table, const char* pattern, std::vector<std::string>& names) const {
  ARCHIVE_CHECK_TABLE(table, );
  std::string folder, file;
  if (!SplitPrepared(pattern, folder, file)) return;
  const int32_t found = FindFolder(*m_data, table->m_index, folder);
  if (found < 0) return;
  const WildcardMatcher matcher(file.c_str());
  // Only names listed before this call are searched for duplicates. The comparison is exact and
  // new names are in upper case, so an earlier entry in lower case does not count as the same.
  const std::size_t present = names.size();
  auto append = [&names, present](std::string name) {
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    for (std::size_t i = 0; i < present; ++i)
      if (names[i] == name) return;
    names.push_back(std::move(name));
  };
  const ArchiveFolderEntry& f = m_data->folders[uint32_t(found)];
  for (uint32_t sub = f.firstSubfolder; sub < f.endSubfolder; ++sub) {
    const char* whole = m_data->Name(m_data->folders[sub].nameOffset);
    if (!matcher.FileMatch(whole)) continue;
    // Folder names are whole paths, so only the last part is listed: "data\maps" is added as
    // "MAPS".
    const char* last = std::strrchr(whole, '\\');
    append(last ? last + 1 : whole);
  }
  for (uint32_t i = f.firstFile; i < f.endFile; ++i) {
    const char* name = m_data->Name(m_data->files[i].nameOffset);
    if (matcher.FileMatch(name)) append(name);
  }
}

// Any miss, whether of the table, the folder or the file, gives null without a trace from this
// function.
std::unique_ptr<ByteStream> Archive::FileOpen(const TOCIterator& table, const char* path) const {
  ARCHIVE_CHECK_TABLE(table, nullptr);
  std::string folder, file;
  if (!SplitPrepared(path, folder, file)) return nullptr;
  const int32_t found = FindFolder(*m_data, table->m_index, folder);
  if (found < 0) return nullptr;
  const int32_t entry = FindFile(*m_data, uint32_t(found), file);
  if (entry < 0) return nullptr;
  return ArchiveOpenEntry(m_data, FileProxy(m_data.get(), uint32_t(entry)));
}

std::unique_ptr<ByteStream> Archive::FileOpen(const FileIterator& file) const {
  if (file->m_data != m_data.get() || file->m_index >= m_data->files.size()) return nullptr;
  return ArchiveOpenEntry(m_data, *file);
}

// Feeds the entry to the sink in pieces of at most ENTRY_PIECE_SIZE bytes. False can come after
// some pieces were delivered, from a read fault, a refusing sink or a bad stream end, so the
// caller must then discard what it received.
bool Archive::ReadEntry(const FileIterator& file, const EntrySink& sink) const {
  if (file->m_data != m_data.get() || file->m_index >= m_data->files.size()) return false;
  const FileProxy& entry = *file;
  // The two typed pointers own the stream, and one at most is set; the base pointer only borrows
  // it. The types are kept because the end check needs IsFailed of the expanding stream.
  std::unique_ptr<ArchiveStoreStream> stored;
  std::unique_ptr<ArchiveCompressStream> expanding;
  ByteStream* stream = nullptr;
  if (entry.GetStorageKind() == ASK_Stored) {
    stream = (stored = ArchiveStoreStream::Create(m_data, entry)).get();
  } else {
    stream = (expanding = ArchiveCompressStream::Create(m_data, entry)).get();
  }
  if (stream == nullptr) return false;
  std::unique_ptr<uint8_t[]> piece(new uint8_t[ENTRY_PIECE_SIZE]);
  // Counts down the real size, accepting short reads. An empty entry never calls the sink, but an
  // expanding one still gets the end check below.
  for (uint32_t left = entry.GetFileSize(); left > 0;) {
    const unsigned long got = stream->Read(piece.get(), std::min(left, ENTRY_PIECE_SIZE));
    if (got == 0) {
      // An expanding stream has traced its fault already.
      if (stored) dbTracef("Archive -- '%s': entry '%s' is truncated", m_data->filename.c_str(), entry.GetFileName());
      return false;
    }
    if (!sink(piece.get(), uint32_t(got))) return false;
    left -= uint32_t(got);
  }
  if (expanding) {
    // The read at the end checks the zlib stream ends there.
    uint8_t extra;
    expanding->Read(&extra, 1);
    return !expanding->IsFailed();
  }
  return true;
}

#undef ARCHIVE_CHECK_TABLE

std::FILE* Archive::NewHandle() const { return m_data->NewHandle(); }

void Archive::CloseHandle(std::FILE* handle) const { m_data->CloseHandle(handle); }

uint32_t Archive::GetFreeHandleCount() const {
  // Handles may be taken and returned on other threads, so the count is right only at the moment
  // of the call.
  Plat::CriticalLock guard(m_data->lock);
  return m_data->freeHandles.size();
}

uint32_t Archive::GetUsedHandleCount() const {
  Plat::CriticalLock guard(m_data->lock);
  return m_data->usedHandles.size();
}

const char* Archive::TOCProxy::GetTOCAlias() const { return m_data->tocs[m_index].alias; }

const char* Archive::TOCProxy::GetTOCName() const { return m_data->tocs[m_index].name; }

// Walks the range stored for the table. Lookups descend from its rootFolder instead, and
// ParseBlock does not require the two to cover the same folders.
Archive::FolderIterator Archive::TOCProxy::Folder_begin() const {
  return FolderIterator(m_data, m_data->tocs[m_index].firstFolder);
}

Archive::FolderIterator Archive::TOCProxy::Folder_end() const {
  return FolderIterator(m_data, m_data->tocs[m_index].endFolder);
}

// Gives the folder's whole path, unlike GetFileName, whose names carry no folder part.
const char* Archive::FolderProxy::GetFolderName() const { return m_data->Name(m_data->folders[m_index].nameOffset); }

Archive::FileIterator Archive::FolderProxy::File_begin() const {
  return FileIterator(m_data, m_data->folders[m_index].firstFile);
}

Archive::FileIterator Archive::FolderProxy::File_end() const {
  return FileIterator(m_data, m_data->folders[m_index].endFile);
}

Archive::FolderIterator Archive::FolderProxy::Subfolder_begin() const {
  return FolderIterator(m_data, m_data->folders[m_index].firstSubfolder);
}

Archive::FolderIterator Archive::FolderProxy::Subfolder_end() const {
  return FolderIterator(m_data, m_data->folders[m_index].endSubfolder);
}

const char* Archive::FileProxy::GetFileName() const { return m_data->Name(m_data->files[m_index].nameOffset); }

// The size after expansion, which is what a reader receives; GetRawFileSize gives the bytes held
// in the archive. They are equal for stored entries.
uint32_t Archive::FileProxy::GetFileSize() const { return m_data->files[m_index].realSize; }

uint32_t Archive::FileProxy::GetRawFileSize() const { return m_data->files[m_index].storedSize; }

uint8_t Archive::FileProxy::GetStorage() const { return m_data->files[m_index].storage; }

ArchiveStorageKind Archive::FileProxy::GetStorageKind() const {
  // The low four bits are ignored: 0x1F gives 1, a streamed entry, and every value from 0x20 up is
  // read in memory.
  const uint8_t kind = m_data->files[m_index].storage >> 4;
  return kind == 0 ? ASK_Stored : kind == 1 ? ASK_Streamed : ASK_InMemory;
}

// The offset counts stored bytes, not expanded ones, and is not checked against the entry's size.
// The sum is made in 64 bits because its three parts can pass 32.
uint64_t Archive::FileProxy::CalcArchiveSeekPos(uint32_t offset) const {
  return uint64_t(m_data->dataBase) + m_data->files[m_index].dataOffset + offset;
}

// Hands out a pooled handle placed at the entry's first stored byte. The caller must give it back
// through CloseHandle; after a failed seek it is returned here, so null leaves nothing to release.
std::FILE* Archive::FileProxy::OpenHandle() const {
  std::FILE* handle = m_data->NewHandle();
  if (handle == nullptr) return nullptr;
  if (!Plat::File::FileSetPos(handle, static_cast<unsigned long>(CalcArchiveSeekPos(0)))) {
    m_data->CloseHandle(handle);
    dbTracef("Archive -- '%s': cannot seek to the entry '%s'", m_data->filename.c_str(), GetFileName());
    return nullptr;
  }
  return handle;
}

void Archive::FileProxy::CloseHandle(std::FILE* handle) const { m_data->CloseHandle(handle); }
