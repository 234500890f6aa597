#pragma once
// FileStream: the usual way the program reads and writes a file by its aliased path. It
// forwards to the stream that FilePath::OpenStream produced, which applies its own mode.

#include "core/filepath.h"
#include "core/streams/bytestream.h"

class FileStream : public ByteStream {
 public:
  /// A closed stream.
  FileStream() = default;

  /// Closes what the stream held, then opens aliasedPath in mode; false (closed) when it does not open.
  bool Open(const char* aliasedPath, StreamMode mode);
  /// Destroys the inner stream; the name becomes empty and the mode closed. Always true.
  bool Close();

  /// Reads one line into buffer (size bytes, always terminated when size > 0) without its
  /// end (CR LF, LF or a lone CR); returns its length. A line longer than size - 1 comes in
  /// pieces; an empty line and the end of the stream both give 0. After a lone CR the byte
  /// that followed it is held back for the next read, so the inner stream never seeks back.
  unsigned long ReadLine(char* buffer, unsigned long size);

  /// Each forwards to the inner stream, counting a byte held back by ReadLine as not yet
  /// read; while closed they give 0 or false and do nothing.
  unsigned long Read(void* dst, unsigned long len) override;
  unsigned long Write(const void* src, unsigned long len) override;
  void Flush() override;
  bool SetPos(unsigned long pos) override;
  unsigned long GetPos() override;
  unsigned long GetLen() override;

 private:
  static constexpr int NO_PENDING = -1;
  // The next byte: the one held back, else one read from the inner stream; -1 at the end.
  int NextByte();

  ByteStreamProxy m_stream;
  int m_pending = NO_PENDING;  // a byte ReadLine read past a lone CR
};
