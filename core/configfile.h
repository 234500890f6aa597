#pragma once
// ConfigFile: a small ini file of [sections] and key=value lines on a real (unaliased) path,
// held in memory as sorted maps. Lookups and changes work on the current section, the one that
// sorts first in the file (the section with the empty name when there is none). Keys and
// section names are stored lower-cased; values keep their case.
//
// Nothing is reported: an unreadable file gives an empty configuration, malformed lines are
// ignored, and the operations answer false for unusable arguments or a failed save. Save
// replaces the file only once the new content is completely written.

#include <map>
#include <string>

class ByteStream;

class ConfigFile {
 public:
  /// Longest key kept; longer keys are cut to it.
  static constexpr size_t MAX_KEY_LENGTH = 255;
  /// Longest key=value line that reads back whole (the reader takes 1023 bytes with the CR LF).
  static constexpr size_t MAX_LINE_LENGTH = 1021;

  /// Stores the name and, when it is not null, loads the file (missing: empty configuration).
  explicit ConfigFile(const char* fileName);

  /// Replaces the content with what stream holds from its position; false for a null stream
  /// (the configuration is then empty).
  bool Load(ByteStream* stream);
  /// Copies the value of key in the current section into out (size bytes). False, with out
  /// empty when out is usable, for a null or empty key, a missing key, or a value that needs
  /// size bytes or more.
  bool GetString(const char* key, char* out, unsigned long size) const;
  /// Stores value under key in the current section (created when missing). False, storing
  /// nothing, for a null or empty key, a null value, or anything that would not read back the
  /// same after Save: "=" or ";" in either, a CR or LF in either, white space at either end of
  /// either, a key starting with "[", or a line of more than MAX_LINE_LENGTH characters.
  bool SetString(const char* key, const char* value);
  /// Writes every section in sorted order to fileName (null: the stored name), through a
  /// temporary file in the same folder renamed over the old one. False when anything fails;
  /// the old file is then unchanged.
  bool Save(const char* fileName) const;

  /// Whether the last Load read a stream.
  bool IsLoaded() const { return m_loaded; }

 private:
  void ParseLine(std::string line);

  std::string m_fileName;
  bool m_loaded = false;
  std::string m_section;
  std::map<std::string, std::map<std::string, std::string>> m_sections;
};
