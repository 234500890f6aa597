/*
 * Packs folder trees into an archive and lists, extracts and verifies existing ones. Packing walks
 * each table's folder, hands its files to an ArchiveWriter and writes the archive in one last
 * call. Listing and extraction both go through Plan, which folds names that differ only in case
 * into one. Extraction works in a fixed order: check the names, build the plan, read each planned
 * entry once, check the target, write into a temporary folder, then move into place. Failures come
 * back as false with the reason in error.
 */
#include "core/archive/archivetool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include "core/archive/archive.h"
#include "core/archive/archivewriter.h"
#include "core/strings.h"
#include "base/tkstring.h"

namespace fs = std::filesystem;

namespace {

// Formats whose bytes are compressed already: zlib only costs time on them.
constexpr const char* COMPRESSED_EXTENSIONS[] = {"big", "zip", "gz", "7z", "ogg", "mp3", "jpg", "jpeg",
                                                 "png", "webm", "mp4", "avi", "ogv", "bik", "fda"};

// An empty output function drops the line, so callers may run without progress text.
void Say(const ArchiveToolOutput& output, const std::string& line) {
  if (output) output(line);
}

// Changes ASCII letters only, whatever the locale; bytes of other UTF-8 characters stay as they
// are, so accented letters that differ in case remain different names.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

std::u16string Utf16FromUtf8(const std::string& text) {
  // UTF-8 never yields more characters than it has bytes, so this size is enough with the
  // terminator. The zero fill also ends the loop below if nothing is converted.
  std::vector<wchar_t> wide(text.size() + 1, 0);
  UTF8ConvertToUnicode(text.c_str(), wide.data(), (unsigned long)wide.size());
  std::u16string out;
  for (const wchar_t* p = wide.data(); *p; ++p) {
    const uint32_t c = uint32_t(*p);
    if (c > 0xFFFF) {
      // Characters above 0xFFFF become a surrogate pair: for 0x1F600 the offset is 0xF600, whose
      // upper part 0x3D gives 0xD83D and whose lower ten bits 0x200 give 0xDE00.
      out += char16_t(0xD800 + ((c - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += char16_t(c);
    }
  }
  return out;
}

std::string Utf8FromWide(const wchar_t* text) {
  // Room for 64 characters at UTF-8's longest form of four bytes, plus the terminator.
  char buffer[4 * 64 + 1];
  if (!UTF8ConvertFromUnicode(text, buffer, sizeof buffer)) {
    // Units the encoder refuses (halves of surrogate pairs) are shown as '?'.
    std::string out;
    // The whole text is done again here, so each unit from 0x80 up turns into '?', not just the
    // refused one.
    for (const wchar_t* p = text; *p; ++p) out += (*p < 0x80) ? char(*p) : '?';
    return out;
  }
  return buffer;
}

// Picks the storage byte in three steps: the first matching entry of extensionKinds, else the
// default kind, and for Auto the rules at the end. storeWhenLarger is set only where Auto chose
// compression, so a kind the caller named is passed on without it.
uint8_t StorageOf(ArchivePackKind kind, const std::string& name, uint64_t size, const ArchivePackOptions& options,
                  bool& storeWhenLarger) {
  const std::size_t dot = name.rfind('.');
  // The text after the last dot, lower-cased: "a.tar.GZ" gives "gz" and ".profile" gives
  // "profile". A name without a dot has an empty extension.
  const std::string extension = dot == std::string::npos ? std::string() : Lower(name.substr(dot + 1));
  for (const auto& [ext, chosen] : options.extensionKinds) {
    if (Lower(ext) == extension) {
      // The chosen kind may itself be Auto, which sends this extension through the rules below
      // even when the default kind is a fixed one.
      kind = chosen;
      break;
    }
  }
  storeWhenLarger = false;
  switch (kind) {
    case ArchivePackKind::Stored:
      return ARCHIVE_STORAGE_STORED;
    case ArchivePackKind::Streamed:
      return ARCHIVE_STORAGE_STREAMED;
    case ArchivePackKind::InMemory:
      return ARCHIVE_STORAGE_IN_MEMORY;
    case ArchivePackKind::Auto:
      break;
  }
  for (const char* known : COMPRESSED_EXTENSIONS)
    if (extension == known) return ARCHIVE_STORAGE_STORED;
  storeWhenLarger = true;
  // The limit itself still counts as small: a file of exactly streamAbove bytes is expanded in
  // memory, one byte more is streamed.
  return size > options.streamAbove ? ARCHIVE_STORAGE_STREAMED : ARCHIVE_STORAGE_IN_MEMORY;
}

// Adds the tree under folder (a real folder) at archive path prefix, names sorted so that the
// same tree always gives the same archive.
bool PackTree(ArchiveWriter& writer, int table, const fs::path& folder, const std::string& prefix,
              const ArchivePackOptions& options, const ArchiveToolOutput& output, std::string& error) {
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  // The error_code forms report through ec instead of throwing. A failed step ends the loop early,
  // so ec must be tested before the list is used.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  if (ec) {
    error = "cannot read folder '" + folder.string() + "': " + ec.message();
    return false;
  }
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
  // The loop below passes just files to the writer, so a folder without entries has to be added by
  // name. The table's root has an empty prefix and is left out.
  if (entries.empty() && !prefix.empty() && !writer.AddFolder(table, prefix, error)) return false;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    // The backslash separates folders in archive paths, so a host file named "a\b" would turn into
    // a file b in a folder a.
    if (name.find('\\') != std::string::npos) {
      error = "'" + entry.path().string() + "': a backslash cannot be part of an archived name";
      return false;
    }
    const std::string path = prefix.empty() ? name : prefix + "\\" + name;
    // Looks at the link itself rather than its target. Links therefore land in the skip branch,
    // which keeps a link cycle from recursing forever and keeps files outside the tree out of the
    // archive.
    const fs::file_status status = entry.symlink_status(ec);
    if (!ec && fs::is_directory(status)) {
      if (!PackTree(writer, table, entry.path(), path, options, output, error)) return false;
    } else if (!ec && fs::is_regular_file(status)) {
      const uint64_t size = entry.file_size(ec);
      bool storeWhenLarger = false;
      // A size that cannot be read counts as 0 here, which affects just the choice of storage.
      const uint8_t storage = StorageOf(options.defaultKind, name, ec ? 0 : size, options, storeWhenLarger);
      if (!writer.AddFileFromDisk(table, path, entry.path().string(), storage, storeWhenLarger, error)) return false;
    } else {
      Say(output, "skipping '" + entry.path().string() + "': not a regular file or folder");
    }
  }
  return true;
}

const char* KindName(const Archive::FileProxy& file) {
  switch (file.GetStorageKind()) {
    case ASK_Stored:
      return "stored";
    case ASK_Streamed:
      return "stream";
    default:
      return "memory";
  }
}

// A name component the extraction may create: no way out of its folder, nothing the host
// would read as a separator.
bool SafeComponent(const std::string& component) {
  // Names that merely contain dots, such as "a..b", are accepted.
  if (component.empty() || component == "." || component == "..") return false;
  return component.find_first_of("/\\:") == std::string::npos;
}

// Splits at backslashes and stops at the first component that is refused. An empty path is the
// root folder and gives no components. A doubled or trailing backslash yields an empty component
// and so fails.
bool SplitSafe(const std::string& path, std::vector<std::string>& components) {
  components.clear();
  if (path.empty()) return true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('\\', start);
    components.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (!SafeComponent(components.back())) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// Writes the entry into a file created fresh at path (never an existing one, never through a
// link), reading it in bounded pieces.
bool WriteEntryFresh(const Archive& archive, const Archive::FileIterator& file, const fs::path& path,
                     const std::string& entryPath, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot write '" + path.string() + "': " + std::strerror(errno);
    return false;
  }
  // Kept apart from the result of ReadEntry, so that a failed write is not reported as a damaged
  // entry.
  bool written = true;
  const bool read = archive.ReadEntry(file, [fd, &written](const uint8_t* bytes, uint32_t size) {
    while (size > 0) {
      // The system may take fewer bytes than offered, so the loop goes on with the rest.
      const ssize_t n = ::write(fd, bytes, size);
      if (n <= 0) return written = false;
      bytes += n;
      size -= uint32_t(n);
    }
    return true;
  });
  // Closing can be the first place a delayed write error shows, so a failure here counts as a
  // failed write.
  if (::close(fd) != 0) written = false;
  if (!written) {
    error = "cannot write '" + path.string() + "'";
  } else if (!read) {
    error = "entry '" + entryPath + "' is damaged";
  }
  return read && written;
}

std::string EntryPath(const Archive::FolderProxy& folder, const Archive::FileProxy& file) {
  // The root folder has an empty name; its files get no leading backslash.
  const std::string name = folder.GetFolderName();
  return name.empty() ? file.GetFileName() : name + "\\" + file.GetFileName();
}

// What list and extract show of the archive: every folder and file once. The program matches
// names without regard to case, so paths that differ only in case name one file: it is shown
// once, as the entry the program serves (the one stored in lower case) or else the first met,
// and the other entries are skipped. Folders keep the form met first.
struct PlannedFile {
  std::string path;   // table:path in the archive, for messages
  fs::path relative;  // below the extraction root
  Archive::FileIterator file;
};

// Names are compared by key, the lower-cased path joined with backslashes, while relative keeps
// the case in which it will be created. One map holds both folders and files, which is how a name
// used as both is noticed.
struct Plan {
  struct Seen {
    fs::path relative;
    bool folder;
    std::size_t file;  // index in files
  };
  std::vector<fs::path> folders;  // below the extraction root, parents first
  std::vector<PlannedFile> files;
  std::vector<std::string> skipped;
  std::map<std::string, Seen> seen;  // by lower-cased key

  // The folder at the lower-cased key, planned as relative unless met before; false when a file
  // holds the name.
  bool Folder(const std::string& key, const fs::path& relative, fs::path& planned) {
    // emplace leaves an existing entry alone, so the first form wins: after "Maps", a later "maps"
    // gets "Maps" back as its planned path and no second folder is made.
    const auto [it, added] = seen.emplace(key, Seen{relative, true, 0});
    if (added && !relative.empty()) folders.push_back(relative);
    planned = it->second.relative;
    return it->second.folder;
  }

  // Plans table's folders and files below base (key prefix keyBase); false with error when one
  // name is both a file and a folder.
  bool AddTable(const Archive::TOCIterator& table, const fs::path& base, const std::string& keyBase,
                std::string& error) {
    std::vector<std::string> components;
    for (auto folder = table->Folder_begin(); folder != table->Folder_end(); ++folder) {
      SplitSafe(folder->GetFolderName(), components);
      std::string key = keyBase;
      fs::path made = base;
      for (const std::string& component : components) {
        key += "\\" + Lower(component);
        // Going level by level plans parents before children: "a\b\c" plans a, a\b and a\b\c. The
        // path argument is a finished temporary before the call, so made can also receive the
        // result.
        if (!Folder(key, made / component, made)) {
          error = "'" + std::string(folder->GetFolderName()) + "' is both a file and a folder";
          return false;
        }
      }
      for (auto file = folder->File_begin(); file != folder->File_end(); ++file) {
        const std::string name = file->GetFileName();
        PlannedFile planned{std::string(table->GetTOCName()) + ":" + EntryPath(*folder, *file), made / name, file};
        // files.size() is the index the entry takes if it is added; the push_back below must
        // follow directly for the two to match.
        const auto [it, added] = seen.emplace(key + "\\" + Lower(name), Seen{planned.relative, false, files.size()});
        if (added) {
          files.push_back(std::move(planned));
          continue;
        }
        if (it->second.folder) {
          error = "'" + planned.path + "' is both a file and a folder";
          return false;
        }
        PlannedFile& earlier = files[it->second.file];
        // If "Readme.txt" was met first and "readme.txt" comes now, the new entry takes over the
        // same place in files, so the index in seen stays right. After the swap planned holds the
        // entry that lost, and that one is listed as skipped.
        if (Lower(name) == name && Lower(earlier.file->GetFileName()) != earlier.file->GetFileName())
          std::swap(earlier, planned);
        skipped.push_back(planned.path);
      }
    }
    return true;
  }
};

// Refuses a planned folder or file whose place in root is taken by something extraction must
// not write through or replace (a link, a file where a folder goes, a folder where a file goes).
bool CheckTarget(const fs::path& root, const Plan& plan, std::string& error) {
  std::error_code ec;
  for (const fs::path& folder : plan.folders) {
    // A place that does not exist passes, and so does a real folder. The status is that of a link
    // itself, so a link to a folder is refused.
    const fs::file_status status = fs::symlink_status(root / folder, ec);
    if (fs::exists(status) && !fs::is_directory(status)) {
      error = "refusing to write through '" + (root / folder).string() + "': not a folder";
      return false;
    }
  }
  for (const PlannedFile& file : plan.files) {
    // An existing ordinary file passes here, as the final move replaces it.
    const fs::file_status status = fs::symlink_status(root / file.relative, ec);
    if (fs::is_symlink(status) || fs::is_directory(status)) {
      error = "refusing to replace '" + (root / file.relative).string() + "': a link or a folder";
      return false;
    }
  }
  return true;
}

// Creates the plan's folders below root (parents come first); existing ones are kept.
bool MakePlannedFolders(const fs::path& root, const Plan& plan, std::string& error) {
  std::error_code ec;
  for (const fs::path& folder : plan.folders) {
    // An existing folder also makes create_directory return false, but without setting ec, so both
    // must be tested to see a real failure.
    if (!fs::create_directory(root / folder, ec) && ec) {
      error = "cannot create folder '" + (root / folder).string() + "': " + ec.message();
      return false;
    }
  }
  return true;
}

std::unique_ptr<Archive> OpenForTool(const std::string& archivePath, std::string& error) {
  std::unique_ptr<Archive> archive = Archive::NewArchive(archivePath.c_str());
  if (!archive) error = "'" + archivePath + "' is not a readable archive (see the trace for why)";
  return archive;
}

}  // namespace

bool ArchivePackFolders(const std::string& archivePath, const ArchivePackOptions& options,
                        const ArchiveToolOutput& output, std::string& error) {
  if (options.tables.empty()) {
    error = "nothing to pack: no table of contents given";
    return false;
  }
  ArchiveWriter writer;
  writer.SetDisplayName(Utf16FromUtf8(options.displayName));
  for (const ArchivePackTable& table : options.tables) {
    std::error_code ec;
    if (!fs::is_directory(table.folder, ec)) {
      error = "'" + table.folder + "' is not a folder";
      return false;
    }
    const int index = writer.AddTable(table.alias, table.name, error);
    if (index < 0) return false;
    Say(output, "table " + table.name + " (" + table.alias + ") from '" + table.folder + "'");
    if (!PackTree(writer, index, table.folder, "", options, output, error)) return false;
  }
  // The archive path is first used here, after the trees have been gathered, so a refusal on the
  // way touches no archive. The callback counts from 0, hence the added 1 in the text.
  return writer.Write(archivePath, error, [&output](uint32_t done, uint32_t total, const std::string& path) {
    Say(output, "[" + std::to_string(done + 1) + "/" + std::to_string(total) + "] " + path);
  });
}

bool ArchiveList(const std::string& archivePath, const ArchiveToolOutput& output, std::string& error) {
  std::unique_ptr<Archive> archive = OpenForTool(archivePath, error);
  if (!archive) return false;
  Say(output, "archive '" + archivePath + "' \"" + Utf8FromWide(archive->GetUIName()) + "\", " +
                  std::to_string(archive->TOC_size()) + " table(s)");
  for (auto table = archive->TOC_begin(); table != archive->TOC_end(); ++table) {
    Say(output, "table " + std::string(table->GetTOCName()) + " alias " + table->GetTOCAlias());
    // A new plan for each table, so that the same path in two tables is neither skipped nor taken
    // for a clash.
    Plan plan;
    if (!plan.AddTable(table, {}, {}, error)) return false;
    for (const PlannedFile& planned : plan.files) {
      const Archive::FileProxy& file = *planned.file;
      // The stored size comes first, then the real size. The path is shown without its table:
      // "data:maps\x.dat" becomes "maps\x.dat".
      Say(output, std::string("  ") + KindName(file) + " " + std::to_string(file.GetRawFileSize()) + " " +
                      std::to_string(file.GetFileSize()) + " " + planned.path.substr(planned.path.find(':') + 1));
    }
  }
  return true;
}

bool ArchiveExtract(const std::string& archivePath, const std::string& target, const std::string& onlyTable,
                    const ArchiveToolOutput& output, std::string& error) {
  std::unique_ptr<Archive> archive = OpenForTool(archivePath, error);
  if (!archive) return false;
  // Every name is checked before anything is written, so a forged archive leaves nothing behind.
  std::vector<std::string> components;
  for (auto table = archive->TOC_begin(); table != archive->TOC_end(); ++table) {
    // The table's name becomes a folder only when the whole archive is extracted; with onlyTable
    // set, files go directly below the target and the name is not used as a path.
    if (onlyTable.empty() && !SafeComponent(table->GetTOCName())) {
      error = std::string("unsafe table name '") + table->GetTOCName() + "'";
      return false;
    }
    for (auto folder = table->Folder_begin(); folder != table->Folder_end(); ++folder) {
      // Covers the folders and files of each table, even when just one table is wanted.
      if (!SplitSafe(folder->GetFolderName(), components)) {
        error = std::string("unsafe folder name '") + folder->GetFolderName() + "'";
        return false;
      }
      for (auto file = folder->File_begin(); file != folder->File_end(); ++file) {
        if (!SafeComponent(file->GetFileName())) {
          error = "unsafe file name '" + EntryPath(*folder, *file) + "'";
          return false;
        }
      }
    }
  }

  Plan plan;
  bool found = false;
  for (auto table = archive->TOC_begin(); table != archive->TOC_end(); ++table) {
    if (!onlyTable.empty()) {
      // Case is ignored, and the loop goes on after a match, so tables whose names differ only in
      // case are merged into one plan.
      if (lstrcmpi(table->GetTOCName(), onlyTable.c_str()) != 0) continue;
      found = true;
      if (!plan.AddTable(table, {}, {}, error)) return false;
    } else {
      fs::path base;
      // The table's own folder enters the plan first, and its lower-cased name starts the keys of
      // what lies in it. Files of different tables thus stay apart, while table names that differ
      // only in case share a folder.
      if (!plan.Folder(Lower(table->GetTOCName()), table->GetTOCName(), base)) {
        error = std::string("table name '") + table->GetTOCName() + "' is both a file and a folder";
        return false;
      }
      if (!plan.AddTable(table, base, Lower(table->GetTOCName()), error)) return false;
    }
  }
  if (!found && !onlyTable.empty()) {
    error = "no table named '" + onlyTable + "'";
    return false;
  }
  for (const std::string& path : plan.skipped)
    Say(output, "skipping '" + path + "': its name differs only in case from another entry's");

  // The whole archive is checked before anything is written: a damaged entry leaves nothing.
  for (const PlannedFile& file : plan.files) {
    if (!archive->ReadEntry(file.file, [](const uint8_t*, uint32_t) { return true; })) {
      error = "entry '" + file.path + "' is damaged";
      return false;
    }
  }

  std::error_code ec;
  fs::path root = fs::absolute(target, ec).lexically_normal();
  // A target such as "out/" ends in an empty file name; dropping it gives the folder a real name
  // for the temporary folder and the rename.
  if (!root.has_filename()) root = root.parent_path();
  // The file system's root has no parent in which the temporary folder could stand beside it.
  if (ec || root == root.root_path()) {
    error = "cannot extract into '" + target + "'";
    return false;
  }
  // Runs before the first folder is created, so a refused target is left as it was.
  if (!CheckTarget(root, plan, error)) return false;
  fs::create_directories(root.parent_path(), ec);
  // A link counts as existing even if it leads nowhere. The next test follows it, so a link to a
  // folder is accepted as the target, while a dangling link or a file is refused.
  const bool rootExists = fs::exists(fs::symlink_status(root, ec));
  if (rootExists && !fs::is_directory(root, ec)) {
    error = "cannot extract into '" + target + "': not a folder";
    return false;
  }

  // Everything is written into a fresh folder beside the target and moved into place at the
  // end, so a refusal on the way leaves no half-extracted tree.
  std::string pattern = (root.parent_path() / ("." + root.filename().string() + ".extract-XXXXXX")).string();
  // mkdtemp puts its own characters in place of the X's, so pattern then holds the folder's real
  // name. A folder beside the target is normally on the same file system, which rename needs.
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = "cannot create a temporary folder beside '" + root.string() + "': " + std::strerror(errno);
    return false;
  }
  const fs::path temporary = pattern;
  auto removeTemporary = [&temporary]() {
    // Errors of the cleanup are dropped, so that error keeps the reason the extraction failed.
    std::error_code ignored;
    fs::remove_all(temporary, ignored);
  };
  if (!MakePlannedFolders(temporary, plan, error)) return removeTemporary(), false;
  for (const PlannedFile& file : plan.files) {
    Say(output, "extracting " + file.path.substr(file.path.find(':') + 1));
    if (!WriteEntryFresh(*archive, file.file, temporary / file.relative, file.path, error))
      return removeTemporary(), false;
  }

  if (!rootExists) {
    // With no target in the way, a single rename puts the whole tree in place at once.
    if (std::rename(temporary.c_str(), root.c_str()) != 0) {
      error = "cannot rename '" + temporary.string() + "' to '" + root.string() + "': " + std::strerror(errno);
      return removeTemporary(), false;
    }
    return true;
  }
  // Into an existing folder: each file is renamed over what is there, which replaces a file (or
  // a hard link) rather than writing through it.
  if (!MakePlannedFolders(root, plan, error)) return removeTemporary(), false;
  // The folders had to be made in root first, since rename does not create them. Files in root
  // that the plan does not name are left alone.
  for (const PlannedFile& file : plan.files) {
    if (std::rename((temporary / file.relative).c_str(), (root / file.relative).c_str()) != 0) {
      error = "cannot move '" + file.path + "' into '" + root.string() + "': " + std::strerror(errno);
      return removeTemporary(), false;
    }
  }
  // After the moves just the emptied folders are left to remove.
  removeTemporary();
  return true;
}

bool ArchiveVerify(const std::string& archivePath, const ArchiveToolOutput& output, std::string& error) {
  std::unique_ptr<Archive> archive = OpenForTool(archivePath, error);
  if (!archive) return false;
  // Rests on the successful open alone; nothing is checked again here.
  Say(output, "header, version and table-of-contents hash: ok");
  uint32_t files = 0;
  for (auto table = archive->TOC_begin(); table != archive->TOC_end(); ++table) {
    const std::string tableName = table->GetTOCName();
    if (archive->GetFileType(table, "") != 2) {
      error = "table " + tableName + ": its root folder's name is not empty";
      return false;
    }
    for (auto folder = table->Folder_begin(); folder != table->Folder_end(); ++folder) {
      // A name that Lower would change contains an ASCII capital.
      if (Lower(folder->GetFolderName()) != folder->GetFolderName()) {
        error = "table " + tableName + ": folder name '" + folder->GetFolderName() + "' is not lower case";
        return false;
      }
      // Starts anew in each folder, as the order is required only among the files of one folder.
      const char* previous = nullptr;
      for (auto file = folder->File_begin(); file != folder->File_end(); ++file) {
        const std::string path = tableName + ":" + EntryPath(*folder, *file);
        if (Lower(file->GetFileName()) != file->GetFileName()) {
          error = "'" + path + "' is not lower case";
          return false;
        }
        // Names must rise strictly in byte order, so a repeated name fails as well: "a.txt" then
        // "b.txt" passes, "a.txt" twice does not.
        if (previous && std::strcmp(previous, file->GetFileName()) >= 0) {
          error = "'" + path + "' is out of order in its folder";
          return false;
        }
        previous = file->GetFileName();
        // Works on the table directly rather than through Plan, so entries that listing and
        // extraction would skip are read too. The callback drops the bytes, as just the result of
        // the read matters.
        if (!archive->ReadEntry(file, [](const uint8_t*, uint32_t) { return true; })) {
          error = "'" + path + "' does not expand to its real size of " + std::to_string(file->GetFileSize());
          return false;
        }
        ++files;
      }
    }
  }
  Say(output, "all " + std::to_string(files) + " entries expand to their real sizes: ok");
  return true;
}
