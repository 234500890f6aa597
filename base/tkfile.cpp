/*
 * Wraps a file stream, builds folder and file paths, lists folder entries by pattern, and opens
 * paths that must stay below a given folder. A search collects every match up front and closes the
 * folder, so stepping through the results touches only memory. The confined open tries the
 * kernel's own resolution first and falls back to a walk that opens one component at a time and
 * resolves links itself.
 */
#include "base/tkfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "base/tkconsole.h"
#include "base/tkstring.h"

// --- TKFile ---

TKFile::~TKFile() { Close(); }

bool TKFile::Open(const char* name, std::ios_base::openmode mode) {
  if (m_stream.is_open()) Close();
  m_mode = mode;
  if (!name) {
    // The fail state stays on the stream, so code testing the stream sees the failed open as well.
    m_stream.setstate(std::ios_base::failbit);
    return false;
  }
  m_stream.open(name, mode);
  if (!m_stream.is_open()) {
    m_stream.setstate(std::ios_base::failbit);
    return false;
  }
  m_name = name;
  return true;
}

void TKFile::Close() {
  if (m_stream.is_open()) m_stream.close();
  // Drops error bits left by a failed open or transfer, so that the object can be used again.
  m_stream.clear();
  m_name.clear();
}

int TKFile::Read(void* buffer, int count) {
  if (!buffer || count < 0) return -1;
  if (!m_stream.is_open()) {
    tkPrintf("TKFILE ERROR: read %d / %d bytes in file %s", 0, count, m_name.c_str());
    return 0;
  }
  m_stream.read(static_cast<char*>(buffer), count);
  int moved = static_cast<int>(m_stream.gcount());
  // Reading up to the end of the file sets the end and fail bits; left set, they would make later
  // operations on the stream fail. The count was taken just before.
  m_stream.clear();
  return moved;
}

int TKFile::Write(const void* buffer, int count) {
  if (!buffer || count < 0) return -1;
  std::streampos before = m_stream.tellp();
  m_stream.write(static_cast<const char*>(buffer), count);
  if (m_stream.good()) return count;
  // The position reads as -1 while the fail bit is set, so the state is cleared before asking how
  // far the write got.
  m_stream.clear();
  std::streampos after = m_stream.tellp();
  // From position 100 to 160 counts as 60 bytes written; an unknown position on either side counts
  // as 0.
  int written = (before >= 0 && after >= before) ? static_cast<int>(after - before) : 0;
  tkPrintf("TKFILE ERROR: wrote %d / %d bytes in file %s", written, count, m_name.c_str());
  return written;
}

// --- TKPath ---

TKPath::TKPath() {
  std::error_code error;
  // The error-code form does not throw; when the link cannot be read, the path falls back to the
  // current folder. An executable /opt/game/run gives /opt/game.
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  m_path = error ? std::string(".") : executable.parent_path().string();
}

bool TKPath::cd(const char* relative) {
  if (!relative) return false;
  std::string folder = m_path + "/" + relative;
  // The joined text is checked before it is stored, so a refused folder leaves the path as it was.
  // Whether the folder exists is not checked, and ".." stays in the text.
  if (folder.size() > MAX_PATH_TEXT) return false;
  convertPathSeparator(folder.data(), '/', '\\');
  m_path = std::move(folder);
  return true;
}

// Changes the working folder of the whole process; returns 0, or -1 with errno set.
int TKPath::makeCurrent() const { return chdir(m_path.c_str()); }

// --- TKFileMatching ---

const char* TKFileMatching::finddata_t::name() const {
  if (index < 0 || index >= count || static_cast<std::size_t>(index) >= entries.size()) return "";
  return entries[static_cast<std::size_t>(index)].c_str();
}

namespace {

// Collects the entries of dir that match namePattern, then closes dir.
bool collectMatches(DIR* dir, const char* namePattern, TKFileMatching::finddata_t* data) {
  // Without FNM_PERIOD a leading dot is not special, so "*" also matches "." and "..". The order
  // is that of the folder, not sorted.
  while (dirent* entry = readdir(dir)) {
    if (fnmatch(namePattern, entry->d_name, FNM_CASEFOLD) == 0) data->entries.emplace_back(entry->d_name);
  }
  closedir(dir);
  data->count = static_cast<int>(data->entries.size());
  return data->count > 0;
}

}  // namespace

bool TKFileMatching::findfirst(const char* pattern, finddata_t* data) {
  if (!data) return false;
  // Emptied first, so that a search failing further down leaves no results of an earlier one.
  findclose(data);
  if (!pattern || strnlen(pattern, MAX_PATTERN + 1) > MAX_PATTERN) return false;
  std::string text(pattern);
  convertPathSeparator(text.data(), '/', '\\');
  std::string folder = "./";
  std::string namePattern = text;
  if (std::size_t slash = text.rfind('/'); slash != std::string::npos) {
    folder = text.substr(0, slash + 1);
    namePattern = text.substr(slash + 1);
  }
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  return collectMatches(dir, namePattern.c_str(), data);
}

// Takes over folderFd on every path: it is closed here on failure, and with the folder stream once
// the matches are collected.
bool TKFileMatching::findfirst(int folderFd, const char* namePattern, finddata_t* data) {
  if (data) findclose(data);
  if (!data || !namePattern || strnlen(namePattern, MAX_PATTERN + 1) > MAX_PATTERN) {
    if (folderFd >= 0) close(folderFd);
    return false;
  }
  DIR* dir = fdopendir(folderFd);
  if (!dir) {
    if (folderFd >= 0) close(folderFd);
    return false;
  }
  return collectMatches(dir, namePattern, data);
}

bool TKFileMatching::findnext(finddata_t* data) {
  if (!data) return false;
  // The index stops at the count, so further calls past the end keep returning false.
  if (data->index < data->count) ++data->index;
  return data->index < data->count;
}

void TKFileMatching::findclose(finddata_t* data) {
  if (!data) return;
  data->entries.clear();
  data->entries.shrink_to_fit();
  data->index = 0;
  data->count = 0;
}

// --- PathString ---

PathString::PathString(const char* path) { addDir(path); }

void PathString::addDir(const char* path) {
  if (!path) return;
  const char* start = path;
  for (const char* p = path;; ++p) {
    if (*p == '/' || *p == '\\' || *p == '\0') {
      // Empty pieces are skipped: "/a//b\" adds just "a" and "b".
      if (p > start) m_folders.emplace_back(start, p);
      if (*p == '\0') break;
      start = p + 1;
    }
  }
}

std::string PathString::str() const {
  std::string text;
  for (const std::string& folder : m_folders) {
    text += folder;
    text += '\\';
  }
  if (!m_file.empty()) {
    text += m_file;
  } else if (!text.empty()) {
    // Each folder was followed by a separator; with no file name the last one is removed, giving
    // "a\b" for folders a and b.
    text.pop_back();
  }
  return text;
}

// --- Opening beneath a folder ---

namespace {

constexpr int kMaxLinks = 40;

// Puts the components of text on pending so that the first one is at the back; empty and "."
// components name nothing.
void pushComponents(std::vector<std::string>& pending, std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(start, end - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  // Pending works as a stack. For "a/b" the parts go on as b, a, so a is taken next; a link's
  // target lands above the components still waiting behind the link.
  pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

}  // namespace

int tkOpenBeneathByWalk(int folderFd, const char* path, int flags, mode_t mode) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  if (path[0] == '/') {
    errno = EXDEV;
    return -1;
  }
  std::vector<std::string> pending;
  pushComponents(pending, path);
  // These descriptors belong to the walk and are closed on every way out; folderFd stays the
  // caller's.
  std::vector<int> folders;  // the folders entered below folderFd, outermost first
  auto current = [&] { return folders.empty() ? folderFd : folders.back(); };
  auto fail = [&](int error) {
    for (int fd : folders) close(fd);
    errno = error;
    return -1;
  };
  int links = 0;
  // Replaces the link name in the current folder by the components of its target; 0 or an errno.
  auto follow = [&](const std::string& name) {
    // Counted over the whole walk, so links that point at each other end with ELOOP at the 41st.
    if (++links > kMaxLinks) return ELOOP;
    char target[PATH_MAX];
    const ssize_t length = readlinkat(current(), name.c_str(), target, sizeof target);
    if (length < 0) return errno;
    // readlinkat adds no terminator and cuts silently, so a target filling the buffer may be
    // incomplete and is refused.
    if (length == 0 || static_cast<std::size_t>(length) == sizeof target) return ENOENT;
    // An absolute target would restart at the root, outside the folder.
    if (target[0] == '/') return EXDEV;
    pushComponents(pending, std::string_view(target, static_cast<std::size_t>(length)));
    return 0;
  };
  auto isLink = [&](const std::string& name) {
    struct stat status;
    return fstatat(current(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
  };

  while (!pending.empty()) {
    const std::string name = std::move(pending.back());
    pending.pop_back();
    if (name == "..") {
      // Going up is done by dropping the last entered folder. In "a/../b" the ".." returns to
      // folderFd and b opens there; one more ".." would leave it and fails.
      if (folders.empty()) return fail(EXDEV);
      close(folders.back());
      folders.pop_back();
      continue;
    }
    if (!pending.empty()) {
      // O_PATH with O_NOFOLLOW yields a descriptor of the link itself instead of failing, so one
      // fstat tells folder, link and anything else apart.
      const int fd = openat(current(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) return fail(errno);
      struct stat status {};
      if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        folders.push_back(fd);
        continue;
      }
      close(fd);
      if (!S_ISLNK(status.st_mode)) return fail(ENOTDIR);
      if (const int followError = follow(name)) return fail(followError);
      continue;
    }
    // The last component: a link there is followed like any other.
    const int fd = openat(current(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    // An O_PATH open of a link succeeds on the link itself, so success alone does not show that
    // the target was reached.
    if (fd >= 0 && (flags & O_PATH) != 0) {
      struct stat status {};
      if (fstat(fd, &status) == 0 && S_ISLNK(status.st_mode)) {
        close(fd);
        if (const int followError = follow(name)) return fail(followError);
        continue;
      }
    }
    if (fd >= 0) {
      for (int folder : folders) close(folder);
      return fd;
    }
    // O_NOFOLLOW refuses a link with ELOOP, or ENOTDIR when a folder was asked for; O_EXCL
    // never follows one.
    const int error = errno;
    // The error is saved first because isLink makes a system call that may overwrite errno.
    if (error == EEXIST || !isLink(name)) return fail(error);
    if (const int followError = follow(name)) return fail(followError);
  }
  // The path ended in a folder it had entered: the folder itself.
  const int fd = openat(current(), ".", flags | O_CLOEXEC, mode);
  // Reached for an empty path, "." or one ending in "..". The error is kept across the closes,
  // which may change errno.
  const int error = errno;
  for (int folder : folders) close(folder);
  errno = error;
  return fd;
}

int tkOpenBeneath(int folderFd, const char* path, int flags, mode_t mode) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
#ifdef SYS_openat2
  // Shared by all calls, so a kernel without openat2 is asked only until the first ENOSYS. Relaxed
  // order is enough: the flag guards no other data, and a stale read costs one more failed call.
  static std::atomic<bool> s_noOpenat2{false};
  if (!s_noOpenat2.load(std::memory_order_relaxed)) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    // openat2 rejects a non-zero mode with EINVAL when nothing is to be created, where openat
    // ignores it.
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    // With RESOLVE_BENEATH the kernel refuses absolute paths, and any ".." or link that leads out
    // of the folder, with EXDEV, the error the walk gives too.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    // EAGAIN: a rename elsewhere raced the lookup; the kernel asks to try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
      const long fd = syscall(SYS_openat2, folderFd, path[0] ? path : ".", &how, sizeof how);
      if (fd >= 0) return static_cast<int>(fd);
      if (errno != EAGAIN) break;
    }
    // ENOSYS turns to the walk for good; EPERM, or EAGAIN after three tries, does so for this call
    // only. Other errors are final.
    if (errno == ENOSYS) {
      s_noOpenat2.store(true, std::memory_order_relaxed);
    } else if (errno != EPERM && errno != EAGAIN) {
      // A system-call filter may answer EPERM for the call itself; the walk tells that from
      // a real refusal.
      return -1;
    }
  }
#endif
  return tkOpenBeneathByWalk(folderFd, path, flags, mode);
}
