#pragma once
// Aliased file paths: every file name in the game is "alias:path", as in
// "data:scripts\tuning.lua". Each alias has a list of sources (folders on disk, tables
// of contents of archives, or sources of other subsystems) asked in descending priority
// until one answers, so loose files can override archives and archives can stack.
//
// Alias names are compared upper-cased (ASCII letters only); paths use backslashes and are
// normalised by PreparePath. Every path text is at most FILEPATH_SIZE - 1 characters: a
// longer one is refused with a trace, never cut. A missing alias writes the trace
// "UTIL -- filepath failure, missing alias '%s'" and fails; a source that cannot serve a
// request fails silently. Nothing here is fatal. The alias table has no lock: change it
// only while no other thread opens files.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/streams/bytestream.h"

/// Size of every path buffer the file-path service reads or writes (1023 characters and a terminator).
inline constexpr int FILEPATH_SIZE = 1024;

/// File type codes of type queries.
inline constexpr int FILEPATH_TYPE_NONE = 0;
inline constexpr int FILEPATH_TYPE_FILE = 1;
inline constexpr int FILEPATH_TYPE_FOLDER = 2;

class FilePath {
 public:
  /// Where an alias finds its files; the alias table shares ownership of each source.
  class Source {
   public:
    virtual ~Source() = default;
    /// Writes the real path of path into out (FILEPATH_SIZE chars); false when not served in mode.
    virtual bool ConvertFromAlias(char* out, const char* path, StreamMode mode) = 0;
    /// Writes the aliased path (without alias) of realPath into out; false when not inside this source.
    virtual bool ConvertToAlias(char* out, const char* realPath) = 0;
    /// Opens path in mode; null when this source does not serve it.
    virtual std::unique_ptr<ByteStream> FileOpen(const char* path, StreamMode mode) = 0;
    /// Deletes path; true when it is gone afterwards.
    virtual bool FileDel(const char* path) = 0;
    /// FILEPATH_TYPE_* of path as this source serves it in mode.
    virtual int FileType(const char* path, StreamMode mode) = 0;
    /// Appends the upper-cased names matching the wildcard pattern, skipping names already in names.
    virtual void FileList(const char* pattern, std::vector<std::string>& names) = 0;
  };

  /// State of one listing: the names found and the index of the next one (-1 after none found).
  struct FindState {
    std::vector<std::string> names;
    int32_t cursor = -1;
  };

  /// Adds source to alias (created when new) before every entry of equal or lower priority.
  /// False, nothing owned, for an alias under two characters or with a colon, a null source,
  /// or an id already used by the alias (ignoring case).
  static bool AddAlias(const char* alias, const char* id, int32_t priority, std::shared_ptr<Source> source);
  /// Removes the entry of alias whose id equals id ignoring case; false when there is none. Silent.
  static bool RemoveAlias(const char* alias, const char* id);
  /// Empties the table.
  static void RemoveAllAliases();
  /// True when the alias part of path is non-empty and in the table (even without sources). Silent.
  static bool ContainsAlias(const char* path);

  /// Opens the aliased path through the first source that serves it; empty when none does.
  /// The stream is named with path as given. While no alias exists, path is a real path.
  static ByteStreamProxy OpenStream(const char* path, StreamMode mode);
  /// FILEPATH_TYPE_* from the first source that knows path in mode.
  static int GetFileType(const char* path, StreamMode mode);
  /// True when a listing of path (as a pattern) finds at least one name.
  static bool FileExists(const char* path);
  /// Deletes path in the first source that knows it for writing; true when no source knows it.
  static bool RemoveFile(const char* path);
  /// Lists pattern through every source into state (null: the shared default state) and copies
  /// the first name into firstName (FILEPATH_SIZE chars); false when nothing matches.
  static bool FindFirst(const char* pattern, char* firstName, FindState* state);
  /// Copies the next name of the listing into name; false past the last one.
  static bool FindNext(char* name, FindState* state);
  /// Rewrites the aliased path in the buffer (FILEPATH_SIZE chars) into the real path of the
  /// first source that serves it in mode; false with the buffer unchanged when none does.
  static bool ConvertFromAlias(char* path, StreamMode mode);
  /// Composes "alias:folder\name.extension" into out (FILEPATH_SIZE chars); false, out empty,
  /// for an empty alias or a result that does not fit.
  static bool MakePath(char* out, const char* alias, const char* folder, const char* name, const char* extension);
  /// Splits path into "ALIAS:", "folder\", "name" and ".ext" (each output may be null, each
  /// FILEPATH_SIZE chars); false, outputs empty, when path is too long.
  static bool SplitPath(const char* path, char* alias, char* folder, char* name, char* extension);
  /// Leaves out as given: nothing on this platform needs a full path.
  static void FullPath(char* out, const char* path, unsigned long size);
};

/// Normalises a path in place: "/" becomes "\", runs of backslashes collapse to one (a
/// leading pair stays) and a single leading backslash is dropped. Case is kept.
void PreparePath(char* path);
