#pragma once
// LogFile: a special-purpose text log in the folder behind the alias "log". Each log gets a
// fresh file named after its base name and the local date and time of its creation; when that
// name is taken, the numbered variants .1 to .9 are tried. Lines end with CR LF and are
// flushed one by one.
//
// Nothing is reported: Create answers false, and printf and puts on a closed log write nothing.
// A name is claimed by creating the file exclusively, so two logs never share a file.

#include <cstddef>

#include "core/streams/bytestream.h"

class LogFile {
 public:
  /// Size of the line buffer of printf; longer output is cut to LINE_SIZE - 1 characters.
  static constexpr std::size_t LINE_SIZE = 2048;

  /// A closed log.
  LogFile() = default;
  /// Closes the file.
  ~LogFile() = default;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  /// Closes an open log and creates the first free name of the dated name and its nine
  /// numbered variants. False, leaving an open log alone, for a null or empty baseName or a null
  /// extension; false (closed) when no name could be created.
  bool Create(const char* baseName, const char* extension);
  /// Whether a file is open.
  bool IsOpened() const { return static_cast<bool>(m_stream); }
  /// Formats into the line buffer and, when open, writes it as one line and flushes.
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  /// When open, writes text as one line and flushes; null writes nothing.
  void puts(const char* text);

  /// Composes "log:<base>.<yyyy-mm-dd>.<hh-mm-ss>.<extension>" from the local time into out
  /// (FILEPATH_SIZE characters); the text before the extension is lower-cased with \ / : ? * < > |
  /// turned into '-'. Out is empty when the result does not fit.
  static void MakeFilename(char* out, const char* baseName, const char* extension);

 private:
  ByteStreamProxy m_stream;
  char m_line[LINE_SIZE] = {};
};
