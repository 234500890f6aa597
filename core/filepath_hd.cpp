#include "core/filepath_hd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>

#include "core/debug.h"
#include "core/platfile.h"
#include "core/streams/diskfilestream.h"
#include "base/tkfile.h"
#include "base/tkstring.h"

namespace {

constexpr size_t kHdMaxChars = FILEPATH_SIZE - 1;

std::string HdUpper(std::string_view text) {
  std::string out(text);
  strupr(out.data());
  return out;
}

std::string HostForm(const char* path) {
  std::string out(path);
  convertPathSeparator(out.data(), '/', '\\');
  return out;
}

// What identifies a folder's listing: a folder whose stamp is unchanged has the same entries.
struct DirStamp {
  dev_t dev;
  ino_t ino;
  int64_t mtimeSec, mtimeNsec, ctimeSec, ctimeNsec;
  int64_t size;
  bool operator==(const DirStamp&) const = default;
};

DirStamp StampOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec,
          int64_t(st.st_size)};
}

struct CachedName {
  std::string upper;
  std::string actual;
  bool operator<(const CachedName& other) const {
    return upper != other.upper ? upper < other.upper : actual < other.actual;
  }
};

struct CachedDir {
  DirStamp stamp;
  std::vector<CachedName> names;  // sorted, so a choice among names equal but for case is the same everywhere
};

// Listings of the folders that folder sources have looked into, shared by every source so
// that two sources over one folder see each other's changes. A name found in a listing is
// trusted; a miss is believed only after the folder's status shows it unchanged since the
// scan, so a miss costs one status call and a hit none. The sound thread opens files too,
// hence the lock.
class DirCache {
 public:
  // Finds the entry of folder dir (host form, ending in "/"; empty for the working folder)
  // named component without regard to case, preferring the exact case.
  bool Find(const std::string& dir, const std::string& component, std::string& actual) {
    Plat::CriticalLock lock(m_lock);
    auto it = m_dirs.find(dir);
    if (it != m_dirs.end() && Search(it->second, component, actual)) return true;

    const std::string folder = dir.empty() ? "." : dir;
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      if (it != m_dirs.end()) m_dirs.erase(it);
      return false;
    }
    if (it == m_dirs.end() || !(it->second.stamp == StampOf(st))) {
      CachedDir scanned;
      // Stamped before the scan: a change during the scan makes the next miss scan again.
      scanned.stamp = StampOf(st);
      if (!Scan(folder, scanned.names)) return false;
      it = m_dirs.insert_or_assign(dir, std::move(scanned)).first;
      if (Search(it->second, component, actual)) return true;
    }
    // Folder times are coarse: an entry made by another program just after the scan may
    // leave the stamp unchanged. The exact name is cheap to check.
    struct stat entry;
    if (::lstat((dir + component).c_str(), &entry) == 0) {
      m_dirs.erase(it);
      actual = component;
      return true;
    }
    return false;
  }

  // Drops every listing of folder dir, under whatever path it was reached, after the
  // program changed it.
  void Forget(const std::string& dir) {
    Plat::CriticalLock lock(m_lock);
    m_dirs.erase(dir);
    struct stat st;
    if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return;
    std::erase_if(m_dirs, [&](const auto& entry) {
      return entry.second.stamp.dev == st.st_dev && entry.second.stamp.ino == st.st_ino;
    });
  }

 private:
  static bool Search(const CachedDir& cached, const std::string& component, std::string& actual) {
    const std::vector<CachedName>& names = cached.names;
    const std::string upper = HdUpper(component);
    const CachedName* first = nullptr;
    for (auto at = std::lower_bound(names.begin(), names.end(), CachedName{upper, std::string()});
         at != names.end() && at->upper == upper; ++at) {
      if (at->actual == component) {
        actual = at->actual;
        return true;
      }
      if (first == nullptr) first = &*at;
    }
    if (first == nullptr) return false;
    actual = first->actual;
    return true;
  }

  static bool Scan(const std::string& folder, std::vector<CachedName>& names) {
    DIR* handle = ::opendir(folder.c_str());
    if (handle == nullptr) return false;
    while (const dirent* entry = ::readdir(handle)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      names.push_back({HdUpper(entry->d_name), entry->d_name});
    }
    ::closedir(handle);
    std::sort(names.begin(), names.end());
    return true;
  }

  Plat::CriticalSection m_lock;
  std::map<std::string, CachedDir> m_dirs;  // keyed by the folder's path as resolved
};

DirCache& Cache() {
  static DirCache cache;
  return cache;
}

// Appends the components of path (separated by sep) to real, each matched to an existing
// entry without regard to case; from the first missing one on, components keep their case.
// "." is skipped; ".." (allowed only in a source's own folder) is kept as it is. A trailing
// separator stays. True when every component exists.
bool AppendResolved(std::string& real, std::string_view path, char sep) {
  bool missing = false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(sep, start);
    if (end == std::string_view::npos) end = path.size();
    const std::string component(path.substr(start, end - start));
    const bool last = end == path.size();
    start = end + 1;
    if (component.empty() || component == ".") continue;
    std::string actual = component;
    if (!missing && component != ".." && !Cache().Find(real, component, actual)) missing = true;
    real += actual;
    if (!last) real += '/';
  }
  return !missing;
}

// Drops the cached listings of every folder from the source's folder down to the parent of real.
void ForgetAlong(const std::string& folder, const std::string& real) {
  for (size_t slash = real.find('/', folder.empty() ? 0 : folder.size() - 1); slash != std::string::npos;
       slash = real.find('/', slash + 1))
    Cache().Forget(real.substr(0, slash + 1));
}

// A game path that stays inside the folder: relative, no drive or host separator, no "..".
bool IsValidPath(const char* path) {
  if (path == nullptr || path[0] == '\0' || path[0] == '\\') return false;
  if (std::strchr(path, ':') != nullptr || std::strchr(path, '/') != nullptr) return false;
  if (std::strstr(path, "..\\") != nullptr) return false;
  const size_t len = std::strlen(path);
  // A final ".." would name the folder's parent as surely as "..\" does.
  return !(len >= 2 && path[len - 1] == '.' && path[len - 2] == '.' && (len == 2 || path[len - 3] == '\\'));
}

bool CopyOut(char* out, const std::string& text) {
  if (text.size() > kHdMaxChars) return false;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

// Appends the names of a finished search, upper-cased, except "." and "..", names that were
// in names before the call, and names keep refuses.
template <class Keep>
void AppendFound(bool found, TKFileMatching::finddata_t& search, std::vector<std::string>& names, Keep keep) {
  const size_t before = names.size();
  if (found) {
    do {
      std::string name = search.name();
      if (name == "." || name == ".." || !keep(name)) continue;
      strupr(name.data());
      if (std::find(names.begin(), names.begin() + before, name) == names.begin() + before)
        names.push_back(std::move(name));
    } while (TKFileMatching::findnext(&search));
  }
  TKFileMatching::findclose(&search);
}

// A source's folder opened as the root of lookups: every real path of the source is opened
// through it, so that no symbolic link inside the folder reaches a file outside it, whatever
// the file is opened for. Real paths given here start with the folder.
class Beneath {
 public:
  explicit Beneath(const std::string& folder)
      : m_folder(folder), m_fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
  ~Beneath() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Beneath(const Beneath&) = delete;
  Beneath& operator=(const Beneath&) = delete;

  // Whether the last failure was a path leading outside.
  bool Refused() const { return m_refused; }

  // A stream on the file, or null.
  std::unique_ptr<ByteStream> OpenStream(const std::string& real, StreamMode mode) {
    if (m_fd < 0) return nullptr;
    const std::string below(Below(real));
    std::unique_ptr<ByteStream> stream(DiskFileStream::TryOpenBeneath(m_fd, below.c_str(), real.c_str(), mode));
    if (!stream) Check(below);
    return stream;
  }

  // FILEPATH_TYPE_* of what real leads to.
  int Type(const std::string& real) {
    const int fd = Open(Below(real), O_PATH);
    if (fd < 0) return FILEPATH_TYPE_NONE;
    struct stat status;
    const bool folder = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    ::close(fd);
    return folder ? FILEPATH_TYPE_FOLDER : FILEPATH_TYPE_FILE;
  }

  // True when real opens for reading.
  bool Readable(const std::string& real) {
    const int fd = Open(Below(real), O_RDONLY);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }

  // True when real leads inside the folder or to nothing yet.
  bool Inside(const std::string& real) {
    const int fd = Open(Below(real), O_PATH);
    if (fd < 0) return errno == ENOENT;
    ::close(fd);
    return true;
  }

  // Creates the missing folders before each separator of real; false when one cannot be made.
  bool MakeFolders(const std::string& real) {
    std::string_view below(real);
    below.remove_prefix(m_folder.size());
    for (size_t slash = below.find('/'); slash != std::string_view::npos; slash = below.find('/', slash + 1)) {
      const std::string prefix(below.substr(0, slash));
      int fd = Open(prefix, O_PATH | O_DIRECTORY);
      if (fd < 0 && errno == ENOENT) {
        const size_t nameStart = prefix.rfind('/') + 1;  // 0 when the folder is the source's own
        const int parent = Open(prefix.substr(0, nameStart), O_PATH | O_DIRECTORY);
        if (parent < 0) return false;
        const bool made = ::mkdirat(parent, prefix.c_str() + nameStart, 0755) == 0 || errno == EEXIST;
        ::close(parent);
        if (!made) return false;
        fd = Open(prefix, O_PATH | O_DIRECTORY);
      }
      if (fd < 0) return false;
      ::close(fd);
    }
    return true;
  }

  // Removes the file or empty folder real; true when it is gone. The folder itself stays.
  bool Remove(const std::string& real) {
    const std::string below(Below(real));
    if (below.empty()) return false;
    const size_t nameStart = below.rfind('/') + 1;
    const int parent = Open(below.substr(0, nameStart), O_PATH | O_DIRECTORY);
    if (parent < 0) return errno == ENOENT || errno == ENOTDIR;
    // A link is removed itself, never what it leads to.
    const char* name = below.c_str() + nameStart;
    bool removed = ::unlinkat(parent, name, 0) == 0 || (errno == EISDIR && ::unlinkat(parent, name, AT_REMOVEDIR) == 0);
    if (!removed) removed = errno == ENOENT || errno == ENOTDIR;
    ::close(parent);
    return removed;
  }

  // Appends the names in the folder realFolder (ending in a separator) that match namePattern,
  // as FilePathHDRaw::UnaliasedFileList does, leaving out links that lead outside.
  void List(const std::string& realFolder, const char* namePattern, std::vector<std::string>& names) {
    const std::string below(Below(realFolder));
    const int fd = Open(below, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    const int probe = ::dup(fd);
    TKFileMatching::finddata_t search;
    const bool found = TKFileMatching::findfirst(fd, namePattern, &search);
    AppendFound(found, search, names, [&](const std::string& name) {
      struct stat status;
      if (probe < 0 || ::fstatat(probe, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(status.st_mode))
        return true;
      const int target = Open(below.empty() ? name : below + "/" + name, O_PATH);
      if (target >= 0) ::close(target);
      return target >= 0 || errno != EXDEV;
    });
    if (probe >= 0) ::close(probe);
  }

 private:
  // real below the folder, without a trailing separator; empty for the folder itself.
  std::string_view Below(const std::string& real) const {
    std::string_view below(real);
    below.remove_prefix(std::min(m_folder.size(), below.size()));
    while (!below.empty() && below.back() == '/') below.remove_suffix(1);
    return below;
  }

  int Open(std::string_view below, int flags) {
    if (m_fd < 0) return -1;
    const std::string path(below);
    const int fd = tkOpenBeneath(m_fd, path.c_str(), flags, 0);
    if (fd < 0) Check(path);
    return fd;
  }

  // Traces a failure that was a path leading outside the folder; errno is kept.
  void Check(const std::string& below) {
    m_refused = errno == EXDEV;
    if (!m_refused) return;
    dbTracef("UTIL -- filepath failure, link leads outside the folder '%s%s'", m_folder.c_str(), below.c_str());
    errno = EXDEV;
  }

  const std::string& m_folder;
  int m_fd;
  bool m_refused = false;
};

}  // namespace

std::unique_ptr<FilePathHD> FilePathHD::Create(const char* folder, StreamMode mode) {
  if (folder == nullptr || (mode != SM_Read && mode != SM_Write && mode != SM_ReadWrite)) return nullptr;
  if (std::strlen(folder) >= size_t(FILEPATH_SIZE)) return nullptr;

  std::string host = HostForm(folder);
  if (host.empty() || host.back() != '/') host += '/';
  std::string real;
  if (FilePathHDRaw::UnaliasedFileType(host.c_str()) == FILEPATH_TYPE_FOLDER) {
    real = host;
  } else {
    // The folder may differ in case from the name given, as any game path may.
#if defined(__GNUC__) && !defined(__clang__)
    // GCC 12 sees an overlapping copy inside libstdc++'s char_traits when a literal is
    // assigned to an empty string here (a known false positive of -Wrestrict).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
    if (host[0] == '/') real = "/";
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    AppendResolved(real, std::string_view(host).substr(real.size()), '/');
  }
  if (real.size() > kHdMaxChars) return nullptr;

  if (mode == SM_Read) {
    if (FilePathHDRaw::UnaliasedFileType(real.c_str()) != FILEPATH_TYPE_FOLDER) {
      dbTracef("UTIL -- filepath failure, path doesn't exists '%s'", folder);
      return nullptr;
    }
  } else if (!FilePathHDRaw::UnaliasedDirCreate(real.c_str()) ||
             FilePathHDRaw::UnaliasedFileType(real.c_str()) != FILEPATH_TYPE_FOLDER) {
    dbTracef("UTIL -- filepath failure, failed to create path '%s'", folder);
    return nullptr;
  }
  return std::unique_ptr<FilePathHD>(new FilePathHD(std::move(real), mode));
}

bool FilePathHD::Permits(StreamMode mode) const {
  return ((mode & SM_Write) == 0 || (m_mode & SM_Write) != 0) && ((mode & SM_Read) == 0 || (m_mode & SM_Read) != 0);
}

bool FilePathHD::Resolve(const char* path, std::string& real, bool& exists) const {
  real = m_folder;
  exists = AppendResolved(real, path, '\\');
  return real.size() <= kHdMaxChars;
}

bool FilePathHD::Refresh(const char* path, std::string& real) const {
  // Names found in the cache are not checked on the disk; when one no longer answers,
  // another program changed the folders, so look again.
  ForgetAlong(m_folder, real);
  std::string again;
  bool exists;
  if (!Resolve(path, again, exists) || !exists || again == real) return false;
  real = std::move(again);
  return true;
}

bool FilePathHD::ConvertFromAlias(char* out, const char* path, StreamMode mode) {
  if (out != nullptr) out[0] = '\0';
  if (out == nullptr || path == nullptr || !Permits(mode)) return false;
  // The empty path names the folder itself.
  if (path[0] != '\0' && !IsValidPath(path)) return false;
  std::string real;
  bool exists;
  if (!Resolve(path, real, exists)) return false;
  Beneath folder(m_folder);
  if (mode & SM_Write) {
    folder.MakeFolders(real);
    ForgetAlong(m_folder, real);
  }
  if (mode == SM_Read) {
    if (!exists) return false;
    if (!folder.Readable(real) && (folder.Refused() || !Refresh(path, real) || !folder.Readable(real))) return false;
  } else if (!folder.Inside(real)) {
    // The caller opens the real path itself, so it must not lead outside.
    return false;
  }
  return CopyOut(out, real);
}

bool FilePathHD::ConvertToAlias(char* out, const char* realPath) {
  if (out != nullptr) out[0] = '\0';
  if (out == nullptr || realPath == nullptr) return false;
  const std::string host = HostForm(realPath);
  if (host.size() < m_folder.size() || strnicmp(host.c_str(), m_folder.c_str(), int(m_folder.size())) != 0)
    return false;
  std::string rest = host.substr(m_folder.size());
  convertPathSeparator(rest.data(), '\\', '/');
  return CopyOut(out, rest);
}

std::unique_ptr<ByteStream> FilePathHD::FileOpen(const char* path, StreamMode mode) {
  std::string real;
  bool exists;
  if (!IsValidPath(path) || !Permits(mode) || !Resolve(path, real, exists)) return nullptr;
  if (!exists && !(mode & SM_Write)) return nullptr;
  Beneath folder(m_folder);
  if (mode & SM_Write) {
    std::unique_ptr<ByteStream> stream;
    if (folder.MakeFolders(real)) stream = folder.OpenStream(real, mode);
    ForgetAlong(m_folder, real);
    return stream;
  }
  std::unique_ptr<ByteStream> stream = folder.OpenStream(real, mode);
  if (!stream && !folder.Refused() && Refresh(path, real)) stream = folder.OpenStream(real, mode);
  return stream;
}

bool FilePathHD::FileDel(const char* path) {
  std::string real;
  bool exists;
  if (!IsValidPath(path) || (m_mode & SM_Write) == 0 || !Resolve(path, real, exists)) return false;
  const bool removed = Beneath(m_folder).Remove(real);
  ForgetAlong(m_folder, real);
  return removed;
}

int FilePathHD::FileType(const char* path, StreamMode mode) {
  std::string real;
  bool exists;
  if (!IsValidPath(path) || !Permits(mode) || !Resolve(path, real, exists) || !exists) return FILEPATH_TYPE_NONE;
  Beneath folder(m_folder);
  const int type = folder.Type(real);
  if (type == FILEPATH_TYPE_NONE && !folder.Refused() && Refresh(path, real)) return folder.Type(real);
  return type;
}

void FilePathHD::FileList(const char* pattern, std::vector<std::string>& names) {
  if (!IsValidPath(pattern)) return;
  // The folders are matched like any path; the last component is the wildcard.
  const std::string_view text = pattern;
  const size_t slash = text.rfind('\\');
  std::string real = m_folder;
  if (slash != std::string_view::npos && !AppendResolved(real, text.substr(0, slash + 1), '\\')) return;
  const std::string namePattern(text.substr(slash == std::string_view::npos ? 0 : slash + 1));
  if (real.size() + namePattern.size() > kHdMaxChars) return;
  Beneath(m_folder).List(real, namePattern.c_str(), names);
}

bool FilePathHDRaw::UnaliasedDirCreate(const char* path) {
  if (path == nullptr) return false;
  const std::string host = HostForm(path);
  for (size_t slash = host.find('/'); slash != std::string::npos; slash = host.find('/', slash + 1)) {
    // The empty prefix of an absolute path is the root, which exists.
    if (slash == 0) continue;
    const std::string prefix = host.substr(0, slash);
    if (Plat::File::GetFileAttr(prefix.c_str()) & Plat::File::ATTR_FOLDER) continue;
    if (::mkdir(prefix.c_str(), 0755) != 0 && !(Plat::File::GetFileAttr(prefix.c_str()) & Plat::File::ATTR_FOLDER))
      return false;
  }
  return true;
}

bool FilePathHDRaw::UnaliasedFileExists(const char* path) {
  return path != nullptr && ::access(HostForm(path).c_str(), R_OK) == 0;
}

std::unique_ptr<ByteStream> FilePathHDRaw::UnaliasedFileOpen(const char* path, StreamMode mode) {
  if (path == nullptr) return nullptr;
  if ((mode & SM_Write) && !UnaliasedDirCreate(path)) return nullptr;
  return std::unique_ptr<ByteStream>(DiskFileStream::TryOpen(path, mode));
}

void FilePathHDRaw::UnaliasedFileList(const char* pattern, std::vector<std::string>& names) {
  if (pattern == nullptr) return;
  TKFileMatching::finddata_t search;
  const bool found = TKFileMatching::findfirst(pattern, &search);
  AppendFound(found, search, names, [](const std::string&) { return true; });
}

int FilePathHDRaw::UnaliasedFileType(const char* path) {
  if (path == nullptr) return FILEPATH_TYPE_NONE;
  std::string text = path;
  if (!text.empty() && (text.back() == '\\' || text.back() == '/')) text.pop_back();
  const uint32_t attr = Plat::File::GetFileAttr(text.c_str());
  if (attr & Plat::File::ATTR_FOLDER) return FILEPATH_TYPE_FOLDER;
  if (attr & Plat::File::ATTR_FILE) return FILEPATH_TYPE_FILE;
  return FILEPATH_TYPE_NONE;
}

bool FilePathHDRaw::UnaliasedFileDel(const char* path) {
  if (path == nullptr) return false;
  if (std::remove(HostForm(path).c_str()) == 0) return true;
  // Only a file that is gone counts as deleted; any other refusal is a failure.
  return errno == ENOENT || errno == ENOTDIR;
}
