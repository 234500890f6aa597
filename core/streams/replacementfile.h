#pragma once
// ReplacementFile: the one way the program writes over a file that must never be left half
// written (settings, archives, Lua text). The new content goes to a temporary file created in
// the target's own folder, so that Commit can flush it to the disk and rename it over the
// target in one step. Until Commit succeeds the target is untouched; a failed write, a failed
// Commit, Abandon or destruction without Commit remove the temporary file and leave the
// target as it was.
//
// Nothing is reported: failures are false or 0 results. One thread uses a replacement.

#include <cstdio>
#include <string>

#include "core/streams/bytestream.h"

class ReplacementFile : public ByteStream {
 public:
  /// Creates the temporary file (permissions 0644) beside realPath, a real path in game or host
  /// notation whose folder exists; the stream is then open for writing and named realPath.
  /// IsOpen is false when no temporary file could be created.
  explicit ReplacementFile(const char* realPath);
  /// Abandons the replacement unless Commit made it.
  ~ReplacementFile() override;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  /// Whether the temporary file is open for writing.
  bool IsOpen() const { return m_file != nullptr; }
  /// The temporary file, for writers that seek and write through Plat::File; null when not
  /// open. The replacement keeps ownership: never close it.
  std::FILE* File() const { return m_file; }
  /// The temporary file's path in host notation; empty when not open.
  const std::string& TemporaryPath() const { return m_temporary; }

  /// Flushes, syncs and closes the temporary file, then renames it over the target. False,
  /// with the temporary removed and the target untouched, when the replacement is not open,
  /// a write of this stream came back short, or any step fails. The stream is closed after.
  bool Commit();
  /// Closes and removes the temporary file; the target is untouched. Nothing when not open.
  void Abandon();

  /// 0: the replacement is written, never read.
  unsigned long Read(void* dst, unsigned long len) override;
  /// Writes at the position; a short write (0 when not open) makes Commit fail.
  unsigned long Write(const void* src, unsigned long len) override;
  /// Hands buffered bytes to the system.
  void Flush() override;
  /// False when not open or the seek fails.
  bool SetPos(unsigned long pos) override;
  /// The position and the length of what is written; 0 when not open.
  unsigned long GetPos() override;
  unsigned long GetLen() override;

 private:
  std::string m_target;     // host notation
  std::string m_temporary;  // host notation
  std::FILE* m_file = nullptr;
  bool m_failed = false;
};
