#pragma once
// What the archive tool does, as functions the tests call too: pack folder trees into an
// archive, list, extract and verify one.
//
// Every function reports through a line callback (progress and findings) and returns false
// with a message in error on failure. An extraction never writes outside its target folder:
// names that would leave it, and existing links on the way, are refused.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

/// How a packed file is stored.
enum class ArchivePackKind {
  Auto,      ///< stored when compression does not pay or the format is compressed already;
             ///< else expanded into memory up to streamAbove bytes, expanded while read above
  Stored,    ///< as it is
  Streamed,  ///< a zlib stream expanded while it is read
  InMemory,  ///< a zlib stream expanded into memory when it is opened
};

/// One table of contents to pack: the tree under folder (a real path).
struct ArchivePackTable {
  std::string name;
  std::string alias;
  std::string folder;
};

struct ArchivePackOptions {
  std::vector<ArchivePackTable> tables;
  /// Display name as UTF-8 (at most 63 UTF-16 units are kept).
  std::string displayName;
  /// The kind of every file that no extension rule names.
  ArchivePackKind defaultKind = ArchivePackKind::Auto;
  /// Kinds by file extension (without the dot, any case); the first match counts.
  std::vector<std::pair<std::string, ArchivePackKind>> extensionKinds;
  /// Auto: files larger than this many bytes are expanded while read.
  uint32_t streamAbove = 256 * 1024;
};

/// Receives one line of output.
using ArchiveToolOutput = std::function<void(const std::string& line)>;

/// Packs the tables' folder trees into the archive at archivePath (names lower-cased); files
/// that are neither regular files nor folders are skipped with a line. False with error when a
/// folder cannot be read, two names differ only in case, or the archive cannot be written.
bool ArchivePackFolders(const std::string& archivePath, const ArchivePackOptions& options,
                        const ArchiveToolOutput& output, std::string& error);
/// Lists the tables and every file (kind, stored size, real size, path). Paths that differ only
/// in case name one file to the program and are listed once (the entry stored in lower case).
bool ArchiveList(const std::string& archivePath, const ArchiveToolOutput& output, std::string& error);
/// Extracts every table into target\<table name>, or only the table onlyTable (ignoring
/// case) straight into target, each path once as ArchiveList shows it. Every name and every
/// entry is checked before anything is written; the files are written fresh into a temporary
/// folder beside target, which becomes target (or whose files are renamed over those of an
/// existing target, replacing rather than writing through them). False with error on an unsafe
/// name, a link or folder in the way, a damaged entry or a failed write; nothing is left then.
bool ArchiveExtract(const std::string& archivePath, const std::string& target, const std::string& onlyTable,
                    const ArchiveToolOutput& output, std::string& error);
/// Checks the header, version and table-of-contents hash (the load), the names' form and
/// order, and that every entry reads back, in bounded pieces, to exactly its real size with a
/// sound end of its compressed bytes. False with error naming the first fault found.
bool ArchiveVerify(const std::string& archivePath, const ArchiveToolOutput& output, std::string& error);
