#pragma once
// Player badges: the emblem image on a player's ships. A Badge is the compact reference kept in
// every player slot of the game set-up (and saved with it): which of three folders the image
// comes from and its file name there. BuiltinSource serves the ten images built into the
// program under the alias "builtin", so that all three folders are read the same way.
//
// Nothing here fails loudly: an unusable path gives the default badge. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/filepath.h"

/// The folders a badge can come from, by source index.
inline constexpr const char* LOCATION_PATHS[3] = {"data:badges", "profiles:badges", "builtin:badges"};

class Badge {
 public:
  /// Bytes of a badge in a player slot record: the source byte and 32 name characters.
  static constexpr int NAME_SIZE = 32;
  static constexpr int RECORD_SIZE = 1 + NAME_SIZE;

  /// The default badge.
  Badge() { SetDefault(); }
  /// Source 2, name "default.tga".
  void SetDefault();
  /// The badge of the image at path when it lies in one of the three folders and its file name
  /// has at most 32 characters; the default badge otherwise (null and "" included).
  void SetFromPath(const char* path);
  /// The name, at most 32 characters.
  std::string GetName() const;
  /// The source's folder, "\", the name.
  std::string GetPath() const;

  uint8_t source() const { return m_source; }
  /// The 32 name characters as the record holds them (unterminated when all are used).
  const char* rawName() const { return m_name; }
  /// Sets the fields from a record's bytes; a source beyond the three gives the default.
  void setRaw(uint8_t source, const char* name);

 private:
  uint8_t m_source = 2;
  char m_name[NAME_SIZE] = {};
};

/// The file source of the built-in badge images, for the alias "builtin".
class BuiltinSource : public FilePath::Source {
 public:
  /// Copies path unchanged.
  bool ConvertFromAlias(char* out, const char* path, StreamMode mode) override;
  bool ConvertToAlias(char* out, const char* path) override;
  /// A read-only memory stream over a built-in file (names compared without case); null for
  /// other names and for modes without reading.
  std::unique_ptr<ByteStream> FileOpen(const char* path, StreamMode mode) override;
  /// False: nothing can be deleted.
  bool FileDel(const char* path) override;
  /// A file, for every path.
  int FileType(const char* path, StreamMode mode) override;
  /// Nothing for a pattern with "*"; otherwise the built-in file of that name, if any.
  void FileList(const char* pattern, std::vector<std::string>& names) override;
};

/// One built-in file: its name ("badges\3.tga"), bytes and size.
struct BuiltinFile {
  const char* name;
  const uint8_t* data;
  unsigned long size;
};
/// The built-in files, ending with a row whose name is null.
extern const BuiltinFile BADGES[];
