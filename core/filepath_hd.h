#pragma once
// Folder sources of the file-path service, and the operations on real (unaliased) paths.
//
// A folder source matches the components of a game path against the folder's entries
// without regard to case (so "scripts\a.lua" finds "Scripts/A.Lua"), preferring an entry
// of exactly the given case; components that do not exist yet keep the given case when
// created. Folder listings are cached per folder and checked against the folder's status
// on every use; what the program creates or deletes through a source updates the cache.
// A game path never leaves the source's folder: empty paths (except for ConvertFromAlias),
// leading backslashes, colons, "/" and ".." components are refused, and every operation
// resolves the path beneath the folder, so that a symbolic link inside it works while it stays
// inside and is refused with the trace "UTIL -- filepath failure, link leads outside the
// folder '%s'" where it would lead out. Deleting never removes the folder itself.

#include <memory>
#include <string>
#include <vector>

#include "core/filepath.h"

/// A source over one folder on disk.
class FilePathHD : public FilePath::Source {
 public:
  /// A source over folder (real path, game or host notation, relative or absolute) that
  /// permits mode (1, 2 or 3). Read-only needs an existing folder (else the trace "UTIL --
  /// filepath failure, path doesn't exists '%s'"); writable ones create it (else "UTIL --
  /// filepath failure, failed to create path '%s'"). Null on failure or a folder of
  /// FILEPATH_SIZE characters or more.
  static std::unique_ptr<FilePathHD> Create(const char* folder, StreamMode mode);

  bool ConvertFromAlias(char* out, const char* path, StreamMode mode) override;
  bool ConvertToAlias(char* out, const char* realPath) override;
  std::unique_ptr<ByteStream> FileOpen(const char* path, StreamMode mode) override;
  bool FileDel(const char* path) override;
  int FileType(const char* path, StreamMode mode) override;
  void FileList(const char* pattern, std::vector<std::string>& names) override;

  /// The folder in host notation, ending in "/".
  const std::string& GetFolder() const { return m_folder; }
  /// The modes this source permits.
  StreamMode GetMode() const { return m_mode; }

 private:
  FilePathHD(std::string folder, StreamMode mode) : m_folder(std::move(folder)), m_mode(mode) {}
  bool Permits(StreamMode mode) const;
  // The real path of a game path; false when it does not fit. exists: every component was found.
  bool Resolve(const char* path, std::string& real, bool& exists) const;
  // Resolves path again after a stale cached name failed; true with a new real path.
  bool Refresh(const char* path, std::string& real) const;

  std::string m_folder;
  StreamMode m_mode;
};

/// Operations on real paths (game notation with backslashes or host notation); names are
/// taken exactly as given.
class FilePathHDRaw {
 public:
  /// Creates every missing folder before each separator of path (the part after the last
  /// separator is not a folder); false when one can be neither found nor created.
  static bool UnaliasedDirCreate(const char* path);
  /// True when the file can be opened for reading.
  static bool UnaliasedFileExists(const char* path);
  /// Opens path as a disk file; writing modes create the folders leading to it. Null on failure.
  static std::unique_ptr<ByteStream> UnaliasedFileOpen(const char* path, StreamMode mode);
  /// Appends the upper-cased entries of the pattern's folder that match its last component
  /// (a wildcard, ignoring case), in the folder's order, skipping "." and ".." and names
  /// already in names before the call.
  static void UnaliasedFileList(const char* pattern, std::vector<std::string>& names);
  /// FILEPATH_TYPE_* of path (one trailing separator ignored).
  static int UnaliasedFileType(const char* path);
  /// Removes the file (or empty folder); true when it no longer exists afterwards.
  static bool UnaliasedFileDel(const char* path);
};
