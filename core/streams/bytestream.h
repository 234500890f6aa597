#pragma once
// ByteStream: the one interface through which every file, archive entry, memory buffer and
// checksum accumulator is read and written, plus its owning handle and the text writers.
//
// No operation reports anything: every failure is a return value (false, 0 or null).

#include <cstdint>
#include <cstdio>

/// Open mode of a stream as bit flags.
enum StreamMode : int32_t {
  SM_Closed = 0,     ///< neither reading nor writing
  SM_Read = 1,       ///< reading
  SM_Write = 2,      ///< writing
  SM_ReadWrite = 3,  ///< both
};

/// Abstract byte stream; a new stream is closed (SM_Closed) with an empty name.
class ByteStream {
 public:
  /// Longest stored stream name, in characters (a terminator follows).
  static constexpr unsigned long MAX_NAME_LENGTH = 1024;

  ByteStream() = default;
  virtual ~ByteStream() = default;
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;

  /// Stores at most MAX_NAME_LENGTH characters of name; null stores the empty name.
  virtual void SetStreamName(const char* name);
  /// Copies up to len bytes into dst; returns the count read (0 at the end or when not readable).
  virtual unsigned long Read(void* dst, unsigned long len) = 0;
  /// Writes up to len bytes from src; returns the count written (0 when not writable).
  virtual unsigned long Write(const void* src, unsigned long len) = 0;
  /// Hands buffered data on where the stream has a buffer of its own.
  virtual void Flush() = 0;
  /// Moves to byte pos from the start; false (position unchanged) when that is impossible.
  virtual bool SetPos(unsigned long pos) = 0;
  /// Current position in bytes from the start.
  virtual unsigned long GetPos() = 0;
  /// Length of the stream's data in bytes.
  virtual unsigned long GetLen() = 0;
  /// Stores the open mode.
  virtual void SetStreamMode(StreamMode mode);

  /// The stored name (never null).
  const char* GetStreamName() const { return m_name; }
  /// The open mode.
  StreamMode GetStreamMode() const { return m_mode; }

 private:
  StreamMode m_mode = SM_Closed;
  char m_name[MAX_NAME_LENGTH + 1] = {};
};

/// Formats at most 1023 characters and writes them as BSWriteText does (without a final line
/// end); false when the stream is not open for writing or a write comes back short.
bool BSPrintf(ByteStream& stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

/// Writes text with every line feed written as CR LF, and one more CR LF when newline is set.
/// False when the stream is not open for writing or a write comes back short (what was written
/// stays written); null text writes nothing.
bool BSWriteText(ByteStream& stream, const char* text, bool newline);

/// Owning handle of one stream. Moving hands the stream on and leaves the source empty.
class ByteStreamProxy {
 public:
  ByteStreamProxy() = default;
  /// Takes ownership of stream (may be null).
  explicit ByteStreamProxy(ByteStream* stream) : m_stream(stream) {}
  ~ByteStreamProxy() { reset(); }
  ByteStreamProxy(ByteStreamProxy&& other) noexcept : m_stream(other.m_stream) { other.m_stream = nullptr; }
  /// Destroys the stream held here (unless both are the same handle), then takes other's.
  ByteStreamProxy& operator=(ByteStreamProxy&& other) noexcept;
  ByteStreamProxy(const ByteStreamProxy&) = delete;
  ByteStreamProxy& operator=(const ByteStreamProxy&) = delete;

  /// Destroys the held stream and empties the handle.
  void reset();
  /// Destroys the held stream and takes ownership of stream (may be null).
  void reset(ByteStream* stream);
  /// The held stream, or null; ownership stays here.
  ByteStream* get() const { return m_stream; }
  ByteStream* operator->() const { return m_stream; }
  ByteStream& operator*() const { return *m_stream; }
  explicit operator bool() const { return m_stream != nullptr; }

 private:
  ByteStream* m_stream = nullptr;
};

/// Scoped holder of a C library file handle: closes a non-null handle when destroyed.
class FileObj {
 public:
  FileObj() = default;
  /// Takes ownership of file (may be null).
  explicit FileObj(std::FILE* file) : m_file(file) {}
  ~FileObj();
  FileObj(const FileObj&) = delete;
  FileObj& operator=(const FileObj&) = delete;

  /// The held handle, or null.
  std::FILE* get() const { return m_file; }
  /// Closes the held handle and takes ownership of file (may be null).
  void reset(std::FILE* file = nullptr);

 private:
  std::FILE* m_file = nullptr;
};
