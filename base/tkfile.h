#pragma once
// The host file system under the program's names: a file object over a standard file stream,
// a folder object that starts at the installation, a case-blind wildcard folder search, a
// component-wise path builder, and opening a path so that it cannot leave a given folder.
//
// Callers turn backslashes into slashes (convertPathSeparator) before they name a host path
// here; the folder search does it itself. Failures are return values.

#include <sys/types.h>

#include <fstream>
#include <ios>
#include <string>
#include <vector>

/// A file opened by name with standard stream open-mode flags. Nothing here throws.
class TKFile {
 public:
  TKFile() = default;
  /// Closes the file.
  virtual ~TKFile();
  TKFile(const TKFile&) = delete;
  TKFile& operator=(const TKFile&) = delete;

  /// Closes a file already open, then opens name with mode; false when that fails.
  bool Open(const char* name, std::ios_base::openmode mode);
  /// Closes the file and forgets its name.
  void Close();
  /// Reads up to count bytes; the count read (short at the end of the file, the file staying
  /// usable), -1 for a null buffer or a negative count. Reading a closed file reports it on the
  /// console and reads nothing.
  int Read(void* buffer, int count);
  /// Writes count bytes; the count written, reporting a short write on the console; -1 for a
  /// null buffer or a negative count.
  int Write(const void* buffer, int count);

 private:
  std::ios_base::openmode m_mode{};
  std::fstream m_stream;
  std::string m_name;
};

/// A folder, starting at the one that holds the program's executable.
class TKPath {
 public:
  /// Longest folder text cd accepts, in characters.
  static constexpr std::size_t MAX_PATH_TEXT = 2047;

  TKPath();

  /// Moves to "<folder>/<relative>" with backslashes turned into slashes; ".." is left for the
  /// file system. False (folder unchanged) for null or when the text would be too long.
  bool cd(const char* relative);
  /// Makes the folder the process's working folder; 0 on success, else the system call's result.
  int makeCurrent() const;
  /// The folder's path; valid until the object changes.
  operator const char*() const { return m_path.c_str(); }

 private:
  std::string m_path;
};

/// Wildcard folder search: "*", "?" and bracket expressions, letters compared without case.
class TKFileMatching {
 public:
  /// Longest pattern findfirst accepts, in characters.
  static constexpr std::size_t MAX_PATTERN = 1023;

  /// The entries of one search and the current one.
  struct finddata_t {
    int index = 0;
    int count = 0;
    std::vector<std::string> entries;

    /// The current entry's name; empty past the last entry.
    const char* name() const;
  };

  /// Searches the folder of pattern (the text up to its last slash or backslash, else "./") for
  /// names matching the rest, in the order the folder lists them ("." and ".." included when
  /// they match); true when any matched. False for a null or too long pattern or a missing folder.
  static bool findfirst(const char* pattern, finddata_t* data);
  /// The same search in the folder open as folderFd (which the call takes over and closes),
  /// with namePattern matched against its entries.
  static bool findfirst(int folderFd, const char* namePattern, finddata_t* data);
  /// Advances to the next entry; false past the last.
  static bool findnext(finddata_t* data);
  /// Frees the entries; safe on a record with none.
  static void findclose(finddata_t* data);
};

/// A path as a list of folder components and a file name.
class PathString {
 public:
  /// Splits path at slashes and backslashes into folder components, dropping empty ones.
  explicit PathString(const char* path);
  /// Appends the components of path.
  void addDir(const char* path);
  /// The components joined with backslashes, then the file name; no trailing backslash when
  /// the file name is empty.
  std::string str() const;

  std::vector<std::string> m_folders;
  std::string m_file;
};

/// Opens path (host notation, relative) beneath the folder open as folderFd, with the flags and
/// mode of openat. Every component, and every symbolic link met on the way, must resolve inside
/// that folder: an absolute link, or ".." that climbs above it, fails with errno EXDEV. Links
/// that stay inside work. An empty path names the folder itself. The descriptor (close-on-exec)
/// or -1 with errno. Uses the kernel's confined lookup where it has one, else tkOpenBeneathByWalk.
int tkOpenBeneath(int folderFd, const char* path, int flags, mode_t mode);
/// The same, resolved one component at a time without following any link blindly: links are
/// read and their targets walked in turn (at most 40 links per path, else ELOOP).
int tkOpenBeneathByWalk(int folderFd, const char* path, int flags, mode_t mode);
